// The web host over real HTTPS on loopback, trusted through its own CA file; its timeouts run
// on a manual clock.
#include "certificatestore.h"
#include "httpservice.h"
#include "httpwait.h"
#include "manualclock.h"
#include "testjpeg.h"
#include "tlsclient.h"
#include "webhost.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QImageWriter>
#include <QSslCipher>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QTemporaryDir>
#include <QUrlQuery>

#include <memory>
#include <vector>

using devserver::CertificateStore;
using devserver::HttpExchange;
using devserver::WebHost;

namespace {

// Encodes a plain one-colour picture in memory. The result is a real, decodable JPEG, small enough
// to serve as an ordinary upload and as raw material for the damaged ones.
QByteArray jpeg(int width, int height) {
    QImage picture(width, height, QImage::Format_RGB32);
    picture.fill(QColor(40, 120, 200));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "JPG", 80);
    return bytes;
}

// The same JPEG claiming other dimensions in its frame header.
QByteArray withDimensions(QByteArray bytes, int width, int height) {
    qsizetype sof = bytes.indexOf("\xFF\xC0");
    if (sof < 0)
        sof = bytes.indexOf("\xFF\xC2");
    if (sof < 0)
        return {};
    bytes[sof + 5] = char(height >> 8), bytes[sof + 6] = char(height);
    bytes[sof + 7] = char(width >> 8), bytes[sof + 8] = char(width);
    return bytes;
}

// Only the head is built, and the length is whatever the caller claims. Tests can thus announce a
// body and send part of it or none.
QByteArray uploadHead(qint64 length, const QByteArray &name = "_@slow_1") {
    return "POST /chat_images/index.php?nome=" + name +
           " HTTP/1.1\r\nHost: x\r\n"
           "Content-Type: application/octet-stream\r\nContent-Length: " +
           QByteArray::number(length) + "\r\n\r\n";
}

} // namespace

class TestWebHost : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void remoteFlag();
    void photoRoundTrip();
    void refusedUploads_data();
    void refusedUploads();
    void acceptedPictures_data();
    void acceptedPictures();
    void pipelinedDownloadsWaitForTheClient();
    void onlyAeadSuites_data();
    void onlyAeadSuites();
    void idleConnectionsMakeRoom();
    void refusedDownloads_data();
    void refusedDownloads();
    void verificationStaysOn();
    void oversizedBodyDropsOnlyThatConnection();
    void certificateIsKeptAcrossStarts();
    void failedHandshakesNeverStopTheHost();
    void handshakesAreBoundInTime();
    void slowClientsAreTimedOut_data();
    void slowClientsAreTimedOut();
    void connectionCloseAndHttp10AreHonoured_data();
    void connectionCloseAndHttp10AreHonoured();
    void connectionsPerAddressAreCapped();
    void oversizedUploadIsRefusedBeforeItsBody();
    void uploadsTogetherStayWithinTheBudget();

private:
    // A raw client, encrypted, with its server side past the handshake.
    TlsClient *openClient(const QHostAddress &from = QHostAddress::LocalHost);
    devserver::HttpService *http() const { return m_web->http(); }
    QNetworkRequest request(const QString &pathAndQuery) const;
    HttpResult post(const QString &pathAndQuery, const QByteArray &body);
    HttpResult get(const QString &pathAndQuery);

    // The store, the host and the raw clients all use this directory, so it is declared first and
    // removed last.
    QTemporaryDir m_dir;
    ManualClock m_clock;
    std::unique_ptr<CertificateStore> m_certs;
    std::unique_ptr<WebHost> m_web;
    QNetworkAccessManager m_nam;
    QByteArray m_jpeg = jpeg(64, 48);
    std::vector<std::unique_ptr<TlsClient>> m_clients;
};

