#include "settings.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Gives the full path of the new file, or an empty string if it cannot be opened. The file is
// closed when the local QFile goes out of scope, so its text is complete by the time the caller
// loads it.
QString writeFile(const QTemporaryDir &dir, const QString &name, const QByteArray &text) {
    QFile file(dir.filePath(name));
    if (!file.open(QIODevice::WriteOnly))
        return QString();
    file.write(text);
    return file.fileName();
}

} // namespace

class tst_settings : public QObject {
    Q_OBJECT

private slots:
    void defaultsPointAtTheLocalServer();
    void readsTheDocumentedFile();
    void invalidValuesKeepTheirDefaults_data();
    void invalidValuesKeepTheirDefaults();
    void configPathFromArguments_data();
    void configPathFromArguments();
    void unreadableFileKeepsDefaults();
    void webUrlJoinsPaths_data();
    void webUrlJoinsPaths();
};

void tst_settings::defaultsPointAtTheLocalServer() {
    const Settings s;
    for (const QString &host : {s.chatHost1(), s.videoHost1(), s.chatHost2(), s.videoHost2()})
        QCOMPARE(host, QStringLiteral("127.0.0.1:1935"));
    QCOMPARE(s.baseUrl(), QUrl("https://127.0.0.1:8443"));
    QVERIFY(s.caFile().isEmpty());
    QCOMPARE(s.cameraSource(), Settings::CameraSource::Device);
    QCOMPARE(s.publishCodecs(), Settings::PublishCodecs::H263Nellymoser);
    QVERIFY(!s.playOnOwnConnection());
    // Eight lowercase letters and digits, then the version suffix: 13 characters.
    QCOMPARE(s.deviceKey(), Settings::builtInDeviceKey());
    QVERIFY(QRegularExpression("^[a-z0-9]{8}-v1\\.0$").match(s.deviceKey()).hasMatch());
    QCOMPARE(Settings::rtmpAddress(s.chatHost1(), "/videozorvelchat"),
             QStringLiteral("rtmp://127.0.0.1:1935/videozorvelchat"));
}

void tst_settings::readsTheDocumentedFile() {
    QTemporaryDir dir;
    const QString path = writeFile(dir, "client.ini", R"([rtmp]
chatHost1=chat1.example.org:1936      ; host[:port], used for "/videozorvelchat"
videoHost1=10.0.0.2
chatHost2=[::1]:1937
videoHost2=video2.example.org:19350
[web]
baseUrl=https://web.example.org:8443/base/
caFile=web-ca.pem                     ; relative to this file
[device]
key=abcd1234-v1.0
[media]
cameraSource=synthetic
publishCodecs=h264-aac
playOnOwnConnection=true
)");
    Settings s;
    QString error;
    QVERIFY2(s.loadFile(path, &error), qPrintable(error));
    QCOMPARE(s.chatHost1(), QStringLiteral("chat1.example.org:1936"));
    QCOMPARE(s.videoHost1(), QStringLiteral("10.0.0.2"));
    QCOMPARE(s.chatHost2(), QStringLiteral("[::1]:1937"));
    QCOMPARE(s.videoHost2(), QStringLiteral("video2.example.org:19350"));
    QCOMPARE(s.baseUrl(), QUrl("https://web.example.org:8443/base/"));
    QCOMPARE(s.caFile(), QDir(dir.path()).filePath("web-ca.pem"));
    QCOMPARE(s.deviceKey(), QStringLiteral("abcd1234-v1.0"));
    QCOMPARE(s.cameraSource(), Settings::CameraSource::Synthetic);
    QCOMPARE(s.publishCodecs(), Settings::PublishCodecs::H264Aac);
    QVERIFY(s.playOnOwnConnection());

    // The command line names the same file.
    const Settings fromArgs = Settings::fromArguments({"zorvel", "--demo", "--config", path});
    QCOMPARE(fromArgs.chatHost1(), s.chatHost1());
    QCOMPARE(fromArgs.fileName(), QFileInfo(path).absoluteFilePath());
}

