/*
 * Runs the desktop device services and both permission classes through their public calls and
 * signals. Key events are sent to a real window to see which ones the services take and which ones
 * get through. The permission tests compare three things that must agree: what request() returns,
 * when requestFinished arrives, and what status() and has() say afterwards.
 */
#include "desktopdeviceservices.h"
#include "desktoppermissions.h"
#include "fakepermissions.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QSignalSpy>
#include <QTest>
#include <QWindow>

namespace {

// Counts the key presses that reach the window itself.
class KeyWindow : public QWindow {
public:
    QList<int> keys;

protected:
    // The base class is not called; recording the key is all the window does with it.
    void keyPressEvent(QKeyEvent *event) override { keys << event->key(); }
};

} // namespace

class tst_device : public QObject {
    Q_OBJECT

private slots:
    void backKeyIsConsumedAndReportedOnce();
    void desktopDeviceServicesAreUnsupportedButHarmless();
    void permissionAnswersArriveLater_data();
    void permissionAnswersArriveLater();
    void fakePermissionsHoldManualAnswers();
};

void tst_device::backKeyIsConsumedAndReportedOnce() {
    DesktopDeviceServices device;
    QSignalSpy back(&device, &DeviceServices::backPressed);
    KeyWindow window;

    // keyClick() sends a press and a release, so a count of 1 below also shows that the release is
    // not reported as a second back press.
    QTest::keyClick(&window, Qt::Key_Back);
    QTest::keyClick(&window, Qt::Key_A);
    QCOMPARE(back.count(), 1);
    QCOMPARE(window.keys, QList<int>{Qt::Key_A});

    // Once unwatched, the key goes through to the window and the signal count stays at 1.
    device.setBackKeyWatched(false);
    QTest::keyClick(&window, Qt::Key_Back);
    QCOMPARE(back.count(), 1);
    QCOMPARE(window.keys, (QList<int>{Qt::Key_A, Qt::Key_Back}));
}

void tst_device::desktopDeviceServicesAreUnsupportedButHarmless() {
    DesktopDeviceServices device;
    QVERIFY(device.init());
    QVERIFY(device.setDisplayModeNormal());
    QVERIFY(!device.isSupported());
    QVERIFY(device.deviceId().isEmpty());
    // The height is a known 0, not an empty optional, which would mean no reading.
    QCOMPARE(device.keyboardHeight(), std::optional<int>(0));
    device.setKeepAwake(true);
    QVERIFY(device.keepAwake());
}

void tst_device::permissionAnswersArriveLater_data() {
    QTest::addColumn<int>("kind_");
    QTest::newRow("camera") << int(Permissions::Kind::Camera);
    QTest::newRow("microphone") << int(Permissions::Kind::Microphone);
    QTest::newRow("gallery") << int(Permissions::Kind::Gallery);
}

// The desktop grants exactly what exists, and like a real permission dialog answers after the
// request has returned.
void tst_device::permissionAnswersArriveLater() {
    QFETCH(int, kind_);
    const auto kind = Permissions::Kind(kind_);
    for (bool synthetic : {false, true}) {
        DesktopPermissions permissions(synthetic);
        QSignalSpy answers(&permissions, &Permissions::requestFinished);
        QVERIFY(permissions.request(kind));
        QCOMPARE(answers.count(), 0);
        QVERIFY(answers.wait(5000));
        QCOMPARE(answers.first().at(0).value<Permissions::Kind>(), kind);
        // Without the synthetic source the answer depends on the machine, so it is compared with
        // has() and not with a fixed value.
        QCOMPARE(answers.first().at(1).toBool(), permissions.has(kind));
        QCOMPARE(permissions.status(kind) == Permissions::Status::Granted, permissions.has(kind));
        if (synthetic && kind == Permissions::Kind::Camera)
            QVERIFY(permissions.hasCamera());
    }
}

void tst_device::fakePermissionsHoldManualAnswers() {
    FakePermissions permissions;
    QSignalSpy answers(&permissions, &Permissions::requestFinished);
    permissions.setManualAnswers(true);
    QVERIFY(permissions.request(Permissions::Kind::Microphone));
    // Runs the event loop, so that an answer queued by mistake would show up before the count is
    // checked.
    QTest::qWait(10);
    QCOMPARE(answers.count(), 0);
    permissions.answer(Permissions::Kind::Microphone, false);
    QCOMPARE(answers.count(), 1);
    QCOMPARE(permissions.status(Permissions::Kind::Microphone), Permissions::Status::Denied);

    permissions.setFailRequests(true);
    QVERIFY(!permissions.request(Permissions::Kind::Camera));
    // A request that fails at once is still recorded. The extra parentheses keep the comma inside
    // the list from splitting the macro argument.
    QCOMPARE(permissions.requested(),
             (QList<Permissions::Kind>{Permissions::Kind::Microphone, Permissions::Kind::Camera}));
}

QTEST_MAIN(tst_device)
#include "tst_device.moc"
