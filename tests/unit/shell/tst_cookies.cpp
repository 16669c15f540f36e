/*
 * Runs appRoot's save and read calls against a store kept in memory, so that a test can fill the
 * device beforehand, make writes fail or imitate a restart. init gives the test a new platform,
 * the test may prepare the device, and open() then builds the root and attaches the store. Reads
 * are answered from loaded values, while deviceContents shows what really reached the device.
 */
#include "memorypreferencesstore.h"
#include "shellfixture.h"

#include <QTest>

#include <memory>

// The preferences operations of appRoot over the in-memory store double.
class tst_cookies : public QObject {
    Q_OBJECT

    std::unique_ptr<TestPlatform> platform;
    FakeScreens screens;
    std::unique_ptr<appRoot> root;

    // Device contents and store settings are prepared before this call, so that initCookie finds
    // them when it loads.
    void open() {
        root = std::make_unique<appRoot>(*platform, screens);
        root->initCookie();
    }

private slots:
    void init() {
        // vars holds process-wide values, so whatever an earlier test left there would carry over.
        vars::reset();
        platform = makeTestPlatform();
    }

    void cleanup() {
        // The root was built on *platform, so it goes first.
        root.reset();
        platform.reset();
    }

    void emptyStoreGivesPlaceholders() {
        open();
        QCOMPARE(root->readCookie(), "Il tuo nome");
        QCOMPARE(root->readCookie1(), "Scegli l'età");
        QCOMPARE(root->readCookie2(), "Scegli il sesso");
        QCOMPARE(root->readCookie3(), "");
        QCOMPARE(root->readCookie5(), false);
        QCOMPARE(root->readCookie6(), false);
    }

    void nullValuesCountAsAbsent() {
        // The keys exist but hold null variants, which the readers treat like missing keys.
        platform->deviceContents("zorvel") = {{"username", QVariant()}, {"eta", QVariant()}};
        open();
        QCOMPARE(root->readCookie(), "Il tuo nome");
        QCOMPARE(root->readCookie1(), "Scegli l'età");
    }

    // The length limit is judged on a copy without spaces and certain marks. A refused name gives
    // the placeholder; an accepted one comes back unaltered. The copy may keep 12 characters:
    // abcdef/ghijkl leaves 12 and passes, abcdef/ghijklm leaves 13 and fails. A name with nothing
    // to remove passes even at 16.
    void readCookie_data() {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("expected");
        QTest::newRow("plain") << "Mario333"
                               << "Mario333";
        QTest::newRow("two words, space kept") << "Mario Luigi"
                                               << "Mario Luigi";
        QTest::newRow("16 letters and digits") << "abcdefgh12345678"
                                               << "abcdefgh12345678";
        QTest::newRow("five short words") << "abc def ghi jkl mno"
                                          << "Il tuo nome";
        QTest::newRow("copy of 12 kept") << "abcdef/ghijkl"
                                         << "abcdef/ghijkl";
        QTest::newRow("copy of 13 refused") << "abcdef/ghijklm"
                                            << "Il tuo nome";
        QTest::newRow("every removed character")
            << QString("a&b#c/d\\e$f%g'h\"i j") << QString("a&b#c/d\\e$f%g'h\"i j");
        QTest::newRow("marks around a long name") << "\"abcdefghijklm\""
                                                  << "Il tuo nome";
        // Were the underscore removed, 15 characters would remain and the name would be refused.
        QTest::newRow("underscore is not removed") << "abcdefghij_klmno"
                                                   << "abcdefghij_klmno";
        QTest::newRow("empty text") << ""
                                    << "";
    }

    void readCookie() {
        QFETCH(QString, stored);
        QFETCH(QString, expected);
        platform->deviceContents("zorvel") = {{"username", stored}};
        open();
        QCOMPARE(root->readCookie(), expected);
    }

    void flagsReadBackAsText() {
        // The INI store gives Booleans back as text after a restart.
        platform->setTextOnDevice(true);
        open();
        root->saveCookie("term", true);
        root->saveCookie("nick_privacy", false);
        platform->restartPreferences();
        root->initCookie();
        QCOMPARE(root->readCookie5(), true);
        QCOMPARE(root->readCookie6(), false);
        // A flag that was never saved also reads false, so a saved true is turned to false to
        // prove that the stored text false is not taken for true.
        root->saveCookie("term", false);
        platform->restartPreferences();
        root->initCookie();
        QCOMPARE(root->readCookie5(), false);
    }

    void saveWritesThroughOnlyKnownKeys() {
        open();
        auto *store = platform->memoryStore("zorvel");
        root->saveCookie("username", "Mario333");
        root->saveCookie("eta", "25 anni");
        root->saveCookie("sesso", "Donna");
        root->saveCookie("banned", "x");
        root->saveCookie("colour", "red");
        // Five saves give five syncs: the unknown key colour is not stored but still causes one.
        QCOMPARE(store->syncCount(), 5);
        const QVariantMap device = store->deviceContents();
        QCOMPARE(device.value("username"), "Mario333");
        QCOMPARE(device.value("eta"), "25 anni");
        QCOMPARE(device.value("sesso"), "Donna");
        QCOMPARE(device.value("banned"), "x");
        QVERIFY(!device.contains("colour"));
        QCOMPARE(root->readCookie1(), "25 anni");
        QCOMPARE(root->readCookie3(), "x");
    }

    void failedWriteKeepsValueInMemory() {
        open();
        auto *store = platform->memoryStore("zorvel");
        store->setFailWrites(true);
        root->saveCookie("sesso", "Coppia");
        // The read is answered from memory, so the failed write shows only in the device contents.
        QCOMPARE(root->readCookie2(), "Coppia");
        QVERIFY(!store->deviceContents().contains("sesso"));
        // A later run sees what the device holds: the placeholder.
        platform->restartPreferences();
        root->initCookie();
        QCOMPARE(root->readCookie2(), "Scegli il sesso");
    }

    void withoutStoreNothingHappens() {
        // Without initCookie there is no store: the save is dropped, so term still reads false.
        root = std::make_unique<appRoot>(*platform, screens);
        root->saveCookie("term", true);
        QCOMPARE(root->readCookie(), "Il tuo nome");
        QCOMPARE(root->readCookie5(), false);
        QVERIFY(platform->deviceContents("zorvel").isEmpty());
    }
};

QTEST_GUILESS_MAIN(tst_cookies)
#include "tst_cookies.moc"
