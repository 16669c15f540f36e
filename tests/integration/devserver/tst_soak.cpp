// The development server on a manual clock under a crowd of hostile clients on loopback (slow
// heads, stalled uploads, dropped and never-finished TLS handshakes, idle RTMP sockets,
// garbage on every port), while a client of our RTMP stack keeps logging in and chatting and
// the remote flag keeps being asked for. Every round the normal client gets in and hears its
// line; once the crowd stops, the server lets go of all of it.
#include "adminhttp.h"
#include "chatservice.h"
#include "devserver.h"
#include "httpservice.h"
#include "httpwait.h"
#include "listener.h"
#include "manualclock.h"
#include "rtmpgate.h"
#include "testoptions.h"
#include "tlsclient.h"
#include "webhost.h"
#include "wireclient.h"

#include <QLoggingCategory>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <vector>

namespace {

const QString botCamera = QStringLiteral(ZORVEL_BINARY_DIR "/server/bot-camera.flv");
constexpr int rounds = 25;        // one second of the manual clock each
// Waves come on even rounds 0 to 14, eight in all. The nine rounds from 16 on bring no new crowd
// while the clock keeps moving.
constexpr int hostileRounds = 16; // a wave every other round up to here

} // namespace

class TestSoak : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void normalClientThroughAHostileCrowd();

private:
    void wave(int round);
    void feedSlowClients();
    QTcpSocket *rawSocket(quint16 port, const QHostAddress &from);
    QString caFile() const { return m_dir.filePath("web-ca.pem"); }

    // The directory and the clock are declared before the server, so they are destroyed after it:
    // the server keeps a pointer to the clock and its state lives under this path.
    QTemporaryDir m_dir;
    ManualClock m_clock;
    std::unique_ptr<devserver::DevServer> m_server;
    std::vector<std::unique_ptr<QTcpSocket>> m_raw;
    std::vector<std::unique_ptr<TlsClient>> m_slowHeads;
    std::vector<std::unique_ptr<TlsClient>> m_stalled;
    std::vector<std::unique_ptr<QSslSocket>> m_untrusting;
    int m_hostile = 0;
};

void TestSoak::initTestCase() {
    // The crowd provokes warnings by design. Only info and warning messages are muted, so critical
    // ones still show.
    QLoggingCategory::setFilterRules("zorvel.*.info=false\nzorvel.*.warning=false");
    devserver::ServerOptions options = testOptions(m_dir.path());
    options.botsPerRoom = 3;
    options.botPace = 0.2;
    options.botSeed = 5;
    options.botVideo = botCamera;
    options.maxPerAddress = 16;
    options.idleTimeoutSeconds = 10;
    m_server = std::make_unique<devserver::DevServer>(options, &m_clock);
    QString error;
    QVERIFY2(m_server->start(&error), qPrintable(error));
    // Deadlines short enough that the soak sees each of them pass a few times.
    devserver::HttpTimeouts quick;
    // Each round moves the clock by 1000 ms, so 5000 ms is five rounds and the body deadline
    // eight. All of them pass several times within the 25 rounds.
    quick.idleMs = 5000;
    quick.headerMs = 5000;
    quick.bodyMs = 8000;
    quick.flushMs = 5000;
    m_server->web()->http()->setTimeouts(quick);
    m_server->admin()->http()->setTimeouts(quick);
    for (devserver::HttpService *http : {m_server->web()->http(), m_server->admin()->http()}) {
        // The limits are read, changed in one field and written back, so that the caps set through
        // the options stay in force.
        devserver::ListenerLimits limits = http->listener()->limits();
        limits.handshakeTimeoutMs = 5000;
        http->listener()->setLimits(limits);
    }
}

void TestSoak::cleanupTestCase() {
    m_raw.clear();
    m_slowHeads.clear();
    m_stalled.clear();
    m_untrusting.clear();
    m_server.reset();
}

