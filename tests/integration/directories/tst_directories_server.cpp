#include "chatdirectory.h"
#include "cli_room.h"
#include "clip_room_pvt.h"
#include "clip_usr.h"
#include "combofilter.h"
#include "directoriesrun.h"
#include "sfondochat.h"
#include "sharedobject.h"
#include "vars.h"

#include <QTest>

// The room list and the user list against the development server in-process: real counts
// from "roomList", real users from "users", room changes into public and private rooms.
class tst_directories_server : public QObject {
    Q_OBJECT

    std::unique_ptr<directoriesRun> d;

    // The panel of that kind opened from the menu, once its first snapshot is shown.
    template <typename List> List *openList(chatPanelKind kind) {
        if (kind == chatPanelKind::room_list)
            d->chat()->panels().create_room_list();
        else
            d->chat()->panels().create_user_list();
        auto *list = qobject_cast<List *>(d->chat()->panel());
        if (!list)
            return nullptr;
        list->shown();
        if (!QTest::qWaitFor([list] { return !list->isLoading(); }, 10000))
            return nullptr;
        return list;
    }
    cli_room *openRooms() { return openList<cli_room>(chatPanelKind::room_list); }
    clip_usr *openUsers() { return openList<clip_usr>(chatPanelKind::user_list); }
    static int rowOf(const cli_room *list, const QString &name) {
        for (int i = 0; i < list->rows().size(); ++i) {
            if (list->rows().at(i).name == name)
                return i;
        }
        return -1;
    }
    static QString detail(const directoryList *list, int row) {
        return directoryList::stripHTML(list->_lista->row(row).label2);
    }
    // Waits until the client has entered the room of that path, its banner ending in name.
    bool entered(const QString &label, const QString &name) {
        return QTest::qWaitFor(
            [&] {
                return vars::roomlabel == label &&
                       d->chat()->labelstanza->text().startsWith("Sei nella stanza: ") &&
                       d->chat()->labelstanza->text().endsWith(name);
            },
            15000);
    }
    int serverTotal() const {
        int total = 0;
        for (int users : d->run->server.server()->chat()->directory().roomCounts())
            total += users;
        return total;
    }

private slots:
    void init() {
        d = std::make_unique<directoriesRun>();
        QVERIFY(d->start());
    }
    void cleanup() { d.reset(); }

    void roomListInEveryView_data() {
        QTest::addColumn<QString>("view");
        QTest::addColumn<QString>("room");
        QTest::addColumn<QString>("shown");
        QTest::newRow("blue") << "tutti"
                              << "Napoli"
                              << " Stanza aperta a tutti. Ci sono 12 utenti ";
        QTest::newRow("red") << "donna"
                             << "Coppie"
                             << " Stanza solo per adulti. V.M. di 18 anni . Ci sono 7 utenti ";
        QTest::newRow("private") << "uomo"
                                 << "casa mia"
                                 << " Stanza solo per adulti. V.M. di 18 anni . Ci sono 3 utenti ";
    }
    void roomListInEveryView() {
        QFETCH(QString, view);
        QFETCH(QString, room);
        QFETCH(QString, shown);
        d->fill("Napoli_", 12);
        d->fill("Coppie_", 7, "coppia", {"Coppia"});
        d->fill("_SIcasa_mia_", 3, "casa");
        QVERIFY(d->run->logIn());
        vars::roomWhere = view;
        vars::statolocation = view != "uomo";
        cli_room *list = openRooms();
        QVERIFY(list);
        // 22 silent users and the client.
        QCOMPARE(serverTotal(), 23);
        QCOMPARE(directoryList::stripHTML(list->_lista->row(0).label), " Utenti on-line: 23");
        const int row = rowOf(list, room);
        QVERIFY(row > 0);
        QCOMPARE(detail(list, row), shown);
        // A snapshot: later arrivals show only at the next load. A reader of the same store on
        // the same connection tells when they have arrived.
        rtmp::SharedObject watcher(QStringLiteral("roomList"));
        QVERIFY(watcher.connect(vars::chatConnection()));
        d->fill("Napoli_", 5);
        d->fill("Coppie_", 5, "coppia", {"Coppia"});
        d->fill("_SIcasa_mia_", 5, "casa");
        QTRY_COMPARE_WITH_TIMEOUT(watcher.value("_SIcasa_mia_").toNumber(), 8.0, 10000);
        QCOMPARE(watcher.value("Coppie_").toNumber(), 12.0);
        QCOMPARE(detail(list, row), shown);
        watcher.close();
    }

