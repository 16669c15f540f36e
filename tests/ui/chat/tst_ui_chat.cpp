#include "botcamera.h"
#include "botcrowd.h"
#include "chatclient.h"
#include "cli_cam.h"
#include "demobot.h"
#include "demotour.h"
#include "devserverrun.h"
#include "fakenetworkinformation.h"
#include "login.h"
#include "manualclock.h"
#include "moderation.h"
#include "netconnection.h"
#include "netstream.h"
#include "sfondochat.h"
#include "uiharness.h"
#include "vars.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <QtQml/QQmlExtensionPlugin>
#include <functional>

// The plugins are linked statically; without a reference to them the linker may drop them and the
// QML imports would fail.
Q_IMPORT_QML_PLUGIN(Zorvel_ShellPlugin)
Q_IMPORT_QML_PLUGIN(Zorvel_LoginPlugin)
Q_IMPORT_QML_PLUGIN(Zorvel_SmileyPlugin)
Q_IMPORT_QML_PLUGIN(Zorvel_ChatPlugin)

// The chat screen as the user sees it: tapped through the login against the development
// server with its bots, at the design size and on phones held both ways.
class tst_ui_chat : public QObject {
    Q_OBJECT

    std::unique_ptr<DevServerRun> server;
    // Created inside the tests and not in init(), because the window size and login data differ
    // between them.
    std::unique_ptr<ChatClient> client;
    std::unique_ptr<UiHarness> ui;

    // The row names double as the ending of the screenshot names, see shot().
    void addSizes() {
        QTest::addColumn<QSize>("size");
        QTest::newRow("800x480") << QSize(800, 480);
        QTest::newRow("1080x1920") << QSize(1080, 1920);
        QTest::newRow("1920x1080") << QSize(1920, 1080);
    }

    // For the row 800x480, shot("room") gives chat_room_800x480. It needs a test with data rows;
    // demoTour() has none and writes its names out.
    QString shot(const char *what) const {
        return QStringLiteral("chat_%1_%2").arg(what, QTest::currentDataTag());
    }

    // Taps through the filled login screen and waits for the room to greet the user.
    bool enterRoom(QSize size) {
        // The login fields are given here, which is why a single tap on _entra is enough to enter.
        client = std::make_unique<ChatClient>(
            size, false,
            QVariantMap{{"username", "Giulia88"}, {"eta", "27 anni"}, {"sesso", "Donna"}});
        // After the client, which starts from fresh globals.
        server->pointClient();
        ui = std::make_unique<UiHarness>();
        if (!ui->loadWindow(QUrl("qrc:/qt/qml/Zorvel/Shell/AppRoot.qml"),
                            {{"app", QVariant::fromValue(client->root.get())}}, size)) {
            qWarning() << ui->lastError();
            return false;
        }
        ui->settle();
        if (!ui->tap("_entra"))
            return false;
        // chat() is tested for null on each poll, because the chat screen appears only some time
        // after the tap.
        if (!QTest::qWaitFor([this] { return client->chat() && client->chat()->isShown(); }, 15000))
            return false;
        return client->waitForOutput("Benvenuto @Giulia88");
    }

private slots:
    void init() {
        server = std::make_unique<DevServerRun>();
        QVERIFY(server->start(4));
        // The bots come in a few seconds apart, then chat.
        server->advance(20000);
    }

    void cleanup() {
        // The window goes first, since its QML was given a pointer to the client's root; the
        // client then goes before the server it talks to.
        ui.reset();
        client.reset();
        server.reset();
    }

    void botLinesAndSmileys_data() { addSizes(); }
    void botLinesAndSmileys() {
        QFETCH(QSize, size);
        QVERIFY(enterRoom(size));
        // The bots greet the newcomer and chat on.
        server->advance(90000);
        // The greeting alone holds one @, so more than four means that other lines have arrived as
        // well.
        QTRY_VERIFY_WITH_TIMEOUT(client->output().count("@") > 4, kNetworkWaitMs);
        ui->settle();
        QVERIFY(!ui->screenshot(shot("room")).isEmpty());
    }

    void panelFrame_data() { addSizes(); }
    void panelFrame() {
        QFETCH(QSize, size);
        QVERIFY(enterRoom(size));
        QVERIFY(ui->tap("_btn_room"));
        QVERIFY(client->chat()->panels()._clip_room());
        ui->settle();
        QVERIFY(!ui->find("_btn_usr"));
        QVERIFY(!ui->screenshot(shot("panel")).isEmpty());
        QVERIFY(ui->tap("back"));
        QVERIFY(!client->chat()->panels()._clip_room());
        ui->settle();
        QVERIFY(ui->find("_btn_usr"));
    }

