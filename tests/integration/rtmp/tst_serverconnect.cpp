// Our client against our server over loopback: connect with the chat's arguments, accept and
// reject, calls in both directions, and how each end of a connection is reported.
#include "amfvalue.h"
#include "callbacktarget.h"
#include "manualclock.h"
#include "netconnection.h"
#include "ports.h"
#include "rtmpserver.h"
#include "serversession.h"

#include <QPointer>
#include <QSignalSpy>
#include <QTcpSocket>
#include <QTest>

using namespace rtmp;

namespace {

// The nine arguments the chat client sends after the URL.
QList<AmfValue> chatArguments() {
    // Every value is a string, the "25" included, and the empty ones hold their places. The server
    // must report the same nine in the same order.
    return {"@abc123", "UomoC", "25", "", "guestAndroid", "android:4", "", "", "device-key"};
}

// Keeps the status codes in order of arrival, so a test can check that nothing came besides the
// expected ones. lastInfo belongs to the latest code. The handler captures this, so a Client has
// to stay where it was built.
struct Client {
    NetConnection connection;
    QStringList codes;
    AmfValue lastInfo;

    Client() {
        QObject::connect(&connection, &NetConnection::netStatus,
                         [this](const QString &code, const AmfValue &info) {
                             codes << code;
                             lastInfo = info;
                         });
    }
};

} // namespace

// Client and server objects are created in the test's own thread, so network events are handled
// while a test waits. That is why results are awaited with QTRY macros or qWaitFor, not read
// straight after a call.
class TestServerConnect : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void connectCarriesAppInstanceAndArguments();
    void answersTheConnect_data();
    void answersTheConnect();
    void callsTravelBothWays();
    void serverCloseIsReportedAsClosed();
    void clientCloseEndsTheSession();
    void refusedPortFails();
    void sessionLimitRefusesTheExtraClient();
    void silentClientIsDropped();
    void unansweredConnectIsRejected();

private:
    QString url(const QString &path) const {
        return QStringLiteral("rtmp://127.0.0.1:%1/%2").arg(m_server->serverPort()).arg(path);
    }
    ServerSession *acceptNext(Client &client, const QString &path);

    RtmpServer *m_server = nullptr;
    // The clock is not reset between tests and keeps the time it was advanced to. Tests should
    // therefore rely on differences, not on absolute values.
    ManualClock m_clock; // the server's; clients keep the system clock
};

void TestServerConnect::init() {
    m_server = new RtmpServer;
    // Set before listening, so that no session can be timed by another clock.
    m_server->setClock(&m_clock);
    // Port 0 lets the system choose a free port, which url() reads back. Parallel runs don't
    // collide.
    QVERIFY(m_server->listen(QHostAddress::LocalHost, 0));
}

void TestServerConnect::cleanup() {
    delete m_server;
    m_server = nullptr;
}

// Connects the client, accepts its session and returns once the client has seen the answer, so
// both ends are connected. Returns null if either wait times out, so callers verify the result
// before using it.
ServerSession *TestServerConnect::acceptNext(Client &client, const QString &path) {
    // A session can be deleted while the event loop runs. The QPointer then turns null and doesn't
    // dangle.
    QPointer<ServerSession> pending;
    auto c = connect(m_server, &RtmpServer::connectRequested, this,
                     [&pending](ServerSession *s) { pending = s; });
    // The handler is attached before this call, so the request can't be missed.
    client.connection.connect(url(path), chatArguments());
    if (!QTest::qWaitFor([&] { return !pending.isNull(); }, 15000))
        return nullptr;
    // Removed here so that a later client in the same test doesn't write into this call's local
    // variable.
    disconnect(c);
    pending->accept();
    if (!QTest::qWaitFor([&] { return client.connection.connected(); }, 15000))
        return nullptr;
    return pending;
}

void TestServerConnect::connectCarriesAppInstanceAndArguments() {
    Client client;
    ServerSession *session = acceptNext(client, "videozorvelchat/I_3_Zorvel_");
    QVERIFY(session);
    QCOMPARE(client.codes, QStringList{"NetConnection.Connect.Success"});
    QCOMPARE(session->app(), QString("videozorvelchat"));
    QCOMPARE(session->instance(), QString("I_3_Zorvel_"));
    // app and instance are the two parts of the path, while tcUrl keeps the whole URL with host
    // and port.
    QCOMPARE(session->tcUrl(), url("videozorvelchat/I_3_Zorvel_"));
    QCOMPARE(session->connectArguments(), chatArguments());
    QCOMPARE(session->state(), ServerSession::State::Connected);
    // Sessions are looked up by app and instance together: another instance of the same app must
    // not list this one.
    QCOMPARE(m_server->sessions("videozorvelchat", "I_3_Zorvel_"), {session});
    QVERIFY(m_server->sessions("videozorvelchat", "Cantina_").isEmpty());
}