void TestWebHost::initTestCase() {
    QVERIFY(m_dir.isValid());
    m_certs = std::make_unique<CertificateStore>(m_dir.path());
    QVERIFY2(m_certs->ensure(), qPrintable(m_certs->error()));
    QVERIFY(QFile::exists(m_dir.filePath("web-ca.pem")));
    // Masking leaves just the two read bits, and both must be clear: the private key is not
    // readable by the group or by others.
    QCOMPARE(QFile::permissions(m_dir.filePath("web-key.pem")) &
                 (QFile::ReadOther | QFile::ReadGroup),
             QFile::Permissions());
    m_web = std::make_unique<WebHost>(m_dir.path(), &m_clock);
    // Port 0 lets the system pick a free one. Every client address is therefore built from port()
    // after the start.
    QVERIFY(m_web->start(QHostAddress::LocalHost, 0, *m_certs));
    QVERIFY(m_web->port() != 0);
    QVERIFY(!m_jpeg.isEmpty());
}

// Every test starts with the host holding no connection, so that counts are the test's own.
void TestWebHost::init() {
    // Raw clients are destroyed and the manager's kept-alive connections closed, then the server
    // gets time to notice. This runs before each data row as well, so one row can't leave a
    // connection to the next.
    m_clients.clear();
    m_nam.clearConnectionCache();
    QTRY_COMPARE_WITH_TIMEOUT(http()->connectionCount(), 0, 20000);
}

TlsClient *TestWebHost::openClient(const QHostAddress &from) {
    // The number of idle connections is taken before connecting, and the wait ends when it has
    // grown. The client can finish its handshake before the server does, so isOpen() alone would
    // let a test move the clock or send too early.
    const int before = http()->connectionsIn(HttpExchange::Phase::Idle);
    m_clients.push_back(std::make_unique<TlsClient>(m_dir.filePath("web-ca.pem")));
    TlsClient *client = m_clients.back().get();
    client->open(m_web->port(), from);
    if (!QTest::qWaitFor(
            [&] {
                return client->isOpen() &&
                       http()->connectionsIn(HttpExchange::Phase::Idle) > before;
            },
            20000))
        return nullptr;
    return client;
}

QNetworkRequest TestWebHost::request(const QString &pathAndQuery) const {
    // The port is filled in first and the path last. Queries here contain "%2F", and a later arg()
    // would take that "%2" for a placeholder.
    QNetworkRequest req(
        QUrl(QStringLiteral("https://127.0.0.1:%1%2").arg(m_web->port()).arg(pathAndQuery)));
    QSslConfiguration conf = QSslConfiguration::defaultConfiguration();
    // This replaces the list of authorities for the request, so only the host's own CA can vouch
    // for it.
    conf.setCaCertificates(QSslCertificate::fromPath(m_dir.filePath("web-ca.pem")));
    req.setSslConfiguration(conf);
    return req;
}

HttpResult TestWebHost::post(const QString &pathAndQuery, const QByteArray &body) {
    QNetworkRequest req = request(pathAndQuery);
    req.setHeader(QNetworkRequest::ContentTypeHeader, "application/octet-stream");
    return waitFor(m_nam.post(req, body));
}

HttpResult TestWebHost::get(const QString &pathAndQuery) {
    return waitFor(m_nam.get(request(pathAndQuery)));
}

void TestWebHost::remoteFlag() {
    HttpResult r = get("/versioneandroid.php");
    QCOMPARE(r.error, QNetworkReply::NoError);
    QCOMPARE(r.body, "true");
    m_web->setRemoteFlag("false");
    QCOMPARE(get("/versioneandroid.php").body, "false");
    // The host is shared by all tests, and later ones expect "true" as the sign that it still
    // answers.
    m_web->setRemoteFlag("true");
}

void TestWebHost::photoRoundTrip() {
    // Names reach the server unencoded, "@" and all, as clients send them.
    const QString name = "_@abc123_1700000000000";
    HttpResult up = post("/chat_images/index.php?nome=" + name, m_jpeg);
    QCOMPARE(up.status, 200);
    QVERIFY(QFile::exists(m_web->photoPath(name)));
    // An upload names the photo without an extension and a download adds ".jpg". The bytes must
    // come back exactly as sent, not encoded again.
    HttpResult down = get("/chat_images/image.php?url=" + name + ".jpg");
    QCOMPARE(down.status, 200);
    QCOMPARE(down.body, m_jpeg);
}

