#include "chatfixture.h"
#include "chatsession.h"
#include "clip_usr.h"
#include "combofilter.h"
#include "loopbackserver.h"
#include "netconnection.h"
#include "rowtext.h"
#include "vars.h"

#include <QSignalSpy>
#include <QTest>

using rtmp::AmfValue;
using Slots = QList<rtmp::SharedObjectSlot>;

// The user list's controller: its rows, marks and order, taps, search, the sex filter,
// pull-to-refresh and the private window, driven without a design or a connection.
class tst_userList : public QObject {
    Q_OBJECT

    std::unique_ptr<chatFixture> f;

    clip_usr *open() {
        f->chat->panels().create_user_list();
        auto *list = f->panel<clip_usr>();
        if (list)
            list->shown();
        return list;
    }
    // A list with its first snapshot shown.
    clip_usr *listed(const Slots &data) {
        clip_usr *list = open();
        list->usersList_onSync(data);
        return list;
    }
    static Slots crowd() {
        return {user(5, "@bea", "DonnaC", "25"), user(2, "@Al", "Uomo", "40"),
                user(9, "@coppia1", "CoppiaY", "33"), user(4, "@bob", "UomoC", "28"),
                user(7, "@Dora", "Donna", "51")};
    }
    // The nicks of the rows shown, the header as "#".
    static QStringList shown(const clip_usr *list) {
        QStringList nicks;
        for (const RowRecord &row : list->_lista->rows())
            nicks.append(row.image == "info" ? QStringLiteral("#")
                                             : clip_usr::stripHTML(row.label));
        return nicks;
    }
    static int rowOf(const clip_usr *list, const QString &nick) {
        return int(shown(list).indexOf(nick));
    }

private slots:
    void init() { f = std::make_unique<chatFixture>(); }
    void snapshotRefusedByALimit_data();
    void snapshotRefusedByALimit();
    void cleanup() { f.reset(); }

    void rowsOfASnapshot() {
        vars::ignorautente = {"@zed"};
        f->routing().open.insert("@bob");
        clip_usr *list = listed({user(3, "@bea", "DonnaC", "25"), user(1, "@zed", "Uomo", "40"),
                                 user(8, "@bob", "Coppia", "33")});
        QCOMPARE(list->numberOfUsers(), 3);
        QCOMPARE(list->userID(),
                 (QList<QPair<QString, QString>>{{"@bea", "3"}, {"@zed", "1"}, {"@bob", "8"}}));
        const RowRecord header = list->_lista->row(0);
        QCOMPARE(header.image, "info");
        QCOMPARE(clip_usr::stripHTML(header.label), " Utenti on-line: 3");
        QCOMPARE(clip_usr::stripHTML(header.label2), "  Nella stanza: Roma  ");
        QVERIFY(header.label2.contains("<b>"));
        const RowRecord bea = list->_lista->row(rowOf(list, "@bea"));
        QCOMPARE(bea.label, rowText::kTitleOpen + "@bea</font>");
        QCOMPARE(bea.image, "DonnaC");
        QCOMPARE(bea.label2, "<font color='#666666'><b>  25 ANNI </b></font>");
        QCOMPARE(bea.image1, "");
        const RowRecord zed = list->_lista->row(rowOf(list, "@zed"));
        QCOMPARE(zed.label2, "<font color='#666666'><b>  40 ANNI </b></font>"
                             "<font color='#0099CC'><b> (Bloccato) </b></font>");
        QCOMPARE(list->_lista->row(rowOf(list, "@bob")).image1, "lecter");
        // From the first snapshot on, taps and pulls count.
        QVERIFY(list->isListening());
    }

    void emptyStore() {
        clip_usr *list = listed({});
        QCOMPARE(shown(list), QStringList{"#"});
        QCOMPARE(clip_usr::stripHTML(list->_lista->row(0).label), " Utenti on-line: 0");
    }

