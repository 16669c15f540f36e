#include "chatfixture.h"
#include "cli_room.h"
#include "clip_room_pvt.h"
#include "combofilterroom.h"
#include "roomtable.h"
#include "rowtext.h"

#include <QSignalSpy>
#include <QTest>

#include <limits>

using rtmp::AmfValue;
using Slots = QList<rtmp::SharedObjectSlot>;

Q_DECLARE_METATYPE(AmfValue)

// The room list's controller: its views, the counts and texts of its rows, taps and closing,
// the view pop-up and the private room panel, driven without a design or a connection.
class tst_roomList : public QObject {
    Q_OBJECT

    std::unique_ptr<chatFixture> f;

    cli_room *open(const QString &roomWhere = QStringLiteral("tutti")) {
        vars::roomWhere = roomWhere;
        vars::statolocation = roomWhere != QLatin1String("uomo");
        f->chat->panels().create_room_list();
        auto *list = f->panel<cli_room>();
        if (list)
            list->shown();
        return list;
    }

    // Compares texts without their markup, so a test of wording does not depend on fonts or
    // colours. Tests that care about the markup read label or label2 directly.
    static QString plainTitle(const cli_room *list, int row) {
        return cli_room::stripHTML(list->_lista->row(row).label);
    }
    static QString plainDetail(const cli_room *list, int row) {
        return cli_room::stripHTML(list->_lista->row(row).label2);
    }
    // The row of that room, -1 when it is not listed.
    static int rowOf(const cli_room *list, const QString &name) {
        // rows() and _lista share their indexes, header included, so the result can be used on
        // either of them.
        for (int i = 0; i < list->rows().size(); ++i) {
            if (list->rows().at(i).name == name)
                return i;
        }
        // Callers that pass the result straight on to a row lookup must name a room that is
        // listed; freshRowsAfterAViewChange uses -1 to prove a room is gone.
        return -1;
    }

private slots:
    // QTest calls init and cleanup around each test function and each data row, so no row sees the
    // vars, panels or alerts of the one before.
    void init() { f = std::make_unique<chatFixture>(); }
    // Destroying the fixture here, and not by the next assignment in init, keeps two fixtures from
    // being alive at once: a new one resets the shared vars in its constructor.
    void cleanup() { f.reset(); }

    void opensInTheLastView_data() {
        QTest::addColumn<QString>("roomWhere");
        QTest::addColumn<QString>("view");
        QTest::addColumn<QString>("caption");
        QTest::newRow("blue") << "tutti"
                              << "tutti"
                              << "Stanze: BLU";
        QTest::newRow("red") << "donna"
                             << "donna"
                             << "Stanze: ROSSE";
        QTest::newRow("private") << "uomo"
                                 << "uomo"
                                 << "Stanze: Utenti";
        QTest::newRow("anything else") << "boh"
                                       << "tutti"
                                       << "Stanze: BLU";
    }
    void opensInTheLastView() {
        QFETCH(QString, roomWhere);
        QFETCH(QString, view);
        QFETCH(QString, caption);
        cli_room *list = open(roomWhere);
        QVERIFY(list);
        QCOMPARE(list->type_room(), view);
        QCOMPARE(list->_txtfilter->text(), caption);
        // The loading row until the snapshot comes.
        QCOMPARE(list->_lista->rowCount(), 1);
        QCOMPARE(list->_lista->row(0).image, "loading");
        QCOMPARE(plainTitle(list, 0), "Attendere caricamento in corso...");
        QCOMPARE(plainDetail(list, 0), "Stiamo caricando la lista delle stanze..");
        QVERIFY(list->isLoading());
    }

