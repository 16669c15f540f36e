#include "alert.h"
#include "allertcon.h"
#include "approot.h"
#include "loginscreens.h"
#include "rootchat.h"
#include "testplatform.h"
#include "uiharness.h"
#include "utility.h"
#include "vars.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <QtQml/QQmlExtensionPlugin>

#include <memory>

// A static QML plugin has to be referenced from the executable, or the linker may drop it and the
// types used by the screens are not found at load time.
Q_IMPORT_QML_PLUGIN(Zorvel_ShellPlugin)
Q_IMPORT_QML_PLUGIN(Zorvel_LoginPlugin)

class StubChat : public QObject, public rootChat {
    Q_OBJECT
    Q_INTERFACES(rootChat)
public:
    void CloseConnection() override {}
    void addAllertCon() override {}
    void from_back() override {}
};

// The alert dialogs and the stage scaling, on the real designs.
class tst_ui_shell : public QObject {
    Q_OBJECT

    std::unique_ptr<TestPlatform> platform;
    // Members are destroyed in reverse order, so ui goes before root, and root before the screens
    // and platform it was built on. Keep this order when adding members.
    loginScreens screens;
    std::unique_ptr<appRoot> root;
    std::unique_ptr<UiHarness> ui;

    bool launch(QSize size, bool keepAspect = false) {
        // A returning user: no terms overlay over the screens.
        platform->deviceContents("zorvel") = {{"term", true}};
        root = std::make_unique<appRoot>(*platform, screens);
        root->setKeepAspect(keepAspect);
        ui = std::make_unique<UiHarness>();
        const bool ok = ui->loadWindow(QUrl("qrc:/qt/qml/Zorvel/Shell/AppRoot.qml"),
                                       {{"app", QVariant::fromValue(root.get())}}, size);
        if (!ok)
            qWarning() << ui->lastError();
        return ok;
    }

    // The search starts below alertHost, so an item of the same name on another screen is not
    // picked up. An item that is not found gives an empty string, and the comparison fails instead
    // of crashing.
    QString textOf(const char *name) const {
        QQuickItem *item = ui->find(name, ui->find("alertHost"));
        return item ? item->property("text").toString() : QString();
    }

private slots:
    void init() {
        vars::reset();
        platform = makeTestPlatform();
    }

    // The window goes first because its "app" property points at root, and root still refers to
    // the platform.
    void cleanup() {
        ui.reset();
        root.reset();
        platform.reset();
    }

    void errorNotice_data() {
        QTest::addColumn<QSize>("size");
        QTest::newRow("800x480") << QSize(800, 480);
        QTest::newRow("1080x1920") << QSize(1080, 1920);
    }

    void errorNotice() {
        QFETCH(QSize, size);
        QVERIFY(launch(size));
        root->newalert()->alertWindow(
            "Il nick deve essere maggiore di 4 carratteri e minore di 12 caratteri", "Errore",
            true);
        ui->settle();
        QCOMPARE(textOf("title"), "Errore");
        QVERIFY(textOf("msg").startsWith("Il nick deve essere"));
        // The dialog sits at the stage's corner, above the login screen.
        QQuickItem *host = ui->find("alertHost");
        QCOMPARE(host->mapToScene(QPointF(0, 0)), QPointF(0, 0));
        QVERIFY(host->z() > ui->find("loginHost")->z());
        QVERIFY(!ui->screenshot(QStringLiteral("alert_error_%1").arg(QTest::currentDataTag()))
                     .isEmpty());
        // The screen below takes no taps while the notice is up, wherever the notice sits.
        vars::room.clear();
        QVERIFY(ui->tap("_entra"));
        QVERIFY(vars::room.isEmpty());
        QVERIFY(ui->tap("bnt_chiudi"));
        QVERIFY(!root->alertScreen());
        QVERIFY(!ui->find("bnt_chiudi"));
    }

    void waitNotice() {
        QVERIFY(launch(QSize(800, 480)));
        root->newalert()->alertWindow(
            "\nAttendere connessione in corso. Stiamo verificando i nick presenti...",
            "CONNESSIONE IN CORSO", false);
        ui->settle();
        QVERIFY(!ui->screenshot("alert_wait_800x480").isEmpty());
        QVERIFY(ui->tap("bnt_chiudi"));
        QVERIFY(root->alertScreen());
        // Markup is shown as typed.
        root->newalert()->alertWindow("<b>Errore</b> di connessione", "Errore", true);
        ui->settle();
        QCOMPARE(textOf("msg"), "<b>Errore</b> di connessione");
        QVERIFY(ui->tap("bnt_chiudi"));
        QVERIFY(!root->alertScreen());
    }

