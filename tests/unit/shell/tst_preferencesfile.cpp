/*
 * Runs appRoot on a real INI store to see that saved values outlive a restart and that a damaged
 * or unusable file neither stops the start nor loses values within the run. startIn builds
 * platform and root on a chosen directory; restart destroys both and builds them again on the same
 * one, so afterwards only what reached the disk can be read.
 */
#include "qtpreferencesstore.h"
#include "shellfixture.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

// Test doubles for every seam but the store, which is the real INI file in a chosen directory.
class FilePlatform : public TestPlatform {
public:
    QString directory;

protected:
    std::unique_ptr<PreferencesStore> createPreferences(const QString &name) override {
        return std::make_unique<QtPreferencesStore>(name, directory);
    }
};

class tst_preferencesfile : public QObject {
    Q_OBJECT

    QTemporaryDir tmp;
    std::unique_ptr<FilePlatform> platform;
    FakeScreens screens;
    std::unique_ptr<appRoot> root;

    void startIn(const QString &directory) {
        platform = std::make_unique<FilePlatform>();
        // The store is created with this directory, so it must be set before the root starts.
        platform->directory = directory;
        root = std::make_unique<appRoot>(*platform, screens);
        // start attaches the store itself, so no test here calls initCookie.
        root->start(QSize(800, 480));
    }

    void restart() {
        // Copied first, because the platform that holds it is about to be destroyed.
        const QString dir = platform->directory;
        root.reset();
        platform.reset();
        startIn(dir);
    }

    void writeFile(const QString &path, const QByteArray &bytes) {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }

private slots:
    void init() {
        vars::reset();
        // One temporary directory serves the whole run, so the tests and the data rows work in
        // subdirectories of their own.
        QVERIFY(tmp.isValid());
    }

    void cleanup() {
        root.reset();
        platform.reset();
    }

    void valuesSurviveRestart() {
        const QString dir = tmp.filePath("roundtrip");
        startIn(dir);
        root->saveCookie("username", "Mario Luigi");
        root->saveCookie("eta", "25 anni");
        root->saveCookie("term", true);
        root->saveCookie("nick_privacy", false);
        restart();
        QCOMPARE(root->readCookie(), "Mario Luigi");
        QCOMPARE(root->readCookie1(), "25 anni");
        QCOMPARE(root->readCookie2(), "Scegli il sesso");
        QCOMPARE(root->readCookie5(), true);
        QCOMPARE(root->readCookie6(), false);
        // The file already says true for term, so reading false after the restart proves that the
        // later save replaced it.
        root->saveCookie("term", false);
        restart();
        QCOMPARE(root->readCookie5(), false);
    }

    void corruptFile_data() {
        QTest::addColumn<QByteArray>("bytes");
        // The explicit length keeps the leading zero byte, at which a plain C string would end.
        QTest::newRow("binary") << QByteArray("\x00\xff\xfe\x01[\x02]\x7f=\x80\n", 12);
        QTest::newRow("broken sections") << QByteArray("[[[\n===\n[General\nterm\n\"\"\"=");
        QTest::newRow("huge line") << QByteArray(200000, 'x');
    }

    void corruptFile() {
        QFETCH(QByteArray, bytes);
        const QString dir = tmp.filePath(QString("corrupt-%1").arg(QTest::currentDataTag()));
        // Opening a file for writing does not create missing directories, so this comes first.
        QVERIFY(QDir().mkpath(dir));
        writeFile(QDir(dir).filePath("zorvel.ini"), bytes);
        startIn(dir);
        QVERIFY(root->loginScreen());
        QCOMPARE(root->readCookie(), "Il tuo nome");
        QCOMPARE(root->readCookie2(), "Scegli il sesso");
        QCOMPARE(root->readCookie5(), false);
        root->saveCookie("sesso", "Donna");
        QCOMPARE(root->readCookie2(), "Donna");
    }

    void unreadableFile() {
        // A directory where the file should be: it can be neither read nor written.
        const QString dir = tmp.filePath("unreadable");
        QVERIFY(QDir().mkpath(QDir(dir).filePath("zorvel.ini")));
        startIn(dir);
        QVERIFY(root->loginScreen());
        QCOMPARE(root->readCookie1(), "Scegli l'età");
        root->saveCookie("eta", "30 anni");
        QCOMPARE(root->readCookie1(), "30 anni");
        // The value was held in memory alone, so a new run falls back to the placeholder.
        restart();
        QCOMPARE(root->readCookie1(), "Scegli l'età");
    }

    void readOnlyStorage() {
        // The store's directory cannot be created: every write fails.
        const QString blocker = tmp.filePath("blocker");
        // A plain file takes the place of the parent directory, so prefs cannot be created beneath
        // it.
        writeFile(blocker, "not a directory");
        const QString dir = QDir(blocker).filePath("prefs");
        startIn(dir);
        QVERIFY(root->loginScreen());
        QCOMPARE(root->readCookie(), "Il tuo nome");
        root->saveCookie("username", "Mario333");
        root->saveCookie("term", true);
        QCOMPARE(root->readCookie(), "Mario333");
        QCOMPARE(root->readCookie5(), true);
        restart();
        QCOMPARE(root->readCookie(), "Il tuo nome");
        QCOMPARE(root->readCookie5(), false);
    }
};

QTEST_GUILESS_MAIN(tst_preferencesfile)
#include "tst_preferencesfile.moc"
