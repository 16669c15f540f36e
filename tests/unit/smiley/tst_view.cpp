#include "screenviewstyle.h"
#include "spriterenderer.h"
#include "spritesource.h"
#include "testpictures.h"
#include "textline.h"
#include "textrenderer.h"
#include "zorvelsmiley.h"

#include <QQuickWindow>
#include <QTextBlock>
#include <QTextDocument>
#include <QWheelEvent>
#include <QSignalSpy>
#include <QTest>
#include <functional>

using namespace smiley;

namespace {

// The view's text as a reader sees it: '@' for a picture, '|' between paragraphs, '/' for a
// line break, separators left out. Checks on the way that every placeholder has its record.
QString shown(const zorvelSmiley &view) {
    const QString raw = view.textfield()->text();
    QString out;
    for (int i = 0; i < raw.size(); ++i) {
        const QChar c = raw[i];
        if (c == TextRenderer::kSeparator)
            continue;
        if (c == view.placeholder()) {
            // The index i counts every raw character, skipped separators included, because records
            // are keyed by position in the raw text. A placeholder without a record becomes '?',
            // which then fails the comparison in the calling test.
            out += view.sprites()->getSprite(i) ? u'@' : u'?';
        } else if (c == QChar(QChar::ParagraphSeparator)) {
            out += u'|';
        } else if (c == QChar(QChar::LineSeparator)) {
            out += u'/';
        } else {
            out += c;
        }
    }
    return out;
}

// The source is a bare name here, while the converter delivers a PictureKind; the view has to
// accept both.
Face face(const QString &name, std::optional<int> index) {
    return Face{QVariant(name), index};
}

void setUpLikeTheScreens(zorvelSmiley &view, qreal width, qreal height) {
    smileytest::styleLikeTheScreens(view);
    view.setSize(width, height);
}

} // namespace

class tst_view : public QObject {
    Q_OBJECT
private slots:
    void placement_data();
    void placement();
    void pictureSize();
    void insertAtStartShiftsRecords();
    void facesWithoutValidIndex();
    void scrollingDrawsVisibleLines();
    void redrawOnlyWithFaces();
    void clearForgetsPictures();
    void unresolvablePicture();
    void defaultFormatColoursPlaceholders();
    void pictureSitsOnItsBox();
    void linkUnderPoint();
    void autoScroll();
    void plainView();
    void animatedPicturePlaysWhileShown();
    void picturesFollowTheirPlaceholders();
    void shownLinesMatchAFreshView_data();
    void shownLinesMatchAFreshView();
    void scrollStopsAtTheLastPage_data();
    void scrollStopsAtTheLastPage();
    void scrolledUpNewLinesWaitBelow();
    void replaceLinesShowsWhatClearAndAppendShow_data();
    void replaceLinesShowsWhatClearAndAppendShow();
    void replaceLinesKeepsTheParagraphsItHolds();
    void replaceLinesKeepsAScrolledUpReadersPlace();
    void linesReplacedBeforeAFrameAreNeverLaidOut();
    void aMovingPictureRepaintsOnlyItself();
};

void tst_view::placement_data() {
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("expected");
    QTest::newRow("worked example") << "ab:smile:cd:wink:e"
                                    << "ab@cd@e";
    QTest::newRow("bold then code") << "<b>ab</b>:smile:"
                                    << "ab@";
    QTest::newRow("first") << ":smile:abc"
                           << "@abc";
    QTest::newRow("last") << "abc:smile:"
                          << "abc@";
    QTest::newRow("before the last character") << "abc:smile:d"
                                               << "abc@d";
    QTest::newRow("side by side") << ":smile::wink:"
                                  << "@@";
    // The converter gives these two faces the indexes 1 and 0. Both mean the front of the line, so
    // the pictures stand together before the leftover "up:".
    QTest::newRow("shared colon") << ":up:up:"
                                  << "@@up:";
    // The tag kept the code from being cut out, so the reader sees the picture and the letters of
    // its code.
    QTest::newRow("split by a tag") << "x:sm<b>ile:</b>y"
                                    << "x@:smile:y";
    // Not every @ in the expected text is a picture: the one in "@marco" is part of the line
    // itself.
    QTest::newRow("public line")
        << ":UomoC: <FONT COLOR='#000000'><B>@marco: </B>ciao :smile: a :wink: tutti:cool:</FONT>"
        << "@ @marco: ciao @ a @ tutti@";
    QTest::newRow("entity") << "a&lt;:smile:b"
                            << "a<@b";
    QTest::newRow("line break") << "a<br>:wink:b"
                                << "a/@b";
    // The link closes before the bold tag opened inside it, and the text must still come through
    // whole. The two spaces before "Apri" come from either side of the link's opening tags and are
    // not merged.
    QTest::newRow("photo line")
        << " foto ricevuta da @x  <FONT COLOR='#0099CC'>:FoToSend: <a href=\"event:!!_@x_1\">"
           "<B> Apri</a></FONT></B>"
        << " foto ricevuta da @x  @  Apri";
}