    void fullRoomRefusedAnd400Entered() {
        // The two rooms lie on either side of the limit: 401 users make a room full, while 400
        // still let one more in.
        d->fill("Milano_", 401);
        d->fill("Roma_", 400);
        QVERIFY(d->run->logIn());
        cli_room *list = openRooms();
        QVERIFY(list);
        const int milano = rowOf(list, "Milano");
        QCOMPARE(detail(list, milano), "Stanza piena. Non si può accedere! ");
        list->pickersChanged(milano);
        // The clock moves as far as it does below for the room that is entered, so a room change
        // would have had its chance before the panel is checked.
        d->run->client->platform->manualClock->advance(10);
        QCOMPARE(d->chat()->panel(), list);
        const int roma = rowOf(list, "Roma");
        QCOMPARE(detail(list, roma), " Stanza aperta a tutti. Ci sono 400 utenti ");
        list->pickersChanged(roma);
        d->run->client->platform->manualClock->advance(10);
        QVERIFY(!d->chat()->panel());
        QVERIFY(entered("/Roma_", "Roma"));
        QCOMPARE(vars::room, "Roma");
        QVERIFY(d->run->idOf("@Giulia88") > 0);
        // The 400 silent users and the client, which now puts this room past the limit too.
        QCOMPARE(d->run->server.server()->chat()->directory().roomCounts().value("Roma_"), 401);
    }

    void privateRoomCreatedEnteredAndListed() {
        QVERIFY(d->run->logIn());
        cli_room *list = openRooms();
        list->create_room_pvt->click();
        clip_room_pvt *panel = list->_clip_room_pvt();
        panel->shown();
        panel->imputpvt->edit("  Casa Nuova ");
        panel->btn_creaPvt->click();
        QVERIFY(!d->chat()->panel());
        QVERIFY(entered("/_NOCasa_Nuova_", "Casa Nuova"));
        QCOMPARE(d->run->server.server()->chat()->directory().roomCounts().value("_NOCasa_Nuova_"),
                 1);

        // Someone else stays in it while a second client looks for it.
        WireClient *bruno = d->run->peer("@Bruno77", "_NOCasa_Nuova_");
        QVERIFY(bruno);
        d->newClient();
        QVERIFY(d->run->logIn("Marta90"));
        vars::roomWhere = "uomo";
        vars::statolocation = false;
        list = openRooms();
        QVERIFY(list);
        const int row = rowOf(list, "Casa Nuova");
        QVERIFY(row > 0);
        QCOMPARE(list->_lista->row(row).image, "roomNO");
        QCOMPARE(detail(list, row), " Stanza aperta a tutti. Ci sono 1 utenti ");
        list->pickersChanged(row);
        d->run->client->platform->manualClock->advance(10);
        QVERIFY(entered("/_NOCasa_Nuova_", "Casa Nuova"));
        QCOMPARE(vars::room, "Casa Nuova");
        QCOMPARE(d->run->server.server()->chat()->directory().roomCounts().value("_NOCasa_Nuova_"),
                 2);
    }