void TestWebHost::refusedUploads_data() {
    QTest::addColumn<QString>("query");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("status");

    const QByteArray jpeg = m_jpeg;
    QTest::newRow("path in name") << "nome=..%2Fweb-key" << jpeg << 400;
    QTest::newRow("slash in name") << "nome=a/b" << jpeg << 400;
    QTest::newRow("no name") << "" << jpeg << 400;
    QTest::newRow("too long name") << "nome=" + QString(101, 'a') << jpeg << 400;
    QTest::newRow("not a JPEG") << "nome=_@abc_1" << QByteArray("GIF89a") << 415;
    QTest::newRow("empty body") << "nome=_@abc_2" << QByteArray() << 415;
    QTest::newRow("too large") << "nome=_@abc_3" << jpeg + QByteArray(WebHost::maxPhotoBytes, 'x')
                               << 413;
    QTest::newRow("JPEG magic, then anything")
        << "nome=_@abc_4" << QByteArray("\xFF\xD8\xFF\xE0", 4) + QByteArray(2000, 'j') << 415;
    QTest::newRow("JPEG cut short") << "nome=_@abc_5" << jpeg.left(jpeg.size() / 2) << 415;
    QTest::newRow("JPEG without its end") << "nome=_@abc_7" << jpeg.chopped(2) << 415;
    QTest::newRow("picture too large to decode")
        << "nome=_@abc_6" << withDimensions(jpeg, 20000, 20000) << 415;
    const QByteArray photo = noiseJpeg(320, 240);
    QTest::newRow("cut short, end marker put back")
        << "nome=_@abc_8" << photo.left(photo.size() * 2 / 3) + "\xFF\xD9" << 415;
    QTest::newRow("more rows declared than coded")
        << "nome=_@abc_9" << withDimensions(photo, 320, 2400) << 415;
    QTest::newRow("a small picture that says it is the largest")
        << "nome=_@abc_10" << withDimensions(photo, 4096, 4096) << 415;
    QTest::newRow("more scans than any camera writes")
        << "nome=_@abc_11" << withExtraScans(noiseJpeg(320, 240, true), 100) << 415;
}

void TestWebHost::acceptedPictures_data() {
    QTest::addColumn<QByteArray>("body");
    QTest::newRow("baseline photo") << noiseJpeg(640, 480);
    QTest::newRow("progressive photo") << noiseJpeg(640, 480, true);
    QTest::newRow("largest side") << noiseJpeg(4096, 16, false, 50);
}

void TestWebHost::acceptedPictures() {
    QFETCH(QByteArray, body);
    QVERIFY(!body.isEmpty());
    const QString name = QStringLiteral("_@ok_%1").arg(QTest::currentDataTag()).replace(' ', '_');
    const HttpResult up = post("/chat_images/index.php?nome=" + name, body);
    QCOMPARE(up.status, 200);
    QFile stored(m_web->photoPath(name));
    QVERIFY(stored.open(QIODevice::ReadOnly));
    QCOMPARE(stored.readAll(), body);
}

