/*
 * Runs NetConnection against a real server on the loopback interface and checks what it sends and
 * which netStatus signals it emits. A typical test starts a LoopbackServer, may replace its
 * onConnect handler to refuse or stay silent, connects, and waits on a QSignalSpy while the event
 * loop moves both ends. The server records the connects and commands it received, and the tests
 * read those records afterwards. Much of the checking is about counts: one attempt must give one
 * outcome, so several tests wait a little longer and look for a second signal. The TLS test
 * depends on the certificate made in initTestCase().
 */
#include "callbacktarget.h"
#include "loopbackserver.h"
#include "manualclock.h"
#include "netconnection.h"

#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QSslKey>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

using namespace rtmp;
using rtmptest::LoopbackServer;

namespace {

// Upper limit in milliseconds for one wait. Waits end as soon as the signal or condition arrives,
// so a passing run does not spend this time.
constexpr int Wait = 10000;

// netStatus carries the code first and the info object second. at() needs an existing entry, so
// wait for the signal or check the count before calling this.
QString statusCode(const QSignalSpy &spy, int index = 0) {
    return spy.at(index).at(0).toString();
}

// The spy stores arguments as QVariant, which is why initTestCase() registers AmfValue as a
// metatype.
AmfValue infoOf(const QSignalSpy &spy, int index = 0) {
    return spy.at(index).at(1).value<AmfValue>();
}

} // namespace

class TestNetConnection : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void connectSendsWhatAPlayerSends();
    void refusals_data();
    void refusals();
    void unreachable_data();
    void unreachable();
    void silentServerTimesOut_data();
    void silentServerTimesOut();
    void closedOnceAfterSuccess();
    void serverCallsReachTheCallbackTarget();
    void plainHandshakeFallback();
    void tlsIsVerified();

private:
    // Both stay unset if the openssl command fails. tlsIsVerified() tests m_ca for null and skips
    // itself; the other tests use plain connections and run anyway.
    QSslConfiguration m_serverTls;
    QSslCertificate m_ca;
    // Holds the key and certificate files; QTemporaryDir deletes them with the test object.
    QTemporaryDir m_dir;
};

void TestNetConnection::initTestCase() {
    qRegisterMetaType<rtmp::AmfValue>();
    // A self-signed certificate for 127.0.0.1, made fresh for this run.
    QProcess openssl;
    // The command below names its files without a path, so they land in the temporary directory.
    openssl.setWorkingDirectory(m_dir.path());
    openssl.start(QStringLiteral("openssl"),
                  {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", "key.pem", "-out",
                   "cert.pem", "-days", "2", "-subj", "/CN=127.0.0.1", "-addext",
                   "subjectAltName=IP:127.0.0.1"});
    // Returns without failing the run, which leaves m_ca null for the TLS test to notice.
    if (!openssl.waitForFinished(30000) || openssl.exitCode() != 0)
        return;
    QFile cert(m_dir.filePath("cert.pem"));
    QFile key(m_dir.filePath("key.pem"));
    if (!cert.open(QIODevice::ReadOnly) || !key.open(QIODevice::ReadOnly))
        return;
    // Being self-signed, one certificate serves twice: the server presents it, and the client
    // later adds it as the authority to trust.
    m_ca = QSslCertificate(cert.readAll());
    m_serverTls = QSslConfiguration::defaultConfiguration();
    m_serverTls.setLocalCertificate(m_ca);
    m_serverTls.setPrivateKey(QSslKey(key.readAll(), QSsl::Rsa));
}

