#include "amfvalue.h"
#include "chatrun.h"
#include "chatsession.h"
#include "clock.h"
#include "fakedeviceservices.h"
#include "manualclock.h"
#include "moderation.h"
#include "netconnection.h"
#include "sfondochat.h"
#include "vars.h"

#include <QTest>

using rtmp::AmfValue;

namespace {
// These texts are searched for letter by letter, so the double space and the space at the end
// belong to them.
const QString kLost = QStringLiteral("CONNESSIONE PERSA CON IL SERVER CHAT. RIAVVIARE LA CHAT ");
const QString kVideoLost = QStringLiteral(
    "CONNESSIONE COL SERVER VIDEO PERSA. SARA' RITENTATA LA CONNESSIONE TRA 30 SECONDI");
const QString kVideoUp = QStringLiteral("CONNESSIONE RIUSCITA AL  SERVER VIDEO");
} // namespace

// The connections breaking under the chat screen: the chat server dropping it, the video
// server down and back, and a server sending what it should not.
class tst_chat_status : public QObject {
    Q_OBJECT

    std::unique_ptr<ChatRun> run;

    sfondochat *chat() const { return run->client->chat(); }
    ManualClock *clock() const { return run->client->platform->manualClock; }
    int count(const QString &text) const { return int(run->client->output().count(text)); }

private slots:
    void init() {
        run = std::make_unique<ChatRun>();
        QVERIFY(run->start());
        run->newClient();
    }
    void cleanup() { run.reset(); }

    void chatDropped_data() {
        QTest::addColumn<int>("burst");
        QTest::newRow("quiet room") << 0;
        QTest::newRow("in the middle of a burst") << 400;
    }
    void chatDropped() {
        QFETCH(int, burst);
        QVERIFY(run->logIn());
        WireClient *bruno = run->peer("@Bruno77");
        QVERIFY(bruno);
        QTRY_VERIFY_WITH_TIMEOUT(vars::videoConnection()->connected(), kNetworkWaitMs);
        for (int i = 0; i < burst; ++i)
            bruno->call("message", {QStringLiteral("riga %1 :smile: :wink:").arg(i)});
        if (burst)
            QTRY_VERIFY_WITH_TIMEOUT(run->client->output().contains("@Bruno77: riga"),
                                     kNetworkWaitMs);
        QVERIFY(run->moderation().dropConnection(run->idOf("@Giulia88")));
        QVERIFY(run->client->waitForOutput(kLost));
        QCOMPARE(run->client->output().trimmed(), kLost.trimmed());
        QCOMPARE(chat()->outputBuffer().bufferAll().size(), 1);
        QVERIFY(!vars::chatConnection()->connected());
        QVERIFY(!vars::videoConnection()->connected());
        QCOMPARE(chat()->pvt().CountTotale(), 0);
        QVERIFY(!chat()->session().connessione());
        // The screen stays until the back key; a video report now changes nothing.
        chat()->netStatusvideo("NetConnection.Connect.Failed");
        QCOMPARE(count(kVideoLost), 0);
        QVERIFY(!chat()->session().connessione());
        run->client->platform->fakeDevice->pressBack();
        QVERIFY(run->client->loginScreen());
    }

    void videoServerDown() {
        run->video1->close();
        QVERIFY(run->logIn());
        QVERIFY(run->client->waitForOutput(kVideoLost));
        const int firstAttempts = run->video1->connections();
        // Each loss is shown and one retry waits 30 seconds, never two at once.
        for (int retry = 1; retry <= 3; ++retry) {
            QVERIFY(chat()->session().connessione() && chat()->session().connessione()->isActive());
            clock()->advance(29999);
            QCOMPARE(count(kVideoLost), retry);
            clock()->advance(1);
            QTRY_COMPARE_WITH_TIMEOUT(count(kVideoLost), retry + 1, kNetworkWaitMs);
        }
        QCOMPARE(run->video1->connections(), firstAttempts);

        // The server is back: the next retry connects and nothing more is scheduled.
        QVERIFY(run->video1->open(run->video1->port()));
        clock()->advance(30000);
        QVERIFY(run->client->waitForOutput(kVideoUp));
        QTRY_VERIFY_WITH_TIMEOUT(vars::videoConnection()->connected(), kNetworkWaitMs);
        QVERIFY(!chat()->session().connessione());
        QCOMPARE(count(kVideoLost), 4);
        QCOMPARE(run->connectsTo("videozorvel").last().instance, "I_3_Zorvel_");
    }

