#include "alert.h"
#include "fakedeviceservices.h"
#include "fakehttpclient.h"
#include "fakenetworkinformation.h"
#include "fakepermissions.h"
#include "manualclock.h"
#include "preferencesstore.h"
#include "shellfixture.h"
#include "utility.h"

#include <QSignalSpy>
#include <QTest>

#include <memory>

class tst_approot : public QObject {
    Q_OBJECT

    std::unique_ptr<TestPlatform> platform;
    // Rebuilt for each test, so the connect counter starts from zero.
    std::unique_ptr<FakeScreens> screens;
    std::unique_ptr<appRoot> root;

    // Kept apart from init() so that a test can change the fakes before start-up runs. The default
    // stage of 800x480 fills the screen exactly and leaves no vertical offset.
    void make(QSize stage = QSize(800, 480)) {
        root = std::make_unique<appRoot>(*platform, *screens);
        root->start(stage);
    }

    // Swaps the login screen for a recording chat, in the order the root expects. Leaving the chat
    // destroys the object only through a deferred delete, so tests may still read its calls
    // afterwards, as long as they do not deliver those deletes.
    FakeChat *enterChat() {
        auto *chat = new FakeChat;
        root->removeLogin();
        root->showChat(chat);
        return chat;
    }

private slots:
    void init() {
        vars::reset();
        platform = makeTestPlatform();
        screens = std::make_unique<FakeScreens>();
    }

    void cleanup() {
        // The root holds on to both the screens and the platform, so it is destroyed before them.
        root.reset();
        screens.reset();
        platform.reset();
    }

    void startUp() {
        make();
        QVERIFY(root->isStart());
        QCOMPARE(vars::register_, "guestAndroid");
        QCOMPARE(vars::versione, "android:4");
        QCOMPARE(vars::cam, "C");
        QVERIFY(vars::local);
        QCOMPARE(vars::local->name(), "zorvel");
        QVERIFY(root->loginScreen());
        QCOMPARE(root->stack()->items(), QList<QObject *>{root->loginScreen()});
        QVERIFY(root->newalert());
        QCOMPARE(root->newalert()->host(), root.get());
        QVERIFY(platform->fakeDevice->keepAwake());
        QCOMPARE(platform->fakeDevice->initCount(), 1);
        QVERIFY(platform->fakeDevice->displayModeNormal());
        // The desktop double reports no extension: back-button handling is not asked for.
        QVERIFY(!platform->fakeDevice->backButtonEnabled());
        QCOMPARE(platform->fakeHttp->requestCount(), 1);
        QCOMPARE(platform->fakeHttp->requests().at(0).method, "GET");
        QCOMPARE(platform->fakeHttp->requests().at(0).url.path(), "/versioneandroid.php");
        QVERIFY(!platform->fakeHttp->requests().at(0).url.hasQuery());
    }

    void startUpWithoutCameraOrExtension() {
        platform->fakePermissions->setHas(Permissions::Kind::Camera, false);
        platform->fakeDevice->setSupported(true);
        platform->fakeDevice->setFailInit(true);
        platform->fakeDevice->setFailDisplayMode(true);
        platform->fakeDevice->setFailBackButton(true);
        make();
        QCOMPARE(vars::cam, "");
        QVERIFY(root->loginScreen());
        QVERIFY(root->newalert());
        QCOMPARE(platform->fakeHttp->requestCount(), 1);
    }

    void geometry_data() {
        QTest::addColumn<QSize>("stage");
        QTest::addColumn<int>("alte");
        QTest::addColumn<double>("ypos");
        QTest::newRow("800x480") << QSize(800, 480) << 480 << 0.0;
        QTest::newRow("1280x720") << QSize(1280, 720) << 720 << 0.0;
        // The height is 0.6 of the width, cut to a whole number and limited by the stage: 1024
        // gives 614, and the remaining 768 - 614 = 154 is split evenly, so the offset is 77. At
        // 1280x720 the product 768 exceeds the stage, so 720 is used.
        QTest::newRow("1024x768") << QSize(1024, 768) << 614 << 77.0;
        // A portrait stage follows the same rule: 1080 gives 648, and (1920 - 648) / 2 = 636.
        QTest::newRow("1080x1920") << QSize(1080, 1920) << 648 << 636.0;
    }