    // Each expected entry is the room's name followed by the image of its row, as in "Zorvel Vip
    // roomNO". The order is the display order and is not alphabetical: Salerno comes after Torino.
    void publicTablesInOrder_data() {
        QTest::addColumn<QString>("view");
        QTest::addColumn<QStringList>("rooms");
        QTest::newRow("blue")
            << "tutti"
            << QStringList{"Zorvel roomNO",        "Zorvel Vip roomNO",   "I 3 Zorvel roomNO",
                           "Zorvel Game roomNO",   "Incontri roomNO",     "I Mitici 20 roomNO",
                           "I Mitici 30 roomNO",   "I Mitici 40 roomNO",  "I Mitici centro roomNO",
                           "I Mitici nord roomNO", "I Mitici sud roomNO", "I Mitici singol roomNO",
                           "Bari roomRE",          "Bergamo roomRE",      "Bologna roomRE",
                           "Cagliari roomRE",      "Caserta roomRE",      "Firenze roomRE",
                           "Genova roomRE",        "Lecce roomRE",        "Milano roomRE",
                           "Napoli roomRE",        "Palermo roomRE",      "Roma roomRE",
                           "Torino roomRE",        "Salerno roomRE"};
        QTest::newRow("red") << "donna"
                             << QStringList{"Zorvel Prive roomSI",  "Sesso roomSI",
                                            "Sesso 2 roomSI",       "Sesso 3 roomSI",
                                            "Sesso 4 roomSI",       "Coppie roomSI",
                                            "Coppie 2 roomSI",      "Coppie 3 roomSI",
                                            "Donne sposate roomSI", "Solo donne roomSI",
                                            "Solo donne 2 roomSI",  "Uomini sposati roomSI",
                                            "Solo uomini roomSI",   "Solo uomini 2 roomSI",
                                            "Solo uomini 3 roomSI", "Solo uomini 4 roomSI"};
    }
    void publicTablesInOrder() {
        QFETCH(QString, view);
        QFETCH(QStringList, rooms);
        cli_room *list = open(view);
        // Every room's count comes from the slot named by its key: its name, spaces as "_",
        // and a final "_".
        Slots data;
        for (int i = 0; i < rooms.size(); ++i) {
            // Cuts off the last word, the image: "Zorvel Vip roomNO" gives "Zorvel Vip", and the
            // slot is then named "Zorvel_Vip_".
            QString key = rooms.at(i).section(' ', 0, -2);
            // Each room gets a different count, its own row number, so a count read from the wrong
            // slot shows up in the detail text.
            data.append(slot(key.replace(' ', '_') + '_', i + 1));
        }
        list->roomSO_onSync(data);
        // One row more than the rooms, for the header; the loading row has been replaced.
        QCOMPARE(list->_lista->rowCount(), rooms.size() + 1);
        const QString lead = view == "tutti"
                                 ? " Stanza aperta a tutti. Ci sono "
                                 : " Stanza solo per adulti. V.M. di 18 anni . Ci sono ";
        for (int i = 0; i < rooms.size(); ++i) {
            QCOMPARE(plainTitle(list, i + 1) + ' ' + list->_lista->row(i + 1).image, rooms.at(i));
            QCOMPARE(plainDetail(list, i + 1), lead + QString::number(i + 1) + " utenti ");
        }
        QVERIFY(!list->isLoading());
    }

    void headerAndFullRule_data() {
        QTest::addColumn<AmfValue>("romaValue");
        QTest::addColumn<QString>("romaDetail");
        QTest::addColumn<bool>("enterable");
        QTest::addColumn<qint64>("total");
        const QString open = " Stanza aperta a tutti. Ci sono ";
        const QString full = "Stanza piena. Non si può accedere! ";
        // The other slots hold 7 + 5 + 3 users.
        QTest::newRow("400 is not full")
            << AmfValue(400) << open + "400 utenti " << true << qint64(415);
        QTest::newRow("401 is full") << AmfValue(401) << full << false << qint64(416);
        QTest::newRow("no users") << AmfValue(0) << open + "0 utenti " << true << qint64(15);
        QTest::newRow("fraction cut")
            << AmfValue(12.75) << open + "12 utenti " << true << qint64(27);
        // Full is decided on the value sent, before it is cut for the text.
        QTest::newRow("400.5 is full") << AmfValue(400.5) << full << false << qint64(415);
        QTest::newRow("just above 400 is full")
            << AmfValue(400.000001) << full << false << qint64(415);
        QTest::newRow("just below 401 is full")
            << AmfValue(400.999) << full << false << qint64(415);
        QTest::newRow("text") << AmfValue("12") << open + "0 utenti " << true << qint64(15);
        QTest::newRow("negative") << AmfValue(-5) << open + "0 utenti " << true << qint64(15);
        QTest::newRow("1e308") << AmfValue(1e308) << open + "0 utenti " << true << qint64(15);
        QTest::newRow("infinite") << AmfValue(std::numeric_limits<double>::infinity())
                                  << open + "0 utenti " << true << qint64(15);
        QTest::newRow("not a number") << AmfValue(std::numeric_limits<double>::quiet_NaN())
                                      << open + "0 utenti " << true << qint64(15);
        QTest::newRow("array") << AmfValue::strictArray({1, 2}) << open + "0 utenti " << true
                               << qint64(15);
    }
    void headerAndFullRule() {
        QFETCH(AmfValue, romaValue);
        QFETCH(QString, romaDetail);
        QFETCH(bool, enterable);
        QFETCH(qint64, total);
        const QString open = " Stanza aperta a tutti. Ci sono ";
        cli_room *list = this->open();
        // The total counts every slot: other views' rooms, private rooms and unknown keys.
        list->roomSO_onSync({slot("Sesso_", 7), slot("Roma_", romaValue), slot("_SIcasa_mia_", 5),
                             slot("Atlantide_", 3)});
        QCOMPARE(list->_lista->row(0).image, "info");
        QCOMPARE(plainTitle(list, 0), " Utenti on-line: " + QString::number(total));
        QCOMPARE(plainDetail(list, 0), "Clicca su una stanza per cambiare room   ");
        const int roma = rowOf(list, "Roma");
        QCOMPARE(plainDetail(list, roma), romaDetail);
        QCOMPARE(list->_lista->row(roma).label2.contains("#CC3300"), !enterable);
        // A room of the table without a slot shows 0; no unknown key gets a row.
        QCOMPARE(plainDetail(list, rowOf(list, "Milano")), open + "0 utenti ");
        QCOMPARE(list->_lista->rowCount(), 27);
    }

