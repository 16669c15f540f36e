#include "allertcon.h"
#include "amfvalue.h"
#include "botcamera.h"
#include "botcrowd.h"
#include "camera.h"
#include "chatrun.h"
#include "chatsession.h"
#include "demobot.h"
#include "fakedeviceservices.h"
#include "fakenetworkinformation.h"
#include "fakephotoplatform.h"
#include "liverelay.h"
#include "manualclock.h"
#include "moderation.h"
#include "netconnection.h"
#include "netstream.h"
#include "privatemodule.h"
#include "privaterouting.h"
#include "rtmpserver.h"
#include "sfondochat.h"
#include "silenthost.h"
#include "streamplayer.h"
#include "vars.h"

#include <QLoggingCategory>
#include <QPointer>
#include <QTest>
#include <functional>

using rtmp::AmfValue;

namespace {
// Every way from the chat screen back to the login screen, and every room change.
enum class Way {
    backKey,
    networkChange,
    privacy,
    ban,
    chatLost,
    failedReconnect,
    cantina,
    cantinaFromUserRooms,
    privateRoom,
    publicRoom,
};
// Where a connection is when the way is taken. Closing: the server has just cut it, and the
// client has not heard of it yet.
enum class State { idle, connecting, connected, closing };

const char *nameOf(Way way) {
    switch (way) {
    case Way::backKey:
        return "back key";
    case Way::networkChange:
        return "network change";
    case Way::privacy:
        return "privacy in background";
    case Way::ban:
        return "ban";
    case Way::chatLost:
        return "chat connection lost";
    case Way::failedReconnect:
        return "failed reconnect";
    case Way::cantina:
        return "moved to Cantina";
    case Way::cantinaFromUserRooms:
        return "moved to Cantina, room list on user rooms";
    case Way::privateRoom:
        return "private room";
    case Way::publicRoom:
        return "public room";
    }
    return "";
}
const char *nameOf(State state) {
    switch (state) {
    case State::idle:
        return "idle";
    case State::connecting:
        return "connecting";
    case State::connected:
        return "connected";
    case State::closing:
        return "closing";
    }
    return "";
}
bool isRoomChange(Way way) {
    return way == Way::cantina || way == Way::cantinaFromUserRooms || way == Way::privateRoom ||
           way == Way::publicRoom;
}
// The ways the server takes need it to hear the client, or to reach it.
QList<State> chatStatesFor(Way way) {
    switch (way) {
    case Way::backKey:
    case Way::networkChange:
    case Way::privacy:
        return {State::idle, State::connecting, State::connected, State::closing};
    case Way::chatLost:
    case Way::failedReconnect:
        return {State::connected};
    default:
        return {State::connected, State::closing};
    }
}
const QString kOldRoomLabel = QStringLiteral("I_3_Zorvel_");
const QString kLost = QStringLiteral("CONNESSIONE PERSA CON IL SERVER CHAT. RIAVVIARE LA CHAT ");
} // namespace

Q_DECLARE_METATYPE(Way)
Q_DECLARE_METATYPE(State)

// Every way back to the login screen and every room change, taken with the chat and the video
// connection in each state they can be in and with a panel open or not: afterwards no socket
// is left open, no stream plays or is published, the camera is let go, the private histories
// are gone, and the output and its replay buffer hold nothing of the old room. After a room
// change the banner names the new room, the camera and the conversations stay.
class tst_chat_waysback : public QObject {
    Q_OBJECT

    std::unique_ptr<ChatRun> run;
    std::unique_ptr<SilentHost> silentVideo;
    std::unique_ptr<SilentHost> silentChat;
    FakePhotoPlatform photos;
    std::unique_ptr<privateModule> pvtModule;
    QString nick;
    QString botNick;
    int cases = 0;