// Follows one successful connection: the status and state on the client, the connect command as
// the server received it, and then an ordinary call sent over the open connection.
void TestNetConnection::connectSendsWhatAPlayerSends() {
    LoopbackServer server;
    QVERIFY(server.listen());
    NetConnection nc;
    const QString url = server.url(QStringLiteral("videozorvelchat/I_3_Zorvel_"));
    const QList<AmfValue> args = {
        AmfValue("@abc123"),      AmfValue("UomoC"),     AmfValue("30"), AmfValue(""),
        AmfValue("guestAndroid"), AmfValue("android:4"), AmfValue(""),   AmfValue(""),
        AmfValue("device-key")};
    nc.connect(url, args);
    // Listening after connect() still hears the answer: it comes from the event loop.
    QSignalSpy status(&nc, &NetConnection::netStatus);
    QVERIFY(status.wait(Wait));
    QCOMPARE(statusCode(status), QStringLiteral("NetConnection.Connect.Success"));
    QCOMPARE(infoOf(status).property(u"level").toString(), QStringLiteral("status"));
    QVERIFY(nc.connected());
    // uri() gives back the URL exactly as it was passed in, and tcUrl below carries the same text.
    QCOMPARE(nc.uri(), url);

    QCOMPARE(server.connects.size(), 1);
    const ConnectCommand &c = server.connects.first();
    QCOMPARE(c.app, QStringLiteral("videozorvelchat/I_3_Zorvel_"));
    QCOMPARE(c.tcUrl, url);
    QVERIFY(c.flashVer.startsWith(QLatin1String("AND ")));
    QCOMPARE(c.objectEncoding, 0.0);
    QCOMPARE(c.capabilities, 239.0);
    QVERIFY(c.audioCodecs > 0 && c.videoCodecs > 0);
    // Every argument in order; the empty texts are kept.
    QCOMPARE(c.arguments, args);

    // call() takes no reply handler here, so the command goes out with transaction id 0, which in
    // RTMP asks for no answer.
    nc.call(QStringLiteral("message"), {AmfValue("<b>hi</b>")});
    QTRY_COMPARE_WITH_TIMEOUT(server.commands.size(), 1, Wait);
    QCOMPARE(server.commands[0].name, QStringLiteral("message"));
    QCOMPARE(server.commands[0].transactionId, 0.0);
    QVERIFY(server.commands[0].commandObject.isNull());
    QCOMPARE(status.size(), 1); // onBWDone went by quietly
}

// The server's own code is passed on when there is one. The last row sends null as info, and the
// client then has to supply Rejected itself.
void TestNetConnection::refusals_data() {
    QTest::addColumn<AmfValue>("info");
    QTest::addColumn<QString>("expected");
    QTest::newRow("rejected") << statusObject("error", "NetConnection.Connect.Rejected", "banned")
                              << QStringLiteral("NetConnection.Connect.Rejected");
    QTest::newRow("other code") << statusObject("error", "NetConnection.Connect.InvalidApp")
                                << QStringLiteral("NetConnection.Connect.InvalidApp");
    QTest::newRow("no info") << AmfValue::null()
                             << QStringLiteral("NetConnection.Connect.Rejected");
}

void TestNetConnection::refusals() {
    QFETCH(AmfValue, info);
    QFETCH(QString, expected);
    LoopbackServer server;
    QVERIFY(server.listen());
    // Answers with _error and closes at once, so the client sees a refusal and a lost connection
    // close together.
    server.onConnect = [info](RtmpSession *session, const ConnectCommand &c) {
        session->sendCommand(ResultCommand::failure(c.transactionId, info).encode());
        session->close();
        return true;
    };
    NetConnection nc;
    QSignalSpy status(&nc, &NetConnection::netStatus);
    nc.connect(server.url("videozorvelchat"), {AmfValue("@x")});
    QVERIFY(status.wait(Wait));
    QCOMPARE(statusCode(status), expected);
    QVERIFY(!nc.connected());
    // Gives the close time to arrive before the count; an immediate check could pass merely
    // because it had not been seen yet.
    QTest::qWait(100);
    QCOMPARE(status.size(), 1); // the server's close after a refusal is not news
}