    void privateView() {
        // A private room's key is "_", a two-letter flag, the name with "_" for spaces, and a
        // final "_": "_SIcasa_mia_" is the adults-only room "casa mia". The total is 5 + 9 + 500 +
        // 2 + 4 + 0 + 1 = 521, so the public Roma and the nameless "_SI_" count although they get
        // no row, and the text "tre" adds nothing.
        cli_room *list = open("uomo");
        list->roomSO_onSync({
            slot("_SIcasa_mia_", 5),
            slot("Roma_", 9),
            slot("_NOaperta_a_tutti_", 500),
            slot("_XXstrana_", 2),
            slot("_SI_", 4),
            slot("_SIvuota_", "tre"),
            slot("_NO<img src=x>_", 1),
        });
        // In store order, unsorted; keys without a room or a count list nothing.
        const QStringList titles{" Utenti on-line: 521", "casa mia", "aperta a tutti", "strana",
                                 "<img src=x>"};
        QCOMPARE(list->_lista->rowCount(), titles.size());
        // Starts at 1 because titles.at(0) is the header's text, which is checked on its own
        // below.
        for (int i = 1; i < titles.size(); ++i)
            QCOMPARE(list->rows().at(i).name, titles.at(i));
        QCOMPARE(plainTitle(list, 0), titles.at(0));
        QCOMPARE(list->_lista->row(1).image, "roomSI");
        QCOMPARE(plainDetail(list, 1),
                 " Stanza solo per adulti. V.M. di 18 anni . Ci sono 5 utenti ");
        // Never full, whatever the count.
        QCOMPARE(list->_lista->row(2).image, "roomNO");
        QCOMPARE(plainDetail(list, 2), " Stanza aperta a tutti. Ci sono 500 utenti ");
        // A flag of neither kind counts as adults only.
        QCOMPARE(list->_lista->row(3).image, "roomSI");
        // Another user's room name is text, never markup.
        QCOMPARE(list->_lista->row(4).label, rowText::kTitleOpen + "&lt;img src=x&gt;</font>");
    }

    void taps_data() {
        QTest::addColumn<QString>("view");
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("alert");
        QTest::addColumn<QString>("tmpnomeroom");
        QTest::newRow("public room") << "tutti" << 24 << "\nStai entrando nella stanza:\nRoma\n"
                                     << "";
        QTest::newRow("400 users") << "tutti" << 21 << "\nStai entrando nella stanza:\nMilano\n"
                                   << "";
        QTest::newRow("red room") << "donna" << 1 << "\nStai entrando nella stanza:\nZorvel Prive\n"
                                  << "";
        QTest::newRow("private room") << "uomo" << 1 << "Stai entrando nella stanza:\ncasa mia\n"
                                      << "casa mia";
        QTest::newRow("private room of 500") << "uomo" << 2 << "Stai entrando nella stanza:\nbig\n"
                                             << "big";
        QTest::newRow("header") << "tutti" << 0 << ""
                                << "";
        QTest::newRow("full room") << "tutti" << 22 << ""
                                   << "";
        QTest::newRow("past the end") << "tutti" << 99 << ""
                                      << "";
    }
    void taps() {
        QFETCH(QString, view);
        QFETCH(int, row);
        QFETCH(QString, alert);
        QFETCH(QString, tmpnomeroom);
        cli_room *list = open(view);
        list->roomSO_onSync({slot("Roma_", 12), slot("Milano_", 400), slot("Napoli_", 401),
                             slot("_SIcasa_mia_", 3), slot("_NObig_", 500)});
        list->pickersChanged(row);
        QCOMPARE(f->alertText().section("Stiamo", 0, 0), alert);
        QCOMPARE(f->chat->tmpnomeroom(), tmpnomeroom);
        // The list closes 10 ms after a tap that changes room, not inside the tap.
        QCOMPARE(f->chat->panel(), list);
        f->clock().advance(9);
        QCOMPARE(f->chat->panel(), list);
        f->clock().advance(1);
        QCOMPARE(f->chat->panel() == nullptr, !alert.isEmpty());
    }