// A client that sends many requests ahead and does not read has one answer or so waiting for
// it, not all of them; once it reads, it gets them all, in order.
void TestWebHost::pipelinedDownloadsWaitForTheClient() {
    const QByteArray photo = noiseJpeg(800, 800, false, 95);
    QVERIFY(photo.size() > 500 * 1024);
    QCOMPARE(post("/chat_images/index.php?nome=_@pipe_1", photo).status, 200);

    QSslSocket client;
    QSslConfiguration conf = QSslConfiguration::defaultConfiguration();
    conf.setCaCertificates(QSslCertificate::fromPath(m_dir.filePath("web-ca.pem")));
    client.setSslConfiguration(conf);
    client.setReadBufferSize(16 * 1024);
    client.connectToHostEncrypted(QStringLiteral("127.0.0.1"), m_web->port());
    QTRY_VERIFY_WITH_TIMEOUT(client.isEncrypted(), 20000);
    constexpr int requests = 60;
    QByteArray ahead;
    for (int i = 0; i < requests; ++i)
        ahead += "GET /chat_images/image.php?url=_@pipe_1.jpg HTTP/1.1\r\nHost: x\r\n\r\n";
    client.write(ahead);
    QTRY_VERIFY_WITH_TIMEOUT(http()->pendingOutput() > 0, 20000);
    qint64 most = 0;
    for (int i = 0; i < 20; ++i) {
        QTest::qWait(25);
        most = qMax(most, http()->pendingOutput());
    }
    // Under the limit it answers one more request, which may take it over by one answer.
    QVERIFY2(most <= devserver::HttpConnection::maxPendingOutput + 2 * (photo.size() + 1024),
             qPrintable(QStringLiteral("%1 bytes waiting").arg(most)));

    QByteArray received;
    connect(&client, &QSslSocket::readyRead, this, [&] { received += client.readAll(); });
    received += client.readAll();
    const auto answers = [&] { return received.count("HTTP/1.1 200"); };
    QTRY_COMPARE_WITH_TIMEOUT(answers(), requests, 60000);
    QTRY_COMPARE(received.size(), requests * (received.indexOf(photo) + photo.size()));
}

void TestWebHost::onlyAeadSuites_data() {
    QTest::addColumn<QString>("cipher"); // the one suite a TLS 1.2 client offers
    QTest::addColumn<bool>("accepted");
    QTest::newRow("CBC with SHA-1") << "ECDHE-ECDSA-AES128-SHA" << false;
    QTest::newRow("CBC with SHA-1, 256-bit") << "ECDHE-ECDSA-AES256-SHA" << false;
    QTest::newRow("CBC with SHA-256") << "ECDHE-ECDSA-AES128-SHA256" << false;
    QTest::newRow("GCM") << "ECDHE-ECDSA-AES128-GCM-SHA256" << true;
    QTest::newRow("ChaCha20-Poly1305") << "ECDHE-ECDSA-CHACHA20-POLY1305" << true;
}

// Over TLS 1.2 the web host speaks only AEAD suites.
void TestWebHost::onlyAeadSuites() {
    QFETCH(QString, cipher);
    QFETCH(bool, accepted);
    const QSslCipher suite(cipher);
    if (suite.isNull())
        QSKIP("this TLS library has no such suite");
    QSslSocket client;
    QSslConfiguration conf = QSslConfiguration::defaultConfiguration();
    conf.setCaCertificates(QSslCertificate::fromPath(m_dir.filePath("web-ca.pem")));
    conf.setProtocol(QSsl::TlsV1_2);
    conf.setCiphers({suite});
    client.setSslConfiguration(conf);
    client.connectToHostEncrypted(QStringLiteral("127.0.0.1"), m_web->port());
    bool failed = false;
    connect(&client, &QSslSocket::errorOccurred, this, [&] { failed = true; });
    connect(&client, &QSslSocket::sslErrors, this, [&] { failed = true; });
    QVERIFY(QTest::qWaitFor([&] { return client.isEncrypted() || failed; }, 20000));
    const bool encrypted = client.isEncrypted();
    QCOMPARE(encrypted, accepted);
    if (encrypted)
        QCOMPARE(client.sessionCipher().name(), cipher);
    for (const QSslCipher &offered : WebHost::aeadCiphers())
        QVERIFY2(!offered.name().endsWith(QLatin1String("-SHA")), qPrintable(offered.name()));
}