    // Nicks are compared by code unit, but the end of a shorter nick ranks above the digits 0 and
    // 1 and below a letter or underscore. So @abc10 precedes @abc1, because its 0 ranks below the
    // end of the other, while @abc precedes @abcd. The accented e (E8) comes after z (7A) for its
    // higher code.
    void sortOrder_data() {
        QTest::addColumn<QStringList>("nicks");
        QTest::addColumn<QStringList>("sorted");
        QTest::newRow("upper case first")
            << QStringList{"@anna", "@ANNA", "@Anna"} << QStringList{"@ANNA", "@Anna", "@anna"};
        QTest::newRow("shorter after a digit")
            << QStringList{"@abc", "@abc1", "@abc10"} << QStringList{"@abc10", "@abc1", "@abc"};
        QTest::newRow("shorter before a letter")
            << QStringList{"@abcd", "@abc"} << QStringList{"@abc", "@abcd"};
        QTest::newRow("underscore after the end")
            << QStringList{"@abc_x", "@abc"} << QStringList{"@abc", "@abc_x"};
        QTest::newRow("code units, not letters") << QStringList{"@zoe", "@Zoe", "@\u00E8lo", "@9"}
                                                 << QStringList{"@9", "@Zoe", "@zoe", "@\u00E8lo"};
        QTest::newRow("equal nicks keep slot order")
            << QStringList{"@b", "@a", "@b"} << QStringList{"@a", "@b", "@b"};
    }
    void sortOrder() {
        QFETCH(QStringList, nicks);
        QFETCH(QStringList, sorted);
        Slots data;
        for (int i = 0; i < nicks.size(); ++i)
            data.append(user(i, nicks.at(i), "Uomo"));
        clip_usr *list = listed(data);
        QCOMPARE(shown(list), QStringList{"#"} + sorted);
        // Asks each neighbouring pair the other way round. For the two equal nicks sortsBefore
        // must say no as well, since a sort needs a strict order.
        for (int i = 0; i + 1 < sorted.size(); ++i)
            QVERIFY(!clip_usr::sortsBefore(sorted.at(i + 1), sorted.at(i)));
    }

    void badShapes() {
        const QString huge(10000, QLatin1Char('x'));
        // A nick at the cap of the field table: a longer one is no user's and is left out.
        const QString longest(63, QLatin1Char('x'));
        clip_usr *list =
            listed({slot("a", "not an array"), slot("b", AmfValue::strictArray({1, "@two"})),
                    slot("c", AmfValue::strictArray({3, "@stringage", "Donna", "ventidue"})),
                    slot("d", AmfValue::strictArray({4, "@" + huge, "Uomo", 30})),
                    slot("h", AmfValue::strictArray({6, "@" + longest, "Uomo", 30})),
                    slot("e", AmfValue::strictArray({5, "<font size=200>big", "UomoC", 20})),
                    slot("f", AmfValue::object()), slot("g", AmfValue::strictArray({}))});
        // Bad entries are left out, and the count is of the users listed.
        QCOMPARE(list->numberOfUsers(), 3);
        QCOMPARE(clip_usr::stripHTML(list->_lista->row(0).label), " Utenti on-line: 3");
        QCOMPARE(list->_lista->rowCount(), 4);
        // A long nick is shown cut; the search still finds it whole.
        const RowRecord &longRow =
            list->_lista->row(rowOf(list, "@" + longest.left(58) + "\u2026"));
        QVERIFY(longRow.label.size() < 200);
        // A nick with markup shows as those characters.
        QVERIFY(list->_lista->row(1).label.contains("&lt;font size=200&gt;big"));
        QVERIFY(!list->_lista->row(1).label.contains("<font size"));
        QCOMPARE(list->_lista->row(rowOf(list, "@stringage")).label2,
                 "<font color='#666666'><b>  ventidue ANNI </b></font>");
        list->pickersrefresh();
        list->usersList_onSync({user(4, "@" + longest, "Uomo")});
        list->_search->edit(longest);
        QCOMPARE(list->_lista->rowCount(), 1);
    }

    void fiveThousandUsers() {
        Slots data;
        for (int i = 0; i < 5000; ++i)
            data.append(user(i, QStringLiteral("@u%1").arg(i), i % 2 ? "UomoC" : "Donna"));
        clip_usr *list = listed(data);
        QCOMPARE(list->_lista->rowCount(), 5001);
        QCOMPARE(list->numberOfUsers(), 5000);
        list->refreshFilter("Mostra: Donne", "donna");
        QCOMPARE(list->_lista->rowCount(), 2500);
    }