void tst_view::placement() {
    QFETCH(QString, line);
    QFETCH(QString, expected);
    TestPictures pictures;
    zorvelSmiley view;
    setUpLikeTheScreens(view, 490, 420);

    // First line of an empty view, then the same line after others: both must land alike.
    view.append(zorvelSmiley::converStringToRich(line));
    QCOMPARE(shown(view), expected);
    view.append(zorvelSmiley::converStringToRich(u"ab:smile:cd:wink:e"_qs));
    view.append(zorvelSmiley::converStringToRich(line));
    QCOMPARE(shown(view), expected + u"|ab@cd@e|"_qs + expected);
}

void tst_view::pictureSize() {
    TestPictures pictures;
    // Pictures are shown 20 high, so 60 by 40 is halved to 30 by 20.
    pictures.add(u"smile"_qs, QSize(60, 40));
    zorvelSmiley view;
    setUpLikeTheScreens(view, 490, 420);
    view.append(zorvelSmiley::converStringToRich(u"a:smile:b"_qs));
    QCOMPARE(view.sprites()->count(), 1);
    const int index = view.sprites()->indexes().front();
    QCOMPARE(view.sprites()->getSprite(index)->size(), QSizeF(30, 20));
    const auto box = view.textfield()->charBox(index);
    QVERIFY(box);
    // The character's box is the picture's width of 30 plus 2 units of room.
    QVERIFY2(qAbs(box->rect.width() - 32) < 0.01, qPrintable(QString::number(box->rect.width())));
    QVERIFY(box->rect.height() >= 20);
}

void tst_view::insertAtStartShiftsRecords() {
    TestPictures pictures;
    zorvelSmiley view;
    setUpLikeTheScreens(view, 490, 420);
    view.append(zorvelSmiley::converStringToRich(u"ab:smile:cd"_qs));
    view.append(zorvelSmiley::converStringToRich(u":wink:x:cool:"_qs));
    const std::vector<int> before = view.sprites()->indexes();
    const QString text = shown(view);

    // A picture takes exactly one character of the text, so putting one at the start must move
    // every other record up by one.
    QVERIFY(view.insertSprite(u"heart"_qs, 0));
    std::vector<int> after = view.sprites()->indexes();
    QCOMPARE(after.front(), 0);
    // With the heart's own index taken out, the remaining ones pair up with the old list one to
    // one.
    after.erase(after.begin());
    QCOMPARE(after.size(), before.size());
    for (size_t i = 0; i < before.size(); ++i)
        QCOMPARE(after[i], before[i] + 1);
    QCOMPARE(shown(view), u'@' + text);
}

void tst_view::facesWithoutValidIndex() {
    TestPictures pictures;
    // Run once on an empty view and once after another paragraph, because a face's index counts
    // from the start of its own line and not of the whole text.
    for (bool nonEmpty : {false, true}) {
        zorvelSmiley view;
        setUpLikeTheScreens(view, 490, 420);
        if (nonEmpty)
            view.append(u"prima"_qs);
        // In an HTML view index 2 means before the second character, so cool lands between "a" and
        // "b". The other three have no place inside "abc" and go behind it.
        view.append(u"abc"_qs, QList<Face>{face(u"smile"_qs, -3), face(u"wink"_qs, std::nullopt),
                                           face(u"cool"_qs, 2), face(u"red"_qs, 99)});
        QCOMPARE(shown(view), nonEmpty ? u"prima|a@bc@@@"_qs : u"a@bc@@@"_qs);
        // Behind the text, in sorted order: the negative one, the one too far, the one with none.
        QStringList order;
        for (int index : view.sprites()->indexes())
            order << view.sprites()->getSprite(index)->name();
        // The records come in text order, so cool is first although it was third in the list.
        // Behind it the order is by index: -3, then 99, then none.
        QCOMPARE(order, (QStringList{u"cool"_qs, u"smile"_qs, u"red"_qs, u"wink"_qs}));
    }
}

void tst_view::scrollingDrawsVisibleLines() {
    TestPictures pictures;
    zorvelSmiley view;
    setUpLikeTheScreens(view, 300, 120);
    for (int i = 0; i < 30; ++i)
        view.append(zorvelSmiley::converStringToRich(u"riga %1 :smile: e :wink:"_qs.arg(i)));
    TextRenderer *text = view.textfield();
    // A paragraph may wrap, so 30 is only the lower limit.
    QVERIFY(text->numLines() >= 30);
    QSignalSpy rendered(view.sprites(), &SpriteRenderer::rendered);

    for (int line : {1, 7, 15, text->maxScrollV()}) {
        rendered.clear();
        text->setScrollV(line);
        if (line != 1 || text->scrollV() != 1)
            QVERIFY(!rendered.isEmpty() || text->scrollV() == line);
        // The expected list comes from the text renderer alone: a picture counts if its line lies
        // between the first and the last visible line, both included.
        std::vector<int> expected;
        for (int index : view.sprites()->indexes()) {
            const int l = text->lineIndexOfChar(index);
            if (l >= text->scrollV() && l <= text->bottomScrollV())
                expected.push_back(index);
        }
        std::vector<int> drawn;
        for (const auto &d : view.sprites()->layer()) {
            drawn.push_back(d.index);
            // With pictures 20 high, a y above -20 still leaves part of one inside the view.
            QVERIFY(d.position.y() > -20 && d.position.y() < view.height());
        }
        QVERIFY(!drawn.empty());
        // Comparing whole lists checks the drawing order as well as the choice of pictures.
        QCOMPARE(drawn, expected);
        // Guards against a layer that simply holds every picture.
        QVERIFY(drawn.size() < size_t(view.sprites()->count()));
    }
}