// Idle connections of one address, however many, make room for a newcomer of that address
// once they have been idle for a while: the cap bounds what a client holds, not who gets in.
void TestWebHost::idleConnectionsMakeRoom() {
    devserver::ListenerLimits limits;
    limits.maxPerAddress = 4;
    http()->listener()->setLimits(limits);
    const QHostAddress local("127.0.0.3");
    std::vector<TlsClient *> idle;
    for (int i = 0; i < 4; ++i) {
        idle.push_back(openClient(local));
        QVERIFY(idle.back());
    }
    QCOMPARE(http()->listener()->idleFrom(local), 4);
    m_clock.advance(limits.minIdleMs + 500);
    m_clients.push_back(std::make_unique<TlsClient>(m_dir.filePath("web-ca.pem")));
    TlsClient *fresh = m_clients.back().get();
    fresh->open(m_web->port(), local);
    QTRY_VERIFY_WITH_TIMEOUT(fresh->isOpen(), 20000);
    fresh->send("GET /versioneandroid.php HTTP/1.1\r\nHost: x\r\n\r\n");
    QTRY_VERIFY(fresh->received.endsWith("true"));
    // The one idle longest made room.
    QTRY_VERIFY(idle.front()->isClosed());
    QCOMPARE(std::count_if(idle.begin(), idle.end(), [](TlsClient *c) { return c->isOpen(); }), 3);
    QCOMPARE(http()->listener()->connectionsFrom(local), 4);
    http()->listener()->setLimits({});
}

void TestWebHost::refusedUploads() {
    QFETCH(QString, query);
    QFETCH(QByteArray, body);
    QFETCH(int, status);
    QCOMPARE(post("/chat_images/index.php?" + query, body).status, status);
    // None of the refused names may leave a file. The filter "abc_" matches those names but not
    // the "_@abc123_" photo that photoRoundTrip() stored earlier.
    QCOMPARE(QDir(m_dir.filePath("photos")).entryList(QDir::Files).filter("abc_").size(), 0);
}

void TestWebHost::refusedDownloads_data() {
    QTest::addColumn<QString>("query");
    QTest::newRow("unknown") << "url=_@nobody_1.jpg";
    // This photo exists, since photoRoundTrip() runs first and stores it. The 404 comes from the
    // missing ".jpg", not from an unknown name.
    QTest::newRow("no extension") << "url=_@abc123_1700000000000";
    // With ".jpg" taken off, the decoded name would be the key file one level above the photos.
    QTest::newRow("outside the store") << "url=..%2Fweb-key.pem.jpg";
    QTest::newRow("nothing") << "";
}

void TestWebHost::refusedDownloads() {
    QFETCH(QString, query);
    QCOMPARE(get("/chat_images/image.php?" + query).status, 404);
}

void TestWebHost::verificationStaysOn() {
    // Built by hand and not through request(), because that would add the host's CA. With the
    // default authorities the handshake has to fail.
    QNetworkRequest req(
        QUrl(QStringLiteral("https://127.0.0.1:%1/versioneandroid.php").arg(m_web->port())));
    QNetworkAccessManager fresh; // not one that already holds a trusted connection
    const HttpResult r = waitFor(fresh.get(req));
    QCOMPARE(r.error, QNetworkReply::SslHandshakeFailedError);
}

void TestWebHost::oversizedBodyDropsOnlyThatConnection() {
    const HttpResult r = post("/chat_images/index.php?nome=_@big_1",
                              m_jpeg + QByteArray(20 * WebHost::maxPhotoBytes, 'x'));
    // Status 0 means the connection went down before the client had read an answer, and 413 that
    // the answer came through first. Which one happens depends on timing, so both are accepted.
    QVERIFY(r.status == 0 || r.status == 413);
    QCOMPARE(get("/versioneandroid.php").body, "true");
}

void TestWebHost::certificateIsKeptAcrossStarts() {
    CertificateStore again(m_dir.path());
    QVERIFY(again.ensure());
    // A second store on the same directory must load the stored certificates. New ones would break
    // clients that already hold the CA file.
    QCOMPARE(again.certificate(), m_certs->certificate());
    QCOMPARE(again.caCertificate(), m_certs->caCertificate());
    // A store asked to serve another host makes a certificate that names it (in a copy of the
    // state, so that the running host keeps the CA its clients trust).
    QTemporaryDir copy;
    for (const char *file : {"web-ca.pem", "web-cert.pem", "web-key.pem"})
        QVERIFY(QFile::copy(m_dir.filePath(file), copy.filePath(file)));
    CertificateStore lan(copy.path(), {"192.168.1.20"});
    QVERIFY(lan.ensure());
    QVERIFY(lan.certificate() != m_certs->certificate());
    QVERIFY(lan.certificate()
                .subjectAlternativeNames()
                .values(QSsl::IpAddressEntry)
                .contains("192.168.1.20"));
}