    void taps_data() {
        QTest::addColumn<QString>("nick");
        QTest::addColumn<QString>("watched");
        QTest::addColumn<bool>("hasCam");
        QTest::addColumn<bool>("sendShown");
        QTest::newRow("cam on") << "@bea"
                                << "@bea   25 ANNI " << true << true;
        QTest::newRow("no suffix") << "@Al"
                                   << "@Al   40 ANNI " << false << true;
        QTest::newRow("Y suffix") << "@coppia1"
                                  << "@coppia1   33 ANNI " << false << true;
        QTest::newRow("blocked, no mark in the age") << "@zed"
                                                     << "@zed   60 ANNI   " << true << true;
        QTest::newRow("own row") << "@io"
                                 << "@io   20 ANNI " << true << false;
    }
    void taps() {
        QFETCH(QString, nick);
        QFETCH(QString, watched);
        QFETCH(bool, hasCam);
        QFETCH(bool, sendShown);
        vars::ignorautente = {"@zed"};
        Slots data = crowd();
        data.append(user(11, "@zed", "DonnaC", "60"));
        data.append(user(12, "@io", "UomoC", "20"));
        clip_usr *list = listed(data);
        list->pickersChanged(rowOf(list, nick));
        QCOMPARE(f->chat->User_selezionato->text(), watched);
        QCOMPARE(f->chat->cams()->nickCheGuardo(), nick);
        QCOMPARE(f->chat->txt_status->text() == "L'utente è senza cam", !hasCam);
        QCOMPARE(list->_sendpvt->isVisible(), sendShown);
        QCOMPARE(list->selectedNick(), nick);
        QCOMPARE(list->highlighted(), rowOf(list, nick));
        // The panel stays open.
        QCOMPARE(f->chat->panel(), list);
    }

    void tapsThatDoNothing() {
        clip_usr *list = open();
        // Before the first snapshot nothing listens.
        list->pickersChanged(0);
        list->pickersrefresh();
        QVERIFY(!list->_search->isVisible());
        list->usersList_onSync(crowd());
        list->pickersChanged(0);
        QVERIFY(list->selectedNick().isEmpty());
        list->pickersrefresh();
        // The loading row of a later load.
        list->pickersChanged(0);
        QVERIFY(list->selectedNick().isEmpty());
        QVERIFY(f->chat->cams()->nickCheGuardo().isEmpty());
        QVERIFY(!list->_sendpvt->isVisible());
    }

    void checkID() {
        clip_usr *list = listed({user(3, "@a", "Uomo"), user(8, "@b", "Uomo"),
                                 slot("x", AmfValue::strictArray({"77", "@a", "Donna", 20}))});
        QCOMPARE(list->checkID("@a"), "3");
        QCOMPARE(list->checkID("@b"), "8");
        QCOMPARE(list->checkID("@c"), "-1");
    }

    void privateWindow() {
        f->routing().open.insert("@bob");
        clip_usr *list = listed(crowd());
        const int bob = rowOf(list, "@bob");
        QCOMPARE(list->_lista->row(bob).image1, "lecter");
        // A tap hides the mark until a conversation is opened from the list.
        list->pickersChanged(bob);
        QCOMPARE(list->_lista->row(bob).image1, "");
        list->_sendpvt->click();
        QVERIFY(list->pvtWindow());
        QCOMPARE(list->property("_pvt").value<QObject *>(), list->pvtWindow());
        QCOMPARE(list->pvtWindow()->parent(), list);
        QCOMPARE(f->routing().windows, (QList<QPair<QString, QString>>{{"@bob", "UomoC"}}));
        QCOMPARE(list->_lista->row(bob).image1, "lecter");
        QCOMPARE(list->pvtDesign(), QUrl("qrc:/test/Pvt.qml"));
        // One window at a time.
        list->createPvt();
        QCOMPARE(f->routing().windows.size(), 1);
        // Its back button returns to the list.
        QSignalSpy relayout(list, &directoryList::relayoutRequested);
        list->delete_pvt();
        QVERIFY(!list->pvtWindow());
        QCOMPARE(relayout.count(), 1);
        QCOMPARE(f->chat->panel(), list);
        // Its close button ends the conversation and closes the list.
        list->createPvt();
        list->close_pvt("@bob");
        QCOMPARE(f->routing().closed, QStringList{"@bob"});
        QVERIFY(!f->chat->panel());
    }

