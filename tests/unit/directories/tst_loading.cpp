#include "chatfixture.h"
#include "chatsession.h"
#include "cli_room.h"
#include "clip_usr.h"
#include "sharedsnapshot.h"
#include "vars.h"

#include <QTest>

// The loading row of both lists when the snapshot cannot come: a silent server is given up
// after a bound on the clock, a chat connection that is down at once; the row says so, taps on
// it do nothing and a reload starts again from the loading row.
class tst_loading : public QObject {
    Q_OBJECT

    std::unique_ptr<chatFixture> f;

    directoryList *open(const QString &kind) {
        if (kind == QLatin1String("users")) {
            f->chat->panels().create_user_list();
        } else {
            vars::roomWhere = kind;
            vars::statolocation = kind != QLatin1String("uomo");
            f->chat->panels().create_room_list();
        }
        auto *list = qobject_cast<directoryList *>(f->chat->panel());
        if (list)
            list->shown();
        return list;
    }
    static QString plain(const QString &html) { return directoryList::stripHTML(html); }
    static bool showsLoading(const directoryList *list) {
        return list->_lista->rowCount() == 1 && list->_lista->row(0).image == "loading" &&
               plain(list->_lista->row(0).label) == "Attendere caricamento in corso...";
    }
    // Taps on the shown row, then lets the room list's close timer run out.
    void tapFirstRow(directoryList *list) {
        if (auto *users = qobject_cast<clip_usr *>(list))
            users->pickersChanged(0);
        else if (auto *rooms = qobject_cast<cli_room *>(list))
            rooms->pickersChanged(0);
        f->clock().advance(cli_room::kCloseDelayMs);
    }
    static void addKinds() {
        QTest::addColumn<QString>("kind");
        QTest::newRow("users") << "users";
        QTest::newRow("public rooms") << "tutti";
        QTest::newRow("red rooms") << "donna";
        QTest::newRow("private rooms") << "uomo";
    }

private slots:
    void init() { f = std::make_unique<chatFixture>(); }
    void cleanup() { f.reset(); }

    void silentServerIsGivenUp_data() { addKinds(); }
    void silentServerIsGivenUp() {
        QFETCH(QString, kind);
        directoryList *list = open(kind);
        QVERIFY(list);
        QVERIFY(showsLoading(list));
        f->clock().advance(sharedSnapshot::kBoundMs - 1);
        QVERIFY(showsLoading(list));
        QVERIFY(list->isLoading());
        f->clock().advance(1);
        QCOMPARE(list->_lista->rowCount(), 1);
        QCOMPARE(plain(list->_lista->row(0).label), "Lista non disponibile");
        QCOMPARE(plain(list->_lista->row(0).label2), "Il server non risponde. Riprova più tardi");
        QCOMPARE(list->_lista->row(0).image, "info");
        QVERIFY(!list->isLoading());
        // The row is no room and no user: a tap on it leaves the panel as it is.
        tapFirstRow(list);
        QCOMPARE(f->chat->panel(), list);
        QVERIFY(f->chat->cams()->nickCheGuardo().isEmpty());
        // Much later nothing more happens; back still closes.
        f->clock().advance(10 * sharedSnapshot::kBoundMs);
        QCOMPARE(plain(list->_lista->row(0).label), "Lista non disponibile");
        list->back->click();
        QVERIFY(!f->chat->panel());
    }

    void downConnectionSaysSoAtOnce_data() { addKinds(); }
    void downConnectionSaysSoAtOnce() {
        QFETCH(QString, kind);
        // What a lost chat connection leaves: a connection that is not connected.
        ChatSession::of(*f->root).renewChat();
        directoryList *list = open(kind);
        QVERIFY(list);
        QCOMPARE(list->_lista->rowCount(), 1);
        QCOMPARE(plain(list->_lista->row(0).label), "Lista non disponibile");
        QCOMPARE(plain(list->_lista->row(0).label2), "Nessuna connessione con il server chat");
        QVERIFY(!list->isLoading());
        tapFirstRow(list);
        QCOMPARE(f->chat->panel(), list);
    }

    // A snapshot that comes in time stops the bound: the rows stay.
    void snapshotInTimeStopsTheBound() {
        auto *list = qobject_cast<clip_usr *>(open("users"));
        f->clock().advance(sharedSnapshot::kBoundMs - 1);
        list->usersList_onSync({user(5, "@bea", "DonnaC", "25")});
        f->clock().advance(sharedSnapshot::kBoundMs);
        QCOMPARE(list->_lista->rowCount(), 2);
        QCOMPARE(plain(list->_lista->row(1).label), "@bea");
    }

    // Each reload waits afresh: a pull or a view chosen after a failure shows the loading row
    // and gets the whole bound again.
    void aReloadWaitsAfresh() {
        auto *rooms = qobject_cast<cli_room *>(open("tutti"));
        f->clock().advance(sharedSnapshot::kBoundMs);
        QVERIFY(!rooms->isLoading());
        for (int i = 0; i < 3; ++i) {
            rooms->refreshFilter("Stanze: ROSSE", "donna");
            QVERIFY(showsLoading(rooms));
            f->clock().advance(sharedSnapshot::kBoundMs / 2);
            QVERIFY(showsLoading(rooms));
            f->clock().advance(sharedSnapshot::kBoundMs / 2);
            QCOMPARE(plain(rooms->_lista->row(0).label), "Lista non disponibile");
        }
    }
};

QTEST_MAIN(tst_loading)
#include "tst_loading.moc"
