#include "privatefixture.h"
#include "pvtlines.h"
#include "rowhtml.h"

#include <QSignalSpy>
#include <QTest>

// The conversation list: the information row, the sort by the unread note, live refreshes,
// opening, leaving and ending conversations, and rows made safe for the list's styled text.
class tst_list : public QObject {
    Q_OBJECT

    static QStringList labels(const clip_msg *list) {
        QStringList out;
        for (const RowRecord &row : list->uiList1->rows())
            out << row.label;
        return out;
    }

private slots:
    void emptyListShowsInformation() {
        PrivateFixture f;
        clip_msg *list = f.openList();
        QCOMPARE(list->uiList1->rowCount(), 1);
        const RowRecord info = list->uiList1->row(0);
        QCOMPARE(info.label, QString("Informazione"));
        QCOMPARE(info.image, QString("info"));
        QCOMPARE(info.label2, QString("Nessuna conversazione aperta"));
        QCOMPARE(list->pullText(), QString("Rilascia per aggiornare la lista messaggi"));
        list->pickersChanged(0);
        QVERIFY(!list->_pvt());
    }

    void sortByUnreadNote_data() {
        QTest::addColumn<bool>("autoMessage");
        QTest::addColumn<QStringList>("order");
        QTest::newRow("sorted") << true << QStringList{"@nove", "@dieci", "@uno", "@letto"};
        QTest::newRow("as opened") << false << QStringList{"@letto", "@dieci", "@uno", "@nove"};
    }
    void sortByUnreadNote() {
        QFETCH(bool, autoMessage);
        QFETCH(QStringList, order);
        PrivateFixture f;
        vars::autoMessage = autoMessage;
        f.pvt("@letto", "x");
        f.routing().readPvtCount("@letto");
        for (int i = 0; i < 10; ++i)
            f.pvt("@dieci", "x");
        f.pvt("@uno", "x");
        for (int i = 0; i < 9; ++i)
            f.pvt("@nove", "x");
        clip_msg *list = f.openList();
        // Compared by character codes, "(9)" comes before "(10)".
        QCOMPARE(labels(list), order);
        QCOMPARE(f.routing().listPvt().first().label, order.first());
    }

    void liveRefresh_data() {
        QTest::addColumn<bool>("autoMessage");
        QTest::newRow("live") << true;
        QTest::newRow("on request") << false;
    }
    void liveRefresh() {
        QFETCH(bool, autoMessage);
        PrivateFixture f;
        vars::autoMessage = autoMessage;
        f.pvt("@anna", "x");
        clip_msg *list = f.openList();
        f.pvt("@bob", "a");
        f.pvt("@bob", "b");
        PrivateFixture::settle();
        QCOMPARE(labels(list),
                 autoMessage ? QStringList({"@bob", "@anna"}) : QStringList({"@anna"}));
        list->check_new(); // pull-to-refresh
        QCOMPARE(labels(list),
                 autoMessage ? QStringList({"@bob", "@anna"}) : QStringList({"@anna", "@bob"}));
    }