void tst_view::redrawOnlyWithFaces() {
    TestPictures pictures;
    zorvelSmiley view;
    setUpLikeTheScreens(view, 490, 420);
    view.append(zorvelSmiley::converStringToRich(u":smile:"_qs));
    QSignalSpy rendered(view.sprites(), &SpriteRenderer::rendered);
    view.append(u"senza facce"_qs);
    QCOMPARE(rendered.size(), 0);
    // Passing a list of faces is what sets off a drawing pass, even when the list is empty; the
    // append above, with text alone, does not.
    view.append(u"lista vuota"_qs, QList<Face>{});
    QCOMPARE(rendered.size(), 1);
}

void tst_view::clearForgetsPictures() {
    TestPictures pictures;
    zorvelSmiley view;
    setUpLikeTheScreens(view, 490, 420);
    for (int i = 0; i < 5; ++i)
        view.append(zorvelSmiley::converStringToRich(u":cool: uno :wink:"_qs));
    // Several lines are cleared at once, so a record left behind would show up as a wrong count or
    // in the layer once the next line is added.
    view.clear();
    QCOMPARE(view.sprites()->count(), 0);
    QVERIFY(view.sprites()->layer().empty());
    QCOMPARE(view.textfield()->length(), 0);
    view.append(zorvelSmiley::converStringToRich(u"due :smile:"_qs));
    QCOMPARE(shown(view), u"due @"_qs);
    QCOMPARE(view.sprites()->layer().size(), size_t(1));
    QCOMPARE(view.sprites()->layer().front().sprite->name(), u"smile"_qs);
}

void tst_view::unresolvablePicture() {
    TestPictures pictures;
    zorvelSmiley view;
    setUpLikeTheScreens(view, 490, 420);
    QSignalSpy errors(&view, &zorvelSmiley::spriteError);
    RichLine rich = zorvelSmiley::converStringToRich(u"a:smile:bc:wink:d"_qs);
    // The conversion gives smile the index 2 and wink the index 4, so the unknown picture sits
    // between two good ones.
    rich.faces.insert(1, face(u"nope"_qs, 3));
    view.append(rich);
    QCOMPARE(errors.size(), 1);
    QCOMPARE(errors.front().front().toString(),
             u"Specific sprite:nope is not a valid display object!"_qs);
    // The unknown picture leaves no placeholder and does not shift its neighbours: wink still
    // lands after "c".
    QCOMPARE(shown(view), u"a@bc@d"_qs);

    QString error;
    const QString before = view.textfield()->text();
    // A refused picture returns false, fills in the error and leaves the text as it was, so the
    // caller has nothing to undo.
    QVERIFY(!view.insertSprite(QVariant(42), 0, true, &error));
    QCOMPARE(error, u"Specific sprite:42 is not a valid display object!"_qs);
    QCOMPARE(view.textfield()->text(), before);
}

void tst_view::defaultFormatColoursPlaceholders() {
    TestPictures pictures;
    zorvelSmiley view;
    QCOMPARE(view.placeholderColor(), QColor(0xFFFFFF));
    TextFormat red;
    red.color = QColor(0xCC0000);
    view.setDefaultTextFormat(red);
    QCOMPARE(view.placeholderColor(), QColor(0xCC0000));
    view.setDefaultTextFormat(TextFormat{}); // no colour: the placeholder colour stays
    QCOMPARE(view.placeholderColor(), QColor(0xCC0000));
    view.setHtml(true);
    view.append(zorvelSmiley::converStringToRich(u"x:smile:"_qs));
    const int index = view.sprites()->indexes().front();
    // The placeholder's type size goes with the picture, 20 pixels for one of 20 by 20, and not
    // with the size of the text around it.
    const QTextCharFormat format = view.placeholderFormat(index, QSizeF(20, 20));
    QCOMPARE(format.foreground().color(), QColor(0xCC0000));
    QCOMPARE(format.property(QTextFormat::FontPixelSize).toInt(), 20);
    QVERIFY(!format.fontItalic() && !format.fontUnderline() &&
            format.fontWeight() == QFont::Normal);
}

void tst_view::pictureSitsOnItsBox() {
    TestPictures pictures;
    pictures.add(u"cool"_qs, QSize(30, 60)); // tall: 10 by 20
    zorvelSmiley view;
    setUpLikeTheScreens(view, 490, 420);
    // Large and small type around the pictures gives lines of different heights, so the placement
    // has to follow each character's own box and baseline.
    view.append(zorvelSmiley::converStringToRich(u"<font size='40'>Big</font> :smile: :cool:"_qs));
    view.append(zorvelSmiley::converStringToRich(u"small :wink: <font size='8'>x:cool:</font>"_qs));
    QCOMPARE(view.sprites()->layer().size(), size_t(4));
    for (const auto &d : view.sprites()->layer()) {
        const auto box = view.textfield()->charBox(d.index);
        QVERIFY(box);
        const QRectF picture(d.position, d.sprite->size());
        QVERIFY(qAbs(picture.center().x() - box->rect.center().x()) <= 0.5);
        QVERIFY2(picture.bottom() >= box->rect.top() + box->ascent - 0.5, "above the baseline");
        QVERIFY(picture.top() >= box->rect.top() - 0.5);
        // Pictures start at a whole x, which is why the centre check above leaves half a unit of
        // room.
        QCOMPARE(d.position.x(), std::floor(d.position.x()));
    }
}