void TestServerConnect::answersTheConnect_data() {
    QTest::addColumn<bool>("accept");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("description");
    QTest::newRow("accepted") << true << "NetConnection.Connect.Success"
                              << "";
    QTest::newRow("banned") << false << "NetConnection.Connect.Rejected"
                            << "banned for 5 minutes";
    // The code given to reject() is passed on to the client as it is, not replaced by the usual
    // Rejected.
    QTest::newRow("own code") << false << "NetConnection.Connect.InvalidApp"
                              << "no such app";
}

void TestServerConnect::answersTheConnect() {
    QFETCH(bool, accept);
    QFETCH(QString, code);
    QFETCH(QString, description);
    // Runs inside the wait below, while the row's values it captures by reference are still alive.
    connect(m_server, &RtmpServer::connectRequested, this, [&](ServerSession *s) {
        if (accept)
            s->accept(AmfValue::object({{"data", "welcome"}}));
        else
            s->reject(code, description);
    });
    Client client;
    client.connection.connect(url("videozorvelchat/Cantina_"), chatArguments());
    QTRY_VERIFY_WITH_TIMEOUT(!client.codes.isEmpty(), 15000);
    QCOMPARE(client.codes.first(), code);
    if (accept) {
        // Properties of the object given to accept() turn up in the info of the client's success
        // status.
        QCOMPARE(client.lastInfo.property("data").toString(), QString("welcome"));
        QVERIFY(client.connection.connected());
    } else {
        QCOMPARE(client.lastInfo.property("description").toString(), description);
        // A refused client hears nothing more and the server forgets it.
        QTRY_VERIFY_WITH_TIMEOUT(m_server->sessions().isEmpty(), 15000);
        // Checked after the session has gone, so closing it had its chance to add a second code. A
        // client that was never accepted must not report Closed on top of the refusal.
        QCOMPARE(client.codes.size(), 1);
        QVERIFY(!client.connection.connected());
    }
}

void TestServerConnect::callsTravelBothWays() {
    Client client;
    CallbackTarget callbacks;
    QList<QStringList> received;
    // Declares one text array as the argument. A call that doesn't fit this is dropped before the
    // handler runs, which the empty receive_message below depends on.
    callbacks.setHandler("receive_message", {CallbackTarget::ArgKind::TextArray},
                         [&](const CallArgs &a) { received << a.texts(0); });
    callbacks.setHandler("user_clear", [&](const CallArgs &) { received << QStringList{"clear"}; });
    // Set before connecting, so a call sent right after the accept already finds its target.
    client.connection.setClient(&callbacks);
    ServerSession *session = acceptNext(client, "videozorvelchat/I_3_Zorvel_");
    QVERIFY(session);

    QList<QPair<QString, QList<AmfValue>>> calls;
    connect(session, &ServerSession::called, this,
            [&](const QString &method, const QList<AmfValue> &args, double transactionId) {
                // In RTMP, transaction 0 marks a call that expects no answer. On a mismatch
                // QCOMPARE leaves just this lambda, so the call isn't recorded and the wait for
                // two calls fails as well.
                QCOMPARE(transactionId, 0.0);
                calls.append({method, args});
            });
    client.connection.call("message", {"<b>ciao</b>"});
    // The boolean must arrive as a boolean next to the string, not turned into text.
    client.connection.call("join_Room_", {"Cantina", true});
    QTRY_COMPARE_WITH_TIMEOUT(calls.size(), 2, 15000);
    QCOMPARE(calls.at(0).first, QString("message"));
    QCOMPARE(calls.at(0).second, QList<AmfValue>{"<b>ciao</b>"});
    QCOMPARE(calls.at(1).second, (QList<AmfValue>{"Cantina", true}));

    const AmfValue line = AmfValue::strictArray({"@bob", "ciao a tutti", "DonnaC"});
    session->invoke("receive_message", {line});
    session->invoke("receive_message", {}); // missing argument: the client drops it
    // Also works as a marker: it is sent after the bad call, so once it arrives the bad one has
    // been dealt with. Two entries, not three, show that the bad call was dropped.
    session->invoke("user_clear");
    QTRY_COMPARE_WITH_TIMEOUT(received.size(), 2, 15000);
    QCOMPARE(received.at(0), (QStringList{"@bob", "ciao a tutti", "DonnaC"}));
    QCOMPARE(received.at(1), QStringList{"clear"});
    // A call with missing arguments must not cost the client its connection.
    QVERIFY(client.connection.connected());
}

void TestServerConnect::serverCloseIsReportedAsClosed() {
    Client client;
    ServerSession *session = acceptNext(client, "videozorvel/I_3_Zorvel_");
    QVERIFY(session);
    // The spy is attached before close(), since the signal may come during the call.
    QSignalSpy serverSide(m_server, &RtmpServer::sessionClosed);
    session->close();
    // The first code is the Success from acceptNext, the second reports the close.
    QTRY_COMPARE_WITH_TIMEOUT(client.codes.size(), 2, 15000);
    QCOMPARE(client.codes.last(), QString("NetConnection.Connect.Closed"));
    QVERIFY(!client.connection.connected());
    // The closing is reported once in total, although the server asked for it and the socket also
    // goes down.
    QCOMPARE(serverSide.size(), 1);
    QVERIFY(m_server->sessions().isEmpty());
}