    void geometry() {
        QFETCH(QSize, stage);
        QFETCH(int, alte);
        QFETCH(double, ypos);
        make(stage);
        QCOMPARE(vars::_large, stage.width());
        QCOMPARE(vars::_alte, alte);
        QCOMPARE(root->appScale(), double(alte));
        QCOMPARE(root->Ypos(), ypos);
        // The design places screens at Ypos, in canvas units.
        QCOMPARE(root->screenY() * root->scaleY(), ypos);
    }

    void remoteFlag_data() {
        QTest::addColumn<bool>("before");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("after");
        QTest::newRow("false") << true << QByteArray("false") << 200 << false;
        QTest::newRow("true") << false << QByteArray("true") << 200 << true;
        // With status 200, only the exact bytes "false" switch the flag off. An empty body,
        // another case or stray whitespace counts as true.
        QTest::newRow("empty body") << false << QByteArray() << 200 << true;
        QTest::newRow("false and line break") << true << QByteArray("false\n") << 200 << true;
        QTest::newRow("false, other case") << true << QByteArray("False") << 200 << true;
        QTest::newRow("leading space") << true << QByteArray(" false") << 200 << true;
        // For the error rows the body is the opposite of the earlier flag or empty, so a change
        // would reveal that the body was used despite the status.
        QTest::newRow("server error keeps true") << true << QByteArray("false") << 500 << true;
        QTest::newRow("server error keeps false") << false << QByteArray("true") << 500 << false;
        QTest::newRow("not found") << false << QByteArray("") << 404 << false;
    }

    void remoteFlag() {
        QFETCH(bool, before);
        QFETCH(QByteArray, body);
        QFETCH(int, status);
        QFETCH(bool, after);
        // Set before start-up, so the answer is the only thing that can change it afterwards.
        vars::debug = before;
        make();
        platform->fakeHttp->respond(0, body, status);
        QCOMPARE(vars::debug, after);
    }

    void remoteFlagFailureChangesNothing() {
        vars::debug = false;
        make();
        // A failed request is silent: the flag keeps its value, no dialog appears and there is no
        // retry.
        platform->fakeHttp->failRequest(0, "connection refused");
        QVERIFY(!vars::debug);
        QVERIFY(!root->alertScreen());
        QCOMPARE(platform->fakeHttp->requestCount(), 1);
        // Asked once per process, not again on a later start-up call.
        root->fetchRemoteFlag();
        QCOMPARE(platform->fakeHttp->requestCount(), 1);
    }

    void enterButtonsSetRoom() {
        make();
        root->connect_rosse();
        QCOMPARE(vars::room, "Zorvel Prive");
        QCOMPARE(vars::roomWhere, "donna");
        // This is the root's own method without arguments, not QObject::connect, which its name
        // hides. Each of the two enter calls sets both room variables and then starts one
        // connection, hence the count of 2.
        root->connect();
        QCOMPARE(vars::room, "I 3 Zorvel");
        QCOMPARE(vars::roomWhere, "tutti");
        QCOMPARE(screens->connects, 2);
    }

    void backKeyOnLoginQuits() {
        make();
        root->newalert()->alertWindow("\nAttendere...", "CONNESSIONE IN CORSO", false);
        QSignalSpy quit(root.get(), &appRoot::quitRequested);
        platform->fakeDevice->pressBack();
        QCOMPARE(quit.count(), 1);
        QVERIFY(root->loginScreen());
        QVERIFY(root->isStart());
    }

