/*
 * Drives QtHttpClient against one TestHttpsServer that initTestCase() starts and all tests share.
 * Each test builds a fresh client, adds the CA it should trust, sends a request and lets watch()
 * collect the outcome while the event loop runs. Failures are told apart by status: 0 when no HTTP
 * answer was accepted, otherwise the server's code, which can be 200 even for a failed reply.
 * Where it matters that nothing was sent, the server's list of seen paths is compared before and
 * after.
 */
#include "manualclock.h"
#include "qthttpclient.h"
#include "systemclock.h"
#include "testhttpsserver.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QUrlQuery>

#include <memory>

namespace {

// An unreadable file gives an empty array and no error. initTestCase() notices it because the
// certificate or key parsed from it is null.
QByteArray readTls(const char *name) {
    QFile file(QStringLiteral(ZORVEL_TLS_DIR "/") + QLatin1String(name));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QString tlsPath(const char *name) {
    return QStringLiteral(ZORVEL_TLS_DIR "/") + QLatin1String(name);
}

// Outcome of one reply, collected from its signals.
struct Outcome {
    bool done = false;
    bool ok = false;
    QByteArray body;
    QString error;
    int status = 0;
};

// Must be called before control returns to the event loop, or the signal could be missed. The
// handlers share ownership of the outcome, so it stays valid for the test whatever happens to the
// reply, and they copy the status during the signal so that no test needs the reply later. The
// reply is also the connection's context, which ends the connections with it.
std::shared_ptr<Outcome> watch(HttpReply *reply) {
    auto outcome = std::make_shared<Outcome>();
    QObject::connect(reply, &HttpReply::finished, reply, [outcome, reply](const QByteArray &b) {
        *outcome = {true, true, b, {}, reply->statusCode()};
    });
    QObject::connect(reply, &HttpReply::failed, reply, [outcome, reply](const QString &e) {
        *outcome = {true, false, {}, e, reply->statusCode()};
    });
    return outcome;
}

} // namespace

// The client against a real TLS server on loopback: the remote flag and the photo transfers
// depend on it telling every kind of failure apart from an answer.
class tst_http : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void outcomes_data();
    void outcomes();
    void cutOffRepliesFail_data();
    void cutOffRepliesFail();
    void onlyHttpsLeavesTheClient_data();
    void onlyHttpsLeavesTheClient();
    void picturesStayOnTheWebHost_data();
    void picturesStayOnTheWebHost();
    void postSendsBodyAndContentType();
    void neverAnsweringServerTimesOutOnTheClock();
    void badCaFilesAreRefused_data();
    void badCaFilesAreRefused();

private:
    QUrl url(const QString &pathAndQuery) const {
        return QUrl(
            QStringLiteral("https://127.0.0.1:%1%2").arg(m_server->port()).arg(pathAndQuery));
    }
    // "%PORT" in a test row stands for the server's port.
    QUrl withPort(QString address) const {
        // The port is put in before QUrl parses the text, because "%PO" is not a valid percent
        // escape. This also works inside an encoded redirect target: "localhost%3A%PORT%2Fpicture"
        // becomes "localhost%3A50000%2Fpicture" for port 50000.
        return QUrl(address.replace("%PORT", QString::number(m_server->port())));
    }

    // Null until initTestCase() has run. Its list of seen paths grows over the whole run, so tests
    // compare differences and not totals.
    std::unique_ptr<TestHttpsServer> m_server;
};

void tst_http::initTestCase() {
    // Skipping or failing in initTestCase() keeps the other tests from running, so they can use
    // m_server without a check.
    if (!QSslSocket::supportsSsl())
        QSKIP("no TLS backend");
    const QSslCertificate cert(readTls("server.pem"), QSsl::Pem);
    const QSslKey key(readTls("server.key"), QSsl::Rsa, QSsl::Pem);
    QVERIFY(!cert.isNull());
    QVERIFY(!key.isNull());
    m_server = std::make_unique<TestHttpsServer>(cert, key);
    QVERIFY(m_server->start());
}

void tst_http::outcomes_data() {
    QTest::addColumn<QString>("ca");
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("picture");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");

    QTest::newRow("trusted CA, flag body")
        << "test-ca.pem"
        << "/ok?body=false" << false << true << 200 << QByteArray("false");
    // The encoded line break must arrive as part of the body; the client does not trim it.
    QTest::newRow("trusted CA, body with line break")
        << "test-ca.pem"
        << "/ok?body=false%0A" << false << true << 200 << QByteArray("false\n");
    // The handshake fails before any status line is read, hence status 0 here and in the next row.
    QTest::newRow("untrusted certificate")
        << ""
        << "/ok?body=false" << false << false << 0 << QByteArray();
    QTest::newRow("the wrong CA") << "other-ca.pem"
                                  << "/ok?body=false" << false << false << 0 << QByteArray();
    QTest::newRow("server error 500") << "test-ca.pem"
                                      << "/fail" << false << false << 500 << QByteArray();
    QTest::newRow("not found") << "test-ca.pem"
                               << "/nothing" << false << false << 404 << QByteArray();
    QTest::newRow("text body over the limit") << "test-ca.pem"
                                              << "/big" << false << false << 200 << QByteArray();
    // Same path as the row above, 204800 bytes: too much for get(), accepted by getPicture(). The
    // failed text reply still reports 200, since the status line had arrived.
    QTest::newRow("large picture is fine")
        << "test-ca.pem"
        << "/big" << true << true << 200 << QByteArray(200 * 1024, 'x');
    QTest::newRow("binary picture")
        << "test-ca.pem"
        << "/picture" << true << true << 200 << TestHttpsServer::pictureBytes();
}