    void smileyPicker_data() { addSizes(); }
    void smileyPicker() {
        QFETCH(QSize, size);
        QVERIFY(enterRoom(size));
        QVERIFY(ui->tap("btn_add_smi"));
        QVERIFY(client->chat()->composer().smileyBox());
        ui->settle();
        QVERIFY(ui->find("boxsmiley"));
        QVERIFY(!ui->screenshot(shot("smileys")).isEmpty());
        QVERIFY(ui->tap(":heart:"));
        ui->settle();
        QVERIFY(!client->chat()->composer().smileyBox());
        QCOMPARE(client->chat()->_input->text(), ":heart:");
        QCOMPARE(ui->find("_input")->property("text").toString(), ":heart:");
        // Enter sends it; the room sends it back with the sender's icon.
        QVERIFY(ui->focus("_input"));
        QTest::keyClick(ui->window(), Qt::Key_Return);
        QVERIFY(client->waitForOutput("@Giulia88: "));
        QCOMPARE(client->chat()->_input->text(), "");
    }

    // The chat connection lost while the own cam is on: the preview shows the empty cam area,
    // not its last frame, and a line typed afterwards says it was not sent.
    void lostChatConnection() {
        QVERIFY(enterRoom(QSize(800, 480)));
        sfondochat *chat = client->chat();
        ManualClock *clock = client->platform->manualClock;
        QVERIFY(server->server()->moderation()->askToPublish(server->idOf("@Giulia88")));
        QQuickItem *own = ui->find("mycam_view");
        QVERIFY(own);
        QVERIFY(QTest::qWaitFor(
            [&] {
                server->advance(100, 100);
                clock->advance(100);
                return own->property("hasPicture").toBool();
            },
            kNetworkWaitMs));
        QVERIFY(server->server()->moderation()->dropConnection(server->idOf("@Giulia88")));
        QVERIFY(client->waitForOutput("CONNESSIONE PERSA CON IL SERVER CHAT"));
        ui->settle();
        QVERIFY(!own->property("hasPicture").toBool());
        QVERIFY(!chat->cams()->mycamSource());

        QVERIFY(ui->focus("_input"));
        ui->type("ci sei");
        QTest::keyClick(ui->window(), Qt::Key_Return);
        ui->settle();
        QVERIFY(client->output().contains(sfondochat::kNotSent));
        QCOMPARE(chat->_input->text(), "ci sei");
        QVERIFY(!ui->screenshot("chat_lost_800x480").isEmpty());
    }

    void networkLoss_data() { addSizes(); }
    void networkLoss() {
        QFETCH(QSize, size);
        QVERIFY(enterRoom(size));
        // No real connection is cut: the fake platform reports a network change and the screen
        // reacts to that.
        client->platform->fakeNetwork->simulateChange();
        ui->settle();
        QVERIFY(!ui->screenshot(shot("network_loss")).isEmpty());
        // After the loss, back must lead out to the login screen, checked both in the client and
        // by its visible button.
        QVERIFY(ui->tap("back"));
        ui->settle();
        QVERIFY(client->loginScreen());
        QVERIFY(ui->find("_entra"));
    }