    void sendPrivateNeedsATappedUser() {
        clip_usr *list = listed(crowd());
        list->createPvt();
        QVERIFY(!list->pvtWindow());
        QVERIFY(f->routing().windows.isEmpty());
        // The selected user stays when the rows change under the highlight.
        list->pickersChanged(rowOf(list, "@Dora"));
        list->refreshFilter("Mostra: Uomini", "uomo");
        list->createPvt();
        QCOMPARE(f->routing().windows, (QList<QPair<QString, QString>>{{"@Dora", "Donna"}}));
    }

    void search_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("rows");
        // This row also tells that tags are not searched: the age text of @Al holds a b tag, yet
        // @Al is not found.
        QTest::newRow("case ignored") << "B" << QStringList{"@bea", "@bob"};
        QTest::newRow("inside the nick") << "pia" << QStringList{"@coppia1"};
        QTest::newRow("header matches too") << "on-line" << QStringList{"#"};
        QTest::newRow("nothing") << "qqq" << QStringList{};
        QTest::newRow("empty shows all")
            << "" << QStringList{"#", "@Al", "@Dora", "@bea", "@bob", "@coppia1"};
    }
    void search() {
        QFETCH(QString, typed);
        QFETCH(QStringList, rows);
        clip_usr *list = listed(crowd());
        // A search after a sex filter searches everybody.
        list->refreshFilter("Mostra: Coppia", "coppia");
        list->_search->setFocused(true);
        // Nobody matches zz, so the rows are emptied first. The next search can bring users back
        // only if it starts from the snapshot and not from the rows on screen.
        list->_search->edit("zz");
        list->_search->edit(typed);
        QCOMPARE(shown(list), rows);
    }

    // A press on the box empties the placeholder, also when the box kept the focus through a
    // pull that put the placeholder back; a press on typed text keeps it.
    void searchBoxPressedAfterPulls() {
        clip_usr *list = listed(crowd());
        list->_search->setFocused(true);
        for (int pull = 0; pull < 3; ++pull) {
            list->pickersrefresh();
            list->usersList_onSync(crowd());
            QCOMPARE(list->_search->text(), "Cerca per nick");
            QVERIFY(list->_search->hasFocus());
            list->_search->click();
            QCOMPARE(list->_search->text(), "");
            list->_search->edit("bo");
            QCOMPARE(shown(list), QStringList{"@bob"});
            list->_search->click();
            QCOMPARE(list->_search->text(), "bo");
        }
    }

    // The pressed row stays highlighted through a search, on the user pressed wherever that
    // user now shows, until the next load or filter.
    void highlightThroughASearch_data() {
        QTest::addColumn<QStringList>("typed");
        QTest::addColumn<QString>("highlighted");
        QTest::newRow("user still shown") << QStringList{"b"} << "@bob";
        QTest::newRow("user moved up") << QStringList{"bo"} << "@bob";
        QTest::newRow("user searched away") << QStringList{"bea"} << "";
        QTest::newRow("and back") << QStringList{"bea", "b"} << "@bob";
        QTest::newRow("search emptied") << QStringList{"bo", ""} << "@bob";
    }
    void highlightThroughASearch() {
        QFETCH(QStringList, typed);
        QFETCH(QString, highlighted);
        clip_usr *list = listed(crowd());
        list->pickersChanged(rowOf(list, "@bob"));
        QCOMPARE(list->highlighted(), rowOf(list, "@bob"));
        list->_search->setFocused(true);
        for (const QString &text : typed)
            list->_search->edit(text);
        QCOMPARE(list->highlighted(), highlighted.isEmpty() ? -1 : rowOf(list, highlighted));
        // A filter clears it, and a search after it brings nothing back.
        list->refreshFilter("Mostra: Uomini", "uomo");
        QCOMPARE(list->highlighted(), -1);
        list->_search->edit("bob");
        QCOMPARE(list->highlighted(), -1);
        // So does a load.
        list->pickersChanged(rowOf(list, "@bob"));
        QCOMPARE(list->highlighted(), 0);
        list->pickersrefresh();
        list->usersList_onSync(crowd());
        QCOMPARE(list->highlighted(), -1);
    }

    void searchBoxPlaceholder() {
        clip_usr *list = listed(crowd());
        QVERIFY(!list->_search->isVisible());
        QCOMPARE(list->_search->text(), "Cerca per nick");
        list->_search->setFocused(true);
        QCOMPARE(list->_search->text(), "");
        list->_search->edit("bo");
        // Focus clears the placeholder only. A text typed by the user has to survive leaving the
        // box and returning to it.
        list->_search->setFocused(false);
        list->_search->setFocused(true);
        QCOMPARE(list->_search->text(), "bo");
    }

    // The choice ignores case and the ending: uomo finds Uomo and UomoC, coppia finds CoppiaY.
    // Filtered rows come without the header, unlike those of an empty search.
    void sexFilter_data() {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QStringList>("rows");
        QTest::newRow("men") << "byn_uomini"
                             << "Mostra: Uomini" << QStringList{"@Al", "@bob"};
        QTest::newRow("women, cams too") << "byn_donne"
                                         << "Mostra: Donne" << QStringList{"@Dora", "@bea"};
        QTest::newRow("couples, lower case caption") << "byn_coppia"
                                                     << "Mostra: coppia" << QStringList{"@coppia1"};
    }
    void sexFilter() {
        QFETCH(QString, button);
        QFETCH(QString, caption);
        QFETCH(QStringList, rows);
        clip_usr *list = listed(crowd());
        QCOMPARE(list->_txtfilter->text(), "Mostra: Tutti");
        QSignalSpy top(list, &directoryList::scrollToTopRequested);
        // Gives the list a highlight to lose: after filtering, row 1 may be another user, so
        // highlighted() must fall back to -1.
        list->pickersChanged(1);
        // Twice: the second choice filters the whole snapshot again.
        for (int round = 0; round < 2; ++round) {
            list->_filter->click();
            auto *popup = qobject_cast<comboFilter *>(list->popup());
            QVERIFY(popup);
            popup->shown();
            popup->button(button)->click();
            QVERIFY(!list->popup());
            QCOMPARE(list->_txtfilter->text(), caption);
            QCOMPARE(shown(list), rows);
            QCOMPARE(list->highlighted(), -1);
        }
        QCOMPARE(top.count(), 2);
        QVERIFY(!list->isLoading());
    }

    void everybodyReloads() {
        clip_usr *list = listed(crowd());
        list->refreshFilter("Mostra: Donne", "donna");
        list->_filter->click();
        list->popup()->shown();
        // Unlike the three sex buttons, byn_all asks for fresh data: the rows shrink to the
        // loading row until the next snapshot, which brings the header and five users, 6 rows.
        list->popup()->addFilter("byn_all");
        QCOMPARE(list->_txtfilter->text(), "Mostra: Tutti");
        QCOMPARE(list->_lista->rowCount(), 1);
        QCOMPARE(list->_lista->row(0).image, "loading");
        QCOMPARE(clip_usr::stripHTML(list->_lista->row(0).label2),
                 "Stiamo caricando la lista utenti..");
        QVERIFY(list->isLoading());
        list->usersList_onSync(crowd());
        QCOMPARE(list->_lista->rowCount(), 6);
    }

    void pullToRefresh() {
        clip_usr *list = listed(crowd());
        QCOMPARE(list->pullText(), "Rilascia per aggiornare la lista utenti");
        QCOMPARE(list->refreshText(), "Stiamo aggiornando...");
        list->refreshFilter("Mostra: Uomini", "uomo");
        list->_search->setFocused(true);
        list->_search->edit("zz");
        list->pickersrefresh();
        QVERIFY(list->_search->isVisible());
        QCOMPARE(list->_txtfilter->text(), "Mostra: Tutti");
        QCOMPARE(list->_search->text(), "Cerca per nick");
        QVERIFY(list->isRefreshing());
        QCOMPARE(list->_lista->row(0).image, "loading");
        // A snapshot of @bea and @Al is enough to show that filter and search are both gone: @bea
        // is no Uomo, and neither nick holds zz.
        list->usersList_onSync(crowd().mid(0, 2));
        QVERIFY(!list->isRefreshing());
        QCOMPARE(shown(list), (QStringList{"#", "@Al", "@bea"}));
        // The search box stays once shown.
        list->pickersrefresh();
        QVERIFY(list->_search->isVisible());
    }

    void choiceDuringAReloadHoldsForItsSnapshot() {
        clip_usr *list = listed(crowd());
        list->pickersrefresh();
        // The choice has no fresh users to work on yet, so it must leave the loading row alone and
        // be kept until usersList_onSync applies it. Losing it would show everybody under the
        // caption for women.
        list->refreshFilter("Mostra: Donne", "donna");
        QCOMPARE(list->_lista->row(0).image, "loading");
        list->usersList_onSync(crowd());
        QCOMPARE(shown(list), (QStringList{"@Dora", "@bea"}));
    }

    void closing() {
        clip_usr *list = open();
        // No snapshot ever: the loading row stays, back still closes.
        QCOMPARE(list->_lista->row(0).image, "loading");
        QVERIFY(list->isLoading());
        list->back->click();
        QVERIFY(!f->chat->panel());
        QVERIFY(!list->isLoading());
        QVERIFY(!list->isListening());
        QVERIFY(f->chat->panels()._btn_usr->isVisible());
    }

    void backToTheForeground() {
        clip_usr *list = open();
        QSignalSpy relayout(list, &directoryList::relayoutRequested);
        f->chat->from_back();
        QCOMPARE(relayout.count(), 1);
    }
};