void tst_view::linkUnderPoint() {
    TestPictures pictures;
    zorvelSmiley view;
    setUpLikeTheScreens(view, 490, 420);
    view.append(zorvelSmiley::converStringToRich(
        u" foto ricevuta da @x  <FONT COLOR='#0099CC'>:FoToSend: <a href=\"event:!!_@x_17\" "
        u"target=\"_blank\"><B> Apri</a></FONT></B>"_qs));
    TextRenderer *text = view.textfield();
    const int apri = text->text().indexOf(u"Apri"_qs);
    QVERIFY(apri > 0);
    // Each letter is tried at the centre of its box, away from the edges where a neighbouring
    // letter could be hit instead.
    for (int i = apri; i < apri + 4; ++i) {
        const auto box = text->charBox(i);
        QVERIFY(box);
        const QPointF at = box->rect.center();
        QCOMPARE(text->getCharIndexAtPoint(at.x(), at.y()), i);
        QCOMPARE(text->linkAtPoint(at.x(), at.y()), u"event:!!_@x_17"_qs);
    }
    const auto plainBox = text->charBox(text->text().indexOf(u"foto"_qs));
    QCOMPARE(text->linkAtPoint(plainBox->rect.center().x(), plainBox->rect.center().y()),
             QString());
    // This point lies inside the view but far from the single line of text, so no character may be
    // reported, not even the nearest.
    QCOMPARE(text->getCharIndexAtPoint(480, 400), -1);
}

void tst_view::autoScroll() {
    TestPictures pictures;
    for (bool automatic : {true, false}) {
        zorvelSmiley view;
        setUpLikeTheScreens(view, 300, 120);
        view.setAutoScroll(automatic);
        for (int i = 0; i < 25; ++i)
            view.append(zorvelSmiley::converStringToRich(u"riga %1 :smile:"_qs.arg(i)));
        TextRenderer *text = view.textfield();
        QVERIFY(text->maxScrollV() > 1);
        QCOMPARE(text->lastLineVisible(), automatic);
        // Lines count from 1, so a view without automatic scrolling has to stay at 1 however much
        // is appended.
        QCOMPARE(text->scrollV(), automatic ? text->maxScrollV() : 1);
    }
}

void tst_view::plainView() {
    TestPictures pictures;
    zorvelSmiley view;
    view.setSize(300, 200);
    TextFormat blue;
    blue.color = QColor(0x0000CC);
    // Without setHtml(true) the index is the number of characters before the picture: 2 puts wink
    // after "ci", and 5 puts cool after "mondo". In an HTML view the same index 2 would put it
    // after one character.
    view.append(u"ciao"_qs, QList<Face>{face(u"smile"_qs, 0), face(u"wink"_qs, 2)}, true, blue);
    view.append(u"mondo"_qs, QList<Face>{face(u"cool"_qs, 5)});
    QCOMPARE(shown(view), u"@ci@ao|mondo@"_qs);
    QCOMPARE(view.textfield()->length(), view.textfield()->text().size() - 0);
}

void tst_view::animatedPicturePlaysWhileShown() {
    TestPictures pictures;
    pictures.addAnimated(u"clap"_qs);
    zorvelSmiley view;
    // The low height leaves room for only a few lines, so the ten appended later push the
    // animation out of sight.
    setUpLikeTheScreens(view, 300, 60);
    view.append(zorvelSmiley::converStringToRich(u"bravo :clap:"_qs));
    QCOMPARE(view.sprites()->layer().size(), size_t(1));
    Sprite *clap = view.sprites()->layer().front().sprite;
    QVERIFY(clap->source() && clap->source()->isAnimated());
    QSet<QRgb> seen;
    // Each try samples one pixel and then asks whether two different colours have been seen.
    // Setting the alpha bits makes the sample comparable with the opaque values of qRgb. The macro
    // runs the event loop between tries, which gives the animation time to advance.
    QTRY_VERIFY_WITH_TIMEOUT(
        (seen.insert(clap->bitmap(1).pixel(10, 10) | 0xFF000000), seen.size() == 2), 10000);
    QVERIFY(seen.contains(qRgb(255, 0, 0)) && seen.contains(qRgb(0, 0, 255)));

    // Scrolled out of sight, it stops and stands at its first frame.
    for (int i = 0; i < 10; ++i)
        view.append(u"riga %1"_qs.arg(i), QList<Face>{});
    // The empty lists passed in the loop matter here: they make each append draw, and drawing is
    // what updates the layer.
    QVERIFY(view.sprites()->layer().empty());
    // Leaving the layer does not remove the picture's record, so the pointer taken earlier can
    // still be used.
    QCOMPARE(clap->bitmap(1).pixel(10, 10) | 0xFF000000, qRgb(255, 0, 0));
}

