// The web host over real HTTPS on loopback, trusted through its own CA file.
#include "certificatestore.h"
#include "httpwait.h"
#include "manualclock.h"
#include "webhost.h"

#include <QFile>
#include <QSslConfiguration>
#include <QTemporaryDir>
#include <QUrlQuery>

using devserver::CertificateStore;
using devserver::WebHost;

class TestWebHost : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void remoteFlag();
    void photoRoundTrip();
    void refusedUploads_data();
    void refusedUploads();
    void refusedDownloads_data();
    void refusedDownloads();
    void verificationStaysOn();
    void oversizedBodyDropsOnlyThatConnection();
    void certificateIsKeptAcrossStarts();

private:
    QNetworkRequest request(const QString &pathAndQuery) const;
    HttpResult post(const QString &pathAndQuery, const QByteArray &body);
    HttpResult get(const QString &pathAndQuery);

    QTemporaryDir m_dir;
    ManualClock m_clock;
    std::unique_ptr<CertificateStore> m_certs;
    std::unique_ptr<WebHost> m_web;
    QNetworkAccessManager m_nam;
    QByteArray m_jpeg = QByteArray("\xFF\xD8\xFF\xE0", 4) + QByteArray(2000, 'j') + "\xFF\xD9";
};

void TestWebHost::initTestCase() {
    QVERIFY(m_dir.isValid());
    m_certs = std::make_unique<CertificateStore>(m_dir.path());
    QVERIFY2(m_certs->ensure(), qPrintable(m_certs->error()));
    QVERIFY(QFile::exists(m_dir.filePath("web-ca.pem")));
    QCOMPARE(QFile::permissions(m_dir.filePath("web-key.pem")) &
                 (QFile::ReadOther | QFile::ReadGroup),
             QFile::Permissions());
    m_web = std::make_unique<WebHost>(m_dir.path(), &m_clock);
    QVERIFY(m_web->start(QHostAddress::LocalHost, 0, *m_certs));
    QVERIFY(m_web->port() != 0);
}

QNetworkRequest TestWebHost::request(const QString &pathAndQuery) const {
    QNetworkRequest req(
        QUrl(QStringLiteral("https://127.0.0.1:%1%2").arg(m_web->port()).arg(pathAndQuery)));
    QSslConfiguration conf = QSslConfiguration::defaultConfiguration();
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
    m_web->setRemoteFlag("true");
}

void TestWebHost::photoRoundTrip() {
    // Names reach the server unencoded, "@" and all, as clients send them.
    const QString name = "_@abc123_1700000000000";
    HttpResult up = post("/chat_images/index.php?nome=" + name, m_jpeg);
    QCOMPARE(up.status, 200);
    QVERIFY(QFile::exists(m_web->photoPath(name)));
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
}

void TestWebHost::refusedUploads() {
    QFETCH(QString, query);
    QFETCH(QByteArray, body);
    QFETCH(int, status);
    QCOMPARE(post("/chat_images/index.php?" + query, body).status, status);
    QCOMPARE(QDir(m_dir.filePath("photos")).entryList(QDir::Files).filter("abc_").size(), 0);
}

void TestWebHost::refusedDownloads_data() {
    QTest::addColumn<QString>("query");
    QTest::newRow("unknown") << "url=_@nobody_1.jpg";
    QTest::newRow("no extension") << "url=_@abc123_1700000000000";
    QTest::newRow("outside the store") << "url=..%2Fweb-key.pem.jpg";
    QTest::newRow("nothing") << "";
}

void TestWebHost::refusedDownloads() {
    QFETCH(QString, query);
    QCOMPARE(get("/chat_images/image.php?" + query).status, 404);
}

void TestWebHost::verificationStaysOn() {
    QNetworkRequest req(
        QUrl(QStringLiteral("https://127.0.0.1:%1/versioneandroid.php").arg(m_web->port())));
    QNetworkAccessManager fresh; // not one that already holds a trusted connection
    const HttpResult r = waitFor(fresh.get(req));
    QCOMPARE(r.error, QNetworkReply::SslHandshakeFailedError);
}

void TestWebHost::oversizedBodyDropsOnlyThatConnection() {
    const HttpResult r = post("/chat_images/index.php?nome=_@big_1",
                              m_jpeg + QByteArray(20 * WebHost::maxPhotoBytes, 'x'));
    QVERIFY(r.status == 0 || r.status == 413);
    QCOMPARE(get("/versioneandroid.php").body, "true");
}

void TestWebHost::certificateIsKeptAcrossStarts() {
    CertificateStore again(m_dir.path());
    QVERIFY(again.ensure());
    QCOMPARE(again.certificate(), m_certs->certificate());
    QCOMPARE(again.caCertificate(), m_certs->caCertificate());
    // A store asked to serve another host makes a certificate that names it.
    CertificateStore lan(m_dir.path(), {"192.168.1.20"});
    QVERIFY(lan.ensure());
    QVERIFY(lan.certificate() != m_certs->certificate());
    QVERIFY(lan.certificate()
                .subjectAlternativeNames()
                .values(QSsl::IpAddressEntry)
                .contains("192.168.1.20"));
}

QTEST_GUILESS_MAIN(TestWebHost)
#include "tst_webhost.moc"