// Binding before connecting gives the socket its source address, which is what a per-address cap
// counts by. The socket belongs to m_raw. The returned pointer stays valid while the vector grows,
// because only the unique_ptr moves.
QTcpSocket *TestSoak::rawSocket(quint16 port, const QHostAddress &from) {
    m_raw.push_back(std::make_unique<QTcpSocket>());
    QTcpSocket *socket = m_raw.back().get();
    socket->bind(from);
    socket->connectToHost(QHostAddress::LocalHost, port);
    ++m_hostile;
    return socket;
}

// About thirty hostile connections from one loopback address.
void TestSoak::wave(int round) {
    // Each wave has its own address, with last numbers from 10 to 24, apart from the address the
    // normal client uses. The crowd therefore can't use up that client's per-address allowance.
    const QHostAddress from(QStringLiteral("127.0.0.%1").arg(10 + round));
    const quint16 web = m_server->webPort();
    for (int i = 0; i < 6; ++i) {
        m_slowHeads.push_back(std::make_unique<TlsClient>(caFile()));
        m_slowHeads.back()->open(web, from);
        ++m_hostile;
    }
    for (int i = 0; i < 3; ++i) {
        m_stalled.push_back(std::make_unique<TlsClient>(caFile()));
        TlsClient *upload = m_stalled.back().get();
        // The upload waits for the encrypted signal, which comes after wave() has returned, so
        // round and i are captured by value. Names don't collide because i stays below 10: round 4
        // with i 2 gives 42. Of the 2000000 bytes announced only 65536 are sent, which leaves the
        // server waiting for the rest.
        connect(&upload->socket, &QSslSocket::encrypted, upload, [upload, round, i] {
            upload->send(
                "POST /chat_images/index.php?nome=_@soak_" + QByteArray::number(round * 10 + i) +
                " HTTP/1.1\r\nContent-Length: 2000000\r\n\r\n" + QByteArray(64 * 1024, 'x'));
        });
        upload->open(web, from);
        ++m_hostile;
    }
    // These sockets are not given the server's CA file, so they reject its certificate and leave
    // during the handshake.
    for (int i = 0; i < 4; ++i) {
        m_untrusting.push_back(std::make_unique<QSslSocket>());
        m_untrusting.back()->bind(from);
        m_untrusting.back()->connectToHostEncrypted(QStringLiteral("127.0.0.1"), web);
        ++m_hostile;
    }
    for (int i = 0; i < 3; ++i)
        rawSocket(web, from); // never says hello
    // Plain HTTP on the TLS port: the first bytes are not a handshake record.
    QTcpSocket *plain = rawSocket(web, from);
    connect(plain, &QTcpSocket::connected, plain,
            [plain] { plain->write("GET /versioneandroid.php HTTP/1.1\r\n\r\n"); });
    for (int i = 0; i < 6; ++i)
        rawSocket(m_server->rtmpPort(), from); // silent
    for (int i = 0; i < 2; ++i) {
        QTcpSocket *junk = rawSocket(m_server->rtmpPort(), from);
        // The first 1537 bytes are as long as RTMP's opening version byte and 1536-byte block,
        // with a valid version 3. Of the 0xff bytes, 1536 can pass as the client's second block
        // and the other 1464 land where chunks are expected.
        connect(junk, &QTcpSocket::connected, junk,
                [junk] { junk->write(QByteArray(1537, '\x03') + QByteArray(3000, '\xff')); });
    }
    for (int i = 0; i < 3; ++i) {
        QTcpSocket *admin = rawSocket(m_server->adminPort(), from);
        // The first connection stops in the middle of a header name. The other two send 500 equal
        // bytes, '%' for i 1 and 'J' for i 2, with no line end.
        connect(admin, &QTcpSocket::connected, admin, [admin, i] {
            admin->write(i == 0 ? QByteArray("POST /ban HTTP/1.1\r\nContent-Le")
                                : QByteArray(500, char(i * 37)));
        });
    }
}