// The layer keeps where each picture's character stands in its paragraph: a change of that
// paragraph, or a new width, places its pictures anew, and only the pictures of that paragraph.
void tst_view::picturesFollowTheirPlaceholders() {
    TestPictures pictures;
    zorvelSmiley view;
    setUpLikeTheScreens(view, 490, 420);
    view.append(zorvelSmiley::converStringToRich(u"ab:smile:cd:wink:e"_qs));
    view.append(zorvelSmiley::converStringToRich(u"sotto :cool: resta"_qs));
    // The layer is read afresh on every call, so the same check serves after each change below.
    auto onTheirBoxes = [&view] {
        for (const auto &d : view.sprites()->layer()) {
            const auto box = view.textfield()->charBox(d.index);
            QVERIFY(box);
            const QRectF picture(d.position, d.sprite->size());
            QVERIFY2(qAbs(picture.center().x() - box->rect.center().x()) <= 0.5,
                     qPrintable(d.sprite->name()));
            QVERIFY(picture.top() >= box->rect.top() - 0.5);
        }
    };
    onTheirBoxes();
    // The layer follows the text order, so its last entry is the picture of the second paragraph.
    const QPointF below = view.sprites()->layer().back().position;
    QVERIFY(view.insertSprite(u"heart"_qs, 1)); // "a" then the heart, in the first paragraph
    QCOMPARE(view.sprites()->layer().size(), size_t(4));
    onTheirBoxes();
    // The first paragraph still fits on one line with the heart in it, so the second one must not
    // move.
    QCOMPARE(view.sprites()->layer().back().position, below);
    view.setSize(120, 420); // words wrap: every paragraph is laid out anew
    // The test asks for the drawing pass itself, so the positions checked next belong to the new
    // width.
    view.sprites()->render();
    onTheirBoxes();
    // At 120 wide the first paragraph needs more lines and pushes the second one down.
    QVERIFY(view.sprites()->layer().back().position.y() > below.y());
}

namespace {

// A view on screen, as the chat shows one.
struct OnScreen {
    QQuickWindow window;
    zorvelSmiley *view = new zorvelSmiley(window.contentItem());
    OnScreen() {
        window.resize(300, 200);
        setUpLikeTheScreens(*view, 300, 200);
        window.show();
    }
    QImage frame() { return window.grabWindow(); }
    // The whole window drawn again from what each item holds. The software scene graph of the
    // tests repaints only what it found changed, and on arm64 it has been seen to leave one row
    // of the frame before in its backing store (a phone's renderer draws whole frames); what is
    // compared is what the view's items hold, so the compared frame is drawn in full.
    QImage fullFrame() {
        const QSize size = window.size();
        window.resize(size + QSize(1, 0));
        frame();
        window.resize(size);
        return frame();
    }
};

using Steps = std::function<void(zorvelSmiley &, const std::function<void()> &frame)>;

// Appends the lines numbered from up to but not including to, and calls frame after each one, so a
// caller can have every step painted. The single arg call puts the number in both the name and the
// text, which makes each line's pixels differ from the others.
void lines(zorvelSmiley &view, int from, int to, const std::function<void()> &frame) {
    for (int i = from; i < to; ++i) {
        view.append(zorvelSmiley::converStringToRich(
            u":UomoC: <B>@utente%1:</B> riga %1 :smile: che va a capo :wink: forse"_qs.arg(i)));
        frame();
    }
}

} // namespace

// Each line on screen keeps what it painted while the view scrolls and grows: after any
// change, shown frame by frame, the view looks exactly as a view made in one go to the same
// state.
void tst_view::shownLinesMatchAFreshView_data() {
    QTest::addColumn<Steps>("steps");
    QTest::newRow("lines coming in")
        << Steps([](zorvelSmiley &v, auto frame) { lines(v, 0, 30, frame); });
    QTest::newRow("scrolled back and forth") << Steps([](zorvelSmiley &v, auto frame) {
        lines(v, 0, 30, frame);
        // The jumps go down, up and down again, so lines leave the view and come back into it.
        for (int line : {3, 9, 4, 10}) {
            v.textfield()->setScrollV(line);
            frame();
        }
    });
    QTest::newRow("a picture at the start") << Steps([](zorvelSmiley &v, auto frame) {
        lines(v, 0, 6, frame);
        v.textfield()->setScrollV(1);
        frame();
        // Inserting at index 0 shifts the index of every picture already painted, while the view
        // stands at the top where the change shows.
        QVERIFY(v.insertSprite(u"heart"_qs, 0));
        frame();
    });
    QTest::newRow("a picture taken off") << Steps([](zorvelSmiley &v, auto frame) {
        lines(v, 0, 3, frame);
        // The last picture is taken off directly in the sprite renderer, and the explicit render()
        // then brings the layer up to date before the frame is painted.
        QVERIFY(v.sprites()->removeSprite(v.sprites()->indexes().back()));
        v.sprites()->render();
        frame();
    });
    QTest::newRow("plain text joining the last paragraph")
        << Steps([](zorvelSmiley &v, auto frame) {
               // The set-up turned HTML on, so it has to be turned off for this row.
               v.setHtml(false);
               v.append(u"uno, "_qs);
               frame();
               v.append(u"due e tre"_qs);
               frame();
           });
    QTest::newRow("cleared and filled again") << Steps([](zorvelSmiley &v, auto frame) {
        lines(v, 0, 20, frame);
        v.clear();
        frame();
        // Numbering restarts at 40, so the new lines differ from the 20 that were cleared and
        // anything kept from those would show.
        lines(v, 40, 52, frame);
    });
    QTest::newRow("narrower") << Steps([](zorvelSmiley &v, auto frame) {
        lines(v, 0, 12, frame);
        // Only the view is narrowed, not the window. The two lines added afterwards check that new
        // text also uses the new width.
        v.setSize(220, 200);
        frame();
        lines(v, 12, 14, frame);
    });
}