    sfondochat *chat() const { return run->client->chat(); }
    CamsController *cams() const { return chat()->cams(); }
    // The private conversations the chat screen holds; none without a chat screen.
    qsizetype pvtHistories() const {
        auto *routing = chat() ? dynamic_cast<privateRouting *>(&chat()->pvt()) : nullptr;
        return routing ? routing->pvtHistory().count() : 0;
    }
    ManualClock *clock() const { return run->client->platform->manualClock; }
    int myId() const { return run->idOf(nick); }
    void pointHosts(bool videoSilent, bool chat2Silent) const {
        vars::setHosts(QStringLiteral("127.0.0.1:%1").arg(run->server.server()->rtmpPort()),
                       videoSilent ? silentVideo->host() : run->video1->host(),
                       chat2Silent ? silentChat->host() : run->chat2->host(), run->video2->host());
    }
    bool pump(const std::function<bool()> &done, int timeoutMs = 8000) {
        return QTest::qWaitFor(
            [&] {
                run->server.advance(100, 100);
                clock()->advance(100);
                return done();
            },
            timeoutMs);
    }
    // The line is in the output, or waits behind the open panel.
    bool waitForLine(const QString &text) {
        return pump([&] {
            if (run->client->output().contains(text))
                return true;
            for (const smiley::RichLine &line : std::as_const(chat()->outputBuffer().bufferAll())) {
                if (line.mess.contains(text))
                    return true;
            }
            return false;
        });
    }
    // Lets the network deliver with the client's clock standing still, so that no connect
    // timeout of the client closes what the way itself must have closed.
    static bool settle(const std::function<bool()> &done) { return QTest::qWaitFor(done, 3000); }
    static bool connected(rtmp::NetConnection *connection) {
        return connection && connection->connected();
    }
    devserver::DemoBot *bot() const {
        for (devserver::DemoBot *b : run->server.server()->bots()->bots()) {
            if (b->isPresent())
                return b;
        }
        return nullptr;
    }
    rtmp::LiveRelay *relay() const { return run->server.server()->rtmp()->liveRelay(); }
    bool ownStreamPublished() const {
        return relay()->isPublished("videozorvel", kOldRoomLabel, kOldRoomLabel + nick);
    }
    int botPlayers() const {
        return relay()->playerCount("videozorvel", kOldRoomLabel, kOldRoomLabel + botNick);
    }

private slots:
    void initTestCase() { QLoggingCategory::setFilterRules("zorvel.*.info=false"); }

    void init() {
        run = std::make_unique<ChatRun>();
        QVERIFY(run->start(1));
        silentVideo = std::make_unique<SilentHost>();
        silentChat = std::make_unique<SilentHost>();
        QVERIFY(silentVideo->open() && silentChat->open());
        run->newClient();
        pvtModule = std::make_unique<privateModule>(photos);
        run->client->modules.add(pvtModule.get());
        // A nick of its own for each case (letters only: digits could read as a phone number).
        ++cases;
        nick = QStringLiteral("@Giro") + QChar(u'a' + cases / 26 % 26) + QChar(u'a' + cases % 26);
    }
    void cleanup() {
        run.reset();
        pvtModule.reset();
        silentVideo.reset();
        silentChat.reset();
    }

