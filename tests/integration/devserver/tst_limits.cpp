// The development server in-process on a manual clock, against clients that would hold its
// RTMP port: a cap per address, silent sessions pinged and then cut, accept errors survived.
#include "chatservice.h"
#include "devserver.h"
#include "listener.h"
#include "manualclock.h"
#include "rtmpgate.h"
#include "testoptions.h"
#include "wireclient.h"

#include "rtmpserver.h"
#include "rtmpsession.h"
#include "serversession.h"

#include <QLoggingCategory>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <vector>

#include <sys/resource.h>
#include <unistd.h>

using devserver::Listener;

namespace {

const QString success = QStringLiteral("NetConnection.Connect.Success");
constexpr int idleSeconds = 60;

std::unique_ptr<QTcpSocket> silentSocket(quint16 port, const QHostAddress &from) {
    auto socket = std::make_unique<QTcpSocket>();
    socket->bind(from);
    socket->connectToHost(QHostAddress::LocalHost, port);
    return socket;
}

} // namespace

class TestLimits : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void sessionsPerAddressAreCapped();
    void silentSessionsAreCutLiveOnesPinged();
    void acceptErrorsPauseThenResume();
    void localIdlersDoNotLockOutALogin_data();
    void localIdlersDoNotLockOutALogin();

private:
    WireClient *login(const QString &nick);
    // Moves the clock in the watch's steps; after each, waits until every ping is answered but
    // the one to the session that does not read, if there is one.
    bool advance(qint64 ms, const rtmp::ServerSession *deaf = nullptr);
    devserver::RtmpGate *gate() const { return m_server->rtmpGate(); }

    ManualClock m_clock;
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<devserver::DevServer> m_server;
};

void TestLimits::initTestCase() {
    QLoggingCategory::setFilterRules("zorvel.devserver.*.info=false");
}

void TestLimits::init() {
    m_dir = std::make_unique<QTemporaryDir>();
    devserver::ServerOptions options = testOptions(m_dir->path());
    options.maxPerAddress = 4;
    options.idleTimeoutSeconds = idleSeconds;
    m_server = std::make_unique<devserver::DevServer>(options, &m_clock);
    QString error;
    QVERIFY2(m_server->start(&error), qPrintable(error));
}

void TestLimits::cleanup() {
    m_server.reset();
    m_dir.reset();
}

WireClient *TestLimits::login(const QString &nick) {
    auto *client = new WireClient(m_server->rtmpPort(), m_server.get());
    if (client->login(nick) != success || !client->waitFor("receive_messagestanza"))
        return nullptr;
    return client;
}

bool TestLimits::advance(qint64 ms, const rtmp::ServerSession *deaf) {
    const QPointer<const rtmp::ServerSession> quiet(deaf);
    const int step = gate()->idleTimeoutMs() / 8;
    for (qint64 done = 0; done < ms; done += step) {
        m_clock.advance(qMin<qint64>(step, ms - done));
        const bool answered = QTest::qWaitFor(
            [&] {
                const int unanswered = quiet && gate()->awaitsAnswer(quiet) ? 1 : 0;
                return gate()->pingsOutstanding() == unanswered;
            },
            10000);
        if (!answered)
            return false;
    }
    return true;
}

// However many sockets one address opens, it holds its share and everybody else gets in.
void TestLimits::sessionsPerAddressAreCapped() {
    const QHostAddress crowd("127.0.0.2");
    std::vector<std::unique_ptr<QTcpSocket>> sockets;
    for (int i = 0; i < 10; ++i)
        sockets.push_back(silentSocket(m_server->rtmpPort(), crowd));
    const auto inState = [&](QAbstractSocket::SocketState state) {
        return std::count_if(sockets.begin(), sockets.end(),
                             [state](const auto &s) { return s->state() == state; });
    };
    QTRY_VERIFY_WITH_TIMEOUT(inState(QAbstractSocket::UnconnectedState) == 6 &&
                                 inState(QAbstractSocket::ConnectedState) == 4,
                             20000);
    QCOMPARE(gate()->listener()->connectionsFrom(crowd), 4);
    QVERIFY(login("@anna"));
    // A place that comes free is taken again.
    sockets.front()->abort();
    QTRY_COMPARE(gate()->listener()->connectionsFrom(crowd), 3);
    auto again = silentSocket(m_server->rtmpPort(), crowd);
    QTRY_COMPARE(gate()->listener()->connectionsFrom(crowd), 4);
    QCOMPARE(again->state(), QAbstractSocket::ConnectedState);
}

