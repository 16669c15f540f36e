/*
 * Checks both preferences stores for what survives a restart and what a failed write leaves
 * behind. Values go in with setValue() and count as stored only when sync() returns true; until
 * then they can be read back from the same store object alone. A restart is played by opening a
 * second store on the same folder or the same device map. The file tests first damage or block the
 * INI file and then expect the store to go on working.
 */
#include "memorypreferencesstore.h"
#include "qtpreferencesstore.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

class tst_preferences : public QObject {
    Q_OBJECT

private slots:
    void valuesSurviveAReopen();
    void badFileStartsEmptyAndKeepsValuesInMemory_data();
    void badFileStartsEmptyAndKeepsValuesInMemory();
    void corruptFileIsReplacedByTheNextWrite();
    void absentAndNullKeys();
    void memoryStoreFailsWritesOnRequest();
};

void tst_preferences::valuesSurviveAReopen() {
    // Declared before the stores, so the folder is removed after they are gone.
    QTemporaryDir dir;
    {
        QtPreferencesStore store(QStringLiteral("zorvel"), dir.path());
        store.setValue("username", "Mario333");
        store.setValue("eta", QString::fromUtf8("25 anni"));
        store.setValue("term", true);
        store.setValue("odd", "a,b;c=\"d\"");
        // The inner scope then destroys this store, so the values read below can only come from
        // the file.
        QVERIFY(store.sync());
        QCOMPARE(QFileInfo(store.fileName()).fileName(), QStringLiteral("zorvel.ini"));
    }
    QtPreferencesStore again(QStringLiteral("zorvel"), dir.path());
    QCOMPARE(again.value("username").toString(), QStringLiteral("Mario333"));
    QCOMPARE(again.value("eta").toString(), QString::fromUtf8("25 anni"));
    QCOMPARE(again.value("term").toBool(), true);
    // Separators of the INI syntax inside a value must not turn it into a list.
    QCOMPARE(again.value("odd").toString(), QStringLiteral("a,b;c=\"d\""));
}

// Each case makes the store's file unusable in its own way; the store must open empty, refuse
// to report a write as done, and keep what was set for the rest of the process.
void tst_preferences::badFileStartsEmptyAndKeepsValuesInMemory_data() {
    QTest::addColumn<QString>("kind");
    QTest::newRow("file is a directory") << "directory";
    QTest::newRow("folder cannot be created") << "folder-is-a-file";
}

void tst_preferences::badFileStartsEmptyAndKeepsValuesInMemory() {
    QFETCH(QString, kind);
    QTemporaryDir dir;
    QString storeDir = dir.path();
    if (kind == "directory") {
        // Puts a folder where the INI file belongs. Neither case relies on permission bits, so
        // both also hold when the tests run as root.
        QVERIFY(QDir(dir.path()).mkpath("zorvel.ini"));
    } else {
        QFile blocker(dir.filePath("blocker"));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        // The parent of this folder is a regular file, so the folder cannot be created.
        storeDir = dir.filePath("blocker/prefs");
    }

    QtPreferencesStore store(QStringLiteral("zorvel"), storeDir);
    QVERIFY(store.isNull("username"));
    store.setValue("username", "Anna");
    QVERIFY(!store.sync());
    QCOMPARE(store.value("username").toString(), QStringLiteral("Anna"));
    store.setValue("term", true);
    QVERIFY(!store.sync());
    // The second failed sync must not drop what was set before the first one.
    QCOMPARE(store.value("username").toString(), QStringLiteral("Anna"));
    QCOMPARE(store.value("term").toBool(), true);
}

void tst_preferences::corruptFileIsReplacedByTheNextWrite() {
    QTemporaryDir dir;
    QFile file(dir.filePath("zorvel.ini"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(QByteArrayLiteral("\x00\x01\xff[[[garbage\n=== \nusername\n[x\nkey=\"open\n"));
    // Closing writes the buffered bytes out before the store opens the file.
    file.close();

    {
        QtPreferencesStore store(QStringLiteral("zorvel"), dir.path());
        QVERIFY(store.isNull("username"));
        // The damaged text has something like a section "x" with a "key"; nothing of it may be
        // picked up.
        QVERIFY(!store.contains("x/key"));
        store.setValue("sesso", "Donna");
        QVERIFY(store.sync());
    }
    QtPreferencesStore again(QStringLiteral("zorvel"), dir.path());
    QCOMPARE(again.value("sesso").toString(), QStringLiteral("Donna"));
    // The unreadable file is kept under a new name, so its content is not lost when the store
    // writes a fresh one.
    QVERIFY(QFile::exists(dir.filePath("zorvel.ini.corrupt")));
}

void tst_preferences::absentAndNullKeys() {
    MemoryPreferencesStore store(QStringLiteral("zorvel"));
    QVERIFY(store.isNull("banned"));
    store.setValue("banned", QVariant());
    // Only contains() tells a key set to null from one that was never set; isNull() is true for
    // both.
    QVERIFY(store.contains("banned"));
    QVERIFY(store.isNull("banned"));
    store.setValue("banned", "");
    QVERIFY(!store.isNull("banned"));
}

void tst_preferences::memoryStoreFailsWritesOnRequest() {
    // Stands for the device's storage. The stores work on it through the pointer, so it has to
    // outlive them.
    QVariantMap device{{"username", "Old"}};
    MemoryPreferencesStore store(QStringLiteral("zorvel"), &device);
    QCOMPARE(store.value("username").toString(), QStringLiteral("Old"));
    store.setFailWrites(true);
    store.setValue("username", "New");
    QVERIFY(!store.sync());
    QCOMPARE(store.value("username").toString(), QStringLiteral("New"));
    // After a failed sync the two sides differ: the store reads "New" while the device still holds
    // "Old".
    QCOMPARE(device.value("username").toString(), QStringLiteral("Old"));

    store.setFailWrites(false);
    store.setTextOnDevice(true);
    store.setValue("term", true);
    // This sync also carries the "username" left over from the failed one, without a second
    // setValue().
    QVERIFY(store.sync());
    QCOMPARE(device.value("term"), QVariant(QStringLiteral("true")));
    // Counts calls, so the failed sync is included.
    QCOMPARE(store.syncCount(), 2);
    MemoryPreferencesStore reopened(QStringLiteral("zorvel"), &device);
    QCOMPARE(reopened.value("username").toString(), QStringLiteral("New"));
}

QTEST_GUILESS_MAIN(tst_preferences)
#include "tst_preferences.moc"
