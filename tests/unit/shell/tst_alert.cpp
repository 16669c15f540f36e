#include "alert.h"
#include "allertcon.h"
#include "shellfixture.h"
#include "alertholder.h"

#include <QSignalSpy>
#include <QTest>

#include <memory>

// The root alert holder working through appRoot: one dialog at a time, stacked with the screens.
class tst_alert : public QObject {
    Q_OBJECT

    std::unique_ptr<TestPlatform> platform;
    // Unlike the platform and the root, this object lives on through the whole run, so its
    // counters are not reset between tests.
    FakeScreens screens;
    std::unique_ptr<appRoot> root;

    // Null when no dialog is open; the cast keeps it null, so tests can check the result directly.
    alert *dialog() const { return static_cast<alert *>(root->alertScreen()); }
    QList<QObject *> stack() const { return root->stack()->items(); }

private slots:
    void init() {
        // These settings are global and would otherwise leak from one test into the next.
        vars::reset();
        platform = makeTestPlatform();
        root = std::make_unique<appRoot>(*platform, screens);
        root->start(QSize(1080, 1920));
    }

    void cleanup() {
        // The root was built on references to the platform and so has to go first.
        root.reset();
        platform.reset();
    }

    void secondNoticeReplacesTexts() {
        root->newalert()->alertWindow("primo", "Errore", true);
        alert *first = dialog();
        root->newalert()->alertWindow("<b>secondo</b>\nriga", "Avviso", true);
        QCOMPARE(dialog(), first);
        QCOMPARE(first->title(), "Avviso");
        QCOMPARE(first->msg(), "<b>secondo</b>\nriga");
        QCOMPARE(stack(), (QList<QObject *>{root->loginScreen(), first}));
    }

    void waitTurnsIntoError() {
        root->newalert()->alertWindow("\nAttendere", "CONNESSIONE IN CORSO", false);
        QVERIFY(!dialog()->bnt_chiudi->isEnabled());
        // An inactive close control does nothing when tapped.
        dialog()->bnt_chiudi->click();
        QVERIFY(dialog());
        root->newalert()->alertWindow("Errore di connessione al server chat", "Errore", true);
        QVERIFY(dialog()->bnt_chiudi->isEnabled());
        QCOMPARE(stack().size(), 2);
    }

    void closeControlRemovesDialog() {
        root->newalert()->alertWindow("msg", "Errore", true);
        QPointer<alert> open = dialog();
        open->bnt_chiudi->click();
        QVERIFY(!root->alertScreen());
        QVERIFY(!root->newalert()->newalert());
        QCOMPARE(stack(), QList<QObject *>{root->loginScreen()});
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!open);
        // The next notice makes a new dialog.
        root->newalert()->alertWindow("again", "Errore", true);
        QVERIFY(dialog());
        QCOMPARE(dialog()->msg(), "again");
    }

    void mycloseWithoutDialog() {
        QSignalSpy changed(root->stack(), &DisplayList::changed);
        root->newalert()->myclose();
        QCOMPARE(changed.count(), 0);
        QVERIFY(!root->alertScreen());
        root->newalert()->alertWindow("msg", "CONNESSIONE IN CORSO", false);
        root->newalert()->myclose();
        QVERIFY(!root->alertScreen());
        QCOMPARE(stack(), QList<QObject *>{root->loginScreen()});
    }

    void laterScreenCoversDialogUntilRaised() {
        root->newalert()->alertWindow("ban", "Abuso", false);
        alert *open = dialog();
        auto *chat = new FakeChat;
        root->removeLogin();
        root->showChat(chat);
        QCOMPARE(stack(), (QList<QObject *>{open, chat}));
        root->newalert()->alertWindow("wait", "CONNESSIONE IN CORSO", false);
        QCOMPARE(stack(), (QList<QObject *>{chat, open}));
    }

    void onlyTheRootHolderShowsAlerts() {
        alertHolder hostless;
        hostless.alertWindow("msg", "Errore", true);
        QVERIFY(!hostless.newalert());
        QVERIFY(!root->alertScreen());
    }

    void networkLossDialogReturnsToLogin() {
        auto *chat = new FakeChat;
        root->removeLogin();
        root->showChat(chat);
        auto *lower = new allertCon(*root, chat);
        auto *upper = new allertCon(*root, chat);
        upper->back->click();
        QVERIFY(!root->chatScreen());
        QVERIFY(root->loginScreen());
        QCOMPARE(vars::register_, "user");
        // Only the upper dialog was clicked, but the lower one must disappear too once the
        // deferred deletes run.
        QPointer<allertCon> gone(lower);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!gone);
    }
};

// Creates a QCoreApplication without a GUI, which the posted deletions need.
QTEST_GUILESS_MAIN(tst_alert)
#include "tst_alert.moc"