// Clients that give up on the certificate, send no TLS at all or leave mid-handshake free
// their place at once: the web host keeps accepting.
void TestWebHost::failedHandshakesNeverStopTheHost() {
    // The middle value caps connections per address. All 60 clients here share one address, so it
    // is raised to let them in together.
    http()->listener()->setLimits({256, 1000, 10000});
    std::vector<std::unique_ptr<QSslSocket>> untrusting;
    std::vector<std::unique_ptr<QTcpSocket>> plain;
    for (int i = 0; i < 40; ++i) {
        untrusting.push_back(std::make_unique<QSslSocket>());
        untrusting.back()->connectToHostEncrypted("127.0.0.1", m_web->port());
    }
    for (int i = 0; i < 20; ++i) {
        plain.push_back(std::make_unique<QTcpSocket>());
        QTcpSocket *socket = plain.back().get();
        connect(socket, &QTcpSocket::connected, socket, [socket, i] {
            // The ten odd clients send 300 bytes of 0x16, the type byte of a TLS handshake record,
            // and the ten even ones drop the connection as soon as it stands.
            if (i % 2)
                socket->write(QByteArray(300, '\x16')); // no ClientHello, only its first byte
            else
                socket->abort();
        });
        socket->connectToHost(QHostAddress::LocalHost, m_web->port());
    }
    QTRY_VERIFY_WITH_TIMEOUT(
        std::all_of(untrusting.begin(), untrusting.end(),
                    [](const auto &s) { return s->state() == QAbstractSocket::UnconnectedState; }),
        30000);
    // The manual clock is not moved in this test, so the places come free through the failures
    // themselves and not through a handshake deadline.
    QTRY_COMPARE_WITH_TIMEOUT(http()->connectionCount(), 0, 30000);
    for (int i = 0; i < 3; ++i)
        QCOMPARE(get("/versioneandroid.php").body, "true");
    // Default limits again, for the tests that follow on the same host.
    http()->listener()->setLimits({});
}

void TestWebHost::handshakesAreBoundInTime() {
    QTcpSocket silent;
    silent.connectToHost(QHostAddress::LocalHost, m_web->port());
    // The server must have accepted the connection before the clock moves, or its deadline would
    // be counted from a later moment.
    QTRY_COMPARE(http()->connectionCount(), 1);
    // One millisecond short of the deadline the connection must still stand, and the last
    // millisecond ends it. Events are processed in between so that a closing made too early would
    // show.
    m_clock.advance(http()->listener()->limits().handshakeTimeoutMs - 1);
    QCoreApplication::processEvents();
    QCOMPARE(silent.state(), QAbstractSocket::ConnectedState);
    m_clock.advance(1);
    QTRY_COMPARE(silent.state(), QAbstractSocket::UnconnectedState);
    QTRY_COMPARE(http()->connectionCount(), 0);
}

void TestWebHost::slowClientsAreTimedOut_data() {
    QTest::addColumn<QByteArray>("sent");
    QTest::addColumn<int>("phase");
    QTest::addColumn<QByteArray>("answer"); // start of what the client gets at the deadline
    const QByteArray flag = "GET /versioneandroid.php HTTP/1.1\r\nHost: x\r\n\r\n";
    // A connection waiting for its first request and one waiting for its next are both Idle, so
    // this row and the last one share a deadline and differ in the answer received.
    QTest::newRow("nothing after the handshake")
        << QByteArray() << int(HttpExchange::Phase::Idle) << QByteArray();
    QTest::newRow("half a head") << QByteArray("GET /versioneandroid.php HTTP/1.1\r\nHo")
                                 << int(HttpExchange::Phase::Head) << QByteArray("HTTP/1.1 408");
    // The head promises 1000 bytes and 500 arrive, which keeps the exchange in the Body phase.
    QTest::newRow("half a body") << uploadHead(1000) + QByteArray(500, 'x')
                                 << int(HttpExchange::Phase::Body) << QByteArray("HTTP/1.1 408");
    QTest::newRow("quiet after an answer")
        << flag << int(HttpExchange::Phase::Idle) << QByteArray("HTTP/1.1 200");
}