    void videoDropsLater() {
        QVERIFY(run->logIn());
        QVERIFY(run->client->waitForOutput(kVideoUp));
        run->video1->close();
        QVERIFY(run->client->waitForOutput(kVideoLost));
        QVERIFY(run->video1->open(run->video1->port()));
        clock()->advance(30000);
        // One success comes from the login and the second from the retry.
        QTRY_COMPARE_WITH_TIMEOUT(count(kVideoUp), 2, kNetworkWaitMs);
    }

    // A private room takes its video from another server. After going back and logging in again,
    // the client must use the public video server, for the first attempt and for the retry alike.
    void publicVideoAfterAPrivateVisit() {
        QVERIFY(run->logIn());
        vars::statolocation = false;
        chat()->cambiostanzapvt("Festa", "Festa");
        QTRY_VERIFY_WITH_TIMEOUT(!vars::loc_room, kNetworkWaitMs);
        // The room change has to be finished and its notice gone before the back key is pressed.
        QTRY_VERIFY_WITH_TIMEOUT(!run->client->root->alertScreen(), kNetworkWaitMs);
        run->client->platform->fakeDevice->pressBack();
        run->pointClient();
        // With this server closed, the loss report shows where the new login went: the private
        // room's server is still open and would have answered.
        run->video1->close();
        QVERIFY(run->logIn());
        QVERIFY(run->client->waitForOutput(kVideoLost));
        QVERIFY(run->video1->open(run->video1->port()));
        clock()->advance(30000);
        QVERIFY(run->client->waitForOutput(kVideoUp));
        QCOMPARE(ChatRun::portOf(run->connectsTo("videozorvel").last().tcUrl),
                 int(run->video1->port()));
    }

    void oddCallsOverTheWire() {
        QVERIFY(run->logIn());
        const int id = run->idOf("@Giulia88");
        const QString huge(1 << 20, QLatin1Char('x'));
        rtmp::AmfValueList many;
        for (int i = 0; i < 100000; ++i)
            many << QStringLiteral("n");
        const QList<std::pair<QString, rtmp::AmfValueList>> calls{
            {"receive_message", {}},
            {"receive_message", {"ciao"}},
            {"receive_message", {AmfValue::strictArray({1, 2, 3})}},
            {"receive_message", {AmfValue::strictArray({"@a", huge, "Uomo"})}},
            {"receive_message", {AmfValue::strictArray(many)}},
            {"receive_room", {"Roma"}},
            {"receive_room", {AmfValue::strictArray({"Roma"}), true}},
            {"banned", {"12:00"}},
            {"welcome", {AmfValue::strictArray({"x"}), 1, 2, 3}},
            {"movecantina", {true}},
            {"receive_debugIp", {"false"}},
            {"receive_topic",
             {AmfValue::strictArray({"@a", "<img src='http://127.0.0.1:1/a.png'>foto"})}},
        };
        for (const auto &[method, args] : calls)
            run->moderation().invoke(id, method, args);
        run->moderation().invoke(id, "welcome", {"ancora qui"});
        QVERIFY(run->client->waitForOutput("ancora qui"));
        QVERIFY(run->client->chat());
        QVERIFY(vars::debug);
        QVERIFY(!run->client->root->alertScreen());
        QCOMPARE(chat()->labelstanza->text(), "Stanza: I 3 Zorvel");
        QVERIFY(vars::chatConnection()->connected());
    }
};

QTEST_MAIN(tst_chat_status)
#include "tst_chat_status.moc"