void TestServerConnect::clientCloseEndsTheSession() {
    Client client;
    // Held as a QPointer because the test watches for the session's deletion at the end.
    QPointer<ServerSession> session = acceptNext(client, "videozorvelchat/Cantina_");
    QVERIFY(session);
    QSignalSpy closed(session.data(), &ServerSession::closed);
    client.connection.close();
    QTRY_COMPARE_WITH_TIMEOUT(closed.size(), 1, 15000);
    // By the time closed is seen, the server no longer lists the session, even if the object
    // itself still exists.
    QVERIFY(m_server->sessions().isEmpty());
    QTRY_VERIFY(session.isNull()); // deleted later, not under the caller's feet
}

void TestServerConnect::refusedPortFails() {
    Client client;
    // The port has no listener, and the server from init() takes no part. With nobody to answer,
    // the code is Failed, not Rejected.
    const quint16 port = rtmptest::freePort();
    client.connection.connect(
        QStringLiteral("rtmp://127.0.0.1:%1/videozorvelchat/Cantina_").arg(port), chatArguments());
    QTRY_VERIFY_WITH_TIMEOUT(!client.codes.isEmpty(), 30000);
    QCOMPARE(client.codes, QStringList{"NetConnection.Connect.Failed"});
}

void TestServerConnect::sessionLimitRefusesTheExtraClient() {
    m_server->setMaxSessions(1);
    Client first;
    QVERIFY(acceptNext(first, "videozorvelchat/Cantina_"));
    Client second;
    second.connection.connect(url("videozorvelchat/Cantina_"), chatArguments());
    // No handler answers this client and the server's clock stands still, so the code can't come
    // from an accept or from the connect timeout. It is the session limit that turns it away, and
    // as Failed, because the application is not asked.
    QTRY_VERIFY_WITH_TIMEOUT(!second.codes.isEmpty(), 30000);
    QCOMPARE(second.codes, QStringList{"NetConnection.Connect.Failed"});
    QCOMPARE(m_server->sessions().size(), 1);
    QVERIFY(first.connection.connected());
}

void TestServerConnect::silentClientIsDropped() {
    // Pins the default that the steps of 14999 and 1 below add up to.
    QCOMPARE(m_server->connectTimeout(), 15000);
    // A plain TCP socket that sends nothing, not even the RTMP handshake.
    QTcpSocket silent;
    silent.connectToHost(QHostAddress::LocalHost, m_server->serverPort());
    QVERIFY(silent.waitForConnected(15000));
    // A session exists from the TCP connection on, before any connect command. Waiting for it
    // makes sure its timeout starts before the clock is moved.
    QTRY_COMPARE_WITH_TIMEOUT(m_server->sessions().size(), 1, 15000);
    m_clock.advance(14999);
    // Lets a timeout that fires too early take effect. Without this the next check would pass
    // whatever the server did.
    QCoreApplication::processEvents();
    QCOMPARE(m_server->sessions().size(), 1);
    // 14999 + 1 reaches exactly 15000, the moment at which the session must go.
    m_clock.advance(1);
    QTRY_VERIFY_WITH_TIMEOUT(m_server->sessions().isEmpty(), 15000);
    QTRY_COMPARE_WITH_TIMEOUT(silent.state(), QAbstractSocket::UnconnectedState, 15000);
}

void TestServerConnect::unansweredConnectIsRejected() {
    // The application takes no decision within the timeout.
    QPointer<ServerSession> pending;
    connect(m_server, &RtmpServer::connectRequested, this,
            [&pending](ServerSession *s) { pending = s; });
    Client client;
    client.connection.connect(url("videozorvelchat/Cantina_"), chatArguments());
    // The clock doesn't move while the client connects, so the 15000 is reached at the same step
    // whether it counts from the TCP connection or from the request.
    QTRY_VERIFY_WITH_TIMEOUT(pending, 15000);
    m_clock.advance(14999);
    QCoreApplication::processEvents();
    QVERIFY(client.codes.isEmpty());
    QCOMPARE(pending->state(), ServerSession::State::ConnectPending);
    m_clock.advance(1);
    QTRY_VERIFY_WITH_TIMEOUT(!client.codes.isEmpty(), 15000);
    // This client has sent its connect, so it gets a proper refusal, while the silent socket above
    // is just closed.
    QCOMPARE(client.codes, QStringList{"NetConnection.Connect.Rejected"});
    QTRY_VERIFY_WITH_TIMEOUT(m_server->sessions().isEmpty(), 15000);
}

QTEST_GUILESS_MAIN(TestServerConnect)
#include "tst_serverconnect.moc"