    // A refresh changes only the rows that differ, and a list opened again starts from the rows
    // of the last one: row views are kept for the rows that stay.
    void refreshChangesOnlyWhatDiffers() {
        PrivateFixture f;
        for (const char *nick : {"@anna", "@bob", "@carla", "@dario"})
            f.pvt(nick, "ciao");
        f.routing().readPvtCount("@dario");
        clip_msg *list = f.openList();
        RowModel *rows = list->uiList1;
        QCOMPARE(labels(list), QStringList({"@anna", "@bob", "@carla", "@dario"}));
        QSignalSpy changed(rows, &QAbstractItemModel::dataChanged);
        QSignalSpy inserted(rows, &QAbstractItemModel::rowsInserted);
        QSignalSpy removed(rows, &QAbstractItemModel::rowsRemoved);
        QSignalSpy reset(rows, &QAbstractItemModel::modelReset);
        list->check_new();
        QCOMPARE(changed.count() + inserted.count() + removed.count() + reset.count(), 0);
        // @carla's second unread line takes her to the top: the rows down to hers change.
        f.pvt("@carla", "ci sei?");
        list->check_new();
        QCOMPARE(labels(list), QStringList({"@carla", "@anna", "@bob", "@dario"}));
        QCOMPARE(changed.count(), 1);
        QCOMPARE(changed.first().at(0).toModelIndex().row(), 0);
        QCOMPARE(changed.first().at(1).toModelIndex().row(), 2);
        QCOMPARE(inserted.count() + removed.count() + reset.count(), 0);
        // The next list shows the same rows without a change.
        list->back->click();
        PrivateFixture::settle();
        changed.clear();
        list = f.openList();
        QCOMPARE(list->uiList1, rows);
        QCOMPARE(labels(list), QStringList({"@carla", "@anna", "@bob", "@dario"}));
        QCOMPARE(changed.count() + inserted.count() + removed.count() + reset.count(), 0);
        // A conversation ended: one row fewer, from the end.
        f.routing().chiudiPvt("@anna");
        list->check_new();
        QCOMPARE(labels(list), QStringList({"@carla", "@bob", "@dario"}));
        QCOMPARE(removed.count(), 1);
        QCOMPARE(removed.first().at(1).toInt(), 3);
        QCOMPARE(rows->rowCount(), 3);
    }

    void tappingARowOpensItsWindow() {
        PrivateFixture f;
        for (int i = 1; i <= 3; ++i)
            f.pvt("@anna", QStringLiteral("riga %1").arg(i));
        f.pvt("@bob", "ehi");
        clip_msg *list = f.openList();
        QCOMPARE(f.badge(), 4);
        list->pickersChanged(int(labels(list).indexOf("@anna")));
        QVERIFY(list->_pvt());
        QCOMPARE(list->_pvt()->peer(), QString("@anna"));
        QVERIFY(PrivateFixture::text(list->_pvt()->_output()).endsWith("@anna: riga 3"));
        QCOMPARE(f.badge(), 1);
        QCOMPARE(f.row("@anna")->label3, QString());
        // The list does not move under an open window.
        f.pvt("@carla", "ciao");
        PrivateFixture::settle();
        QCOMPARE(list->uiList1->rowCount(), 2);
    }

    void backFromAWindowShowsTheSentLine() {
        PrivateFixture f;
        f.pvt("@anna", "ciao");
        clip_msg *list = f.openList();
        clip_pvt *window = f.openWindow(list, "@anna");
        window->_input->edit("una riga che supera di molto i quaranta caratteri della lista");
        window->send_msg();
        window->back->click();
        QCOMPARE(list->uiList1->rowCount(), 1);
        QCOMPARE(list->shownRows().first().label2,
                 QString("Ultimo Msg inviato: una riga che supera di molto i quaranta ..."));
        QCOMPARE(list->shownRows().first().label3, QString());
    }

    void closeAllEmptiesTheList() {
        PrivateFixture f;
        f.pvt("@anna", "a");
        f.pvt("@bob", "b");
        clip_msg *list = f.openList();
        list->_removePvt->click();
        QVERIFY(!f.chat->panels()._clip_msg());
        QCOMPARE(f.badge(), 0);
        QVERIFY(f.chat->panels()._btn_msg->isVisible()); // the menu is back
        PrivateFixture::settle();
        list = f.openList();
        QCOMPARE(list->uiList1->row(0).label, QString("Informazione"));
    }

    void endingFromTheWindowClosesThePanel() {
        PrivateFixture f;
        f.pvt("@anna", "a");
        f.pvt("@bob", "b");
        clip_msg *list = f.openList();
        f.openWindow(list, "@anna")->close->click();
        QVERIFY(!f.chat->panels()._clip_msg());
        QVERIFY(!f.routing().existPvt("@anna"));
        QVERIFY(f.routing().existPvt("@bob"));
        QCOMPARE(f.badge(), 1);
    }

