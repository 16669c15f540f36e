// The zorvel-devserver executable: its command line, the state files it writes and a clean
// stop on SIGTERM.
#include "httpwait.h"
#include "settings.h"
#include "wireclient.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSslConfiguration>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <vector>

#include <sys/resource.h>

namespace {

const QString serverPath = QStringLiteral(ZORVEL_DEVSERVER);

// An unreadable file and invalid JSON both give an empty object, so a port looked up in it becomes
// 0 through toInt().
QJsonObject readJson(const QString &path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(file.readAll()).object();
}

} // namespace

class TestCli : public QObject {
    Q_OBJECT

private slots:
    void helpNamesEveryOption();
    void badArguments_data();
    void badArguments();
    void startWriteStateAndStop_data();
    void startWriteStateAndStop();
    void busyPortIsReported();
    void fewDescriptorsStillServeEveryPort();
};

void TestCli::helpNamesEveryOption() {
    QProcess p;
    p.start(serverPath, {"--help"});
    QVERIFY(p.waitForFinished(20000));
    QCOMPARE(p.exitCode(), 0);
    // Only standard output is searched, so help text printed to standard error would not count.
    const QString help = QString::fromUtf8(p.readAllStandardOutput());
    // Plain char pointers let the same value serve as the search text and as the failure message,
    // which then names the missing option.
    for (const char *option :
         {"--state", "--listen", "--client-host", "--rtmp-port", "--web-port", "--admin-port",
          "--bots", "--bot-rooms", "--bot-pace", "--bot-seed", "--bot-video", "--remote-flag",
          "--client-camera", "--max-per-address", "--idle-timeout", "--verbose", "--version"})
        QVERIFY2(help.contains(QLatin1String(option)), option);
    for (const char *operation : {"/ban", "/mute", "/cantina", "/restricted", "/topic", "/clear",
                                  "/publish", "/drop", "/flag", "/invoke", "admin.token"})
        QVERIFY2(help.contains(QLatin1String(operation)), operation);
}

// Each row holds a single mistake, and badArguments() puts a valid --state before it, so a refusal
// can be laid to that mistake alone. The port row uses 70000 because a port ends at 65535.
void TestCli::badArguments_data() {
    QTest::addColumn<QStringList>("args");
    QTest::newRow("port too big") << QStringList{"--rtmp-port", "70000"};
    QTest::newRow("port not a number") << QStringList{"--web-port", "tanti"};
    QTest::newRow("negative bots") << QStringList{"--bots", "-1"};
    QTest::newRow("unknown option") << QStringList{"--bogus"};
    QTest::newRow("camera") << QStringList{"--client-camera", "phone"};
    QTest::newRow("listen") << QStringList{"--listen", "not-an-address"};
    QTest::newRow("pace") << QStringList{"--bot-pace", "0"};
    QTest::newRow("stray argument") << QStringList{"extra"};
    QTest::newRow("no connection per address") << QStringList{"--max-per-address", "0"};
    QTest::newRow("idle timeout below 0") << QStringList{"--idle-timeout", "-5"};
}

void TestCli::badArguments() {
    QFETCH(QStringList, args);
    QTemporaryDir dir;
    QProcess p;
    p.start(serverPath, QStringList{"--state", dir.path()} + args);
    QVERIFY(p.waitForFinished(20000));
    // Bad usage has its own exit code, apart from the 1 that busyPortIsReported() expects when the
    // arguments are good but a port cannot be opened.
    QCOMPARE(p.exitCode(), 2);
    QVERIFY(p.readAllStandardError().contains("zorvel-devserver:"));
    QVERIFY(!QFile::exists(dir.filePath("ready.json")));
}

void TestCli::startWriteStateAndStop_data() {
    QTest::addColumn<QStringList>("listen");
    QTest::newRow("loopback") << QStringList{};
    // "::" listens everywhere, so the 127.0.0.1 of client.ini reaches it.
    QTest::newRow("everywhere, as IPv6 writes it") << QStringList{"--listen", "::"};
}

