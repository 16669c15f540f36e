#include "screenviewstyle.h"
#include "spriterenderer.h"
#include "testpictures.h"
#include "textrenderer.h"
#include "zorvelsmiley.h"

#include <QTest>
#include <QTextCursor>
#include <QTextDocument>

using namespace smiley;

namespace {

void setUpLikeTheScreens(zorvelSmiley &view) {
    smileytest::styleLikeTheScreens(view);
    view.setSize(300, 120);
}

// The pixel size the character at `index` is drawn at.
int pixelSizeAt(const zorvelSmiley &view, int index) {
    QTextCursor cursor(view.textfield()->document());
    cursor.setPosition(index + 1);
    return cursor.charFormat().intProperty(QTextFormat::FontPixelSize);
}

int indexOf(const zorvelSmiley &view, const QString &text, int from = 0) {
    return int(view.textfield()->text().indexOf(text, from));
}

} // namespace

// The output as a reader with large text or an assistive technology meets it: its lines as
// plain text, and its text drawn at the system's text scale.
class tst_readable : public QObject {
    Q_OBJECT
private slots:
    void paragraphText_data() {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("read");
        QTest::newRow("nick and picture")
            << "<FONT COLOR='#000000'><B>@bea: </B>ciao a tutti :smile:</FONT>"
            << "@bea: ciao a tutti :smile:";
        QTest::newRow("pictures only") << ":heart::smile:"
                                       << ":heart: :smile:";
        QTest::newRow("escaped markup stays text") << "&lt;b&gt;ciao&lt;/b&gt;"
                                                   << "<b>ciao</b>";
        QTest::newRow("line break") << "uno<br>due"
                                    << "uno due";
        QTest::newRow("unknown code") << "ciao :nonce:"
                                      << "ciao :nonce:";
        QTest::newRow("link") << "<a href='event:x'>guarda</a> qui"
                              << "guarda qui";
    }
    void paragraphText() {
        QFETCH(QString, line);
        QFETCH(QString, read);
        TestPictures pictures;
        zorvelSmiley view;
        setUpLikeTheScreens(view);
        view.append(zorvelSmiley::converStringToRich(u"prima"_qs));
        view.append(zorvelSmiley::converStringToRich(line));
        QCOMPARE(view.paragraphCount(), 2);
        QCOMPARE(view.paragraphText(0), u"prima"_qs);
        QCOMPARE(view.paragraphText(1), read);
        QCOMPARE(view.paragraphText(2), QString());
        QCOMPARE(view.paragraphText(-1), QString());
        view.clear();
        QCOMPARE(view.paragraphCount(), 0);
    }

    // Text grows with the scale, pictures keep their size, the newest line stays in view, and
    // a scale back draws the design's size exactly however often it changes.
    void textScale() {
        TestPictures pictures;
        zorvelSmiley view;
        setUpLikeTheScreens(view);
        for (int i = 0; i < 6; ++i)
            view.append(zorvelSmiley::converStringToRich(
                u"riga %1 :smile: ciao a tutti quanti voi"_qs.arg(i)));
        view.append(zorvelSmiley::converStringToRich(u"<FONT SIZE='12'>piccolo</FONT>"_qs));
        TextRenderer *text = view.textfield();
        const int word = indexOf(view, u"ciao"_qs);
        const int small = indexOf(view, u"piccolo"_qs);
        const int picture = view.sprites()->indexes().front();
        const int pictureSize = pixelSizeAt(view, picture);
        const int lines = text->numLines();
        QCOMPARE(pixelSizeAt(view, word), 18);
        QCOMPARE(pixelSizeAt(view, small), 12);

        view.setTextScale(1.3);
        QCOMPARE(view.textScale(), 1.3);
        QCOMPARE(pixelSizeAt(view, word), 23);
        QCOMPARE(pixelSizeAt(view, small), 16);
        QCOMPARE(pixelSizeAt(view, picture), pictureSize);
        QCOMPARE(view.sprites()->count(), 6);
        QVERIFY(text->numLines() > lines);
        QVERIFY(text->lastLineVisible());
        // Lines that come later are drawn at the scale too.
        view.append(zorvelSmiley::converStringToRich(u"dopo :smile:"_qs));
        QCOMPARE(pixelSizeAt(view, indexOf(view, u"dopo"_qs)), 23);

        for (int i = 0; i < 200; ++i)
            view.setTextScale(i % 2 ? 1.0 : 1.7);
        QCOMPARE(pixelSizeAt(view, word), 18);
        QCOMPARE(pixelSizeAt(view, small), 12);
        QCOMPARE(pixelSizeAt(view, indexOf(view, u"dopo"_qs)), 18);
        QCOMPARE(pixelSizeAt(view, picture), pictureSize);
        QVERIFY(text->lastLineVisible());
    }

    // A reader who scrolled up keeps the line at the top; the view does not jump to the end.
    void textScaleKeepsAScrolledUpReader() {
        TestPictures pictures;
        zorvelSmiley view;
        setUpLikeTheScreens(view);
        for (int i = 0; i < 30; ++i)
            view.append(zorvelSmiley::converStringToRich(u"riga %1"_qs.arg(i)));
        TextRenderer *text = view.textfield();
        text->setScrollV(2);
        text->setScrolledUp(true);
        view.setTextScale(1.5);
        QCOMPARE(text->scrollV(), 2);
        QVERIFY(!text->lastLineVisible());
    }

    void textScaleOutOfRange_data() {
        QTest::addColumn<qreal>("asked");
        QTest::addColumn<qreal>("drawn");
        QTest::newRow("zero") << 0.0 << 0.5;
        QTest::newRow("negative") << -3.0 << 0.5;
        QTest::newRow("huge") << 1e9 << 4.0;
    }
    void textScaleOutOfRange() {
        QFETCH(qreal, asked);
        QFETCH(qreal, drawn);
        zorvelSmiley view;
        setUpLikeTheScreens(view);
        view.append(zorvelSmiley::converStringToRich(u"ciao"_qs));
        view.setTextScale(asked);
        QCOMPARE(view.textScale(), drawn);
        QCOMPARE(pixelSizeAt(view, indexOf(view, u"ciao"_qs)), qRound(18 * drawn));
    }
};

QTEST_MAIN(tst_readable)
#include "tst_readable.moc"
