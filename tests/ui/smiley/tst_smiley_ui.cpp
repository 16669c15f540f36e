#include "boxsmiley.h"
#include "boxsmileyhost.h"
#include "screenviewstyle.h"
#include "spriterenderer.h"
#include "testpictures.h"
#include "textrenderer.h"
#include "zorvelsmiley.h"

#include <QDir>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>
#include <QWheelEvent>
#include <QtQml/QQmlExtensionPlugin>
#include <memory>

Q_IMPORT_QML_PLUGIN(Zorvel_SmileyPlugin)

using namespace smiley;

namespace {

// A stand-in for the chat screen: its input line and the box it hosts.
class Host : public QObject, public boxsmileyHost {
    Q_OBJECT
    Q_PROPERTY(QString text READ inputText NOTIFY textChanged)
    Q_PROPERTY(bool boxOpen MEMBER boxOpen NOTIFY boxOpenChanged)
public:
    // Must match the literal in kScene, which draws this exact text in the grey of a placeholder.
    QString input = u"Scrivi qualcosa..."_qs;
    bool boxOpen = true;

    QString inputText() const override { return input; }
    // The scene's Text is bound to the property, so without the signal it would go on showing the
    // old input.
    void setInputText(const QString &text) override {
        input = text;
        emit textChanged();
    }
    void clearFocus() override {}
    bool focusInputAtEnd() override { return true; }
    // A MEMBER property emits its notify signal when set through the property system, not when C++
    // assigns the variable. The explicit emit is what makes the box's visible binding run again.
    void removeboxsmile() override {
        boxOpen = false;
        emit boxOpenChanged();
    }

signals:
    void textChanged();
    void boxOpenChanged();
};

// host and box are required properties, so creating the scene fails unless both come as initial
// properties. The size of _output, 490 by 420, is the base of the texture check at the end of the
// test.
const char *const kScene = R"(
import QtQuick
import Zorvel.Smiley

Rectangle {
    id: root
    width: 520
    height: 660
    color: "#E6EBF1"
    required property var host
    required property var box

    Rectangle {
        x: 13; y: 13; width: 494; height: 424
        radius: 8
        color: "#FFFFFF"
        border.color: "#CBD3DD"
    }
    ZorvelSmiley {
        id: output
        objectName: "_output"
        x: 15; y: 15; width: 490; height: 420
    }
    NewLines {
        x: 15 + (490 - width) / 2
        y: 15 + 420 - height - 8
        view: output
    }
    Rectangle {
        x: 13; y: 447; width: 494; height: 40
        radius: 20
        color: "#FFFFFF"
        border.color: "#CBD3DD"
        Text {
            anchors.verticalCenter: parent.verticalCenter
            x: 16
            text: root.host.text
            color: text === "Scrivi qualcosa..." ? "#8A94A3" : "#1E2430"
            font.pixelSize: 18
        }
    }
    Boxsmiley {
        x: 7; y: 497
        visible: root.host.boxOpen
        controller: root.box
    }
}
)";

// Markup as it reaches the chat, including tags closed out of order: in the photo line the B
// opened inside the link is closed after both the link and the FONT. Changing the picture codes
// here changes the sprite count the test expects.
const QStringList kLines = {
    u"<I><FONT COLOR='#000000'>Benvenuto nella stanza Piazza Grande</FONT></I>"_qs,
    u":UomoC: <FONT COLOR='#000000'><B>@marco: </B>ciao a tutti :smile: come va stasera? :wink:</FONT>"_qs,
    u":DonnaC: <FONT COLOR='#000000'><B>@giulia: </B><i><b><font color='#CC0066'>tutto bene "
    u":heart: e voi? :cool:</font></b></i></FONT>"_qs,
    u"<FONT COLOR='#0000CC'><B>:warning: avviso: rispettate le regole della stanza</B></FONT>"_qs,
    u"<FONT COLOR='#666666'>@luca non scrivere cosi veloce riposati.!! </FONT>"_qs,
    u":Coppia: <B><FONT COLOR='#663300'>@coppia88: </FONT></B>salve a tutti :grin: :clap: :yeah:"_qs,
    u":Uomo: <B><FONT COLOR='#FF0000'>@luca: </FONT></B>una riga lunga che va a capo da sola, "
    u"con le faccine :tongue: dentro al testo :up: che scorrono insieme alle parole :zzz:"_qs,
    u" foto ricevuta da @anna  <FONT COLOR='#0099CC'>:FoToSend: <a href=\"event:!!_@anna_"
    u"1700000000000\"><B> Apri</a></FONT></B>"_qs,
    u"<FONT COLOR='#CC6633'><B>Regole: niente spam e niente numeri di telefono :shocked:</B></FONT>"_qs,
};

