/*
 * Checks how the answer to a start-up request sets vars::debug, using the real HTTP client against
 * a TLS server in the same process. The server listens on a free port, startClient points the
 * settings there, and root->start sends the request; remoteFlagDone marks its end, whether it
 * succeeded or not. Client and server share one event loop, so the tests wait with spies and QTRY
 * macros instead of blocking.
 */
#include "manualclock.h"
#include "qthttpclient.h"
#include "shellfixture.h"

#include <QFile>
#include <QSignalSpy>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>
#include <QTest>

#include <memory>

namespace {

QByteArray readFixture(const char *name) {
    QFile f(QStringLiteral(ZORVEL_TLS_DIR "/%1").arg(name));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The web host's remote flag over real TLS on loopback: answers every request with one fixed
// status and body, or never answers.
class FlagServer : public QObject {
    Q_OBJECT
public:
    int status = 200;
    QByteArray body;
    // The request is still recorded in paths, but the connection stays open without a reply.
    bool hang = false;
    QStringList paths;

    bool start() {
        QSslConfiguration config = QSslConfiguration::defaultConfiguration();
        config.setLocalCertificate(QSslCertificate(readFixture("server.pem")));
        config.setPrivateKey(QSslKey(readFixture("server.key"), QSsl::Rsa));
        m_server.setSslConfiguration(config);
        connect(&m_server, &QSslServer::pendingConnectionAvailable, this, [this] {
            // One signal may stand for several waiting connections, so the queue is emptied.
            while (m_server.hasPendingConnections())
                serve(static_cast<QSslSocket *>(m_server.nextPendingConnection()));
        });
        // Port 0 lets the system pick a free port; port() is useful only after this.
        return m_server.listen(QHostAddress::LocalHost, 0);
    }
    quint16 port() const { return m_server.serverPort(); }

private:
    void serve(QSslSocket *socket) {
        socket->setParent(this);
        connect(socket, &QSslSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QSslSocket::readyRead, this, [this, socket] {
            m_request += socket->readAll();
            // A request may arrive in pieces, so bytes are collected up to the blank line that
            // ends the headers. The sockets share this buffer, which means one request at a time.
            if (!m_request.contains("\r\n\r\n"))
                return;
            // In GET /versioneandroid.php HTTP/1.1 the second word is the path.
            paths << QString::fromLatin1(m_request.split(' ').value(1));
            m_request.clear();
            if (hang)
                return;
            socket->write("HTTP/1.1 " + QByteArray::number(status) +
                          " X\r\nContent-Type: text/plain\r\nContent-Length: " +
                          QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
            // Pending bytes are written before the socket closes, so the reply is still delivered
            // whole.
            socket->disconnectFromHost();
        });
    }

    QSslServer m_server;
    QByteArray m_request;
};

// Test doubles for every seam but HTTP, which is the real client on the manual clock.
class HttpPlatform : public TestPlatform {
public:
    QtHttpClient *realHttp;

    // The client takes its time from manualClock, so its timeout passes only when a test advances
    // that clock.
    HttpPlatform() { http = realHttp = adopt(new QtHttpClient(manualClock)); }
};

} // namespace

class tst_remoteflag : public QObject {
    Q_OBJECT

    std::unique_ptr<HttpPlatform> platform;
    std::unique_ptr<FlagServer> server;
    FakeScreens screens;
    std::unique_ptr<appRoot> root;

    // Needs a listening server, as the port goes into the address. Without the test CA the client
    // rejects the server's certificate.
    void startClient(bool trustServer) {
        platform->settings.setBaseUrl(
            QUrl(QStringLiteral("https://127.0.0.1:%1").arg(server->port())));
        if (trustServer)
            QVERIFY(platform->realHttp->addCaCertificateFile(ZORVEL_TLS_DIR "/test-ca.pem"));
        root = std::make_unique<appRoot>(*platform, screens);
    }

private slots:
    void init() {
        vars::reset();
        platform = std::make_unique<HttpPlatform>();
        server = std::make_unique<FlagServer>();
        QVERIFY(server->start());
    }

    void cleanup() {
        root.reset();
        server.reset();
        platform.reset();
    }

    // With status 200 only the exact body false clears the flag; a line break after it already
    // gives true. A failed request leaves the flag alone, so the two failing rows start from true
    // and carry the body false, which would show if it were used.
    void answers_data() {
        QTest::addColumn<bool>("trusted");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("before");
        QTest::addColumn<bool>("after");
        QTest::newRow("false: restricted") << true << 200 << QByteArray("false") << true << false;
        QTest::newRow("true") << true << 200 << QByteArray("true") << false << true;
        QTest::newRow("false and a line break")
            << true << 200 << QByteArray("false\n") << false << true;
        QTest::newRow("server error") << true << 500 << QByteArray("false") << true << true;
        QTest::newRow("untrusted certificate")
            << false << 200 << QByteArray("false") << true << true;
    }

    void answers() {
        QFETCH(bool, trusted);
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(bool, before);
        QFETCH(bool, after);
        server->status = status;
        server->body = body;
        vars::debug = before;
        startClient(trusted);
        // Created before start so that an early signal is not missed.
        QSignalSpy done(root.get(), &appRoot::remoteFlagDone);
        root->start(QSize(800, 480));
        QVERIFY(done.wait(15000));
        QCOMPARE(vars::debug, after);
        QVERIFY(!root->alertScreen());
        if (trusted)
            QCOMPARE(server->paths, QStringList{"/versioneandroid.php"});
    }

    void serverNeverAnswers() {
        server->hang = true;
        vars::debug = false;
        startClient(true);
        QSignalSpy done(root.get(), &appRoot::remoteFlagDone);
        root->start(QSize(800, 480));
        // The clock moves only after the request has reached the server, so that the timeout hits
        // a client waiting for its reply.
        QTRY_COMPARE_WITH_TIMEOUT(server->paths.size(), 1, 15000);
        QCOMPARE(done.count(), 0);
        platform->manualClock->advance(HttpClient::kDefaultTimeoutMs);
        QTRY_COMPARE_WITH_TIMEOUT(done.count(), 1, 15000);
        // The flag began false, so this shows that a timeout does not set it to true.
        QVERIFY(!vars::debug);
        QVERIFY(!root->alertScreen());
    }
};

QTEST_GUILESS_MAIN(tst_remoteflag)
#include "tst_remoteflag.moc"
