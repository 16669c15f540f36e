#include "fakedeviceservices.h"
#include "fakehttpclient.h"
#include "manualclock.h"
#include "memorypreferencesstore.h"
#include "qthttpclient.h"
#include "qtnetworkinformation.h"
#include "qtpreferencesstore.h"
#include "testplatform.h"

#include <QNetworkInterface>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

class tst_aggregate : public QObject {
    Q_OBJECT

private slots:
    void testPlatformStoresSurviveARestart();
    void fakeHttpAnswersOnTheNextTurn();
    void fakeKeyboardHeightsComeInTurn();
    void realPlatformIsComplete();
    void networkInterfacesAndChanges_data();
    void networkInterfacesAndChanges();
};

void tst_aggregate::testPlatformStoresSurviveARestart() {
    auto platform = makeTestPlatform();
    platform->setTextOnDevice(true);
    PreferencesStore *store = platform->openPreferences("zorvel");
    QCOMPARE(platform->openPreferences("zorvel"), store);
    store->setValue("term", true);
    QVERIFY(store->sync());
    // memoryStore() reaches the same store that openPreferences() returned, so the fault hits the
    // next sync, when "term" is already on the device.
    platform->memoryStore("zorvel")->setFailWrites(true);
    store->setValue("username", "Lost");
    QVERIFY(!store->sync());

    platform->restartPreferences();
    PreferencesStore *reopened = platform->openPreferences("zorvel");
    // With setTextOnDevice(true) the synced bool comes back as the string "true", so a caller has
    // to convert it.
    QCOMPARE(reopened->value("term"), QVariant(QStringLiteral("true")));
    QVERIFY(reopened->isNull("username"));
    QVERIFY(!platform->memoryStore("zorvel")->failWrites());
}

void tst_aggregate::fakeHttpAnswersOnTheNextTurn() {
    FakeHttpClient http;
    http.setAutoResponse("/versioneandroid.php", "false");
    HttpReply *flag = http.get(QUrl("https://h/versioneandroid.php"));
    // Attaching the spy after get() is early enough because the fake answers from the event loop.
    QSignalSpy finished(flag, &HttpReply::finished);
    QCOMPARE(finished.count(), 0);
    QVERIFY(finished.wait(5000));
    QCOMPARE(finished.first().at(0).toByteArray(), QByteArray("false"));

    // No automatic answer is set for this path, so the reply stays open until respond() names it
    // by request index: 0 was the flag, 1 is this upload.
    HttpReply *upload =
        http.post(QUrl("https://h/chat_images/index.php?nome=x"), "jpeg", "image/jpeg");
    QSignalSpy failed(upload, &HttpReply::failed);
    http.respond(1, "oops", 500);
    QCOMPARE(failed.count(), 1);
    QCOMPARE(http.requests()[1].contentType, QStringLiteral("image/jpeg"));
    http.respond(1, "late"); // a concluded reply stays concluded
}

void tst_aggregate::fakeKeyboardHeightsComeInTurn() {
    FakeDeviceServices device;
    device.setKeyboardHeights({0, std::nullopt, 300});
    QCOMPARE(device.keyboardHeight(), std::optional<int>(0));
    QCOMPARE(device.keyboardHeight(), std::nullopt);
    QCOMPARE(device.keyboardHeight(), std::optional<int>(300));
    // After three reads the list is used up and the last height repeats. The count of 4 includes
    // the empty reading and the repeat.
    QCOMPARE(device.keyboardHeight(), std::optional<int>(300));
    QCOMPARE(device.keyboardReadCount(), 4);
}

void tst_aggregate::realPlatformIsComplete() {
    QTemporaryDir dir;
    Settings settings;
    settings.setCaFile(QStringLiteral(ZORVEL_TLS_DIR "/test-ca.pem"));
    auto platform = makePlatform(settings, dir.path());
    QVERIFY(platform->clock && platform->http && platform->device && platform->permissions &&
            platform->network);
    // The static casts here and below hold only while makePlatform() builds the Qt classes.
    QCOMPARE(static_cast<QtHttpClient *>(platform->http)->extraCaCertificates().size(), 1);
    auto *store = static_cast<QtPreferencesStore *>(platform->openPreferences("zorvel"));
    QCOMPARE(QFileInfo(store->fileName()).absolutePath(), QFileInfo(dir.path()).absoluteFilePath());
    store->setValue("eta", "30 anni");
    QVERIFY(store->sync());
}

// Whatever backend this machine offers (or none), the real network information must start,
// list the interfaces with loopback lacking a hardware address, and stay quiet when nothing
// changes.
void tst_aggregate::networkInterfacesAndChanges_data() {
    QTest::addColumn<bool>("polling");
    QTest::newRow("backend when one loads") << false;
    QTest::newRow("polling") << true;
}

void tst_aggregate::networkInterfacesAndChanges() {
    QFETCH(bool, polling);
    ManualClock clock;
    QtNetworkInformation network(&clock, polling ? QtNetworkInformation::Source::Polling
                                                 : QtNetworkInformation::Source::Backend);
    if (polling)
        QVERIFY(network.isPolling());
    // On a machine without a backend the first row falls back to polling, so only the link between
    // the two values is checked.
    QCOMPARE(network.isPolling(), network.backendName().isEmpty());
    QSignalSpy changed(&network, &NetworkInformation::changed);
    const QList<NetworkInterfaceInfo> list = network.interfaces();
    QCOMPARE(list.size(), QNetworkInterface::allInterfaces().size());
    for (const QNetworkInterface &iface : QNetworkInterface::allInterfaces()) {
        if (iface.flags().testFlag(QNetworkInterface::IsLoopBack)) {
            const auto found = std::find_if(list.begin(), list.end(),
                                            [&](const auto &i) { return i.name == iface.name(); });
            QVERIFY(found != list.end());
            QVERIFY(found->hardwareAddress.isEmpty());
        }
    }
    network.checkInterfaces();
    // Three poll intervals pass at once on the manual clock.
    clock.advance(QtNetworkInformation::kPollIntervalMs * 3);
    QCOMPARE(changed.count(), 0);
}

QTEST_GUILESS_MAIN(tst_aggregate)
#include "tst_aggregate.moc"