void tst_settings::invalidValuesKeepTheirDefaults_data() {
    QTest::addColumn<QByteArray>("ini");
    QTest::newRow("host with a path") << QByteArray("[rtmp]\nchatHost1=host/app\n");
    QTest::newRow("port out of range") << QByteArray("[rtmp]\nchatHost1=host:70000\n");
    QTest::newRow("host with scheme") << QByteArray("[rtmp]\nchatHost1=rtmp://host\n");
    QTest::newRow("empty host") << QByteArray("[rtmp]\nchatHost1=\n");
    QTest::newRow("list value") << QByteArray("[rtmp]\nchatHost1=a, b\n");
    QTest::newRow("plain http web host") << QByteArray("[web]\nbaseUrl=http://127.0.0.1:8080\n");
    QTest::newRow("web host without host") << QByteArray("[web]\nbaseUrl=https://\n");
    QTest::newRow("unknown camera source") << QByteArray("[media]\ncameraSource=webcam\n");
    QTest::newRow("unknown codecs") << QByteArray("[media]\npublishCodecs=vp8\n");
    QTest::newRow("second connection, not a truth value")
        << QByteArray("[media]\nplayOnOwnConnection=yes please\n");
    QTest::newRow("empty device key") << QByteArray("[device]\nkey=\n");
    QTest::newRow("over-long host") << "[rtmp]\nchatHost1=" + QByteArray(2000, 'a') + "\n";
}

void tst_settings::invalidValuesKeepTheirDefaults() {
    QFETCH(QByteArray, ini);
    QTemporaryDir dir;
    Settings s;
    QVERIFY(s.loadFile(writeFile(dir, "bad.ini", ini)));
    const Settings defaults;
    QCOMPARE(s.chatHost1(), defaults.chatHost1());
    QCOMPARE(s.baseUrl(), defaults.baseUrl());
    QCOMPARE(s.cameraSource(), defaults.cameraSource());
    QCOMPARE(s.publishCodecs(), defaults.publishCodecs());
    QCOMPARE(s.playOnOwnConnection(), defaults.playOnOwnConnection());
    QCOMPARE(s.deviceKey(), Settings::builtInDeviceKey());
}

void tst_settings::configPathFromArguments_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("path");
    QTest::newRow("none") << QStringList{"zorvel", "--demo"} << QString();
    QTest::newRow("separate") << QStringList{"zorvel", "--config", "a.ini"} << "a.ini";
    QTest::newRow("joined") << QStringList{"zorvel", "--config=b.ini", "--demo"} << "b.ini";
    // Both spellings count equally and the later one decides: "a" is read first and then replaced
    // by "b".
    QTest::newRow("last wins") << QStringList{"zorvel", "--config", "a", "--config=b"} << "b";
    // An option at the very end has no value to take and counts as not given.
    QTest::newRow("missing value") << QStringList{"zorvel", "--config"} << QString();
    // The first argument is the program's own name and is skipped, even when it looks like the
    // option.
    QTest::newRow("program name is not an option") << QStringList{"--config=x"} << QString();
}

void tst_settings::configPathFromArguments() {
    QFETCH(QStringList, arguments);
    QFETCH(QString, path);
    QCOMPARE(Settings::configPathFromArguments(arguments), path);
}

void tst_settings::unreadableFileKeepsDefaults() {
    QTemporaryDir dir;
    Settings s;
    QString error;
    QVERIFY(!s.loadFile(dir.filePath("missing.ini"), &error));
    QVERIFY(!error.isEmpty());
    // A folder exists but cannot be read as a file, so it fails like a missing one.
    QVERIFY(!s.loadFile(dir.path(), &error));
    const Settings fromArgs =
        Settings::fromArguments({"zorvel", "--config", dir.filePath("missing.ini")});
    // fromArguments() has no way to return an error; with an unreadable file the caller simply
    // gets the defaults.
    QCOMPARE(fromArgs.chatHost1(), Settings().chatHost1());
}

void tst_settings::webUrlJoinsPaths_data() {
    QTest::addColumn<QString>("base");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("url");
    QTest::newRow("bare host") << "https://h:8443"
                               << "/versioneandroid.php"
                               << "https://h:8443/versioneandroid.php";
    // Both sides bring a slash and only one may remain. The "app" part has to stay, which plain
    // URL resolution would drop for a path that starts with a slash.
    QTest::newRow("base with slash") << "https://h/app/"
                                     << "/chat_images/index.php"
                                     << "https://h/app/chat_images/index.php";
    // Neither side brings a slash, so one is put in between.
    QTest::newRow("path without slash") << "https://h/app"
                                        << "x.php"
                                        << "https://h/app/x.php";
}

void tst_settings::webUrlJoinsPaths() {
    QFETCH(QString, base);
    QFETCH(QString, path);
    QFETCH(QString, url);
    Settings s;
    s.setBaseUrl(QUrl(base));
    // Compared as text, so a doubled or missing slash shows up directly.
    QCOMPARE(s.webUrl(path).toString(), url);
}

QTEST_GUILESS_MAIN(tst_settings)
#include "tst_settings.moc"