// Four ways to fail without an answer from the application. The first row has no URL because the
// server's port is not known until it listens, so the test fills it in.
void TestNetConnection::unreachable_data() {
    QTest::addColumn<QString>("url");
    QTest::addColumn<bool>("closeBeforeResult");
    QTest::newRow("server closes before _result") << QString() << true;
    QTest::newRow("nothing listening") << QStringLiteral("rtmp://127.0.0.1:1/app") << false;
    QTest::newRow("invalid url") << QStringLiteral("http://127.0.0.1/app") << false;
    QTest::newRow("no application") << QStringLiteral("rtmp://127.0.0.1:1935") << false;
}

void TestNetConnection::unreachable() {
    QFETCH(QString, url);
    QFETCH(bool, closeBeforeResult);
    LoopbackServer server;
    QVERIFY(server.listen());
    // Installed for all rows, but it comes into play only where the client connects to this
    // server.
    server.onConnect = [](RtmpSession *session, const ConnectCommand &) {
        session->close();
        return true;
    };
    NetConnection nc;
    QSignalSpy status(&nc, &NetConnection::netStatus);
    nc.connect(closeBeforeResult ? server.url("app") : url);
    // Waiting after connect() works even for a URL that is refused outright, so that failure too
    // is reported from the event loop and not inside connect().
    QVERIFY(status.wait(Wait));
    QCOMPARE(statusCode(status), QStringLiteral("NetConnection.Connect.Failed"));
    QCOMPARE(infoOf(status).property(u"level").toString(), QStringLiteral("error"));
    QVERIFY(!infoOf(status).property(u"description").toString().isEmpty());
    QVERIFY(!nc.connected());
    // Looks for a second report, for example from the socket closing after the failure.
    QTest::qWait(50);
    QCOMPARE(status.size(), 1);
}

// The rows differ in how far the attempt gets, but the limit covers it as a whole: silence before
// the handshake and silence after the connect command both end at 15000 ms.
void TestNetConnection::silentServerTimesOut_data() {
    QTest::addColumn<bool>("handshakes"); // false: the server takes TCP and then says nothing
    QTest::addColumn<int>("timeout");     // -1 keeps the default
    QTest::addColumn<qint64>("failsAt");  // -1: never
    QTest::newRow("silent after TCP") << false << -1 << qint64(15000);
    QTest::newRow("connect unanswered") << true << -1 << qint64(15000);
    QTest::newRow("shorter timeout") << true << 2000 << qint64(2000);
    QTest::newRow("no timeout") << true << 0 << qint64(-1);
}

// Time is moved by hand through ManualClock, so 15 seconds, or an hour, pass at once and the limit
// can be checked to the millisecond.
void TestNetConnection::silentServerTimesOut() {
    QFETCH(bool, handshakes);
    QFETCH(int, timeout);
    QFETCH(qint64, failsAt);
    QTcpServer silent;
    LoopbackServer server;
    // Sends nothing back, so the handshake completes and the connect command stays unanswered.
    server.onConnect = [](RtmpSession *, const ConnectCommand &) { return false; };
    if (handshakes)
        QVERIFY(server.listen());
    else
        QVERIFY(silent.listen(QHostAddress::LocalHost));
    // Declared before nc, so it is destroyed after the connection that was given its address.
    ManualClock clock;
    NetConnection nc;
    QCOMPARE(nc.connectTimeout(), 15000);
    nc.setClock(&clock);
    // Zero is passed on and means no limit; a negative value leaves the default checked above.
    if (timeout >= 0)
        nc.setConnectTimeout(timeout);
    QSignalSpy status(&nc, &NetConnection::netStatus);
    nc.connect(handshakes ? server.url("app")
                          : QStringLiteral("rtmp://127.0.0.1:%1/app").arg(silent.serverPort()));
    // Let the attempt get as far as the server lets it before time moves.
    if (handshakes)
        QTRY_COMPARE_WITH_TIMEOUT(server.connects.size(), 1, Wait);
    else
        QTRY_VERIFY_WITH_TIMEOUT(silent.hasPendingConnections(), Wait);

    // For the row without a limit, one hour stands in for forever.
    const qint64 end = failsAt < 0 ? 3600 * 1000 : failsAt;
    // Stops one millisecond early, at 14999 for the default limit, where nothing may have been
    // reported. The next step reaches 15000, and the failure must come during that advance() call,
    // as no events are processed before the count is checked.
    clock.advance(end - 1);
    QCoreApplication::processEvents();
    QCOMPARE(status.size(), 0);
    clock.advance(1);
    if (failsAt < 0) {
        QCOMPARE(status.size(), 0);
        // With the limit off, no timer may be left on the clock at all.
        QCOMPARE(clock.activeTimerCount(), 0);
        return;
    }
    QCOMPARE(status.size(), 1);
    QCOMPARE(statusCode(status), QStringLiteral("NetConnection.Connect.Failed"));
    QVERIFY(infoOf(status).property(u"description").toString().contains(u"no answer in time"));
    QVERIFY(!nc.connected());
    // A minute more must not bring a second failure.
    clock.advance(60000);
    QCoreApplication::processEvents();
    QCOMPARE(status.size(), 1);
}