// Depth first, the item itself before its children. It walks the visual children, which may have a
// different QObject parent and so be missed by findChild(). Returns null when nothing matches.
QQuickItem *findItem(QQuickItem *under, const QString &name) {
    if (under->objectName() == name)
        return under;
    for (QQuickItem *child : under->childItems()) {
        if (QQuickItem *found = findItem(child, name))
            return found;
    }
    return nullptr;
}

// The caller supplies the centre in the item's own coordinates; this maps it through all parents
// and rounds it to the whole pixel that mouseClick() needs.
QPoint centreInWindow(QQuickItem *item, QPointF local) {
    return item->mapToScene(local).toPoint();
}

} // namespace

class tst_smiley_ui : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void chatLinesAndPicker();
    void newLinesBelowAScrolledUpReader();

private:
    // Held by the test object so that the pictures last through the whole run. Stays empty when
    // SMILEY_UI_LIBRARY is defined.
    std::unique_ptr<TestPictures> m_drawn;
};

void tst_smiley_ui::initTestCase() {
#ifndef SMILEY_UI_LIBRARY
    m_drawn = std::make_unique<TestPictures>(QSize(64, 64));
#endif
}

void tst_smiley_ui::chatLinesAndPicker() {
    QQmlEngine engine;
    engine.addImportPath(u"qrc:/qt/qml"_qs);
    Host host;
    boxsmiley box(&host);
    QQmlComponent component(&engine);
    component.setData(kScene, QUrl::fromLocalFile(u"scene.qml"_qs));
    QVERIFY2(component.isReady(), qPrintable(component.errorString()));
    std::unique_ptr<QObject> root(
        component.createWithInitialProperties({{u"host"_qs, QVariant::fromValue<QObject *>(&host)},
                                               {u"box"_qs, QVariant::fromValue<QObject *>(&box)}}));
    QVERIFY2(root, qPrintable(component.errorString()));
    QQuickWindow window;
    auto *scene = qobject_cast<QQuickItem *>(root.get());
    scene->setParentItem(window.contentItem());
    window.resize(int(scene->width()), int(scene->height()));
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    auto *view = qobject_cast<zorvelSmiley *>(findItem(scene, u"_output"_qs));
    QVERIFY(view);
    // Set up as the chat screen does.
    smileytest::styleLikeTheScreens(*view);
    for (const QString &line : kLines)
        view->append(zorvelSmiley::converStringToRich(line));
    QVERIFY(view->sprites()->count() == 17);
    QVERIFY(!view->sprites()->layer().empty());

    const QString dir = qEnvironmentVariable("ZORVEL_SCREENSHOT_DIR", u"screenshots"_qs);
    QDir().mkpath(dir);
    const QImage shot = window.grabWindow();
    QVERIFY(shot.save(dir + u"/smiley_view.png"_qs));

    // A tap on the photo link finds its target under the finger.
    TextRenderer *text = view->textfield();
    QSignalSpy taps(text, &TextRenderer::tapped);
    const int apri = text->text().indexOf(u"Apri"_qs);
    const auto box1 = text->charBox(apri + 1);
    QVERIFY(box1);
    QTest::mouseClick(&window, Qt::LeftButton, {}, centreInWindow(text, box1->rect.center()));
    QCOMPARE(taps.size(), 1);
    const QPointF at(taps.front().at(0).toReal(), taps.front().at(1).toReal());
    QCOMPARE(text->linkAtPoint(at.x(), at.y()), u"event:!!_@anna_1700000000000"_qs);

    // A tap on a picture of the box writes its code in place of the placeholder and closes it.
    QQuickItem *smile = findItem(scene, u":smile:"_qs);
    QVERIFY(smile);
    QTest::mouseClick(&window, Qt::LeftButton, {},
                      centreInWindow(smile, QPointF(smile->width() / 2, smile->height() / 2)));
    QCOMPARE(host.input, u":smile:"_qs);
    QVERIFY(!host.boxOpen);
    QVERIFY(window.grabWindow().save(dir + u"/smiley_picked.png"_qs));

    // On a bigger screen the canvas is scaled on the root item; text and pictures stay sharp.
    window.contentItem()->setTransformOrigin(QQuickItem::TopLeft);
    window.contentItem()->setScale(1.5);
    window.resize(int(scene->width() * 1.5), int(scene->height() * 1.5));
    QTRY_COMPARE(text->textureSize(), QSize(735, 630));
    QVERIFY(window.grabWindow().save(dir + u"/smiley_view_scaled.png"_qs));
}