// The slow heads send one more byte every second, never enough.
void TestSoak::feedSlowClients() {
    // There is no blank line at the end, so even the whole text would not complete a request.
    // After it, each further byte would lengthen the X-A value.
    static const QByteArray head = "GET /versioneandroid.php HTTP/1.1\r\nHost: 127.0.0.1\r\nX-A: ";
    for (const auto &client : m_slowHeads) {
        if (!client->isOpen())
            continue;
        // The count of bytes sent travels with the socket as a dynamic property. An unset property
        // reads as 0, so a new client starts with the 'G'. With one byte a round, 25 rounds don't
        // even reach the end of the request line.
        const qsizetype sent = client->socket.property("sent").toLongLong();
        client->send(QByteArray(1, sent < head.size() ? head.at(sent) : 'a'));
        client->socket.setProperty("sent", sent + 1);
    }
}

void TestSoak::normalClientThroughAHostileCrowd() {
    QNetworkAccessManager nam;
    QNetworkRequest flag(
        QUrl(QStringLiteral("https://127.0.0.1:%1/versioneandroid.php").arg(m_server->webPort())));
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.setCaCertificates(QSslCertificate::fromPath(caFile()));
    flag.setSslConfiguration(tls);

    for (int round = 0; round < rounds; ++round) {
        // The order matters: new hostile clients are opened first, then the slow ones get their
        // byte, then the clock moves, and only then does the normal client log in. It meets the
        // server right after deadlines have fallen due.
        if (round < hostileRounds && round % 2 == 0)
            wave(round);
        feedSlowClients();
        m_clock.advance(1000);

        WireClient client(m_server->rtmpPort());
        const QString nick = QStringLiteral("@soak%1").arg(round);
        QCOMPARE(client.login(nick), QStringLiteral("NetConnection.Connect.Success"));
        const QString line = QStringLiteral("giro %1").arg(round);
        client.call("message", {line});
        QVERIFY2(QTest::qWaitFor(
                     [&] {
                         // The text is the second item of the call's first argument. value(0)
                         // gives a default value when a call has no arguments, so such a call
                         // simply doesn't match. The round number in the line tells it from
                         // earlier ones.
                         for (const WireClient::Call &c : client.of("receive_message")) {
                             if (c.args.value(0).item(1).toString() == line)
                                 return true;
                         }
                         return false;
                     },
                     15000),
                 qPrintable(nick));
        client.close();
        QCOMPARE(waitFor(nam.get(flag)).body, "true");
    }
    // A wave opens 28 connections (17 web, 8 RTMP, 3 admin), so eight waves make 224. The check
    // guards against a soak that quietly lost its crowd.
    QVERIFY(m_hostile >= 200);

    // The crowd has stopped: within its deadlines the server lets go of every connection.
    nam.clearConnectionCache();
    devserver::HttpService *web = m_server->web()->http();
    devserver::HttpService *admin = m_server->admin()->http();
    const auto drained = [&] {
        return web->connectionCount() == 0 && admin->connectionCount() == 0 &&
               m_server->rtmpGate()->listener()->connectionCount() == 0;
    };
    // Up to 30 seconds of the manual clock, enough for the longest deadline set here, 10 seconds.
    // The real wait of up to 200 ms after each step lets the event loop carry out the closings
    // that the step caused.
    for (int second = 0; second < 30 && !drained(); ++second) {
        m_clock.advance(1000);
        if (QTest::qWaitFor(drained, 200))
            break;
    }
    // From here the clock stands still, and only closings already under way may finish.
    QTRY_VERIFY_WITH_TIMEOUT(drained(), 20000);
    // The stalled uploads had announced large bodies, so a share not returned when they were
    // dropped would show here.
    QCOMPARE(web->bodyBudget().used(), 0);
    // The server's counts can reach zero before the clients have seen the closing, hence a wait
    // for each socket.
    for (const auto &socket : m_raw)
        QTRY_COMPARE(socket->state(), QAbstractSocket::UnconnectedState);
    for (const auto &client : m_slowHeads)
        QTRY_VERIFY(client->isClosed());
    for (const auto &client : m_stalled)
        QTRY_VERIFY(client->isClosed());
    // Only the bots are left in the chat.
    for (const devserver::ChatUser *user : m_server->chat()->directory().all())
        QVERIFY2(user->bot, qPrintable(user->nick));
}

QTEST_GUILESS_MAIN(TestSoak)
#include "tst_soak.moc"
