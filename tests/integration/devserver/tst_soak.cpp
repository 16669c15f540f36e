// The development server on a manual clock under a crowd of hostile clients on loopback (slow
// heads, stalled uploads, dropped and never-finished TLS handshakes, idle RTMP sockets,
// garbage on every port; a subscriber storm, a pipelining downloader that never reads, a
// flooder that never reads, scan bombs, and 16 idle connections of the local address on each
// port), while a client of our RTMP stack keeps logging in and chatting and the remote flag
// keeps being asked for. Every round the normal client gets in and hears its lines; once the
// crowd stops, the server lets go of all of it. The log gives the normal client's round trips,
// the longest stall of the event loop and the process's memory before and after.
#include "adminhttp.h"
#include "chatservice.h"
#include "devserver.h"
#include "httpservice.h"
#include "httpwait.h"
#include "listener.h"
#include "manualclock.h"
#include "rtmpgate.h"
#include "rtmpsession.h"
#include "sharedobjectmessage.h"
#include "testjpeg.h"
#include "testoptions.h"
#include "tlsclient.h"
#include "webhost.h"
#include "wireclient.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLoggingCategory>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <algorithm>
#ifdef __GLIBC__
#include <malloc.h>
#endif
#include <memory>
#include <vector>

namespace {

const QString botCamera = QStringLiteral(ZORVEL_BINARY_DIR "/server/bot-camera.flv");
constexpr int rounds = 25;        // one second of the manual clock each
constexpr int hostileRounds = 16; // a wave every other round up to here
constexpr int idleLocals = 16;    // the cap per address of the soak's server

// Resident memory of the process, once the allocator has handed back what it keeps free (as
// the server does for itself every few seconds).
double rssMb() {
#ifdef __GLIBC__
    malloc_trim(0);
#endif
#ifdef __GLIBC__
    // Under qemu-user (the arm64 tree) the resident memory is the emulator's, and its cache of
    // translated code grows with every path the crowd takes for the first time: there, what
    // the program itself holds is what its allocator has handed out.
    if (qEnvironmentVariableIsSet("ZORVEL_EMULATED")) {
        const struct mallinfo2 heap = mallinfo2();
        return double(heap.uordblks + heap.hblkhd) / (1024.0 * 1024.0);
    }
#endif
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    }
    return -1;
}

} // namespace

class TestSoak : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void normalClientThroughAHostileCrowd();

private:
    void wave(int round);
    void hostileClients(int round);
    void keepIdleLocals();
    void feedSlowClients();
    QTcpSocket *rawSocket(quint16 port, const QHostAddress &from);
    QString caFile() const { return m_dir.filePath("web-ca.pem"); }

    QTemporaryDir m_dir;
    ManualClock m_clock;
    std::unique_ptr<devserver::DevServer> m_server;
    std::vector<std::unique_ptr<QTcpSocket>> m_raw;
    std::vector<std::unique_ptr<TlsClient>> m_slowHeads;
    std::vector<std::unique_ptr<TlsClient>> m_stalled;
    std::vector<std::unique_ptr<QSslSocket>> m_untrusting;
    std::vector<std::unique_ptr<WireClient>> m_heavy; // storms and deaf flooders
    std::vector<std::unique_ptr<QSslSocket>> m_pipeliners;
    std::vector<std::unique_ptr<TlsClient>> m_bombers;
    std::vector<std::unique_ptr<QTcpSocket>> m_localRtmp;
    std::vector<std::unique_ptr<TlsClient>> m_localWeb;
    QByteArray m_bomb;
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
    m_heavy.clear();
    m_pipeliners.clear();
    m_bombers.clear();
    m_localRtmp.clear();
    m_localWeb.clear();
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