// Counts statuses over two connections on one object: Success, Closed by the server, Success,
// Closed by the client. That makes four, and any repeat would shift the indexes.
void TestNetConnection::closedOnceAfterSuccess() {
    LoopbackServer server;
    QVERIFY(server.listen());
    NetConnection nc;
    QSignalSpy status(&nc, &NetConnection::netStatus);
    nc.connect(server.url("videozorvel/I_3_Zorvel_"));
    QVERIFY(status.wait(Wait));
    server.session()->close();
    QVERIFY(status.wait(Wait));
    QCOMPARE(statusCode(status, 1), QStringLiteral("NetConnection.Connect.Closed"));
    QVERIFY(!nc.connected());
    // Closing what the server has already closed adds no report.
    nc.close();
    QCOMPARE(status.size(), 2);

    // The same object connects again; a local close reports Closed at once.
    nc.connect(server.url("videozorvel/I_3_Zorvel_"));
    QVERIFY(status.wait(Wait));
    QCOMPARE(statusCode(status, 2), QStringLiteral("NetConnection.Connect.Success"));
    nc.close();
    // Checked without running the event loop, because a local close emits its signal inside
    // close(). The later wait shows that the socket's own disconnect adds nothing.
    QCOMPARE(status.size(), 4);
    QCOMPARE(statusCode(status, 3), QStringLiteral("NetConnection.Connect.Closed"));
    QTest::qWait(50);
    QCOMPARE(status.size(), 4);
}