void TestCli::startWriteStateAndStop() {
    QFETCH(QStringList, listen);
    QTemporaryDir dir;
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(serverPath,
            QStringList{"--state", dir.path(), "--rtmp-port", "0", "--web-port", "0", "--bots", "2",
                        "--bot-pace", "0.05", "--bot-seed", "7", "--remote-flag", "false"} +
                listen);
    QVERIFY(p.waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(dir.filePath("ready.json")), 20000);
    const QJsonObject ready = readJson(dir.filePath("ready.json"));
    const int rtmpPort = ready.value("rtmpPort").toInt();
    const int webPort = ready.value("webPort").toInt();
    const int adminPort = ready.value("adminPort").toInt();
    QVERIFY(rtmpPort > 0 && webPort > 0 && adminPort > 0);

    // client.ini is a settings file the client reads as it is.
    Settings settings;
    QString error;
    QVERIFY2(settings.loadFile(dir.filePath("client.ini"), &error), qPrintable(error));
    const QString host = QStringLiteral("127.0.0.1:%1").arg(rtmpPort);
    QCOMPARE(settings.chatHost1(), host);
    QCOMPARE(settings.chatHost2(), host);
    QCOMPARE(settings.videoHost1(), host);
    QCOMPARE(settings.videoHost2(), host);
    QCOMPARE(settings.baseUrl(), QUrl(QStringLiteral("https://127.0.0.1:%1").arg(webPort)));
    QCOMPARE(QFileInfo(settings.caFile()), QFileInfo(dir.filePath("web-ca.pem")));
    QCOMPARE(settings.cameraSource(), Settings::CameraSource::Synthetic);

    // The web host answers over TLS that the written CA vouches for.
    QNetworkAccessManager nam;
    QNetworkRequest flag(settings.webUrl("/versioneandroid.php"));
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.setCaCertificates(QSslCertificate::fromPath(settings.caFile()));
    flag.setSslConfiguration(tls);
    QCOMPARE(waitFor(nam.get(flag)).body, "false");
    // So does the chat, at the address client.ini names.
    {
        WireClient chat{quint16(rtmpPort)};
        QCOMPARE(chat.login("@cli"), QStringLiteral("NetConnection.Connect.Success"));
        chat.close();
    }

    // The admin token is the owner's alone and opens the admin interface.
    const QString tokenPath = dir.filePath("admin.token");
    QCOMPARE(QFile::permissions(tokenPath) & (QFile::ReadGroup | QFile::ReadOther),
             QFile::Permissions());
    QFile tokenFile(tokenPath);
    QVERIFY(tokenFile.open(QIODevice::ReadOnly));
    const QByteArray token = tokenFile.readAll().trimmed();
    QNetworkRequest users(QUrl(QStringLiteral("http://127.0.0.1:%1/users").arg(adminPort)));
    users.setRawHeader("Authorization", "Bearer " + token);
    QTRY_COMPARE_WITH_TIMEOUT(QJsonDocument::fromJson(waitFor(nam.get(users)).body)
                                  .object()
                                  .value("users")
                                  .toArray()
                                  .size(),
                              2, 20000);

    p.terminate();
    QVERIFY(p.waitForFinished(20000));
    QCOMPARE(p.exitStatus(), QProcess::NormalExit);
    QCOMPARE(p.exitCode(), 0);
    QVERIFY(!QFile::exists(dir.filePath("ready.json")));
    const QString log = QString::fromUtf8(p.readAll());
    QVERIFY2(log.contains("entered videozorvelchat/I_3_Zorvel_"), qPrintable(log.left(2000)));
}

void TestCli::busyPortIsReported() {
    QTcpServer busy;
    // Port 0 picks a free port, and the listener keeps it until the end of the test, so the server
    // cannot bind it.
    QVERIFY(busy.listen(QHostAddress::LocalHost, 0));
    QTemporaryDir dir;
    QProcess p;
    // The web port is left to the system, which makes RTMP the port in conflict and the one the
    // error has to name.
    p.start(serverPath, {"--state", dir.path(), "--rtmp-port", QString::number(busy.serverPort()),
                         "--web-port", "0"});
    QVERIFY(p.waitForFinished(20000));
    QCOMPARE(p.exitCode(), 1);
    QVERIFY(p.readAllStandardError().contains("RTMP"));
    QVERIFY(!QFile::exists(dir.filePath("ready.json")));
}