// Each phase of a connection has its deadline on the clock: a client that sends nothing, or
// sends a request too slowly, loses its connection then and not later.
void TestWebHost::slowClientsAreTimedOut() {
    QFETCH(QByteArray, sent);
    QFETCH(int, phase);
    QFETCH(QByteArray, answer);
    TlsClient *client = openClient();
    QVERIFY(client);
    client->send(sent);
    const auto in = HttpExchange::Phase(phase);
    const int answered = answer.startsWith("HTTP/1.1 200") ? 1 : 0;
    // The phase alone is not enough. A connection is Idle before its request as well as after the
    // answer, so the number of answers tells whether the request has been served. Moving the clock
    // before that would measure the wrong deadline.
    QTRY_VERIFY(http()->connectionsIn(in) == 1 && client->received.count("HTTP/1.1") == answered);
    const devserver::HttpTimeouts t = http()->timeouts();
    // The limits are read from the host, so the test follows whatever values it runs with.
    const int deadline = in == HttpExchange::Phase::Idle   ? t.idleMs
                         : in == HttpExchange::Phase::Head ? t.headerMs
                                                           : t.bodyMs;
    m_clock.advance(deadline - 1);
    QCoreApplication::processEvents();
    QVERIFY(!client->isClosed());
    m_clock.advance(1);
    QTRY_VERIFY(client->isClosed());
    // A request cut off in its head or body is told 408 before the connection closes. The client
    // that had been served has only its earlier 200.
    QVERIFY2(client->received.startsWith(answer), client->received.constData());
    QTRY_COMPARE(http()->connectionCount(), 0);
    // In the half-body row 1000 bytes had been announced, and timing out must return them.
    QCOMPARE(http()->bodyBudget().used(), 0);
}

void TestWebHost::connectionCloseAndHttp10AreHonoured_data() {
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<bool>("kept");
    // HTTP/1.1 keeps a connection open unless told otherwise, and HTTP/1.0 closes it by default.
    QTest::newRow("HTTP/1.1") << QByteArray("GET /versioneandroid.php HTTP/1.1\r\nHost: x\r\n\r\n")
                              << true;
    QTest::newRow("Connection: close")
        << QByteArray("GET /versioneandroid.php HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n")
        << false;
    // Connection holds a comma-separated list whose words ignore case. "Close" counts although it
    // comes second and has a capital letter.
    QTest::newRow("Connection: keep-alive, Close")
        << QByteArray("GET /versioneandroid.php HTTP/1.1\r\nConnection: keep-alive, Close\r\n\r\n")
        << false;
    QTest::newRow("HTTP/1.0") << QByteArray("GET /versioneandroid.php HTTP/1.0\r\n\r\n") << false;
}

void TestWebHost::connectionCloseAndHttp10AreHonoured() {
    QFETCH(QByteArray, request);
    QFETCH(bool, kept);
    TlsClient *client = openClient();
    QVERIFY(client);
    client->send(request);
    QTRY_VERIFY(client->received.endsWith("\r\n\r\ntrue"));
    // The answer announces the closing exactly when the connection is going to end.
    QCOMPARE(client->received.contains("Connection: close"), !kept);
    if (kept) {
        // And it serves the next request on the same connection.
        client->send(request);
        QTRY_COMPARE(client->received.count("\r\n\r\ntrue"), 2);
        QVERIFY(!client->isClosed());
        // The server would hold this connection until its idle deadline, so the client ends it and
        // both kinds of row can finish with the same checks.
        client->socket.disconnectFromHost();
    }
    QTRY_VERIFY(client->isClosed()); // without any clock moving
    QTRY_COMPARE(http()->connectionCount(), 0);
}