void TestLimits::silentSessionsAreCutLiveOnesPinged() {
    auto silent = silentSocket(m_server->rtmpPort(), QHostAddress("127.0.0.3"));
    WireClient *live = login("@anna");
    WireClient *quiet = login("@bruno");
    QVERIFY(live && quiet);
    QTRY_COMPARE(gate()->watchedCount(), 3);
    // Bruno's client stops reading: it hears no ping and answers none.
    auto *quietSocket = qobject_cast<QAbstractSocket *>(quiet->connection()->session()->device());
    QObject::disconnect(quietSocket, nullptr, quiet->connection()->session(), nullptr);
    const rtmp::ServerSession *deaf = nullptr;
    for (const rtmp::ServerSession *s : m_server->rtmp()->sessions()) {
        if (s->peerPort() == quietSocket->localPort())
            deaf = s;
    }
    QVERIFY(deaf);

    // A socket that never even shakes hands is cut by the connect deadline, on the same clock.
    QVERIFY(advance(idleSeconds * 1000 / 2, deaf));
    QTRY_COMPARE(silent->state(), QAbstractSocket::UnconnectedState);
    // Whatever it last sent reached the server before the clock first moved.
    QVERIFY(advance(idleSeconds * 1000 * 3 / 2, deaf));
    // Bruno's session is gone on the server's side (his client, not reading, hears nothing).
    QTRY_COMPARE(m_server->chat()->directory().size(), 1);
    QCOMPARE(m_server->chat()->directory().all().first()->nick, "@anna");

    // The client that answers stays, however long its user says nothing.
    QVERIFY(advance(3 * idleSeconds * 1000));
    QVERIFY(live->connection()->connected());
    live->call("message", {"ancora qui"});
    QVERIFY(live->waitFor("receive_message"));
    QCOMPARE(gate()->watchedCount(), 1);
}

// Out of descriptors, a listener stops for a moment and then accepts again by itself.
void TestLimits::acceptErrorsPauseThenResume() {
    Listener *listener = gate()->listener();
    listener->pauseAccepting();
    QTcpSocket waiting;
    waiting.connectToHost(QHostAddress::LocalHost, m_server->rtmpPort());
    QTRY_COMPARE(waiting.state(), QAbstractSocket::ConnectedState); // in the listen queue

    // New descriptors take the lowest free number: a limit at it makes the accept fail.
    rlimit saved{};
    QCOMPARE(getrlimit(RLIMIT_NOFILE, &saved), 0);
    const int lowest = ::dup(0);
    ::close(lowest);
    rlimit low = saved;
    low.rlim_cur = rlim_t(lowest);
    QCOMPARE(setrlimit(RLIMIT_NOFILE, &low), 0);
    listener->resumeAccepting();
    const bool failed = QTest::qWaitFor([&] { return listener->acceptErrorCount() > 0; }, 10000);
    QCOMPARE(setrlimit(RLIMIT_NOFILE, &saved), 0);
    QVERIFY(failed);
    QVERIFY(listener->isBackingOff());
    QCOMPARE(listener->connectionCount(), 0);

    m_clock.advance(Listener::firstBackoffMs);
    QTRY_COMPARE(listener->connectionCount(), 1);
    QVERIFY(!listener->isBackingOff());
    QVERIFY(login("@anna"));
}

void TestLimits::localIdlersDoNotLockOutALogin_data() {
    QTest::addColumn<bool>("loggedIn");
    QTest::newRow("sockets that never log in") << false;
    QTest::newRow("sessions logged in and silent") << true;
}

// Every local client comes from 127.0.0.1: a client holding the address's cap of idle
// sockets, or as many silent sessions, does not keep the next local user out.
void TestLimits::localIdlersDoNotLockOutALogin() {
    QFETCH(bool, loggedIn);
    const QHostAddress local(QHostAddress::LocalHost);
    const int cap = gate()->listener()->limits().maxPerAddress;
    std::vector<std::unique_ptr<QTcpSocket>> sockets;
    std::vector<std::unique_ptr<WireClient>> sessions;
    for (int i = 0; i < cap; ++i) {
        if (loggedIn) {
            sessions.push_back(std::make_unique<WireClient>(m_server->rtmpPort()));
            QCOMPARE(sessions.back()->connectTo("videozorvel/I_3_Zorvel_",
                                                {QStringLiteral("@video%1").arg(i), QString()}),
                     success);
        } else {
            sockets.push_back(silentSocket(m_server->rtmpPort(), local));
        }
    }
    QTRY_COMPARE(gate()->listener()->connectionsFrom(local), cap);
    QCOMPARE(gate()->listener()->inUseFrom(local), loggedIn ? cap : 0);
    QVERIFY(advance(2000));

    QVERIFY(login("@anna"));
    if (!loggedIn) {
        // The socket idle longest made room.
        QCOMPARE(gate()->listener()->cutIdleCount(), 1);
        QTRY_COMPARE(sockets.front()->state(), QAbstractSocket::UnconnectedState);
    } else {
        QCOMPARE(gate()->listener()->inUseFrom(local), cap + 1);
        for (const auto &s : sessions)
            QVERIFY(s->connection()->connected());
    }
}

QTEST_GUILESS_MAIN(TestLimits)
#include "tst_limits.moc"