    void everyWay_data() {
        QTest::addColumn<Way>("way");
        QTest::addColumn<State>("chatState");
        QTest::addColumn<State>("videoState");
        QTest::addColumn<bool>("panelOpen");
        const QList<Way> ways{
            Way::backKey,     Way::networkChange,   Way::privacy, Way::ban,
            Way::chatLost,    Way::failedReconnect, Way::cantina, Way::cantinaFromUserRooms,
            Way::privateRoom, Way::publicRoom};
        for (Way way : ways) {
            for (State chatState : chatStatesFor(way)) {
                // A chat connection that is down or reconnecting has taken the video with it.
                const QList<State> videoStates =
                    chatState == State::idle || chatState == State::connecting
                        ? QList<State>{State::idle}
                        : QList<State>{State::idle, State::connecting, State::connected,
                                       State::closing};
                for (State videoState : videoStates) {
                    for (bool panelOpen : {false, true}) {
                        QTest::addRow("%s; chat %s, video %s%s", nameOf(way), nameOf(chatState),
                                      nameOf(videoState), panelOpen ? ", panel open" : "")
                            << way << chatState << videoState << panelOpen;
                    }
                }
            }
        }
    }
    void everyWay() {
        QFETCH(Way, way);
        QFETCH(State, chatState);
        QFETCH(State, videoState);
        QFETCH(bool, panelOpen);
        const bool videoUp = videoState == State::connected || videoState == State::closing ||
                             chatState == State::connecting;

        // In the room, the video host as the row wants it.
        if (videoState == State::idle && chatState != State::connecting)
            run->video1->close();
        pointHosts(videoState == State::connecting, false);
        QVERIFY(run->client->logIn(nick.mid(1)));
        QVERIFY(waitForLine("Benvenuto " + nick));
        QVERIFY(cams()->personalCam());
        const QPointer<QObject> camera(cams()->personalCam());
        if (videoState == State::connecting)
            QVERIFY(pump([&] { return silentVideo->accepted() == 1; }));
        if (videoState == State::idle && chatState != State::connecting)
            QVERIFY(pump([&] { return chat()->session().connessione() != nullptr; }));
        if (videoUp) {
            QVERIFY(pump([] { return connected(vars::videoConnection()); }));
            // Our cam published, the bot's watched.
            run->server.advance(20000);
            devserver::DemoBot *b = bot();
            QVERIFY(b);
            botNick = b->profile().nick;
            QVERIFY(run->moderation().askToPublish(myId()));
            QVERIFY(pump([&] { return cams()->streamUp() && ownStreamPublished(); }));
            cams()->Selezioneuser(botNick, true, "30", QString::number(b->userId()));
            QVERIFY(pump([&] { return cams()->streamDown() && cams()->streamDown()->live(); }));
            QCOMPARE(botPlayers(), 1);
        }
        // A private conversation.
        QVERIFY(run->moderation().invoke(myId(), "receive_pvt",
                                         {AmfValue::strictArray({"@Bruno77", "ciao", "Uomo"})}));
        QVERIFY(pump([this] { return pvtHistories() == 1; }));
        if (panelOpen) {
            chat()->panels()._btn_room->click();
            QVERIFY(chat()->panel());
        }
        vars::statolocation = way != Way::cantinaFromUserRooms;

        // The chat connection as the row wants it.
        const int id = myId();
        if (chatState == State::connecting) {
            // A room change under way to a chat host that does not answer.
            pointHosts(false, true);
            vars::statolocation = false;
            chat()->cambiostanzapvt("Festa", "Festa");
            QVERIFY(pump([&] { return silentChat->accepted() == 1; }));
            QVERIFY(!connected(vars::videoConnection()));
        } else if (chatState == State::idle) {
            QVERIFY(run->moderation().dropConnection(id));
            QVERIFY(waitForLine(kLost));
        }
        // The rows' connecting states are still connecting when the way is taken.
        if (videoState == State::connecting)
            QCOMPARE(silentVideo->openFrom(0), 1);
        if (chatState == State::connecting)
            QCOMPARE(silentChat->openFrom(0), 1);
        const int videoSocketsBefore = silentVideo->accepted();
        const int chatSocketsBefore = silentChat->accepted();
        if (chatState == State::connected && way == Way::failedReconnect)
            QVERIFY(run->peer(nick, "Roma_"));

        // The way itself; the server's own first, then what the row cuts under it.
        switch (way) {
        case Way::ban:
            QVERIFY(run->moderation().invoke(
                id, "banned", {AmfValue::strictArray({"12:00", "", "linguaggio offensivo"})}));
            break;
        case Way::chatLost:
            QVERIFY(run->moderation().dropConnection(id));
            break;
        case Way::cantina:
        case Way::cantinaFromUserRooms:
            QVERIFY(run->moderation().moveToCantina(id));
            break;
        default:
            break;
        }
        if (chatState == State::closing)
            QVERIFY(run->moderation().dropConnection(id));
        if (videoState == State::closing)
            run->video1->close();
        switch (way) {
        case Way::backKey:
            run->client->platform->fakeDevice->pressBack();
            break;
        case Way::networkChange:
            run->client->platform->fakeNetwork->simulateChange();
            QCOMPARE(chat()->alertDialogs().size(), 1);
            chat()->alertDialogs().last()->back->click();
            break;
        case Way::privacy:
            vars::gPRIVACY = true;
            run->client->root->onSuspend();
            break;
        case Way::failedReconnect:
        case Way::publicRoom:
            chat()->cambiostanza("Roma");
            break;
        case Way::privateRoom:
            vars::statolocation = false;
            chat()->cambiostanzapvt("Festa", "Festa");
            break;
        default:
            break;
        }

        if (isRoomChange(way) && chatState == State::connected) {
            checkRoomChange(way, camera.data(), videoSocketsBefore, chatSocketsBefore, panelOpen);
            return;
        }
        // Whatever the screen shows now (a ban, a lost connection, a request never answered),
        // the back key leads to the login screen.
        if (way == Way::ban && chatState == State::connected) {
            QTRY_COMPARE_WITH_TIMEOUT(run->client->alertTitle(), "Abuso", kNetworkWaitMs);
            QVERIFY(chat()->outputBuffer().bufferAll().isEmpty());
        }
        if (way == Way::chatLost) {
            QVERIFY(waitForLine(kLost));
            QCOMPARE(chat()->outputBuffer().bufferAll().size(), 1);
        }
        if (way == Way::failedReconnect) {
            QTRY_VERIFY_WITH_TIMEOUT(run->client->loginScreen(), kNetworkWaitMs);
            // The other user who holds the nick there goes, so that nobody of that name is left.
            qDeleteAll(run->peers);
            run->peers.clear();
        }
        // What the server still had to say arrives.
        pump([] { return false; }, 300);
        if (run->client->chat()) {
            // Closed already: the screen holds no conversation and no camera.
            QCOMPARE(pvtHistories(), 0);
            QVERIFY(!cams()->personalCam());
            run->client->platform->fakeDevice->pressBack();
        }
        QVERIFY(run->client->loginScreen());
        QVERIFY(!run->client->chat());
        checkNothingLeft(camera);
    }

private:
    // Back on the login screen: nothing of the chat screen goes on.
    void checkNothingLeft(const QPointer<QObject> &camera) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!connected(vars::chatConnection()));
        QVERIFY(!connected(vars::videoConnection()));
        QVERIFY(settle([&] { return silentVideo->openFrom(0) == 0; }));
        QVERIFY(settle([&] { return silentChat->openFrom(0) == 0; }));
        QVERIFY(pump([&] { return run->idOf(nick) < 0; }));
        QVERIFY(pump([&] { return !ownStreamPublished() && botPlayers() == 0; }));
        QVERIFY(pump([&] { return !camera; }));
        QCOMPARE(pvtHistories(), 0);
        // No retry left to run: half a minute later nobody has connected anywhere.
        const int connects = int(run->connects.size());
        const int silent = silentVideo->accepted() + silentChat->accepted();
        for (int i = 0; i < 4; ++i)
            pump([] { return false; }, 50), clock()->advance(15000);
        pump([] { return false; }, 300);
        QCOMPARE(int(run->connects.size()), connects);
        QCOMPARE(silentVideo->accepted() + silentChat->accepted(), silent);
        QVERIFY(!connected(vars::chatConnection()));
        QVERIFY(!connected(vars::videoConnection()));
    }

    // In the new room: the old room's sockets and streams gone, the camera and the
    // conversations kept, the output and its replay buffer start with the new room.
    void checkRoomChange(Way way, QObject *camera, int videoSocketsBefore, int chatSocketsBefore,
                         bool panelOpen) {
        const QString room = way == Way::privateRoom  ? QStringLiteral("Festa")
                             : way == Way::publicRoom ? QStringLiteral("Roma")
                                                      : QStringLiteral("Cantina");
        QTRY_COMPARE_WITH_TIMEOUT(chat()->labelstanza->text(), "Sei nella stanza: " + room,
                                  kNetworkWaitMs);
        QCOMPARE(vars::room, room);
        QVERIFY(connected(vars::chatConnection()));
        QVERIFY(!run->client->root->alertScreen());
        // The old video connection is closed, answered or not.
        QVERIFY(settle([&] {
            return silentVideo->openFrom(0) - silentVideo->openFrom(videoSocketsBefore) == 0;
        }));
        QCOMPARE(silentChat->openFrom(0) - silentChat->openFrom(chatSocketsBefore), 0);
        QVERIFY(!cams()->streamUp());
        QVERIFY(!cams()->streamDown());
        QVERIFY(cams()->statoPublisher().isEmpty());
        QVERIFY(pump([&] { return !ownStreamPublished() && botPlayers() == 0; }));
        QCOMPARE(static_cast<QObject *>(cams()->personalCam()), camera);
        QCOMPARE(pvtHistories(), 1);
        pump([] { return false; }, 300);
        if (panelOpen) {
            QVERIFY(chat()->panel());
            chat()->panels().delete_room_list();
        }
        const QString shown = run->client->output();
        QVERIFY2(!shown.contains("Consigli per una esperienza"), qPrintable(shown));
        QVERIFY2(!shown.contains("nella stanza I 3 Zorvel"), qPrintable(shown));
        for (const smiley::RichLine &line : std::as_const(chat()->outputBuffer().bufferAll())) {
            QVERIFY2(!line.mess.contains("Consigli per una esperienza"), qPrintable(line.mess));
            QVERIFY2(!line.mess.contains("nella stanza I 3 Zorvel"), qPrintable(line.mess));
        }
        if (room == QLatin1String("Cantina"))
            QVERIFY2(shown.contains("Sei stato spostato in Cantina"), qPrintable(shown));
    }
};

QTEST_MAIN(tst_chat_waysback)
#include "tst_chat_waysback.moc"
