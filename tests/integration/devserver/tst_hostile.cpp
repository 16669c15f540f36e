// One client against the whole development server over loopback: what it sends may cost the
// server a bounded amount and nothing more, however the client repeats it or stops reading.
#include "chatservice.h"
#include "devserver.h"
#include "logcapture.h"
#include "manualclock.h"
#include "rtmpserver.h"
#include "rtmpsession.h"
#include "serversession.h"
#include "sharedobject.h"
#include "sharedobjecthost.h"
#include "sharedobjectmessage.h"
#include "testoptions.h"
#include "wireclient.h"

#include <QAbstractSocket>
#include <QLoggingCategory>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <vector>

using rtmp::AmfValue;
using rtmp::SharedObjectEvent;
using rtmp::SharedObjectMessage;

namespace {

const QString success = QStringLiteral("NetConnection.Connect.Success");

// The client stops taking what the server sends: its stack no longer reads, and its socket
// holds a few kilobytes, so that the rest stays with the server.
void stopReading(WireClient &client) {
    rtmp::RtmpSession *session = client.connection()->session();
    auto *socket = qobject_cast<QAbstractSocket *>(session->device());
    QVERIFY(socket);
    QObject::disconnect(socket, &QIODevice::readyRead, session, nullptr);
    socket->setReadBufferSize(4096);
    socket->setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption, 4096);
}

SharedObjectMessage uses(const QString &name, int count) {
    SharedObjectMessage m;
    m.name = name;
    for (int i = 0; i < count; ++i)
        m.events.append(SharedObjectEvent::simple(SharedObjectEvent::Use));
    return m;
}

} // namespace

class TestHostile : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void usersTableGoesOnceToEachSubscriber_data();
    void usersTableGoesOnceToEachSubscriber();
    void nonReaderHoldsABoundedQueue_data();
    void nonReaderHoldsABoundedQueue();
    void sessionOverTheBoundIsClosed();

private:
    rtmp::ServerSession *serverSessionOf(const QString &nick) const;
    WireClient *login(const QString &nick);

    ManualClock m_clock;
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<devserver::DevServer> m_server;
};

void TestHostile::initTestCase() {
    QLoggingCategory::setFilterRules("zorvel.*.info=false");
}

void TestHostile::init() {
    m_dir = std::make_unique<QTemporaryDir>();
    devserver::ServerOptions options = testOptions(m_dir->path());
    options.botsPerRoom = 0;
    m_server = std::make_unique<devserver::DevServer>(options, &m_clock);
    QString error;
    QVERIFY2(m_server->start(&error), qPrintable(error));
}

void TestHostile::cleanup() {
    m_server.reset();
    m_dir.reset();
}

WireClient *TestHostile::login(const QString &nick) {
    auto client = std::make_unique<WireClient>(m_server->rtmpPort());
    if (client->login(nick) != success || !client->waitFor("receive_messagestanza"))
        return nullptr;
    return client.release();
}

rtmp::ServerSession *TestHostile::serverSessionOf(const QString &nick) const {
    for (rtmp::ServerSession *session : m_server->rtmp()->sessions()) {
        if (session->isConnected() && session->connectArguments().value(0).toString() == nick)
            return session;
    }
    return nullptr;
}

void TestHostile::usersTableGoesOnceToEachSubscriber_data() {
    QTest::addColumn<QList<int>>("messages"); // Use events in each message after the first Use
    QTest::addColumn<int>("tables");          // whole tables the client gets in all

    QTest::newRow("one use") << QList<int>{} << 1;
    QTest::newRow("use again, alone") << QList<int>{1} << 1;
    QTest::newRow("use again and again") << QList<int>{1, 1, 1, 1, 1} << 1;
    QTest::newRow("many uses in one message") << QList<int>{60} << 1;
    QTest::newRow("a storm of uses in one message") << QList<int>{65536} << 1;
    QTest::newRow("storm after storm") << QList<int>{65536, 65536, 65536} << 1;
}

// However often a subscriber says Use, it gets the table of the users once, and changes
// after that.
void TestHostile::usersTableGoesOnceToEachSubscriber() {
    QFETCH(QList<int>, messages);
    QFETCH(int, tables);

    std::vector<std::unique_ptr<WireClient>> crowd;
    for (int i = 0; i < 20; ++i) {
        crowd.emplace_back(login(QStringLiteral("@crowd%1").arg(i)));
        QVERIFY(crowd.back());
    }
    std::unique_ptr<WireClient> storm(login(QStringLiteral("@storm")));
    QVERIFY(storm);
    rtmp::RtmpSession *session = storm->connection()->session();
    int tablesSeen = 0;
    qint64 slotsSeen = 0;
    connect(session, &rtmp::RtmpSession::sharedObjectReceived, this,
            [&](const SharedObjectMessage &m) {
                if (m.name != QLatin1String("users"))
                    return;
                for (const SharedObjectEvent &e : m.events) {
                    tablesSeen += e.type == SharedObjectEvent::UseSuccess ? 1 : 0;
                    slotsSeen += e.type == SharedObjectEvent::Change ? 1 : 0;
                }
            });
    session->sendSharedObject(uses(QStringLiteral("users"), 1));
    QTRY_COMPARE_WITH_TIMEOUT(tablesSeen, 1, 15000);
    QCOMPARE(slotsSeen, 21);
    for (int count : messages)
        session->sendSharedObject(uses(QStringLiteral("users"), count));
    // A line of its own comes back after whatever the server made of the uses before it.
    storm->call("message", {QStringLiteral("dopo")});
    QVERIFY(storm->waitFor("receive_message", 1, 30000));
    QCOMPARE(tablesSeen, tables);
    QCOMPARE(slotsSeen, 21);
    rtmp::SharedObjectHost *users =
        m_server->rtmp()->findSharedObject("videozorvelchat", "I_3_Zorvel_", "users");
    QVERIFY(users);
    QCOMPARE(users->subscribers().size(), 1);

    // It still hears of a change, once.
    std::unique_ptr<WireClient> late(login(QStringLiteral("@late")));
    QVERIFY(late);
    QTRY_COMPARE(slotsSeen, 22);
}