void tst_http::outcomes() {
    QFETCH(QString, ca);
    QFETCH(QString, path);
    QFETCH(bool, picture);
    QFETCH(bool, ok);
    QFETCH(int, status);
    QFETCH(QByteArray, body);

    SystemClock clock;
    QtHttpClient client(&clock);
    // A row without a CA name leaves the client with no added certificate, so the server's own is
    // not accepted.
    if (!ca.isEmpty())
        QVERIFY(client.addCaCertificateFile(tlsPath(ca.toLatin1())));
    HttpReply *reply = picture ? client.getPicture(url(path)) : client.get(url(path));
    const auto outcome = watch(reply);
    QVERIFY(!outcome->done); // never concluded inside get()
    QTRY_VERIFY_WITH_TIMEOUT(outcome->done, 20000);
    QCOMPARE(outcome->ok, ok);
    QCOMPARE(outcome->status, status);
    if (ok)
        QCOMPARE(outcome->body, body);
    else
        QVERIFY(!outcome->error.isEmpty());
}

void tst_http::cutOffRepliesFail_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("picture");
    QTest::newRow("fewer bytes than Content-Length") << "/short" << false;
    QTest::newRow("chunked without its last chunk") << "/chunked-cut" << false;
    QTest::newRow("gzip that does not inflate") << "/gzip-bad" << false;
    // Pictures take a different call with other limits, so the broken bodies are tried through it
    // as well.
    QTest::newRow("picture cut short") << "/short" << true;
    QTest::newRow("picture in broken gzip") << "/gzip-bad" << true;
}

// A 200 status line followed by a broken body is a failure: the remote flag would read "fal",
// a photo would be a truncated JPEG.
void tst_http::cutOffRepliesFail() {
    QFETCH(QString, path);
    QFETCH(bool, picture);
    SystemClock clock;
    QtHttpClient client(&clock);
    QVERIFY(client.addCaCertificateFile(tlsPath("test-ca.pem")));
    HttpReply *reply = picture ? client.getPicture(url(path)) : client.get(url(path));
    const auto outcome = watch(reply);
    QTRY_VERIFY_WITH_TIMEOUT(outcome->done, 20000);
    // On failure the message shows the partial body that was taken for an answer.
    QVERIFY2(!outcome->ok, outcome->body.constData());
    QCOMPARE(outcome->status, 200);
    QVERIFY(!outcome->error.isEmpty());
}

void tst_http::onlyHttpsLeavesTheClient_data() {
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("post");
    QTest::newRow("local file") << "file:///etc/hostname" << false;
    QTest::newRow("plain http") << "http://127.0.0.1:%PORT/ok?body=true" << false;
    QTest::newRow("plain http post") << "http://127.0.0.1:%PORT/echo" << true;
    // Would yield the body "false" without any network access if the scheme were let through.
    QTest::newRow("data url") << "data:text/plain,false" << false;
    QTest::newRow("ftp") << "ftp://127.0.0.1:%PORT/ok" << false;
    QTest::newRow("https without a host") << "https:///ok" << false;
}

void tst_http::onlyHttpsLeavesTheClient() {
    QFETCH(QString, address);
    QFETCH(bool, post);
    SystemClock clock;
    QtHttpClient client(&clock);
    QVERIFY(client.addCaCertificateFile(tlsPath("test-ca.pem")));
    // The port in the rows belongs to the running server, so a request that slipped out to it
    // would show up in this count.
    const qsizetype seen = m_server->seenPaths().size();
    HttpReply *reply =
        post ? client.post(withPort(address), "x", "text/plain") : client.get(withPort(address));
    const auto outcome = watch(reply);
    QVERIFY(!outcome->done); // refused on the next turn, like any other failure
    QTRY_VERIFY_WITH_TIMEOUT(outcome->done, 20000);
    QVERIFY(!outcome->ok);
    QCOMPARE(outcome->status, 0);
    QVERIFY(!outcome->error.isEmpty());
    QCOMPARE(m_server->seenPaths().size(), seen);
}

