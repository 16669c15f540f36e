#include "clip_opzioni.h"
#include "optionsmodule.h"
#include "opzionimedia.h"
#include "uichat.h"

#include <QtQml/QQmlExtensionPlugin>

Q_IMPORT_QML_PLUGIN(Zorvel_ShellPlugin)
Q_IMPORT_QML_PLUGIN(Zorvel_LoginPlugin)
Q_IMPORT_QML_PLUGIN(Zorvel_SmileyPlugin)
Q_IMPORT_QML_PLUGIN(Zorvel_ChatPlugin)
Q_IMPORT_QML_PLUGIN(Zorvel_DirectoriesPlugin)
Q_IMPORT_QML_PLUGIN(Zorvel_OptionsPlugin)

// The options screen as the user sees it on the chat screen: its switches tapped, one that
// springs back, and the colour picked on the palette.
class tst_ui_options : public QObject {
    Q_OBJECT

    opzioniMedia media;
    // uiChat receives this module as a raw pointer, so it must be created before c and destroyed
    // after it.
    std::unique_ptr<optionsModule> options;
    std::unique_ptr<uiChat> c;

    // Gives null when the "_audio" tap fails, so callers check the result before using it.
    clip_opzioni *open() {
        if (!c->ui->tap("_audio"))
            return nullptr;
        return c->panel<clip_opzioni>();
    }
    // Scrolls the list until the item of that name is in view.
    QQuickItem *bringIntoView(const QString &name) {
        // Scrolls down only, 100 units a step for at most 20 steps, so an item above the present
        // position is not reached. Null means the list is absent or the item never fitted wholly
        // in view.
        QQuickItem *list = c->ui->find("_lista");
        for (int i = 0; i < 20 && list; ++i) {
            QQuickItem *item = c->ui->find(name);
            if (item) {
                const QRectF box = item->mapRectToItem(list, item->boundingRect());
                if (box.top() >= 0 && box.bottom() <= list->height())
                    return item;
            }
            list->setProperty("contentY", list->property("contentY").toReal() + 100);
            // Lets the scene take up the new position before the item is looked up and measured
            // again.
            c->ui->settle();
        }
        return nullptr;
    }

private slots:
    void init() {
        options = std::make_unique<optionsModule>(media);
        c = std::make_unique<uiChat>(QList<chatModule *>{options.get()});
        QVERIFY(c->ready());
    }
    void cleanup() {
        c.reset();
        options.reset();
    }

    // Each group's heading shows above its first row, in the order of the groups.
    void headingsAboveEachGroup() {
        QVERIFY(open());
        QQuickItem *list = c->ui->find("_lista");
        QVERIFY(list);
        QStringList seen;
        for (int i = 0; i < 30; ++i) {
            for (QQuickItem *heading : c->ui->findAll("heading", list)) {
                const QString text = heading->property("text").toString();
                if (heading->isVisible() && heading->height() > 0 && !seen.contains(text))
                    seen << text;
            }
            if (list->property("atYEnd").toBool())
                break;
            list->setProperty("contentY", list->property("contentY").toReal() + 120);
            c->ui->settle();
        }
        QCOMPARE(seen, (QStringList{"Privacy - Messaggi", "Video - Audio", "Caratteri - Font",
                                    "Filtri - Rullo pubblico"}));
        list->setProperty("contentY", 0);
        c->ui->settle();
        QVERIFY(!c->ui->screenshot("options_headings").isEmpty());
    }

    void switchesAndColour() {
        clip_opzioni *screen = open();
        QVERIFY(screen);
        QVERIFY(c->ui->find("group0"));
        QVERIFY(!c->ui->screenshot("options").isEmpty());
        QVERIFY(c->ui->tap("group0"));
        QVERIFY(c->chat->bloccaPvt());
        QVERIFY(c->ui->find("group0")->property("checked").toBool());
        // Without the camera the microphone springs back.
        QVERIFY(c->ui->tap(bringIntoView("group3")));
        QVERIFY(!vars::gCam);
        QVERIFY(c->ui->tap(bringIntoView("group5")));
        QVERIFY(vars::gMIC);
        QVERIFY(c->ui->find("group5")->property("checked").toBool());
        QVERIFY(c->ui->tap(bringIntoView("group8")));
        QVERIFY(vars::bold);
        QVERIFY(c->ui->tap(bringIntoView("group22")));
        QCOMPARE(vars::filterRullo, "Donna");
        QVERIFY(!c->ui->find("group20")->property("checked").toBool());
        QVERIFY(!c->ui->screenshot("options_changed").isEmpty());

        // The palette over the screen; the release picks the colour under it.
        QVERIFY(c->ui->tap(bringIntoView("group10")));
        QVERIFY(screen->isPickerOpen());
        QQuickItem *palette = c->ui->find("piker");
        QVERIFY(palette);
        QVERIFY(!c->ui->screenshot("options_palette").isEmpty());
        const QPoint at = palette->mapToScene(QPointF(100, 300)).toPoint();
        QTest::mousePress(c->ui->window(), Qt::LeftButton, Qt::NoModifier, at);
        QTest::mouseRelease(c->ui->window(), Qt::LeftButton, Qt::NoModifier, at, 20);
        c->ui->settle();
        QVERIFY(!screen->isPickerOpen());
        const QImage picture(":/pictures/piker.png");
        QCOMPARE(vars::color, clip_opzioni::colorText(picture.pixelColor(100, 300)));
        QVERIFY(vars::color != "#FFFFFF");
        QCOMPARE(c->chat->colore(), "<font color='" + vars::color + "'>");
        QVERIFY(!c->ui->screenshot("options_colour").isEmpty());

        QVERIFY(c->ui->tap("back"));
        QVERIFY(!c->chat->panel());
        // Reopened, it shows what was set.
        screen = open();
        QVERIFY(c->ui->find("group0")->property("checked").toBool());
        QCOMPARE(screen->colourFill(), clip_opzioni::colorOf(vars::color));
    }
};

QTEST_MAIN(tst_ui_options)
#include "tst_ui_options.moc"
