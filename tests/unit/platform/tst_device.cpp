#include "desktopdeviceservices.h"
#include "desktoppermissions.h"
#include "fakepermissions.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTest>
#include <QWindow>

namespace {

// Counts the key presses and mouse presses that reach the window itself.
class KeyWindow : public QWindow {
public:
    QList<int> keys;
    QList<int> buttons;

protected:
    void keyPressEvent(QKeyEvent *event) override { keys << event->key(); }
    void mousePressEvent(QMouseEvent *event) override { buttons << int(event->button()); }
};

} // namespace

class tst_device : public QObject {
    Q_OBJECT

private slots:
    void backKeyIsConsumedAndReportedOnce();
    void desktopStandInsForTheBackKey_data();
    void desktopStandInsForTheBackKey();
    void aModalDialogKeepsItsEscape();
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

void tst_device::desktopStandInsForTheBackKey_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("button");
    QTest::addColumn<bool>("isBack");
    QTest::newRow("escape") << int(Qt::Key_Escape) << 0 << true;
    QTest::newRow("back key") << int(Qt::Key_Back) << 0 << true;
    QTest::newRow("mouse back button") << 0 << int(Qt::BackButton) << true;
    QTest::newRow("letter") << int(Qt::Key_A) << 0 << false;
    QTest::newRow("return") << int(Qt::Key_Return) << 0 << false;
    QTest::newRow("left button") << 0 << int(Qt::LeftButton) << false;
    QTest::newRow("forward button") << 0 << int(Qt::ForwardButton) << false;
}

// A desktop has no back key: Escape and the mouse's back button are the back key there,
// consumed like it and reported once per press, however many times the user presses.
void tst_device::desktopStandInsForTheBackKey() {
    QFETCH(int, key);
    QFETCH(int, button);
    QFETCH(bool, isBack);
    DesktopDeviceServices device;
    QSignalSpy back(&device, &DeviceServices::backPressed);
    KeyWindow window;
    window.resize(100, 100);

    const int presses = 3;
    for (int i = 0; i < presses; ++i) {
        if (key)
            QTest::keyClick(&window, Qt::Key(key));
        else
            QTest::mouseClick(&window, Qt::MouseButton(button), Qt::NoModifier, QPoint(50, 50));
    }
    QCOMPARE(back.count(), isBack ? presses : 0);
    QCOMPARE(window.keys.count(), isBack || !key ? 0 : presses);
    QCOMPARE(window.buttons.count(), isBack || key ? 0 : presses);
}

// Escape in a modal dialog (the photo dialog) closes the dialog, not the chat screen under it.
void tst_device::aModalDialogKeepsItsEscape() {
    DesktopDeviceServices device;
    QSignalSpy back(&device, &DeviceServices::backPressed);
    KeyWindow window;
    window.resize(100, 100);
    window.show();
    KeyWindow dialog;
    dialog.setModality(Qt::ApplicationModal);
    dialog.resize(50, 50);
    dialog.show();
    QTRY_COMPARE(QGuiApplication::modalWindow(), &dialog);
    QTest::keyClick(&dialog, Qt::Key_Escape);
    QTest::mouseClick(&dialog, Qt::BackButton, Qt::NoModifier, QPoint(10, 10));
    QCOMPARE(back.count(), 0);
    QCOMPARE(dialog.keys, QList<int>{Qt::Key_Escape});
    QCOMPARE(dialog.buttons, QList<int>{int(Qt::BackButton)});
    // The real back key stays the back key.
    QTest::keyClick(&dialog, Qt::Key_Back);
    QCOMPARE(back.count(), 1);
    dialog.hide();
    QTRY_VERIFY(!QGuiApplication::modalWindow());
    QTest::keyClick(&window, Qt::Key_Escape);
    QCOMPARE(back.count(), 2);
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