void tst_view::shownLinesMatchAFreshView() {
    QFETCH(Steps, steps);
    TestPictures pictures;
    OnScreen shown;
    steps(*shown.view, [&shown] { shown.frame(); });
    OnScreen fresh;
    steps(*fresh.view, [] {});
    fresh.view->textfield()->setScrollV(shown.view->textfield()->scrollV());
    QCOMPARE(fresh.view->textfield()->scrollV(), shown.view->textfield()->scrollV());
    const QImage a = shown.fullFrame();
    const QImage b = fresh.fullFrame();
    QCOMPARE(a.size(), b.size());
    QVERIFY2(a == b, "a line on screen differs from what a fresh view shows");
}

namespace {

RichLine numbered(int n) {
    return zorvelSmiley::converStringToRich(
        u":UomoC: <B>@utente%1:</B> riga %1 :smile: e poi :wink:"_qs.arg(n));
}

// A notch of the wheel (or several) over the text, as a user's hand gives it: positive up.
void wheel(TextRenderer *text, int notches) {
    QWheelEvent event(QPointF(10, 10), QPointF(10, 10), QPoint(), QPoint(0, 120 * notches),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(text, &event);
}

// A drag of the finger by `dy` pixels: negative drags up, to later lines.
void drag(TextRenderer *text, qreal dy) {
    const QPointF from(50, 200);
    QMouseEvent press(QEvent::MouseButtonPress, from, from, Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(text, &press);
    for (int step = 1; step <= 10; ++step) {
        const QPointF at = from + QPointF(0, dy * step / 10);
        QMouseEvent move(QEvent::MouseMove, at, at, Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(text, &move);
    }
    const QPointF to = from + QPointF(0, dy);
    QMouseEvent release(QEvent::MouseButtonRelease, to, to, Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QCoreApplication::sendEvent(text, &release);
}

using Scroll = std::function<void(TextRenderer *)>;

} // namespace

// However far it is asked to go, the view stops with its last line at the foot of the page.
void tst_view::scrollStopsAtTheLastPage_data() {
    QTest::addColumn<int>("lineCount");
    QTest::addColumn<Scroll>("scroll");
    const Scroll far = [](TextRenderer *t) { t->setScrollV(10000); };
    const Scroll toLast = [](TextRenderer *t) { t->setScrollV(t->numLines()); };
    const Scroll wheelDown = [](TextRenderer *t) {
        t->setScrollV(1);
        for (int i = 0; i < 40; ++i)
            wheel(t, -1);
    };
    const Scroll dragUp = [](TextRenderer *t) {
        t->setScrollV(1);
        for (int i = 0; i < 10; ++i)
            drag(t, -400);
    };
    for (int count : {1, 3, 30}) {
        QTest::addRow("setScrollV far, %d lines", count) << count << far;
        QTest::addRow("setScrollV to the last line, %d lines", count) << count << toLast;
        QTest::addRow("wheel, %d lines", count) << count << wheelDown;
        QTest::addRow("drag, %d lines", count) << count << dragUp;
    }
}

void tst_view::scrollStopsAtTheLastPage() {
    QFETCH(int, lineCount);
    QFETCH(Scroll, scroll);
    TestPictures pictures;
    zorvelSmiley view;
    setUpLikeTheScreens(view, 300, 120);
    for (int i = 0; i < lineCount; ++i)
        view.append(numbered(i));
    TextRenderer *text = view.textfield();
    scroll(text);
    QCOMPARE(text->scrollV(), text->maxScrollV());
    QVERIFY(text->lastLineVisible());
    // A full page: one line further up would not show the last line whole.
    if (text->scrollV() > 1) {
        QVERIFY(text->numLines() > text->bottomScrollV() - text->scrollV());
        QCOMPARE(text->bottomScrollV(), text->numLines());
    }
    // No scroll brings it past that, and no picture is drawn below the view.
    for (const auto &d : view.sprites()->layer())
        QVERIFY(d.position.y() < view.height());
}

// Scrolled up by hand, new lines leave the page where it is and say they are there; back at
// the newest line (by the affordance or by hand) the view follows again.
void tst_view::scrolledUpNewLinesWaitBelow() {
    TestPictures pictures;
    for (const bool byHand : {false, true}) {
        zorvelSmiley view;
        setUpLikeTheScreens(view, 300, 120);
        QSignalSpy changed(&view, &zorvelSmiley::newLinesChanged);
        TextRenderer *text = view.textfield();
        for (int i = 0; i < 30; ++i)
            view.append(numbered(i));
        QCOMPARE(text->scrollV(), text->maxScrollV());
        QVERIFY(!view.newLines());

        wheel(text, 2);
        const int reading = text->scrollV();
        QVERIFY(reading < text->maxScrollV());
        QVERIFY(text->scrolledUp());
        for (int i = 30; i < 35; ++i) {
            view.append(numbered(i));
            QCOMPARE(text->scrollV(), reading);
        }
        QVERIFY(view.newLines());
        QCOMPARE(changed.size(), 1);

        if (byHand) {
            for (int i = 0; i < 20; ++i)
                wheel(text, -1);
        } else {
            view.showNewest();
        }
        QCOMPARE(text->scrollV(), text->maxScrollV());
        QVERIFY(!text->scrolledUp());
        QVERIFY(!view.newLines());
        view.append(numbered(35));
        QCOMPARE(text->scrollV(), text->maxScrollV());
        QVERIFY(text->lastLineVisible());
        QVERIFY(!view.newLines());
        QCOMPARE(changed.size(), 2);
    }
}

namespace {

QList<RichLine> numberedLines(int from, int to) {
    QList<RichLine> out;
    for (int i = from; i < to; ++i)
        out.append(numbered(i));
    return out;
}

} // namespace

// Whatever the view held, replaceLines leaves it as a view cleared and given the same lines.
void tst_view::replaceLinesShowsWhatClearAndAppendShow_data() {
    QTest::addColumn<QList<RichLine>>("before");
    QTest::addColumn<QList<RichLine>>("after");
    QTest::newRow("the 40/20 trim") << numberedLines(0, 39) << numberedLines(20, 40);
    QTest::newRow("nothing held") << QList<RichLine>{} << numberedLines(0, 5);
    QTest::newRow("nothing kept") << numberedLines(0, 10) << numberedLines(50, 55);
    QTest::newRow("all kept") << numberedLines(0, 10) << numberedLines(0, 10);
    QTest::newRow("the newest only") << numberedLines(0, 10) << numberedLines(9, 10);
    QTest::newRow("emptied") << numberedLines(0, 10) << QList<RichLine>{};
    QList<RichLine> same(30, numbered(7));
    QTest::newRow("the same line over and over") << same << same.mid(0, 20);
    QList<RichLine> gap = numberedLines(20, 30);
    gap.insert(5, RichLine{});
    QTest::newRow("a line with nothing in it") << numberedLines(0, 30) << gap;
    QList<RichLine> picturesOnly = numberedLines(0, 12);
    picturesOnly[11] = zorvelSmiley::converStringToRich(u":smile::wink:"_qs);
    QTest::newRow("a line of pictures only") << picturesOnly << picturesOnly.mid(3);
}

void tst_view::replaceLinesShowsWhatClearAndAppendShow() {
    QFETCH(QList<RichLine>, before);
    QFETCH(QList<RichLine>, after);
    TestPictures pictures;
    OnScreen kept;
    for (const RichLine &line : before)
        kept.view->append(line);
    kept.frame();
    kept.view->replaceLines(after);
    OnScreen fresh;
    for (const RichLine &line : after)
        fresh.view->append(line);
    QCOMPARE(shown(*kept.view), shown(*fresh.view));
    QCOMPARE(kept.view->textfield()->text(), fresh.view->textfield()->text());
    QCOMPARE(kept.view->sprites()->indexes(), fresh.view->sprites()->indexes());
    QCOMPARE(kept.view->textfield()->scrollV(), fresh.view->textfield()->scrollV());
    QCOMPARE(kept.view->textfield()->numLines(), fresh.view->textfield()->numLines());
    const QImage a = kept.frame();
    const QImage b = fresh.frame();
    QVERIFY2(a == b, "a trimmed view differs from a view given the same lines");
    // And it goes on as the fresh one does.
    kept.view->append(numbered(99));
    fresh.view->append(numbered(99));
    QCOMPARE(shown(*kept.view), shown(*fresh.view));
    QVERIFY(kept.frame() == fresh.frame());
}

// The paragraphs of the lines that stay are the same paragraphs, not made and laid out again:
// each keeps the stamp its last change gave it. Only the first, which takes the view's leading
// separator over, changes.
void tst_view::replaceLinesKeepsTheParagraphsItHolds() {
    TestPictures pictures;
    OnScreen screen;
    zorvelSmiley &view = *screen.view;
    for (const RichLine &line : numberedLines(0, 39))
        view.append(line);
    screen.frame();
    QTextDocument *doc = view.textfield()->document();
    QList<int> stamps;
    for (int n = 20; n < 39; ++n)
        stamps.append(doc->findBlockByNumber(n).userState());
    const QTextLayout *layout = doc->findBlockByNumber(30).layout();

    view.replaceLines(numberedLines(20, 39));
    QCOMPARE(view.textfield()->document(), doc); // read through the view, which takes it in
    QCOMPARE(doc->blockCount(), 19);
    QVERIFY(doc->findBlockByNumber(0).userState() != stamps.first());
    for (int n = 1; n < 19; ++n)
        QCOMPARE(doc->findBlockByNumber(n).userState(), stamps.at(n));
    QCOMPARE(doc->findBlockByNumber(10).layout(), layout);
    // A paragraph changed after it was made is made again.
    QVERIFY(view.insertSprite(u"heart"_qs, doc->findBlockByNumber(5).position() + 2));
    const int changed = doc->findBlockByNumber(5).userState();
    view.replaceLines(numberedLines(20, 40).mid(4));
    QCOMPARE(shown(view).count(u'|'), 15);
    QVERIFY(!shown(view).contains(u"@@ "_qs));
    QVERIFY(doc->findBlockByNumber(1).userState() != changed);
}

// A reader scrolled up keeps the line being read in place while the oldest lines go.
void tst_view::replaceLinesKeepsAScrolledUpReadersPlace() {
    TestPictures pictures;
    zorvelSmiley view;
    setUpLikeTheScreens(view, 300, 120);
    for (const RichLine &line : numberedLines(0, 39))
        view.append(line);
    TextRenderer *text = view.textfield();
    wheel(text, 3);
    QVERIFY(text->scrolledUp());
    const int first = text->visibleRange()->first;
    const QString reading = text->text().mid(first, 30);
    QVERIFY(text->document()->findBlock(first).blockNumber() >= 20); // a line that stays
    view.replaceLines(numberedLines(20, 40));
    QCOMPARE(text->text().mid(text->visibleRange()->first, 30), reading);
    QVERIFY(text->scrolledUp());
    QVERIFY(view.newLines());
}

// A flood between two frames, kept to the newest lines as the chat's buffer keeps them (20 kept
// when 40 are counted): the lines a trim drops before the frame never reach the document, and
// the frame shows what a view given only the survivors shows.
void tst_view::linesReplacedBeforeAFrameAreNeverLaidOut() {
    TestPictures pictures;
    OnScreen screen;
    zorvelSmiley &view = *screen.view;
    QList<RichLine> buffer;
    int counted = 0;
    const auto add = [&](int n) {
        const RichLine line = numbered(n);
        if (++counted > 20)
            buffer.append(line);
        if (counted == 40) {
            view.replaceLines(buffer);
            buffer.clear();
            counted = 20;
        } else {
            view.append(line);
        }
    };
    for (int n = 0; n < 30; ++n)
        add(n);
    screen.frame();
    QTextDocument *doc = view.textfield()->document();
    int added = 0;
    connect(doc, &QTextDocument::contentsChange, &view,
            [&added](int, int, int chars) { added += chars; });
    for (int n = 30; n < 130; ++n)
        add(n);
    const QImage shown = screen.frame();
    // The view now holds lines 100 to 129, none of which it held before the flood.
    QCOMPARE(doc->blockCount(), 30);
    QVERIFY(doc->firstBlock().text().contains(u"riga 100 "_qs));
    int survivors = 0;
    for (QTextBlock block = doc->firstBlock(); block.isValid(); block = block.next())
        survivors += block.length();
    QVERIFY2(added <= survivors + 2, qPrintable(u"%1 of %2"_qs.arg(added).arg(survivors)));

    OnScreen fresh;
    for (int n = 100; n < 130; ++n)
        fresh.view->append(numbered(n));
    QCOMPARE(fresh.view->textfield()->scrollV(), view.textfield()->scrollV());
    QVERIFY(fresh.frame() == shown);
}

// A moving picture on screen shows its frames, while its line's text and still pictures are
// painted once: a frame of the picture paints nothing else.
void tst_view::aMovingPictureRepaintsOnlyItself() {
    TestPictures pictures;
    pictures.addAnimated(u"clap"_qs);
    OnScreen screen;
    screen.view->append(zorvelSmiley::converStringToRich(u"bravo :clap: e :smile: ancora"_qs));
    screen.frame();
    TextLine *line = nullptr;
    for (QQuickItem *child : screen.view->textfield()->childItems()) {
        if (auto *l = qobject_cast<TextLine *>(child); l && l->isVisible())
            line = l;
    }
    QVERIFY(line);
    const int painted = line->paintCount();
    QVERIFY(painted > 0);
    QPoint clap;
    for (const auto &d : screen.view->sprites()->layer()) {
        if (d.sprite->name() == u"clap"_qs)
            clap = (d.position + QPointF(10, 10)).toPoint();
    }
    QVERIFY(!clap.isNull());
    QSet<QRgb> seen;
    QTRY_VERIFY_WITH_TIMEOUT((seen.insert(screen.frame().pixel(clap) | 0xFF000000), seen.size() == 2),
                             10000);
    QVERIFY(seen.contains(qRgb(255, 0, 0)) && seen.contains(qRgb(0, 0, 255)));
    QCOMPARE(line->paintCount(), painted);
}

QTEST_MAIN(tst_view)
#include "tst_view.moc"