    void newScreenCoversNotice() {
        QVERIFY(launch(QSize(800, 480)));
        root->removeLogin();
        root->showChat(new StubChat);
        root->newalert()->alertWindow("ban", "Abuso", false);
        root->removechatStandCon();
        ui->settle();
        QVERIFY(root->alertScreen());
        QVERIFY(ui->find("loginHost")->z() > ui->find("alertHost")->z());
        root->newalert()->alertWindow("wait", "CONNESSIONE IN CORSO", false);
        ui->settle();
        QVERIFY(ui->find("alertHost")->z() > ui->find("loginHost")->z());
    }

    void stageFollowsWindow() {
        QVERIFY(launch(QSize(800, 480)));
        ui->window()->resize(1024, 768);
        ui->settle();
        QCOMPARE(vars::_alte, 614);
        QCOMPARE(root->Ypos(), 77.0);
        QQuickItem *login = ui->find("loginHost");
        const QRectF area = login->mapRectToScene(QRectF(0, 0, login->width(), login->height()));
        QVERIFY(qAbs(area.top() - 77) < 0.01);
        QVERIFY(qAbs(area.width() - 1024) < 0.01);
        QVERIFY(qAbs(area.height() - 614) < 0.01);
        QVERIFY(!ui->screenshot("login_resized_1024x768").isEmpty());
    }

    // The desktop window: made wider than 5:3 it shows the stage at the canvas's aspect between
    // bars; made taller, the stage's own layout letterboxes the canvas.
    void desktopWindowKeepsAspect_data() {
        QTest::addColumn<QSize>("window");
        QTest::addColumn<QRectF>("area");
        QTest::newRow("opening size") << QSize(800, 480) << QRectF(0, 0, 800, 480);
        QTest::newRow("wider") << QSize(1200, 480) << QRectF(200, 0, 800, 480);
        QTest::newRow("wider and taller") << QSize(1920, 720) << QRectF(360, 0, 1200, 720);
        QTest::newRow("taller") << QSize(800, 600) << QRectF(0, 60, 800, 480);
    }

    void desktopWindowKeepsAspect() {
        QFETCH(QSize, window);
        QFETCH(QRectF, area);
        QVERIFY(launch(QSize(800, 480), true));
        ui->window()->resize(window);
        ui->settle();
        QCOMPARE(root->scaleX(), root->scaleY());
        QQuickItem *login = ui->find("loginHost");
        const QRectF shown = login->mapRectToScene(QRectF(0, 0, login->width(), login->height()));
        QVERIFY2(qAbs(shown.left() - area.left()) < 0.01 && qAbs(shown.top() - area.top()) < 0.01 &&
                     qAbs(shown.width() - area.width()) < 0.01 &&
                     qAbs(shown.height() - area.height()) < 0.01,
                 qPrintable(QStringLiteral("login at %1,%2 %3x%4")
                                .arg(shown.left())
                                .arg(shown.top())
                                .arg(shown.width())
                                .arg(shown.height())));
        QCOMPARE(vars::_alte, int(area.height()));
        if (window == QSize(1200, 480))
            QVERIFY(!ui->screenshot("login_window_1200x480").isEmpty());
    }

    void networkLossDialog() {
        QVERIFY(launch(QSize(800, 480)));
        auto *chat = new StubChat;
        root->removeLogin();
        root->showChat(chat);
        auto *dialog = new allertCon(*root, chat);
        // The dialog's design is loaded alone in a second harness, yet its back button acts on the
        // root made by launch(): the chat goes and the login screen returns.
        UiHarness design;
        QVERIFY(design.loadItem(QUrl("qrc:/qt/qml/Zorvel/Shell/AllertCon.qml"),
                                {{"screen", QVariant::fromValue(dialog)}}, QSize(800, 480)));
        QVERIFY(!design.screenshot("allertcon_800x480").isEmpty());
        QVERIFY(design.tap("back"));
        QVERIFY(!root->chatScreen());
        QVERIFY(root->loginScreen());
        QCOMPARE(vars::register_, "user");
    }
};

QTEST_MAIN(tst_ui_shell)
#include "tst_ui_shell.moc"