void TestHostile::nonReaderHoldsABoundedQueue_data() {
    QTest::addColumn<QString>("method");
    QTest::addColumn<bool>("fromItself"); // the flood is its own, or another client's

    QTest::newRow("flooder of public lines") << "message" << true;
    QTest::newRow("silent member of a flooded room") << "message" << false;
    QTest::newRow("flooder of private copies") << "Iprivate_mes" << true;
}

// A client that sends and never reads, or only never reads: what waits for it stays near the
// server's bound on queued bytes, while a client that reads gets everything.
void TestHostile::nonReaderHoldsABoundedQueue() {
    QFETCH(QString, method);
    QFETCH(bool, fromItself);

    constexpr qint64 soft = 64 * 1024;
    constexpr qint64 hard = 16 * 1024 * 1024;
    m_server->rtmp()->setQueuedBytesLimits(soft, hard);
    std::unique_ptr<WireClient> deaf(login(QStringLiteral("@sordo")));
    std::unique_ptr<WireClient> reader(login(QStringLiteral("@lettore")));
    QVERIFY(deaf && reader);
    rtmp::ServerSession *deafSession = serverSessionOf(QStringLiteral("@sordo"));
    QVERIFY(deafSession);
    stopReading(*deaf);

    WireClient *sender = fromItself ? deaf.get() : reader.get();
    const QString line(3000, QLatin1Char('x'));
    constexpr int lines = 4000; // 12 MB of answers
    qint64 mostQueued = 0;
    for (int i = 0; i < lines; ++i) {
        if (method == QLatin1String("message"))
            sender->call("message", {line + QString::number(i)});
        else
            sender->call("Iprivate_mes", {QStringLiteral("@lettore"), line});
        if (i % 100 == 0) {
            QTest::qWait(1);
            mostQueued = qMax(mostQueued, deafSession->bytesToWrite());
        }
    }
    // The server has taken all it will take for now: the reader's lines have come through
    // when it floods, and its own calls have stopped being read when the flooder is deaf.
    if (!fromItself)
        QVERIFY(reader->waitFor("receive_message", lines, 60000));
    QTest::qWait(300);
    mostQueued = qMax(mostQueued, deafSession->bytesToWrite());
    QVERIFY2(mostQueued <= soft + 8 * 1024,
             qPrintable(QStringLiteral("%1 bytes queued").arg(mostQueued)));
    QVERIFY(m_server->rtmp()->sessions().contains(deafSession));
    if (method == QLatin1String("message") && !fromItself)
        QVERIFY(deafSession->droppedCalls() > 0);

    // Everyone else is served as before.
    std::unique_ptr<WireClient> other(login(QStringLiteral("@altro")));
    QVERIFY(other);
    other->call("message", {QStringLiteral("ciao")});
    QVERIFY(other->waitFor("receive_message"));
}

// Calls that must arrive pile up for a client that does not read; past the bound for a few
// seconds of the clock it is closed, with a line in the log, and the room goes on.
void TestHostile::sessionOverTheBoundIsClosed() {
    LogCapture log;
    m_server->rtmp()->setQueuedBytesLimits(16 * 1024, 64 * 1024);
    std::unique_ptr<WireClient> deaf(login(QStringLiteral("@sordo")));
    std::unique_ptr<WireClient> reader(login(QStringLiteral("@lettore")));
    QVERIFY(deaf && reader);
    QPointer<rtmp::ServerSession> deafSession = serverSessionOf(QStringLiteral("@sordo"));
    QVERIFY(deafSession);
    stopReading(*deaf);

    // Room rules go to everyone and cannot be left out. The kernel takes what it can hold
    // first, so the room keeps talking until the server holds more than its bound.
    const QString rules(4000, QLatin1Char('r'));
    const qint64 bound = m_server->rtmp()->maxQueuedBytes();
    const auto fill = [&] {
        for (int i = 0; i < 5000 && deafSession && deafSession->bytesToWrite() <= bound; ++i) {
            m_server->chat()->setTopic("videozorvelchat", "I_3_Zorvel_", rules);
            if (i % 50 == 0)
                QTest::qWait(1);
        }
    };
    fill();
    QVERIFY(deafSession);
    QVERIFY(deafSession->bytesToWrite() > bound);
    // The grace is measured from when it went over: a second before its end the session is
    // still there.
    int seconds = 0;
    for (; seconds < 60 && deafSession; ++seconds) {
        m_clock.advance(1000);
        QTest::qWait(20);
        fill();
    }
    QVERIFY(!deafSession);
    QVERIFY2(seconds >= rtmp::ServerSession::QueueGraceMs / 1000,
             qPrintable(QString::number(seconds)));
    QTRY_VERIFY(
        !m_server->chat()->directory().findNick("videozorvelchat", "I_3_Zorvel_", "@sordo"));
    QVERIFY2(!log.containing("does not read").isEmpty(), qPrintable(log.lines.join('\n')));
    reader->call("message", {QStringLiteral("ancora qui")});
    QVERIFY(reader->waitFor("receive_message"));
}

QTEST_GUILESS_MAIN(TestHostile)
#include "tst_hostile.moc"
