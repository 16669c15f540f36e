#include "approot.h"
#include "eta.h"
#include "fakedeviceservices.h"
#include "login.h"
#include "loginscreens.h"
#include "manualclock.h"
#include "memorypreferencesstore.h"
#include "privacy.h"
#include "rootchat.h"
#include "sesso.h"
#include "testplatform.h"
#include "vars.h"

#include <QSignalSpy>
#include <QTest>

#include <memory>

// The least that showChat() can be given, so that tests can leave the login screen and come back.
// Q_INTERFACES is what lets qobject_cast find rootChat on it.
class StubChat : public QObject, public rootChat {
    Q_OBJECT
    Q_INTERFACES(rootChat)
public:
    void CloseConnection() override {}
    void addAllertCon() override {}
    void from_back() override {}
};

// The login screen's controller, its pickers and the terms overlay, driven without a design.
class tst_login : public QObject {
    Q_OBJECT

    std::unique_ptr<TestPlatform> platform;
    loginScreens screens;
    // Declared last, so that it is destroyed before the platform and screens it was built from,
    // even without cleanup().
    std::unique_ptr<appRoot> root;

    // The store is filled before the root exists, so the screen never sees it half ready. With no
    // argument the store is empty and the terms overlay opens; tests that don't want it pass
    // "term" as true.
    login *start(const QVariantMap &stored = {}) {
        platform->deviceContents("zorvel") = stored;
        root = std::make_unique<appRoot>(*platform, screens);
        root->start(QSize(800, 480));
        return shownLogin();
    }

    // Fetches the screen the root holds now, so it is called again after each return from the chat
    // instead of reusing an older pointer. The cast is unchecked: the root must be holding a login
    // at that moment.
    login *shownLogin() {
        auto *screen = static_cast<login *>(root->loginScreen());
        screen->shown();
        return screen;
    }

    // Reads back the store that start() filled, to check what the screen wrote to it.
    QVariantMap device() { return platform->memoryStore("zorvel")->deviceContents(); }

private slots:
    // vars is global and outlives any root, so without the reset a room chosen in one test would
    // still be set in the next.
    void init() {
        vars::reset();
        platform = makeTestPlatform();
    }

    // The root goes first because it was built on *platform.
    void cleanup() {
        root.reset();
        platform.reset();
    }

    void emptyStore() {
        login *screen = start();
        QCOMPARE(screen->inputName->text(), "Il tuo nome");
        QCOMPARE(screen->inputEta->text(), "Scegli l'età");
        QCOMPARE(screen->inputsesso->text(), "Scegli il sesso");
        QVERIFY(screen->inputName->isEditable());
        QVERIFY(screen->_privacy());
        QCOMPARE(screen->stack()->items(), QList<QObject *>{screen->_privacy()});
    }

    void fieldsFromStore_data() {
        QTest::addColumn<bool>("nickPrivacy");
        // fields[0] is the username put in the store; fields[1] to fields[3] are the texts
        // expected for name, age and sex. The name keeps its placeholder in both rows although a
        // username is stored, and nick_privacy alone decides whether the other two are filled.
        QTest::addColumn<QStringList>("fields");
        QTest::newRow("filled from the store")
            << false << QStringList{"abc def ghi jkl mno", "Il tuo nome", "17 anni", "Coppia"};
        QTest::newRow("design texts kept")
            << true
            << QStringList{"abc def ghi jkl mno", "Il tuo nome", "Scegli l'età", "Scegli il sesso"};
    }

    void fieldsFromStore() {
        QFETCH(bool, nickPrivacy);
        QFETCH(QStringList, fields);
        login *screen = start({{"username", fields[0]},
                               {"eta", "17 anni"},
                               {"sesso", "Coppia"},
                               {"nick_privacy", nickPrivacy},
                               {"term", true}});
        QCOMPARE(screen->inputName->text(), fields[1]);
        QCOMPARE(screen->inputEta->text(), fields[2]);
        QCOMPARE(screen->inputsesso->text(), fields[3]);
        QVERIFY(!screen->_privacy());
    }

    void nameFocus_data() {
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("after");
        QTest::newRow("placeholder emptied") << "Il tuo nome"
                                             << "";
        QTest::newRow("nickname kept") << "Mario333"
                                       << "Mario333";
        // The match with the placeholder is exact: one trailing space makes the text differ, and
        // it is kept like a nickname.
        QTest::newRow("placeholder with a space more kept") << "Il tuo nome "
                                                            << "Il tuo nome ";
    }

