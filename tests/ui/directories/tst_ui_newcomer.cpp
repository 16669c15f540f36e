#include "botcamera.h"
#include "botcrowd.h"
#include "chatclient.h"
#include "cli_room.h"
#include "clip_opzioni.h"
#include "clip_room_pvt.h"
#include "clip_usr.h"
#include "demobot.h"
#include "devserver.h"
#include "devserverrun.h"
#include "directoriesmodule.h"
#include "fakephotoplatform.h"
#include "manualclock.h"
#include "optionsmodule.h"
#include "opzionimedia.h"
#include "privatemodule.h"
#include "sfondochat.h"
#include "soundvolume.h"
#include "uiharness.h"
#include "vars.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <QtQml/QQmlExtensionPlugin>

Q_IMPORT_QML_PLUGIN(Zorvel_ShellPlugin)
Q_IMPORT_QML_PLUGIN(Zorvel_LoginPlugin)
Q_IMPORT_QML_PLUGIN(Zorvel_SmileyPlugin)
Q_IMPORT_QML_PLUGIN(Zorvel_ChatPlugin)
Q_IMPORT_QML_PLUGIN(Zorvel_PrivatePlugin)
Q_IMPORT_QML_PLUGIN(Zorvel_DirectoriesPlugin)
Q_IMPORT_QML_PLUGIN(Zorvel_OptionsPlugin)

// A newcomer's tour, tapped through the app as it is put together, against the development
// server with its bots: the rooms, into "Roma", a bot found by nick and its cam chosen, a
// private conversation from the list, a private room of one's own, and the options.
class tst_ui_newcomer : public QObject {
    Q_OBJECT

    std::unique_ptr<DevServerRun> server;
    // Declared before pvt, which is constructed with a reference to it; media stands before
    // options for the same reason.
    FakePhotoPlatform photos;
    privateModule pvt{photos};
    directoriesModule directories;
    opzioniMedia media;
    optionsModule options{media};
    // Declared after the modules, so that it is also destroyed before them, as it is given
    // pointers to them.
    std::unique_ptr<ChatClient> client;
    std::unique_ptr<UiHarness> ui;

    sfondochat *chat() const { return client->chat(); }
    // Null when no panel is open or when it is of another type. The chat itself must exist
    // already.
    template <typename T> T *panel() const { return qobject_cast<T *>(chat()->panel()); }
    // Waits for the open list's snapshot and for its rows on the screen.
    template <typename T> T *listed() {
        // Null if another panel is open or the data has not come within ten seconds. The final
        // settle() lets the ListView make the rows, so callers can tap them at once.
        T *list = panel<T>();
        if (!list ||
            !QTest::qWaitFor([list] { return list->isShown() && !list->isLoading(); }, 10000))
            return nullptr;
        ui->settle();
        return list;
    }
    bool inRoom(const QString &name) {
        return QTest::qWaitFor(
            [&] {
                // Checks the start and the end of the label, whatever stands between. "Sei nella
                // stanza: Roma" matches Roma.
                return chat() && chat()->labelstanza->text().startsWith("Sei nella stanza: ") &&
                       chat()->labelstanza->text().endsWith(name);
            },
            15000);
    }
    // Brings a row of the open list into view.
    void showRow(int row) {
        // The row must have an item before it can be tapped, and far rows have none. The 0 is
        // ListView.Beginning.
        QMetaObject::invokeMethod(ui->find("_lista"), "positionViewAtIndex", Q_ARG(int, row),
                                  Q_ARG(int, 0));
        ui->settle();
    }

private slots:
    void init() {
        server = std::make_unique<DevServerRun>();
        QVERIFY(server->start(3, {"I 3 Zorvel", "Roma"}));
        // Gives the bots time to come in before the client does, so that the counts below are
        // settled.
        server->advance(20000);
        client = std::make_unique<ChatClient>(
            QSize(800, 480), false,
            QVariantMap{{"username", "Giulia88"}, {"eta", "27 anni"}, {"sesso", "Donna"}});
        // Added before the window is loaded, so the QML starts with every module in place.
        for (chatModule *module : QList<chatModule *>{&pvt, &directories, &options})
            client->modules.add(module);
        server->pointClient();
        ui = std::make_unique<UiHarness>();
        QVERIFY2(ui->loadWindow(QUrl("qrc:/qt/qml/Zorvel/Shell/AppRoot.qml"),
                                {{"app", QVariant::fromValue(client->root.get())}},
                                QSize(800, 480)),
                 qPrintable(ui->lastError()));
        ui->settle();
        QVERIFY(ui->tap("_entra"));
        QVERIFY(QTest::qWaitFor([this] { return chat() && chat()->isShown(); }, 15000));
        QVERIFY(client->waitForOutput("Benvenuto @Giulia88"));
    }
    void cleanup() {
        ui.reset();
        client.reset();
        server.reset();
        // The volume sits in a shared instance that outlives the client, so it is put back here.
        // The member called media does not get in the way, as a name before :: is looked up only
        // among namespaces and types.
        media::SoundVolume::instance()->setVolume(1);
    }