// The "users" snapshot of a huge room, sent by a server over loopback: past the connection's
// limit on the values of one message it is refused, and the list says so in place of waiting
// for ever; below it, every user is listed.
void tst_userList::snapshotRefusedByALimit_data() {
    QTest::addColumn<int>("users");
    QTest::addColumn<bool>("refused");
    QTest::newRow("40,000 users") << 40000 << false;
    QTest::newRow("52,000 users") << 52000 << false;
    QTest::newRow("70,000 users") << 70000 << true;
    QTest::newRow("100,000 users") << 100000 << true;
}

void tst_userList::snapshotRefusedByALimit() {
    QFETCH(int, users);
    QFETCH(bool, refused);
    rtmptest::LoopbackServer server;
    QVERIFY(server.listen());
    rtmp::NetConnection *chat = ChatSession::of(*f->root).renewChat();
    QSignalSpy status(chat, &rtmp::NetConnection::netStatus);
    chat->connect(server.url(QStringLiteral("videozorvelchat/I_3_Zorvel_")));
    QVERIFY(status.wait(10000));
    QVERIFY(chat->connected());
    clip_usr *list = open();
    QTRY_VERIFY_WITH_TIMEOUT(!server.sharedObjects.isEmpty(), 10000);

    using E = rtmp::SharedObjectEvent;
    rtmp::SharedObjectMessage snapshot;
    snapshot.name = QStringLiteral("users");
    snapshot.events = {E::simple(E::UseSuccess), E::simple(E::Clear)};
    for (int i = 0; i < users; ++i) {
        const rtmp::SharedObjectSlot s = user(i, QStringLiteral("@u%1").arg(i), "Uomo");
        snapshot.events.append(E::change(s.name, s.value));
    }
    server.session()->sendSharedObject(snapshot);
    const auto settled = [list] {
        const QList<RowRecord> rows = list->_lista->rows();
        return rows.size() > 1 || (rows.size() == 1 && rows[0].image != "loading");
    };
    QTRY_VERIFY_WITH_TIMEOUT(settled(), 30000);
    const QList<RowRecord> rows = list->_lista->rows();
    if (refused) {
        QCOMPARE(rows.size(), 1);
        QCOMPARE(clip_usr::stripHTML(rows[0].label), QStringLiteral("Lista non disponibile"));
        QCOMPARE(clip_usr::stripHTML(rows[0].label2),
                 QStringLiteral("La lista è troppo grande per essere mostrata"));
    } else {
        QCOMPARE(rows.size(), users + 1);
        QCOMPARE(clip_usr::stripHTML(rows[0].label),
                 QStringLiteral(" Utenti on-line: %1").arg(users));
    }
    chat->close();
}

QTEST_MAIN(tst_userList)
#include "tst_userlist.moc"