    // No snapshot arrives in this test, so row 0 is still the loading row and a tap on it must
    // neither open an alert nor start the closing delay. The 100 ms are well beyond the 10 that a
    // real room change takes.
    void loadingRowAndLostSnapshot() {
        cli_room *list = open();
        list->pickersChanged(0);
        f->clock().advance(100);
        QCOMPARE(f->chat->panel(), list);
        QVERIFY(f->alertText().isEmpty());
        // Back still closes, with the pending read.
        list->back->click();
        QVERIFY(!f->chat->panel());
        // The list is still read after the chat screen has let go of it, so closing must not
        // delete it inside the click.
        QVERIFY(!list->isLoading());
    }

    void secondTapBeforeClosing() {
        cli_room *list = open();
        list->roomSO_onSync({});
        list->pickersChanged(24);
        f->root->newalert()->myclose();
        list->pickersChanged(21);
        QVERIFY(f->alertText().isEmpty());
        f->clock().advance(10);
        QVERIFY(!f->chat->panel());
    }

    void viewPopup_data() {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("view");
        QTest::addColumn<bool>("statolocation");
        QTest::newRow("blue") << "byn_all"
                              << "Stanze: BLU"
                              << "tutti" << true;
        QTest::newRow("red") << "byn_donne"
                             << "Stanze: ROSSE"
                             << "donna" << true;
        QTest::newRow("private") << "byn_uomini"
                                 << "Stanze: Utenti"
                                 << "uomo" << false;
    }
    void viewPopup() {
        QFETCH(QString, button);
        QFETCH(QString, caption);
        QFETCH(QString, view);
        QFETCH(bool, statolocation);
        // From the view already shown too: every choice reloads.
        cli_room *list = open(view == "tutti" ? "tutti" : "donna");
        list->roomSO_onSync({slot("_SIcasa_", 1)});
        list->_filter->click();
        auto *popup = qobject_cast<comboFilterRoom *>(list->popup());
        QVERIFY(popup);
        popup->shown();
        QSignalSpy gone(popup, &QObject::destroyed);
        popup->button(button)->click();
        QCOMPARE(vars::roomWhere, view);
        QCOMPARE(vars::statolocation, statolocation);
        QCOMPARE(list->_txtfilter->text(), caption);
        QCOMPARE(list->type_room(), view);
        QVERIFY(!list->popup());
        QVERIFY(!popup->isHooked());
        QVERIFY(gone.wait(1000));
        QCOMPARE(list->_lista->row(0).image, "loading");
        QVERIFY(list->isLoading());
        // The next opening shows the same view.
        list->back->click();
        cli_room *again = open(vars::roomWhere);
        QCOMPARE(again->type_room(), view);
    }

    // The same button opens and closes the pop-up, so each click is followed by a look at popup(),
    // which is null while none is open.
    void filterButtonTogglesThePopup() {
        cli_room *list = open();
        list->_filter->click();
        filterPopup *popup = list->popup();
        QVERIFY(popup);
        list->_filter->click();
        QVERIFY(!list->popup());
        // A press on the pop-up that is not one of its buttons does nothing.
        list->_filter->click();
        list->popup()->shown();
        // A name that belongs to none of the buttons must leave both the pop-up and the stored
        // view as they were.
        list->popup()->addFilter("somewhere");
        QVERIFY(list->popup());
        QCOMPARE(vars::roomWhere, "tutti");
    }