void tst_http::picturesStayOnTheWebHost_data() {
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("picture");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<int>("requests"); // that reach the server
    const QString web = "https://127.0.0.1:%PORT";
    QTest::newRow("picture on the web host") << web + "/picture" << true << true << 1;
    // Leads to the same server, but the host is compared by name, so the request is refused before
    // it is sent.
    QTest::newRow("picture from another host name")
        << "https://localhost:%PORT/picture" << true << false << 0;
    QTest::newRow("picture from another port")
        << "https://127.0.0.1:1/picture" << true << false << 0;
    // Two requests: the redirect itself and the picture it points to.
    QTest::newRow("redirect within the web host")
        << web + "/redirect?to=%2Fpicture" << true << true << 2;
    // Only the redirect is seen; its target is checked before it is followed, and the picture is
    // never asked for.
    QTest::newRow("picture redirected to another host")
        << web + "/redirect?to=https%3A%2F%2Flocalhost%3A%PORT%2Fpicture" << true << false << 1;
    // The ban on plain http also covers redirects of text requests, which are not tied to the web
    // host.
    QTest::newRow("text redirected to plain http")
        << web + "/redirect?to=http%3A%2F%2F127.0.0.1%3A%PORT%2Fok%3Fbody%3Dtrue" << false << false
        << 1;
}

void tst_http::picturesStayOnTheWebHost() {
    QFETCH(QString, address);
    QFETCH(bool, picture);
    QFETCH(bool, ok);
    QFETCH(int, requests);
    SystemClock clock;
    QtHttpClient client(&clock);
    QVERIFY(client.addCaCertificateFile(tlsPath("test-ca.pem")));
    // Host and port of this address are what pictures are held to. outcomes() sets no origin, and
    // pictures load there.
    client.setWebOrigin(url("/"));
    const qsizetype seen = m_server->seenPaths().size();
    const QUrl target = withPort(address);
    const auto outcome = watch(picture ? client.getPicture(target) : client.get(target));
    QTRY_VERIFY_WITH_TIMEOUT(outcome->done, 20000);
    QVERIFY2(outcome->ok == ok, qPrintable(outcome->error));
    if (ok)
        QCOMPARE(outcome->body, TestHttpsServer::pictureBytes());
    else
        QVERIFY(!outcome->error.isEmpty());
    QCOMPARE(m_server->seenPaths().size() - seen, requests);
}

void tst_http::postSendsBodyAndContentType() {
    SystemClock clock;
    QtHttpClient client(&clock);
    QVERIFY(client.addCaCertificateFile(tlsPath("test-ca.pem")));
    // The length is given because the data holds a zero byte; without it the array would end after
    // 23 bytes, 4 of them the leading marker and 19 the text.
    const QByteArray jpeg("\xff\xd8\xff\xe0 not really a jpeg \x00\x01", 26);
    const auto outcome = watch(client.post(url("/echo"), jpeg, "application/octet-stream"));
    QTRY_VERIFY_WITH_TIMEOUT(outcome->done, 20000);
    QVERIFY2(outcome->ok, qPrintable(outcome->error));
    QCOMPARE(outcome->body, "POST|application/octet-stream|" + jpeg);
}

void tst_http::neverAnsweringServerTimesOutOnTheClock() {
    ManualClock clock;
    QtHttpClient client(&clock);
    client.setTimeoutMs(15000);
    QVERIFY(client.addCaCertificateFile(tlsPath("test-ca.pem")));
    const qsizetype before = m_server->seenPaths().size();
    const auto outcome = watch(client.get(url("/hang")));
    // Waits in real time until the server has read the request, so the timeout is spent waiting
    // for the answer and not for the connection.
    QTRY_VERIFY_WITH_TIMEOUT(m_server->seenPaths().size() > before, 20000);
    // The manual clock has not moved since get(), so this stops 1 ms short of the 15000 ms limit.
    // The short wait that follows lets any early failure come through.
    clock.advance(14999);
    QTest::qWait(20);
    QVERIFY(!outcome->done);
    clock.advance(1);
    // Checked without running the event loop: the failure is reported from within advance().
    QVERIFY(outcome->done);
    QVERIFY(!outcome->ok);
    QCOMPARE(outcome->error, QStringLiteral("timed out"));
    // A concluded request must not leave its timeout timer on the clock.
    QCOMPARE(clock.activeTimerCount(), 0);
}

void tst_http::badCaFilesAreRefused_data() {
    QTest::addColumn<QByteArray>("content");
    QTest::newRow("missing") << QByteArray();
    QTest::newRow("not PEM") << QByteArray("hello\n");
    // A valid PEM file of the wrong kind. initTestCase() has already parsed this key, so the row
    // cannot turn into the missing case.
    QTest::newRow("a key, not a certificate") << readTls("server.key");
}

void tst_http::badCaFilesAreRefused() {
    QFETCH(QByteArray, content);
    QTemporaryDir dir;
    const QString path = dir.filePath("ca.pem");
    // The row without content writes no file at all, which leaves the path missing.
    if (!content.isEmpty()) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
    }
    SystemClock clock;
    QtHttpClient client(&clock);
    QVERIFY(!client.addCaCertificateFile(path));
    QVERIFY(client.extraCaCertificates().isEmpty());
}

QTEST_GUILESS_MAIN(tst_http)
#include "tst_http.moc"