// Scrolled up by the wheel, the reader keeps the page; the pill says lines came in below, and a
// tap on it brings the newest line back.
void tst_smiley_ui::newLinesBelowAScrolledUpReader() {
    QQmlEngine engine;
    engine.addImportPath(u"qrc:/qt/qml"_qs);
    Host host;
    boxsmiley box(&host);
    host.boxOpen = false;
    QQmlComponent component(&engine);
    component.setData(kScene, QUrl::fromLocalFile(u"scene.qml"_qs));
    QVERIFY2(component.isReady(), qPrintable(component.errorString()));
    std::unique_ptr<QObject> root(
        component.createWithInitialProperties({{u"host"_qs, QVariant::fromValue<QObject *>(&host)},
                                               {u"box"_qs, QVariant::fromValue<QObject *>(&box)}}));
    QVERIFY2(root, qPrintable(component.errorString()));
    QQuickWindow window;
    auto *scene = qobject_cast<QQuickItem *>(root.get());
    scene->setParentItem(window.contentItem());
    window.resize(int(scene->width()), int(scene->height()));
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    auto *view = qobject_cast<zorvelSmiley *>(findItem(scene, u"_output"_qs));
    QQuickItem *pill = findItem(scene, u"newLines"_qs);
    QVERIFY(view && pill);
    view->setHtml(true);
    view->setAutoScroll(true);
    TextFormat format;
    format.font = u"_sans"_qs;
    format.size = 18;
    format.color = QColor(Qt::black);
    format.leading = 4;
    view->setDefaultTextFormat(format);
    for (int round = 0; round < 3; ++round) {
        for (const QString &line : kLines)
            view->append(zorvelSmiley::converStringToRich(line));
    }
    TextRenderer *text = view->textfield();
    QCOMPARE(text->scrollV(), text->maxScrollV());
    QVERIFY(!pill->isVisible());

    const QPoint over = centreInWindow(text, QPointF(200, 100));
    QWheelEvent up(over, window.mapToGlobal(over), QPoint(), QPoint(0, 360), Qt::NoButton,
                   Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(&window, &up);
    const int reading = text->scrollV();
    QVERIFY(reading < text->maxScrollV());
    view->append(zorvelSmiley::converStringToRich(kLines[1]));
    view->append(zorvelSmiley::converStringToRich(kLines[2]));
    QCOMPARE(text->scrollV(), reading);
    QTRY_VERIFY(pill->isVisible());
    const QString dir = qEnvironmentVariable("ZORVEL_SCREENSHOT_DIR", u"screenshots"_qs);
    QDir().mkpath(dir);
    QVERIFY(window.grabWindow().save(dir + u"/smiley_new_lines.png"_qs));

    QTest::mouseClick(&window, Qt::LeftButton, {},
                      centreInWindow(pill, QPointF(pill->width() / 2, pill->height() / 2)));
    QCOMPARE(text->scrollV(), text->maxScrollV());
    QVERIFY(text->lastLineVisible());
    QTRY_VERIFY(!pill->isVisible());
    QVERIFY(window.grabWindow().save(dir + u"/smiley_new_lines_back.png"_qs));
}

QTEST_MAIN(tst_smiley_ui)
#include "tst_smiley_ui.moc"