void TestWebHost::connectionsPerAddressAreCapped() {
    // At most four connections from one address. Seven clients come from a second loopback
    // address, so three must be turned away.
    http()->listener()->setLimits({256, 4, 10000});
    std::vector<std::unique_ptr<TlsClient>> crowd;
    for (int i = 0; i < 7; ++i) {
        crowd.push_back(std::make_unique<TlsClient>(m_dir.filePath("web-ca.pem")));
        crowd.back()->open(m_web->port(), QHostAddress("127.0.0.2"));
    }
    // A client still connecting is neither open nor closed. The wait for 4 open and 3 closed thus
    // ends only when all seven have settled.
    const auto count = [&](bool open) {
        return std::count_if(crowd.begin(), crowd.end(),
                             [open](const auto &c) { return open ? c->isOpen() : c->isClosed(); });
    };
    QTRY_VERIFY_WITH_TIMEOUT(count(true) == 4 && count(false) == 3, 20000);
    QCOMPARE(http()->listener()->connectionsFrom(QHostAddress("127.0.0.2")), 4);
    // Everyone else is served as before.
    QCOMPARE(get("/versioneandroid.php").body, "true");
    crowd.clear();
    // Places are given back per address once its clients are gone, so the count must return to
    // zero and not stay at the cap.
    QTRY_COMPARE(http()->listener()->connectionsFrom(QHostAddress("127.0.0.2")), 0);
    http()->listener()->setLimits({});
}

void TestWebHost::oversizedUploadIsRefusedBeforeItsBody() {
    TlsClient *client = openClient();
    QVERIFY(client);
    // Announces 4 MiB and sends no body yet, so a 413 at this point can come from the head alone.
    // The four blocks sent later add up to exactly the announced length.
    client->send(uploadHead(4 * 1024 * 1024));
    QTRY_VERIFY(client->received.startsWith("HTTP/1.1 413"));
    // A refused body takes nothing from the shared budget, though its head named a size.
    QCOMPARE(http()->bodyBudget().used(), 0);
    // The body that follows is read and dropped, then the connection ends.
    for (int i = 0; i < 4; ++i)
        client->send(QByteArray(1024 * 1024, 'x'));
    QTRY_VERIFY_WITH_TIMEOUT(client->isClosed(), 20000);
}

// Bodies on their way hold the budget from their head on; a head past it is refused at once,
// and a connection that goes gives its share back.
void TestWebHost::uploadsTogetherStayWithinTheBudget() {
    // With 3 MiB in total, one announced upload of 2 MiB fits and a second would need 4 MiB.
    http()->setBodyBudget(3 * 1024 * 1024);
    TlsClient *stalled = openClient();
    QVERIFY(stalled);
    stalled->send(uploadHead(2 * 1024 * 1024) + QByteArray(1024, 'x'));
    // Only 1 KiB has arrived, yet the full announced length is held. Counting received bytes would
    // let many slow uploads in that could not all finish.
    QTRY_COMPARE(http()->bodyBudget().used(), 2 * 1024 * 1024);

    TlsClient *second = openClient();
    QVERIFY(second);
    second->send(uploadHead(2 * 1024 * 1024, "_@slow_2"));
    // The size is acceptable by itself, as the first upload showed, so the answer is 503 for lack
    // of room and not 413.
    QTRY_VERIFY(second->received.startsWith("HTTP/1.1 503"));
    // The refused request neither added to the budget nor released the share of the first.
    QCOMPARE(http()->bodyBudget().used(), 2 * 1024 * 1024);
    // A small photo still fits.
    QCOMPARE(post("/chat_images/index.php?nome=_@small_1", m_jpeg).status, 200);

    // Aborting drops the connection in the middle of the body, the case where no request ever
    // completes to release the share.
    stalled->socket.abort();
    QTRY_COMPARE(http()->bodyBudget().used(), 0);
    QTRY_COMPARE(http()->connectionsIn(HttpExchange::Phase::Body), 0);
    QCOMPARE(post("/chat_images/index.php?nome=_@after_1", m_jpeg).status, 200);
    // The usual budget is put back, because the host outlives this test.
    http()->setBodyBudget(WebHost::uploadBudgetBytes);
}

QTEST_GUILESS_MAIN(TestWebHost)
#include "tst_webhost.moc"