    // The private view without a private room says so under its header, and the notice is no
    // room to enter.
    static QList<rtmp::SharedObjectSlot> withoutPrivateRooms(const QString &which) {
        if (which == QLatin1String("public rooms only"))
            return {slot("Roma_", 9), slot("Zorvel_", 3)};
        if (which == QLatin1String("nothing that lists"))
            return {slot("_SI_", 4), slot("_SIvuota_", "tre")};
        return {};
    }
    void privateViewWithoutRooms_data() {
        QTest::addColumn<QString>("which");
        for (const char *which : {"empty store", "public rooms only", "nothing that lists"})
            QTest::newRow(which) << QString::fromLatin1(which);
    }
    void privateViewWithoutRooms() {
        QFETCH(QString, which);
        const QList<rtmp::SharedObjectSlot> data = withoutPrivateRooms(which);
        cli_room *list = open("uomo");
        list->roomSO_onSync(data);
        QCOMPARE(list->_lista->rowCount(), 2);
        QCOMPARE(list->_lista->row(0).image, "info");
        QCOMPARE(plainTitle(list, 1), "Nessuna stanza privata aperta");
        QCOMPARE(plainDetail(list, 1), "Creane una con il tasto “Crea stanza”");
        QCOMPARE(list->_lista->row(1).image, "info");
        list->pickersChanged(1);
        f->clock().advance(cli_room::kCloseDelayMs);
        QCOMPARE(f->chat->panel(), list);
        QVERIFY(f->alertText().isEmpty());
        // The public views never show it.
        list->refreshFilter("Stanze: BLU", "tutti");
        list->roomSO_onSync(data);
        for (int i = 0; i < list->_lista->rowCount(); ++i)
            QVERIFY(plainTitle(list, i) != "Nessuna stanza privata aperta");
    }

    // Goes from private to blue and back, to show that rows are rebuilt from each new snapshot.
    // The row counts include the header: 3 for two private rooms, 27 for the blue table, 2 for one
    // private room. Neither the room "piena" nor Roma's full state may carry over.
    void freshRowsAfterAViewChange() {
        cli_room *list = open("uomo");
        list->roomSO_onSync({slot("_SIpiena_", 999), slot("_NOaltra_", 2)});
        QCOMPARE(list->_lista->rowCount(), 3);
        list->refreshFilter("Stanze: BLU", "tutti");
        list->roomSO_onSync({slot("Roma_", 401)});
        QCOMPARE(list->_lista->rowCount(), 27);
        QCOMPARE(rowOf(list, "piena"), -1);
        // The limit applies to public rooms: Roma is Full at 401, while a private room stays open
        // to taps at 500.
        QCOMPARE(list->rows().at(rowOf(list, "Roma")).kind, cli_room::roomRow::Full);
        list->refreshFilter("Stanze: Utenti", "uomo");
        list->roomSO_onSync({slot("_NOaltra_", 2)});
        QCOMPARE(list->_lista->rowCount(), 2);
        QCOMPARE(plainDetail(list, 1), " Stanza aperta a tutti. Ci sono 2 utenti ");
    }

    // Each snapshot asks for one scroll to the top, and a tap asks for none, so the count goes
    // from 1 to 2. The tap on row 3 would also close the list after 10 ms, but the clock is not
    // advanced, so the list stays for the second half.
    void shownRowsStartAtTheTop() {
        cli_room *list = open();
        QSignalSpy top(list, &directoryList::scrollToTopRequested);
        list->roomSO_onSync({});
        list->pickersChanged(3);
        QCOMPARE(list->highlighted(), 3);
        QCOMPARE(top.count(), 1);
        list->refreshFilter("Stanze: BLU", "tutti");
        list->roomSO_onSync({});
        // The highlight of the old rows is cleared by the time the new ones are shown, so it
        // cannot mark a different room.
        QCOMPARE(list->highlighted(), -1);
        QCOMPARE(top.count(), 2);
    }

    // Returning to the foreground must ask the design for exactly one new layout. The sizes are
    // those for the 800 by 480 screen the fixture starts with.
    void backToTheForeground() {
        cli_room *list = open();
        QSignalSpy relayout(list, &directoryList::relayoutRequested);
        f->chat->from_back();
        QCOMPARE(relayout.count(), 1);
        QCOMPARE(list->listWidth(), 560);
        QCOMPARE(list->listHeight(), 410);
    }

    void privateRoomPanel() {
        cli_room *list = open();
        list->create_room_pvt->click();
        clip_room_pvt *panel = list->_clip_room_pvt();
        QVERIFY(panel);
        list->create_room_pvt->click();
        QCOMPARE(list->_clip_room_pvt(), panel);
        panel->shown();
        // Its back button removes it; the list stays.
        panel->back->click();
        QVERIFY(!list->_clip_room_pvt());
        QCOMPARE(f->chat->panel(), list);
        list->createpvt();
        list->_clip_room_pvt()->shown();
        list->removepvtC();
        QVERIFY(!list->_clip_room_pvt());
        QVERIFY(!f->chat->panel());
    }
};

QTEST_MAIN(tst_roomList)
#include "tst_roomlist.moc"