    void userListOfAFullRoom() {
        // 399 others and the client in the client's room.
        d->fill("I_3_Zorvel_", 133, "Luca", {"Uomo", "UomoC"});
        d->fill("I_3_Zorvel_", 133, "giulia", {"Donna", "DonnaC", "DonnaY"});
        d->fill("I_3_Zorvel_", 133, "Coppia", {"CoppiaC"});
        QVERIFY(d->run->logIn());
        clip_usr *list = openUsers();
        QVERIFY(list);
        QCOMPARE(list->numberOfUsers(), 400);
        QCOMPARE(list->_lista->rowCount(), 401);
        QCOMPARE(directoryList::stripHTML(list->_lista->row(0).label), " Utenti on-line: 400");
        // In the order of the nicks' code units, each followed by "</font>".
        QStringList expected;
        for (const devserver::ChatUser *user :
             d->run->server.server()->chat()->directory().usersIn("videozorvelchat", "I_3_Zorvel_"))
            expected.append(user->nick);
        std::sort(expected.begin(), expected.end(),
                  [](const QString &a, const QString &b) { return a + "</font>" < b + "</font>"; });
        QStringList shown;
        for (int i = 1; i < list->_lista->rowCount(); ++i)
            shown.append(directoryList::stripHTML(list->_lista->row(i).label));
        QCOMPARE(shown, expected);

        // Search by nick.
        list->pickersrefresh();
        QTRY_VERIFY_WITH_TIMEOUT(!list->isLoading(), 10000);
        list->_search->setFocused(true);
        list->_search->edit("GIULIA15");
        QStringList found;
        for (const RowRecord &row : list->_lista->rows())
            found.append(directoryList::stripHTML(row.label));
        QCOMPARE(found, (QStringList{"@giulia150", "@giulia151", "@giulia152", "@giulia153",
                                     "@giulia154", "@giulia155", "@giulia156", "@giulia157",
                                     "@giulia158", "@giulia159"}));

        // By sex: the pop-up's women.
        list->_filter->click();
        list->popup()->shown();
        list->popup()->addFilter("byn_donne");
        QCOMPARE(list->_lista->rowCount(), 134);
        for (const RowRecord &row : list->_lista->rows())
            QVERIFY(row.image.startsWith("Donna"));

        // Pulled again, the newcomers are there.
        d->fill("I_3_Zorvel_", 3, "nuovo");
        list->pickersrefresh();
        QCOMPARE(list->_txtfilter->text(), "Mostra: Tutti");
        QTRY_VERIFY_WITH_TIMEOUT(!list->isLoading(), 10000);
        QCOMPARE(list->_lista->rowCount(), 404);
    }

    void botsCamWatchedFromTheList() {
        d.reset();
        d = std::make_unique<directoriesRun>();
        QVERIFY(d->start(3));
        // The bots come in a few seconds apart.
        d->run->server.advance(20000);
        QVERIFY(d->run->logIn());
        clip_usr *list = openUsers();
        QVERIFY(list);
        QCOMPARE(list->numberOfUsers(), 4);
        int bot = -1;
        for (int i = 1; i < list->_lista->rowCount(); ++i) {
            if (list->users().at(i - 1).entry.nick != vars::nick)
                bot = i;
        }
        QVERIFY(bot > 0);
        const clip_usr::userRow &row = list->users().at(bot - 1);
        list->pickersChanged(bot);
        QCOMPARE(d->chat()->cams()->nickCheGuardo(), row.entry.nick);
        QVERIFY(d->chat()->User_selezionato->text().startsWith(row.entry.nick + "   "));
        QCOMPARE(list->checkID(row.entry.nick), QString::number(d->run->idOf(row.entry.nick)));
        QCOMPARE(d->chat()->txt_status->text() == "L'utente è senza cam",
                 !row.entry.status.endsWith('C'));
    }

    void listClosedBeforeItsSnapshot() {
        QVERIFY(d->run->logIn());
        d->chat()->panels().create_user_list();
        auto *list = qobject_cast<clip_usr *>(d->chat()->panel());
        list->shown();
        QVERIFY(list->isLoading());
        list->back->click();
        QVERIFY(!d->chat()->panel());
        QVERIFY(!list->isLoading());
        QVERIFY(d->chat()->panels()._btn_usr->isVisible());
    }
};

QTEST_MAIN(tst_directories_server)
#include "tst_directories_server.moc"