    // What make run shows: the tour of --demo, on the manual clock.
    void demoTour() {
        // No login data and no tap on _entra: the tour has to get into the room by itself, where
        // it is greeted as @Ospite.
        client = std::make_unique<ChatClient>(QSize(800, 480), false);
        server->pointClient();
        ui = std::make_unique<UiHarness>();
        QVERIFY(ui->loadWindow(QUrl("qrc:/qt/qml/Zorvel/Shell/AppRoot.qml"),
                               {{"app", QVariant::fromValue(client->root.get())}},
                               QSize(800, 480)));
        ::demoTour tour(*client->root, *client->platform->manualClock);
        tour.start();
        ManualClock *clock = client->platform->manualClock;
        // Moves the client's clock in steps of 100 ms, 50 of them for play(5000), and runs the
        // event loop after each. One big jump would give replies from the server no chance to be
        // handled between timers.
        const auto play = [&](qint64 ms) {
            for (qint64 done = 0; done < ms; done += 100) {
                clock->advance(100);
                QCoreApplication::processEvents();
            }
        };
        play(5000);
        QTRY_VERIFY_WITH_TIMEOUT(client->chat() && client->chat()->isShown(), kNetworkWaitMs);
        QVERIFY(client->waitForOutput("Benvenuto @Ospite"));
        play(30000);
        QVERIFY(client->waitForOutput(": ciao a tutti"));
        QVERIFY(client->waitForOutput(": qualcuno di Roma stasera?"));
        QVERIFY(client->waitForOutput(": scusate, sono nuova qui"));
        // Checked without waiting, so this line must already be in the output once the ones above
        // have arrived.
        QVERIFY(client->output().contains("non scrivere cosi veloce riposati.!!"));
        ui->settle();
        QVERIFY(!ui->screenshot("chat_demo_800x480").isEmpty());

        // The server looks people up by nick, and the nick is read from the screen because the
        // test did not choose it.
        const QString nick = client->chat()->my_nick->text();
        QVERIFY(server->server()->moderation()->moveToCantina(server->idOf(nick)));
        // The move is ordered on the server, so the label changes only after the message has come
        // over the network.
        QTRY_COMPARE_WITH_TIMEOUT(client->chat()->labelstanza->text(), "Sei nella stanza: Cantina",
                                  kNetworkWaitMs);
        ui->settle();
        QVERIFY(!ui->screenshot("chat_demo_cantina_800x480").isEmpty());
        // The stay in the Cantina ends by the clock: after nine played seconds the label must name
        // the first room again.
        play(9000);
        QTRY_COMPARE_WITH_TIMEOUT(client->chat()->labelstanza->text(),
                                  "Sei nella stanza: I 3 Zorvel", kNetworkWaitMs);
    }

    void keyboardOpen_data() { addSizes(); }
    void keyboardOpen() {
        QFETCH(QSize, size);
        QVERIFY(enterRoom(size));
        QVERIFY(ui->focus("_input"));
        // The desktop has no soft keyboard: the platform's report is played here.
        client->chat()->composer().onDisplayAreaChangeMove();
        ui->type("ciao a tutti :smile:");
        ui->settle();
        QCOMPARE(client->chat()->mycam->y(), 31.0);
        QVERIFY(!ui->screenshot(shot("keyboard")).isEmpty());
    }

    // Our own camera in its preview once the server asks us to publish, and a bot's cam watched
    // as a tap in the user list chooses it: both with real pictures; then zoomed, and the
    // overlay.
    void cams_data() {
        QTest::addColumn<QSize>("size");
        QTest::newRow("800x480") << QSize(800, 480);
        QTest::newRow("1080x1920") << QSize(1080, 1920);
    }
    void cams() {
        QFETCH(QSize, size);
        QVERIFY(enterRoom(size));
        sfondochat *chat = client->chat();
        ManualClock *clock = client->platform->manualClock;
        const auto pump = [&](const std::function<bool()> &done) {
            return QTest::qWaitFor(
                [&] {
                    server->advance(100, 100);
                    clock->advance(100);
                    return done();
                },
                kNetworkWaitMs);
        };
        ui->settle();
        QVERIFY(!ui->screenshot(shot("cams_none")).isEmpty());

        QVERIFY(server->server()->moderation()->askToPublish(server->idOf("@Giulia88")));
        QVERIFY(pump([&] { return chat->cams()->streamUp() && chat->cams()->streamUp()->live(); }));
        QQuickItem *own = ui->find("mycam_view");
        QVERIFY(own);
        QVERIFY(pump([&] { return own->property("hasPicture").toBool(); }));

        devserver::DemoBot *bot = nullptr;
        for (devserver::DemoBot *b : server->server()->bots()->bots()) {
            if (b->isPresent() && !bot)
                bot = b;
        }
        QVERIFY(bot);
        chat->cams()->Selezioneuser(bot->profile().nick, true, bot->profile().age,
                                    QString::number(bot->userId()));
        QQuickItem *watched = ui->find("_convideo_view");
        QVERIFY(watched);
        QVERIFY(pump([&] {
            return watched->property("hasPicture").toBool() && chat->cams()->streamDown()->live();
        }));
        // A few more pictures, so that both views move on from their first.
        for (int i = 0; i < 10; ++i) {
            server->advance(100, 100);
            clock->advance(100);
        }
        ui->settle();
        QVERIFY(!ui->screenshot(shot("cams")).isEmpty());

        QVERIFY(ui->tap("_convideo"));
        QVERIFY(chat->cams()->_cli_cam());
        ui->settle();
        QVERIFY(ui->find("_zoom"));
        QVERIFY(!ui->screenshot(shot("cam_overlay")).isEmpty());
        QVERIFY(ui->tap("_zoom"));
        ui->settle();
        QVERIFY(chat->cams()->zoomed());
        QVERIFY(!ui->find("_zoom"));
        QCOMPARE(watched->width(), 800.0);
        // The design's zoom is the controller's, on the watched panel only.
        QQuickItem *panel = ui->find("_convideo");
        QVERIFY(panel);
        QVERIFY(panel->property("zoomed").toBool());
        QVERIFY(!ui->find("mycam")->property("zoomed").toBool());
        QVERIFY(!ui->screenshot(shot("cam_zoomed")).isEmpty());
        QVERIFY(ui->tap("_convideo"));
        ui->settle();
        QVERIFY(!chat->cams()->zoomed());
        QVERIFY(!panel->property("zoomed").toBool());
    }