// Clients that would each have taken the server down before: one kind a round.
void TestSoak::hostileClients(int round) {
    const quint16 rtmp = m_server->rtmpPort();
    switch (round % 4) {
    case 0: { // says Use on the user list 131,073 times
        m_heavy.push_back(std::make_unique<WireClient>(rtmp));
        WireClient *storm = m_heavy.back().get();
        if (storm->login(QStringLiteral("@storm%1").arg(round)) !=
            QLatin1String("NetConnection.Connect.Success"))
            return;
        rtmp::SharedObjectMessage use;
        use.name = QStringLiteral("users");
        use.events.append(rtmp::SharedObjectEvent::simple(rtmp::SharedObjectEvent::Use));
        storm->connection()->session()->sendSharedObject(use);
        use.events = QList<rtmp::SharedObjectEvent>(
            65536, rtmp::SharedObjectEvent::simple(rtmp::SharedObjectEvent::Use));
        storm->connection()->session()->sendSharedObject(use);
        storm->connection()->session()->sendSharedObject(use);
        break;
    }
    case 1: { // floods the room with long lines and reads none of their echoes
        m_heavy.push_back(std::make_unique<WireClient>(rtmp));
        WireClient *flood = m_heavy.back().get();
        if (flood->login(QStringLiteral("@flood%1").arg(round)) !=
            QLatin1String("NetConnection.Connect.Success"))
            return;
        rtmp::RtmpSession *session = flood->connection()->session();
        auto *socket = qobject_cast<QAbstractSocket *>(session->device());
        QObject::disconnect(socket, &QIODevice::readyRead, session, nullptr);
        socket->setReadBufferSize(4096);
        const QString line(3000, QLatin1Char('f'));
        for (int i = 0; i < 600; ++i)
            flood->call("message", {line});
        break;
    }
    case 2: { // asks for a photo 200 times ahead and never reads
        m_pipeliners.push_back(std::make_unique<QSslSocket>());
        QSslSocket *pipe = m_pipeliners.back().get();
        QSslConfiguration conf = QSslConfiguration::defaultConfiguration();
        conf.setCaCertificates(QSslCertificate::fromPath(caFile()));
        pipe->setSslConfiguration(conf);
        pipe->setReadBufferSize(16 * 1024);
        connect(pipe, &QSslSocket::encrypted, pipe, [pipe] {
            pipe->write(QByteArray("GET /chat_images/image.php?url=_@soakphoto_1.jpg HTTP/1.1\r\n"
                                   "Host: x\r\n\r\n")
                            .repeated(200));
        });
        pipe->connectToHostEncrypted(QStringLiteral("127.0.0.1"), m_server->webPort());
        break;
    }
    default:
        break;
    }
    // A scan bomb every round.
    m_bombers.push_back(std::make_unique<TlsClient>(caFile()));
    TlsClient *bomber = m_bombers.back().get();
    const QByteArray bomb = m_bomb;
    connect(&bomber->socket, &QSslSocket::encrypted, bomber, [bomber, bomb, round] {
        bomber->send("POST /chat_images/index.php?nome=_@bomb_" + QByteArray::number(round) +
                     " HTTP/1.1\r\nContent-Length: " + QByteArray::number(bomb.size()) +
                     "\r\nConnection: close\r\n\r\n" + bomb);
    });
    bomber->open(m_server->webPort());
    m_hostile += 2;
}