    void nameFocus() {
        QFETCH(QString, before);
        QFETCH(QString, after);
        login *screen = start({{"term", true}});
        screen->inputName->setText(before);
        // Created after setText(), so that it counts only what the focus causes: one request, with
        // the caret at the end of the text left in the field. That is 0 for the emptied
        // placeholder and 8 for "Mario333".
        QSignalSpy caret(screen->inputName, &ScreenControl::caretRequested);
        screen->inputName->setFocused(true);
        QCOMPARE(screen->inputName->text(), after);
        QCOMPARE(caret.count(), 1);
        QCOMPARE(caret.at(0).at(0).toInt(), after.size());
        // Each time the field gains the focus again.
        screen->inputName->setFocused(false);
        screen->inputName->setText("Il tuo nome");
        screen->inputName->setFocused(true);
        QCOMPARE(screen->inputName->text(), "");
    }

    void agePicker() {
        login *screen = start({{"term", true}});
        screen->_combtoeta->click();
        eta *picker = screen->_eta();
        QVERIFY(picker);
        QCOMPARE(picker->_lista->rowCount(), 100);
        QCOMPARE(picker->_lista->row(0).label, "0 anni");
        QCOMPARE(picker->_lista->row(99).label, "99 anni");
        // One age picker at a time.
        screen->_combtoeta->click();
        QCOMPARE(screen->_eta(), picker);
        QCOMPARE(screen->stack()->items().size(), 1);

        QPointer<eta> alive(picker);
        picker->rowTapped(2);
        QCOMPARE(screen->inputEta->text(), "2 anni");
        QVERIFY(!picker->isListening());
        picker->rowTapped(40);
        QCOMPARE(screen->inputEta->text(), "2 anni");
        platform->manualClock->advance(99);
        QCOMPARE(screen->_eta(), picker);
        platform->manualClock->advance(1);
        QVERIFY(!screen->_eta());
        QCOMPARE(picker->_lista->rowCount(), 0);
        QVERIFY(screen->stack()->items().isEmpty());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!alive);
        // A new tap opens a new picker.
        screen->_combtoeta->click();
        QVERIFY(screen->_eta());
    }

    void sexPicker() {
        login *screen = start({{"term", true}});
        screen->_combtosesso->click();
        sesso *picker = screen->_sesso();
        QVERIFY(picker);
        QCOMPARE(picker->_lista->rowCount(), 3);
        QCOMPARE(picker->_lista->row(0).label, "Uomo");
        QCOMPARE(picker->_lista->row(1).label, "Donna");
        QCOMPARE(picker->_lista->row(2).label, "Coppia");
        picker->rowTapped(7);
        QVERIFY(picker->isListening());
        picker->rowTapped(1);
        QCOMPARE(screen->inputsesso->text(), "Donna");
        platform->manualClock->advance(100);
        QVERIFY(!screen->_sesso());
    }

    void pickersOpenAtTheShownValue_data() {
        QTest::addColumn<QVariantMap>("stored");
        QTest::addColumn<int>("ageRow");
        QTest::addColumn<int>("sexRow");
        QTest::newRow("nothing chosen") << QVariantMap{} << 18 << 0;
        QTest::newRow("chosen") << QVariantMap{{"eta", "25 anni"}, {"sesso", "Coppia"}} << 25 << 2;
        QTest::newRow("youngest") << QVariantMap{{"eta", "0 anni"}} << 0 << 0;
        QTest::newRow("not a row") << QVariantMap{{"eta", "25"}, {"sesso", "Altro"}} << 18 << 0;
    }
    void pickersOpenAtTheShownValue() {
        QFETCH(QVariantMap, stored);
        QFETCH(int, ageRow);
        QFETCH(int, sexRow);
        stored.insert("term", true);
        login *screen = start(stored);
        screen->_combtoeta->click();
        screen->_combtosesso->click();
        QCOMPARE(screen->_eta()->initialRow(), ageRow);
        QCOMPARE(screen->_sesso()->initialRow(), sexRow);
        QCOMPARE(screen->_eta()->rootScreen(), root.get());
    }

    void dismissPicksNothing() {
        login *screen = start({{"term", true}, {"eta", "25 anni"}});
        screen->_combtoeta->click();
        screen->_eta()->dismiss();
        QVERIFY(!screen->_eta());
        QVERIFY(screen->stack()->items().isEmpty());
        QCOMPARE(screen->inputEta->text(), "25 anni");

        // After a row tap the picker is already on its way out: a tap outside changes nothing.
        screen->_combtoeta->click();
        eta *picker = screen->_eta();
        picker->rowTapped(30);
        picker->dismiss();
        QCOMPARE(screen->_eta(), picker);
        QCOMPARE(screen->inputEta->text(), "30 anni");
        platform->manualClock->advance(picker::closeDelayMs);
        QVERIFY(!screen->_eta());
    }

    void bothPickersStack() {
        login *screen = start({{"term", true}});
        screen->_combtosesso->click();
        screen->_combtoeta->click();
        QCOMPARE(screen->stack()->items(), (QList<QObject *>{screen->_sesso(), screen->_eta()}));
    }

    void stripHTML_data() {
        QTest::addColumn<QString>("html");
        QTest::addColumn<QString>("text");
        QTest::newRow("plain") << "25 anni"
                               << "25 anni";
        QTest::newRow("font tag") << "<font size='24' color='#333333'>Uomo</font>"
                                  << "Uomo";
        // A tag runs from the first "<" to the next ">", so "<a<b>" is removed as one tag and
        // "c>d" is left. A bracket without its partner is ordinary text, as the next two rows
        // show.
        QTest::newRow("nested open") << "<a<b>c>d"
                                     << "c>d";
        QTest::newRow("lone close") << "a>b"
                                    << "a>b";
        QTest::newRow("unclosed") << "a<b"
                                  << "a<b";
        // Nothing between the brackets still makes a tag.
        QTest::newRow("empty tag") << "x<>y"
                                   << "xy";
    }

    void stripHTML() {
        QFETCH(QString, html);
        QFETCH(QString, text);
        QCOMPARE(RowModel::stripHTML(html), text);
    }

    void termsCheckBox() {
        login *screen = start();
        privacy *overlay = screen->_privacy();
        QVERIFY(overlay);
        QVERIFY(!overlay->_check()->isChecked());
        overlay->_check()->toggle(true);
        QCOMPARE(device().value("term"), true);
        overlay->_check()->toggle(false);
        QCOMPARE(device().value("term"), false);
        QCOMPARE(platform->memoryStore("zorvel")->syncCount(), 2);

        QPointer<ScreenControl> box(overlay->_check());
        overlay->_bntprivacy->click();
        QVERIFY(!screen->_privacy());
        QVERIFY(!overlay->_check());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!box);
        QVERIFY(screen->stack()->items().isEmpty());
    }

    void termsOverlayAfterReturns_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("overlay");
        QTest::newRow("back key") << "back" << false;
        QTest::newRow("removechat") << "removechat" << true;
        QTest::newRow("removechatStandCon") << "removechatStandCon" << true;
    }

    void termsOverlayAfterReturns() {
        QFETCH(QString, path);
        QFETCH(bool, overlay);
        start();
        root->removeLogin();
        root->showChat(new StubChat);
        if (path == "back")
            platform->fakeDevice->pressBack();
        else if (path == "removechat")
            root->removechat();
        else
            root->removechatStandCon();
        login *again = shownLogin();
        QCOMPARE(again->_privacy() != nullptr, overlay);
        // The next return keeps the same rule: isStart does not change back.
        root->showChat(new StubChat);
        root->removeLogin();
        root->removechatStandCon();
        QCOMPARE(shownLogin()->_privacy() != nullptr, overlay);
    }

    // Both buttons write both globals, so the second click must replace what the first one left.
    void enterButtons() {
        login *screen = start({{"term", true}});
        screen->_entra_rosse->click();
        QCOMPARE(vars::room, "Zorvel Prive");
        QCOMPARE(vars::roomWhere, "donna");
        screen->_entra->click();
        QCOMPARE(vars::room, "I 3 Zorvel");
        QCOMPARE(vars::roomWhere, "tutti");
    }

    void disposeDetachesHandlers() {
        login *screen = start({{"term", true}});
        screen->dispose();
        screen->_entra_rosse->click();
        QCOMPARE(vars::room, "");
        screen->_entra->click();
        QCOMPARE(vars::room, "");
        screen->_combtoeta->click();
        QVERIFY(!screen->_eta());
        screen->inputName->setFocused(true);
        QCOMPARE(screen->inputName->text(), "Il tuo nome");
    }
};

// Runs with a QCoreApplication only, so no display is needed. The moc file is included because the
// Q_OBJECT classes are defined in this source file.
QTEST_GUILESS_MAIN(tst_login)
#include "tst_login.moc"