    void backClosesThePanel() {
        PrivateFixture f;
        clip_msg *list = f.openList();
        list->back->click();
        QVERIFY(!f.chat->panels()._clip_msg());
        QVERIFY(!list->isListening());
    }

    // The rows hold plain text; the list shows them in the colours and bold they always had.
    void rowsPlainShownStyled_data() {
        QTest::addColumn<QString>("label2");
        QTest::addColumn<QString>("label3");
        QTest::addColumn<QString>("shown2");
        QTest::addColumn<QString>("shown3");
        const QString grey = "<font color=\"#666666\"><b>";
        QTest::newRow("received") << pvtLines::receivedLabel2("ciao") << pvtLines::unreadNote(3)
                                  << grey + "Ultimo Msg Ricevuto: </b>ciao...  </font>"
                                  << "<font color=\"#FF0000\">(3) da leggere</font>";
        QTest::newRow("sent") << pvtLines::sentLabel2("a te") << pvtLines::unreadNote(0)
                              << grey + "Ultimo Msg inviato: </b>a te...  </font>" << QString();
        QTest::newRow("opened") << pvtLines::openedLabel2() << QString()
                                << grey + "Stato messaggio:</b>  Aperto solo finestra... </font>"
                                << QString();
        QTest::newRow("photo")
            << pvtLines::receivedLabel2(" foto ricevuta da @bob  <FONT COLOR='#0099CC'>:x:")
            << QString() << grey + "Ultimo Msg Ricevuto: </b>Hai ricevuto una foto!  </font>"
            << QString();
        // The summary is the peer's line as it came: its few safe tags style it, any other tag
        // and what is left of one cut shows as text.
        QTest::newRow("peer's tags")
            << pvtLines::receivedLabel2("<b>ciao</b> <img src=x>") << QString()
            << grey + "Ultimo Msg Ricevuto: </b><b>ciao</b> &lt;img src=x&gt;...  </font>"
            << QString();
        QTest::newRow("cut tag") << pvtLines::receivedLabel2(QString(33, 'a') + "<img src=x>")
                                 << QString()
                                 << grey + "Ultimo Msg Ricevuto: </b>" + QString(33, 'a') +
                                        "&lt;img sr...  </font>"
                                 << QString();
    }
    void rowsPlainShownStyled() {
        QFETCH(QString, label2);
        QFETCH(QString, label3);
        QFETCH(QString, shown2);
        QFETCH(QString, shown3);
        QVERIFY(!label3.contains('<'));
        QCOMPARE(pvtLines::rowLabel2Html(label2), shown2);
        QCOMPARE(pvtLines::rowLabel3Html(label3), shown3);
    }

    void rowsShownSafely_data() {
        QTest::addColumn<QString>("html");
        QTest::addColumn<QString>("shown");
        QTest::newRow("bold") << "<b>x</b>"
                              << "<b>x</b>";
        QTest::newRow("colour") << "<FONT COLOR='#FF0000'>(3)</FONT>"
                                << "<font color=\"#FF0000\">(3)</font>";
        QTest::newRow("picture") << "<img src=\"http://evil/x.png\">"
                                 << "&lt;img src=&quot;http://evil/x.png&quot;&gt;";
        QTest::newRow("cut tag") << "ciao <font color='#ff"
                                 << "ciao &lt;font color='#ff";
        QTest::newRow("link") << "<a href='x'>y</a>"
                              << "&lt;a href='x'&gt;y&lt;/a&gt;";
        QTest::newRow("colour script") << "<font color=\"javascript:x\">z"
                                       << "<font>z";
        QTest::newRow("nested open") << "<<b>>"
                                     << "&lt;<b>&gt;";
    }
    void rowsShownSafely() {
        QFETCH(QString, html);
        QFETCH(QString, shown);
        QCOMPARE(safeRowHtml(html), shown);
    }
};

QTEST_MAIN(tst_list)
#include "tst_list.moc"