    // What lies over what, as the user sees and taps it: a cam zoomed over an open panel, a
    // panel over the banner after many closes, the overlay over the cam after many zooms.
    void stacking_data() {
        QTest::addColumn<QString>("what");
        QTest::newRow("zoom over an open panel") << "zoom over panel";
        QTest::newRow("panel over the banner after 30 closes") << "panel after closes";
        QTest::newRow("overlay over the cam after 16 zooms") << "overlay after zooms";
    }
    void stacking() {
        QFETCH(QString, what);
        QVERIFY(enterRoom(QSize(800, 480)));
        sfondochat *chat = client->chat();
        ManualClock *clock = client->platform->manualClock;
        const auto pump = [&](const std::function<bool()> &done) {
            return QTest::qWaitFor(
                [&] {
                    server->advance(100, 100);
                    clock->advance(100);
                    return done();
                },
                kNetworkWaitMs);
        };
        devserver::DemoBot *bot = nullptr;
        for (devserver::DemoBot *b : server->server()->bots()->bots()) {
            if (b->isPresent() && !bot)
                bot = b;
        }
        QVERIFY(bot);
        QVERIFY(
            pump([] { return vars::videoConnection() && vars::videoConnection()->connected(); }));
        chat->cams()->Selezioneuser(bot->profile().nick, true, bot->profile().age,
                                    QString::number(bot->userId()));
        QVERIFY(
            pump([&] { return chat->cams()->streamDown() && chat->cams()->streamDown()->live(); }));
        // The panel's empty sheet, where nothing else of the screen lies.
        const QColor sheet("#F4F5FB");
        const auto pixel = [&](int x, int y) { return ui->grab().pixelColor(x, y); };

        if (what == "zoom over panel") {
            QVERIFY(ui->tap("_btn_usr"));
            QVERIFY(chat->panel());
            QCOMPARE(pixel(600, 300), sheet);
            QVERIFY(ui->tap("_convideo"));
            QVERIFY(ui->tap("_zoom"));
            QVERIFY(chat->cams()->zoomed());
            QVERIFY(pixel(600, 300) != sheet);
            QVERIFY(!ui->screenshot("chat_zoom_over_panel_800x480").isEmpty());
            QVERIFY(ui->tapAt(QPoint(600, 300)));
            QVERIFY(!chat->cams()->zoomed());
            QCOMPARE(pixel(600, 300), sheet);
            QVERIFY(ui->tap("back"));
            QVERIFY(!chat->panel());
        } else if (what == "panel after closes") {
            for (int i = 0; i < 30; ++i) {
                QVERIFY(ui->tap("_btn_room"));
                QVERIFY(ui->tap("back"));
            }
            QVERIFY(ui->tap("_btn_room"));
            QCOMPARE(pixel(228, 430), sheet);
            QVERIFY(!ui->screenshot("chat_panel_after_closes_800x480").isEmpty());
        } else {
            for (int i = 0; i < 16; ++i) {
                QVERIFY(ui->tap("_convideo"));
                QVERIFY(ui->tap("_zoom"));
                QVERIFY(chat->cams()->zoomed());
                QVERIFY(ui->tap("_convideo"));
                QVERIFY(!chat->cams()->zoomed());
            }
            QVERIFY(ui->tap("_convideo"));
            QVERIFY(chat->cams()->_cli_cam());
            QVERIFY(!ui->screenshot("chat_overlay_after_zooms_800x480").isEmpty());
            QVERIFY(ui->tap("_abuse"));
            QVERIFY(!chat->cams()->_cli_cam());
            QCOMPARE(chat->txt_status->text(), "Video segnalato");
        }
    }
};

// Supplies main() and the application object. The moc output is included below because the
// Q_OBJECT class is defined in this source file.
QTEST_MAIN(tst_ui_chat)
#include "tst_ui_chat.moc"