    void backKeyOnChatReturnsToLogin() {
        make();
        FakeChat *chat = enterChat();
        QPointer<FakeChat> alive(chat);
        QSignalSpy quit(root.get(), &appRoot::quitRequested);
        platform->fakeDevice->pressBack();
        QCOMPARE(quit.count(), 0);
        QVERIFY(!root->isStart());
        QCOMPARE(chat->calls, QStringList{"CloseConnection"});
        QVERIFY(!root->chatScreen());
        QVERIFY(root->loginScreen());
        QCOMPARE(root->stack()->items(), QList<QObject *>{root->loginScreen()});
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!alive);
    }

    void backKeyCoversBanNotice() {
        make();
        enterChat();
        root->newalert()->alertWindow("Sei stato bannato", "Abuso", false);
        QObject *dialog = root->alertScreen();
        platform->fakeDevice->pressBack();
        // The new login screen lies over the notice, which stays open under it...
        QCOMPARE(root->stack()->items(), (QList<QObject *>{dialog, root->loginScreen()}));
        // ...until the next notice reuses it and raises it.
        root->newalert()->alertWindow("\nAttendere connessione in corso.", "CONNESSIONE IN CORSO",
                                      false);
        QCOMPARE(root->alertScreen(), dialog);
        QCOMPARE(root->stack()->top(), dialog);
        QCOMPARE(static_cast<alert *>(dialog)->title(), "CONNESSIONE IN CORSO");
    }

    void networkChange() {
        make();
        // On the login screen a network change has no visible effect.
        platform->fakeNetwork->simulateChange();
        QVERIFY(root->loginScreen());
        QVERIFY(!root->alertScreen());
        FakeChat *chat = enterChat();
        platform->fakeNetwork->simulateChange();
        platform->fakeNetwork->simulateChange();
        // Two changes give two calls: the root does not merge them, but leaves repeats to the chat
        // screen.
        QCOMPARE(chat->calls, (QStringList{"addAllertCon", "addAllertCon"}));
    }

    void networkUnsupportedIsNotWatched() {
        // Has to come before make(), since the root decides at start-up whether to watch the
        // network.
        platform->fakeNetwork->setSupported(false);
        make();
        FakeChat *chat = enterChat();
        platform->fakeNetwork->simulateChange();
        QVERIFY(chat->calls.isEmpty());
    }

    void removechatShowsDuplicateNotice() {
        make();
        FakeChat *chat = enterChat();
        root->removechat();
        QCOMPARE(chat->calls, QStringList{"CloseConnection"});
        QVERIFY(!root->chatScreen());
        QVERIFY(root->loginScreen());
        auto *dialog = static_cast<alert *>(root->alertScreen());
        QVERIFY(dialog);
        QCOMPARE(dialog->title(), "Errore");
        QVERIFY(dialog->msg().startsWith("Nella stanza dove vuoi entrare si trova già"));
        QVERIFY(dialog->bnt_chiudi->isEnabled());
        QCOMPARE(root->stack()->items(), (QList<QObject *>{root->loginScreen(), dialog}));
        QVERIFY(root->isStart());
    }

    void removechatStandConRegistersAsUser() {
        make();
        FakeChat *chat = enterChat();
        root->removechatStandCon();
        QCOMPARE(vars::register_, "user");
        // Like every way back, it closes what the chat screen holds.
        QCOMPARE(chat->calls, QStringList{"CloseConnection"});
        QVERIFY(!root->chatScreen());
        QVERIFY(root->loginScreen());
        QVERIFY(!root->alertScreen());
        QVERIFY(root->isStart());
    }

    void deactivationAndReactivation() {
        make();
        FakeChat *chat = enterChat();
        root->onActivate(); // not deactivated: nothing to do
        QVERIFY(chat->calls.isEmpty());
        root->onSuspend(); // the privacy switch is off
        QVERIFY(root->chatScreen());
        QVERIFY(chat->calls.isEmpty());
        root->onActivate();
        // Resuming after a suspend informs the chat once. The second activation finds nothing
        // pending, so the list does not grow.
        QCOMPARE(chat->calls, QStringList{"from_back"});
        root->onActivate();
        QCOMPARE(chat->calls, QStringList{"from_back"});
    }

    void deactivationWithPrivacySwitchLeavesChat() {
        // The next init() resets this global, so it does not affect other tests.
        vars::gPRIVACY = true;
        make();
        FakeChat *chat = enterChat();
        // Losing the focus alone is not going to the background.
        root->onDeactivate();
        QVERIFY(root->chatScreen());
        root->onActivate();
        root->onSuspend();
        // The first entry comes from the return after losing focus, the second from the suspend
        // that leaves the chat. Had the mere loss of focus closed the chat, the order would
        // differ.
        QCOMPARE(chat->calls, (QStringList{"from_back", "CloseConnection"}));
        QVERIFY(!root->chatScreen());
        QVERIFY(root->loginScreen());
        auto *dialog = static_cast<alert *>(root->alertScreen());
        QVERIFY(dialog);
        QCOMPARE(dialog->title(), "Avviso");
        QCOMPARE(root->stack()->top(), dialog);
    }

    void keyboardShiftPollsUntilMeasured() {
        make(QSize(1280, 720));
        enterChat();
        QCOMPARE(root->chatTop(), 0.0);
        platform->fakeDevice->setKeyboardHeights({0, 500});
        root->chageImput();
        QCOMPARE(root->chatTop(), -240.0);
        platform->manualClock->advance(249);
        QCOMPARE(platform->fakeDevice->keyboardReadCount(), 0);
        platform->manualClock->advance(1);
        QCOMPARE(root->chatTop(), -240.0);
        platform->manualClock->advance(250);
        QCOMPARE(root->chatTop(), -500.0);
        QCOMPARE(vars::_keybo, 500);
        QVERIFY(!root->timer());
        platform->manualClock->advance(2000);
        QCOMPARE(platform->fakeDevice->keyboardReadCount(), 2);

        root->chagereset();
        QCOMPARE(root->chatTop(), 0.0);
        root->chageImput();
        QCOMPARE(root->chatTop(), -500.0);
        QVERIFY(!root->timer());
        QCOMPARE(platform->fakeDevice->keyboardReadCount(), 2);
    }

    void keyboardShiftGivesUpAfterFourReadings() {
        make(QSize(1280, 720));
        enterChat();
        platform->fakeDevice->setKeyboardHeights({0});
        root->chageImput();
        platform->manualClock->advance(5000);
        // At one reading per 250 ms, 5000 ms would allow twenty, but the poll ends after four. The
        // estimate of -240 then stays in place.
        QCOMPARE(platform->fakeDevice->keyboardReadCount(), 4);
        QCOMPARE(root->chatTop(), -240.0);
        QCOMPARE(vars::_keybo, 0);
        QCOMPARE(platform->manualClock->activeTimerCount(), 0);
        // Not measured: the next shift polls again.
        platform->fakeDevice->setKeyboardHeights({300});
        root->chageImput();
        platform->manualClock->advance(250);
        QCOMPARE(root->chatTop(), -300.0);
        QCOMPARE(vars::_keybo, 300);
    }

    void keyboardShiftStopsOnFailedReading() {
        make(QSize(1024, 768));
        enterChat();
        // The second reading fails, which differs from a reading of 0: it ends the poll at once,
        // so the 400 behind it is never fetched.
        platform->fakeDevice->setKeyboardHeights({0, std::nullopt, 400});
        root->chageImput();
        // The shift is an absolute position, so the offset of 77 on this stage is not added.
        // Dividing by 3.0 keeps the fraction, about -204.67.
        QCOMPARE(root->chatTop(), -614 / 3.0);
        platform->manualClock->advance(5000);
        QCOMPARE(platform->fakeDevice->keyboardReadCount(), 2);
        QCOMPARE(root->chatTop(), -614 / 3.0);
        QCOMPARE(vars::_keybo, 0);
    }

    void keyboardShiftRestartsRunningPoll() {
        make(QSize(1280, 720));
        enterChat();
        platform->fakeDevice->setKeyboardHeights({0});
        root->chageImput();
        platform->manualClock->advance(750); // three readings
        // Calling again during a poll starts it over with a full set of readings. One active timer
        // shows that the old one was replaced, and the total is three readings plus four.
        root->chageImput();
        QCOMPARE(platform->manualClock->activeTimerCount(), 1);
        platform->manualClock->advance(5000);
        QCOMPARE(platform->fakeDevice->keyboardReadCount(), 3 + 4);
    }

    void privateRoomShiftAndReset() {
        make(QSize(1080, 1920));
        enterChat();
        QCOMPARE(root->chatTop(), 636.0);
        root->chageImput_PVT();
        // The private room uses a quarter of the design height, 648 / 4 = 162, and neither
        // measures the keyboard nor starts a timer.
        QCOMPARE(root->chatTop(), -162.0);
        QCOMPARE(platform->manualClock->activeTimerCount(), 0);
        root->chagereset();
        // The reset returns to the stage offset, which is 0 only on stages without a margin.
        QCOMPARE(root->chatTop(), 636.0);
    }
};

// A QCoreApplication is needed for the deferred deletes, but no GUI.
QTEST_GUILESS_MAIN(tst_approot)
#include "tst_approot.moc"