// Sends eight calls from the server, of which three fit a handler and its declared argument kinds.
// The others must be dropped or answered with an error, and the connection has to survive them
// all.
void TestNetConnection::serverCallsReachTheCallbackTarget() {
    LoopbackServer server;
    QVERIFY(server.listen());
    NetConnection nc;
    CallbackTarget callbacks;
    QStringList calls;
    // The kinds are checked before the handler runs, so it can read text(0) and boolean(1) without
    // testing them again.
    callbacks.setHandler(
        "receive_room", {CallbackTarget::ArgKind::Text, CallbackTarget::ArgKind::Boolean},
        [&](const CallArgs &a) { calls << a.text(0) + (a.boolean(1) ? "/public" : "/private"); });
    callbacks.setHandler("receive_message", {CallbackTarget::ArgKind::TextArray},
                         [&](const CallArgs &a) { calls << a.texts(0).join('|'); });
    nc.connect(server.url("videozorvelchat/I_3_Zorvel_"));
    // Setting the client after connect() is early enough, since server calls arrive through the
    // event loop, which has not run yet.
    nc.setClient(&callbacks);
    QSignalSpy status(&nc, &NetConnection::netStatus);
    QVERIFY(status.wait(Wait));
    RtmpSession *s = server.session();
    const AmfValue line =
        AmfValue::strictArray({AmfValue("@ann"), AmfValue("ciao"), AmfValue("Donna")});
    s->sendCommand(CommandMessage("receive_room", 0, {}, {AmfValue("Cantina"), true}));
    s->sendCommand(CommandMessage("receive_room", 0, {}, {AmfValue("Cantina")})); // missing flag
    s->sendCommand(CommandMessage("receive_room", 0, {}, {AmfValue(3), true}));   // wrong type
    s->sendCommand(CommandMessage("no_such_method", 0, {}, {AmfValue("x")}));
    s->sendCommand(CommandMessage("onBWDone", 0, {}, {}));
    s->sendCommand(CommandMessage("receive_message", 0, {}, {line}));
    // Calls with a transaction id get an answer.
    s->sendCommand(CommandMessage("receive_room", 7, {}, {AmfValue("Zorvel"), false}));
    s->sendCommand(CommandMessage("no_such_method", 8, {}, {}));
    // Calls arrive in the order they were sent, so once the answers to 7 and 8 are back, the
    // earlier ones have been handled too. A count of two also shows that the calls with id 0 got
    // no answer.
    QTRY_COMPARE_WITH_TIMEOUT(server.commands.size(), 2, Wait);
    QCOMPARE(calls, QStringList({"Cantina/public", "@ann|ciao|Donna", "Zorvel/private"}));
    QCOMPARE(server.commands[0].name, QStringLiteral("_result"));
    QCOMPARE(server.commands[0].transactionId, 7.0);
    QCOMPARE(server.commands[1].name, QStringLiteral("_error"));
    QCOMPARE(server.commands[1].argument(0).property(u"code").toString(),
             QStringLiteral("NetConnection.Call.Failed"));
    QVERIFY(nc.connected());
}

// The server drops the connection that opens with a digest handshake. The client must try again
// with a plain one, hence two connections, and the first status must be Success: the dropped
// attempt is not reported.
void TestNetConnection::plainHandshakeFallback() {
    LoopbackServer server;
    server.dropDigestHello = true;
    QVERIFY(server.listen());
    NetConnection nc;
    QSignalSpy status(&nc, &NetConnection::netStatus);
    nc.connect(server.url("videozorvel"));
    QVERIFY(status.wait(Wait));
    QCOMPARE(statusCode(status), QStringLiteral("NetConnection.Connect.Success"));
    QCOMPARE(server.connectionCount(), 2);
}

void TestNetConnection::tlsIsVerified() {
    if (!QSslSocket::supportsSsl() || m_ca.isNull())
        QSKIP("no TLS backend or no openssl command");
    LoopbackServer server;
    QVERIFY(server.listenTls(m_serverTls));
    const QString url = server.url("videozorvel");
    QVERIFY(url.startsWith(QLatin1String("rtmps://")));
    {
        // The default configuration does not know the self-signed certificate, so this attempt
        // must fail, and the description must say that TLS was the reason.
        NetConnection nc;
        QSignalSpy status(&nc, &NetConnection::netStatus);
        nc.connect(url);
        QVERIFY(status.wait(Wait));
        QCOMPARE(statusCode(status), QStringLiteral("NetConnection.Connect.Failed"));
        QVERIFY(infoOf(status).property(u"description").toString().contains("TLS"));
    }
    NetConnection nc;
    QSslConfiguration trust = QSslConfiguration::defaultConfiguration();
    // Adds the certificate to the known authorities instead of turning verification off, so the
    // success below still comes from a checked certificate. It must be set before connect().
    trust.addCaCertificate(m_ca);
    nc.setSslConfiguration(trust);
    QSignalSpy status(&nc, &NetConnection::netStatus);
    nc.connect(url);
    QVERIFY(status.wait(Wait));
    QCOMPARE(statusCode(status), QStringLiteral("NetConnection.Connect.Success"));
}

// Makes an application object, which the sockets and spy waits here need for their event loop.
QTEST_MAIN(TestNetConnection)
#include "tst_netconnection.moc"