// Sixteen connections of the local address on each port that never say a thing: the normal
// client, local too, still gets in.
void TestSoak::keepIdleLocals() {
    m_localRtmp.erase(std::remove_if(m_localRtmp.begin(), m_localRtmp.end(),
                                     [](const auto &s) {
                                         return s->state() == QAbstractSocket::UnconnectedState;
                                     }),
                      m_localRtmp.end());
    while (m_localRtmp.size() < idleLocals) {
        m_localRtmp.push_back(std::make_unique<QTcpSocket>());
        m_localRtmp.back()->connectToHost(QHostAddress::LocalHost, m_server->rtmpPort());
        ++m_hostile;
    }
    m_localWeb.erase(std::remove_if(m_localWeb.begin(), m_localWeb.end(),
                                    [](const auto &c) { return c->isClosed(); }),
                     m_localWeb.end());
    while (m_localWeb.size() < idleLocals) {
        m_localWeb.push_back(std::make_unique<TlsClient>(caFile()));
        m_localWeb.back()->open(m_server->webPort());
        ++m_hostile;
    }
    // They hold the address's cap before the clock moves on.
    const QHostAddress local(QHostAddress::LocalHost);
    (void)QTest::qWaitFor(
        [&] {
            return m_server->rtmpGate()->listener()->connectionsFrom(local) >= idleLocals &&
                   m_server->web()->http()->listener()->connectionsFrom(local) >= idleLocals;
        },
        5000);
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
    QNetworkRequest upload(
        QUrl(QStringLiteral("https://127.0.0.1:%1/chat_images/index.php?nome=_@soakphoto_1")
                 .arg(m_server->webPort())));
    upload.setSslConfiguration(tls);
    upload.setHeader(QNetworkRequest::ContentTypeHeader, "application/octet-stream");
    QCOMPARE(waitFor(nam.post(upload, noiseJpeg(800, 800, false, 95))).status, 200);
    // The largest picture there may be, flat, with a thousand scans more than it needs.
    m_bomb = withExtraScans(noiseJpeg(4096, 4096, true, 90, true), 1000);
    QVERIFY(m_bomb.size() < devserver::WebHost::maxPhotoBytes);
    nam.clearConnectionCache();
    const double rssBefore = rssMb();

    // How late a 5 ms timer fires tells how long the event loop, the server's too, was held.
    QElapsedTimer sinceTick;
    qint64 longestStallMs = 0;
    QTimer probe;
    probe.setTimerType(Qt::PreciseTimer);
    connect(&probe, &QTimer::timeout, this,
            [&] { longestStallMs = qMax(longestStallMs, sinceTick.restart() - 5); });
    sinceTick.start();
    probe.start(5);

    QList<qint64> roundTrips;
    for (int round = 0; round < rounds; ++round) {
        if (round < hostileRounds && round % 2 == 0)
            wave(round);
        if (round < hostileRounds) {
            hostileClients(round);
            keepIdleLocals();
        }
        feedSlowClients();
        m_clock.advance(1000);

        WireClient client(m_server->rtmpPort());
        const QString nick = QStringLiteral("@soak%1").arg(round);
        QCOMPARE(client.login(nick), QStringLiteral("NetConnection.Connect.Success"));
        for (int i = 0; i < 3; ++i) {
            const QString line = QStringLiteral("giro %1, riga %2").arg(round).arg(i);
            const auto heard = [&] {
                for (const WireClient::Call &c : client.of("receive_message")) {
                    if (c.args.value(0).item(1).toString() == line)
                        return true;
                }
                return false;
            };
            QElapsedTimer trip;
            trip.start();
            client.call("message", {line});
            // Polled without sleeping, so that the time is the round trip's own.
            while (!heard() && trip.elapsed() < 15000)
                QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
            QVERIFY2(heard(), qPrintable(nick));
            roundTrips.append(trip.nsecsElapsed() / 1000);
        }
        client.close();
        QCOMPARE(waitFor(nam.get(flag)).body, "true");
    }
    probe.stop();
    QVERIFY(m_hostile >= 200);
    std::sort(roundTrips.begin(), roundTrips.end());
    const qint64 medianTrip = roundTrips.at(roundTrips.size() / 2);
    const qint64 longestTrip = roundTrips.last();
    // Timing is reported, and bounds only what would be a stall by any measure.
    QVERIFY2(longestTrip < 5000 * 1000, qPrintable(QString::number(longestTrip)));

    // The heavy clients go; nothing they sent is left waiting.
    m_heavy.clear();
    m_pipeliners.clear();
    m_bombers.clear();
    m_localRtmp.clear();
    m_localWeb.clear();

    // The crowd has stopped: within its deadlines the server lets go of every connection.
    nam.clearConnectionCache();
    devserver::HttpService *web = m_server->web()->http();
    devserver::HttpService *admin = m_server->admin()->http();
    const auto drained = [&] {
        return web->connectionCount() == 0 && admin->connectionCount() == 0 &&
               m_server->rtmpGate()->listener()->connectionCount() == 0;
    };
    for (int second = 0; second < 30 && !drained(); ++second) {
        m_clock.advance(1000);
        if (QTest::qWaitFor(drained, 200))
            break;
    }
    QTRY_VERIFY_WITH_TIMEOUT(drained(), 20000);
    QCOMPARE(web->bodyBudget().used(), 0);
    for (const auto &socket : m_raw)
        QTRY_COMPARE(socket->state(), QAbstractSocket::UnconnectedState);
    for (const auto &client : m_slowHeads)
        QTRY_VERIFY(client->isClosed());
    for (const auto &client : m_stalled)
        QTRY_VERIFY(client->isClosed());
    // Only the bots are left in the chat.
    for (const devserver::ChatUser *user : m_server->chat()->directory().all())
        QVERIFY2(user->bot, qPrintable(user->nick));
    QCOMPARE(web->pendingOutput(), 0);

    // What the crowd made the process hold is given back (the crowd's own sockets go first:
    // they live in this process too).
    m_raw.clear();
    m_slowHeads.clear();
    m_stalled.clear();
    m_untrusting.clear();
    nam.clearConnectionCache();
    nam.clearAccessCache();
    QTest::qWait(200);
    const double rssAfter = rssMb();
    qInfo("soak: %d rounds, %d hostile connections; normal client's round trips median %.1f ms, "
          "longest %.1f ms; longest event loop stall %lld ms; RSS %.1f MB before, %.1f MB after "
          "(%+.1f MB)",
          rounds, m_hostile, medianTrip / 1000.0, longestTrip / 1000.0, longestStallMs, rssBefore,
          rssAfter, rssAfter - rssBefore);
    QVERIFY2(rssAfter - rssBefore < 16, qPrintable(QString::number(rssAfter - rssBefore)));
}

QTEST_GUILESS_MAIN(TestSoak)
#include "tst_soak.moc"