    void tour() {
        // The rooms, with the bots counted where they are.
        QVERIFY(ui->tap("_btn_room"));
        cli_room *rooms = listed<cli_room>();
        QVERIFY(rooms);
        QVERIFY(!ui->screenshot("newcomer_rooms").isEmpty());
        int roma = -1;
        for (int i = 0; i < rooms->rows().size(); ++i) {
            if (rooms->rows().at(i).name == "Roma")
                roma = i;
        }
        QCOMPARE(cli_room::stripHTML(rooms->_lista->row(roma).label2),
                 " Stanza aperta a tutti. Ci sono 3 utenti ");
        showRow(roma);
        QVERIFY(ui->tap("row" + QString::number(roma)));
        client->platform->manualClock->advance(10);
        QVERIFY(inRoom("Roma"));
        ui->settle();

        // A bot found by nick, its cam chosen.
        const QList<devserver::DemoBot *> bots = server->server()->bots()->bots();
        QString bot;
        for (const devserver::DemoBot *b : bots) {
            if (b->roomName() == "Roma" && b->isPresent())
                bot = b->profile().nick;
        }
        QVERIFY(!bot.isEmpty());
        QVERIFY(ui->tap("_btn_usr"));
        clip_usr *users = listed<clip_usr>();
        QVERIFY(users);
        QCOMPARE(users->numberOfUsers(), 4);
        users->pickersrefresh();
        QVERIFY(listed<clip_usr>());
        QVERIFY(ui->tap("_search"));
        ui->type(bot.mid(1, 4));
        QVERIFY(ui->tap("row0"));
        QCOMPARE(chat()->cams()->nickCheGuardo(), bot);
        QVERIFY(!ui->screenshot("newcomer_bot_found").isEmpty());

        // A private conversation with it, from the list.
        QVERIFY(ui->tap("_sendpvt"));
        QVERIFY(users->pvtWindow());
        QVERIFY(chat()->pvt().existPvt(bot));
        ui->settle();
        QVERIFY(!ui->screenshot("newcomer_private").isEmpty());
        QVERIFY(ui->tap(ui->find("back", ui->find("pvtHost"))));
        QVERIFY(ui->tap(ui->find("back", ui->find("_lista")->parentItem())));
        QVERIFY(!chat()->panel());

        // A private room of one's own.
        QVERIFY(ui->tap("_btn_room"));
        QVERIFY(listed<cli_room>());
        QVERIFY(ui->tap("create_room_pvt"));
        QVERIFY(ui->focus("imputpvt"));
        ui->type("casa mia");
        QVERIFY(!ui->screenshot("newcomer_private_room").isEmpty());
        QVERIFY(ui->tap("btn_creaPvt"));
        QVERIFY(inRoom("casa mia"));
        QCOMPARE(vars::roomlabel, "/_NOcasa_mia_");

        // Every option changed.
        QVERIFY(ui->tap("_audio"));
        clip_opzioni *screen = panel<clip_opzioni>();
        QVERIFY(screen);
        ui->settle();
        for (ScreenControl *control :
             {screen->group0, screen->group1, screen->group2, screen->group71, screen->group4,
              screen->group5, screen->group6, screen->group8, screen->group9, screen->group23,
              screen->group3})
            control->toggle(!control->isChecked());
        screen->group10->click();
        screen->setValue(400, 100);
        ui->settle();
        QVERIFY(chat()->bloccaPvt());
        QVERIFY(vars::gPRIVACY && !vars::autoMessage && !vars::gAUDIO && vars::bold &&
                vars::italic && !vars::gCam && !vars::gMIC);
        QCOMPARE(vars::filterRullo, "Coppia");
        QVERIFY(vars::color.startsWith('#'));
        QVERIFY(!ui->screenshot("newcomer_options").isEmpty());
        QVERIFY(ui->tap("back"));
        QVERIFY(!chat()->panel());
    }
};

// QTEST_MAIN runs init(), tour() and cleanup(); the moc output of the class above has to be
// included after it is defined.
QTEST_MAIN(tst_ui_newcomer)
#include "tst_ui_newcomer.moc"