// With 64 descriptors in all, a crowd of idle connections on the web port takes only the web
// host's share: the RTMP port and the admin interface go on serving, during and after.
void TestCli::fewDescriptorsStillServeEveryPort() {
    QTemporaryDir dir;
    QProcess p;
    // The modifier runs in the child between fork and exec, so the limit binds the server and not
    // this process, which needs descriptors for its own 54 sockets. Setting the hard limit along
    // with the soft one keeps an unprivileged server from raising it again.
    p.setChildProcessModifier([] {
        const rlimit few{64, 64};
        setrlimit(RLIMIT_NOFILE, &few);
    });
    p.setProcessChannelMode(QProcess::MergedChannels);
    // All the connections come from one address. A cap of 1000 keeps the per-address limit out of
    // play, so descriptors are what runs short.
    p.start(serverPath, {"--state", dir.path(), "--rtmp-port", "0", "--web-port", "0",
                         "--max-per-address", "1000"});
    QVERIFY(p.waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(dir.filePath("ready.json")), 20000);
    const QJsonObject ready = readJson(dir.filePath("ready.json"));
    const quint16 webPort = quint16(ready.value("webPort").toInt());
    QFile tokenFile(dir.filePath("admin.token"));
    QVERIFY(tokenFile.open(QIODevice::ReadOnly));
    QNetworkRequest users(
        QUrl(QStringLiteral("http://127.0.0.1:%1/users").arg(ready.value("adminPort").toInt())));
    users.setRawHeader("Authorization", "Bearer " + tokenFile.readAll().trimmed());
    QNetworkRequest flag(
        QUrl(QStringLiteral("https://127.0.0.1:%1/versioneandroid.php").arg(webPort)));
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.setCaCertificates(QSslCertificate::fromPath(dir.filePath("web-ca.pem")));
    flag.setSslConfiguration(tls);

    std::vector<std::unique_ptr<QTcpSocket>> idle;
    // If the server took all 54, just 10 of its 64 descriptors would remain for everything else.
    // The sockets send nothing, so no TLS handshake begins on them.
    for (int i = 0; i < 54; ++i) {
        idle.push_back(std::make_unique<QTcpSocket>());
        idle.back()->connectToHost(QHostAddress::LocalHost, webPort);
    }
    QTRY_VERIFY_WITH_TIMEOUT(
        std::none_of(idle.begin(), idle.end(),
                     [](const auto &s) { return s->state() == QAbstractSocket::ConnectingState; }),
        20000);
    QNetworkAccessManager nam;
    // The crowd is still held open here and through the login below, which is the "during" half of
    // the test.
    QCOMPARE(waitFor(nam.get(users)).status, 200);
    WireClient chat(quint16(ready.value("rtmpPort").toInt()));
    QCOMPARE(chat.login("@anna"), "NetConnection.Connect.Success");
    chat.close();

    // Destroying the sockets closes them and starts the "after" half.
    idle.clear();
    QNetworkAccessManager fresh;
    // The server notices the closed connections in its own time, so the request is repeated until
    // one is served. The body is "true" because this run passes no --remote-flag.
    QTRY_COMPARE_WITH_TIMEOUT(waitFor(fresh.get(flag)).body, "true", 20000);
    QCOMPARE(waitFor(nam.get(users)).status, 200);
    WireClient again(quint16(ready.value("rtmpPort").toInt()));
    QCOMPARE(again.login("@bruno"), "NetConnection.Connect.Success");

    p.terminate();
    QVERIFY(p.waitForFinished(20000));
    const QString log = QString::fromUtf8(p.readAll());
    QVERIFY2(log.contains("sockets at most"), qPrintable(log.left(2000)));
}

// The guiless main supplies the event loop that processes and sockets need, without a display.
QTEST_GUILESS_MAIN(TestCli)
#include "tst_cli.moc"
