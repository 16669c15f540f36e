#include "privatefixture.h"
#include "pvtlines.h"
#include "utility.h"

#include <QPointer>
#include <QTest>

using rtmp::AmfValue;

// The chat screen's routing of private lines: histories, rows, unread counts and the badge,
// the user's own refusals and the peers' refusal notices, status lines, and what a hostile
// server may send.
class tst_routing : public QObject {
    Q_OBJECT

private slots:
    void firstLinesAreCounted() {
        PrivateFixture f;
        f.pvt("@anna", "ciao :smile:");
        QCOMPARE(f.row("@anna")->label3, QString("(1) da leggere"));
        QCOMPARE(f.row("@anna")->image, QString("Donna"));
        QCOMPARE(f.badge(), 1);
        f.pvt("@anna", "ci sei?");
        QCOMPARE(f.row("@anna")->label3, QString("(2) da leggere"));
        QCOMPARE(f.badge(), 2);
        QCOMPARE(f.routing().listPvt().size(), 1);
        QCOMPARE(f.routing().pvtHistory().lines("@anna"),
                 QStringList({":Donna: <B><FONT COLOR='#663300'>@anna: </FONT></B>ciao :smile:",
                              ":Donna: <B><FONT COLOR='#663300'>@anna: </FONT></B>ci sei?"}));
    }

    void historyKeeps21Lines() {
        PrivateFixture f;
        for (int i = 1; i <= 30; ++i)
            f.pvt("@anna", QString::number(i));
        QStringList history = f.routing().pvtHistory().lines("@anna");
        QCOMPARE(history.size(), 21);
        QVERIFY(history.first().endsWith("</B>10"));
        QVERIFY(history.last().endsWith("</B>30"));
        // Status lines come on top of the bound.
        f.call("disconnected", {AmfValue(QStringLiteral("@anna"))});
        QCOMPARE(f.routing().pvtHistory().lines("@anna").size(), 22);
        QCOMPARE(f.routing().pvtHistory().lines("@anna").last(),
                 QString("<FONT COLOR='#666666'>[ @anna DISCONNESSO]</FONT>"));
        QCOMPARE(f.badge(), 31);
    }

    void summaries_data() {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("label2");
        const QString fifty = QString("abcdefghij").repeated(5);
        QTest::newRow("50 characters")
            << fifty
            << "Ultimo Msg Ricevuto: " + fifty.left(40) + "...";
        QTest::newRow("short") << "ciao"
                               << QString("Ultimo Msg Ricevuto: ciao...");
        QTest::newRow("photo") << " foto ricevuta da @bob  <FONT COLOR='#0099CC'>:FoToSend: "
                               << QString("Ultimo Msg Ricevuto: Hai ricevuto una foto!");
    }
    void summaries() {
        QFETCH(QString, line);
        QFETCH(QString, label2);
        PrivateFixture f;
        f.pvt("@anna", "prima");
        f.pvt("@anna", line); // the row of an existing conversation
        QCOMPARE(f.row("@anna")->label2, label2);
        f.pvt("@bea", line); // the row of a new one
        QCOMPARE(f.row("@bea")->label2, label2);
    }

    void refusals_data() {
        QTest::addColumn<QString>("method");
        QTest::addColumn<QString>("text");
        QTest::newRow("ignored") << "riceve_ignora"
                                 << ".... ho ignorato il tuo messaggio!";
        QTest::newRow("blocked") << "riceve_bloccati"
                                 << ".... ho i privati bloccati. Non posso leggerti!";
    }
    void refusals() {
        QFETCH(QString, method);
        QFETCH(QString, text);
        PrivateFixture f;
        // The user's own ignore list and blocking do not apply to the notices.
        vars::ignorautente = {"@bob"};
        f.chat->setBloccaPvt(true);
        QVERIFY(f.call(method, {AmfValue::strictArray({"@bob", "Uomo"})}));
        QCOMPARE(f.row("@bob")->image, QString("poop"));
        QCOMPARE(f.routing().pvtHistory().lines("@bob"),
                 QStringList(":poop: <B><FONT COLOR='#663300'>@bob: </FONT></B>" + text));
        QCOMPARE(f.badge(), 1);
    }

    void blockedAndIgnoredLinesEnterNothing() {
        PrivateFixture f;
        f.chat->setBloccaPvt(true);
        f.pvt("@anna", "ciao");
        QVERIFY(f.publicOutput().contains("@anna ti ha inviato un messaggio, hai pvt bloccati"));
        f.chat->setBloccaPvt(false);
        vars::ignorautente = {"@bob"};
        f.pvt("@bob", "ciao");
        QVERIFY(!f.publicOutput().contains("@bob"));
        QVERIFY(f.routing().listPvt().isEmpty());
        QCOMPARE(f.routing().pvtHistory().count(), 0);
        QCOMPARE(f.badge(), 0);
        QCOMPARE(f.badge(), 0);
    }

    void countsGoDownAndNeverBelowZero() {
        PrivateFixture f;
        for (int i = 0; i < 3; ++i)
            f.pvt("@anna", "a");
        f.pvt("@bob", "b");
        QCOMPARE(f.badge(), 4);
        f.routing().readPvtCount("@anna");
        QCOMPARE(f.badge(), 1);
        QCOMPARE(f.row("@anna")->label3, QString());
        QCOMPARE(f.row("@anna")->label2, pvtLines::receivedLabel2("a"));
        f.routing().readPvtCount("@anna");
        QCOMPARE(f.badge(), 1);
        // The total is the conversations' sum: closing one takes exactly its count away.
        f.routing().chiudiPvt("@bob");
        QCOMPARE(f.routing().CountTotale(), 0);
        QCOMPARE(f.badge(), 0);
        QVERIFY(!f.routing().existPvt("@bob"));
        QVERIFY(!f.routing().pvtHistory().contains("@bob"));
        QVERIFY(f.routing().existPvt("@anna"));
    }

    void closingConversations() {
        PrivateFixture f;
        f.pvt("@anna", "a");
        f.pvt("@anna", "a");
        f.pvt("@bob", "b");
        f.routing().chiudiPvt("@anna");
        QCOMPARE(f.badge(), 1);
        f.routing().chiudiAllPvt();
        QCOMPARE(f.badge(), 0);
        QVERIFY(f.routing().listPvt().isEmpty());
        QCOMPARE(f.routing().CountTotale(), 0);
        QCOMPARE(f.routing().pvtHistory().count(), 0);
        // A line after closing opens a new conversation with its own row and count.
        f.pvt("@anna", "di nuovo");
        QCOMPARE(f.badge(), 1);
        QCOMPARE(f.routing().pvtHistory().lines("@anna").size(), 1);
    }

    void statusLines() {
        PrivateFixture f;
        f.call("disconnected", {AmfValue(QStringLiteral("@nobody"))});
        QCOMPARE(f.routing().pvtHistory().count(), 0);
        f.pvt("@anna", "ciao");
        f.routing().readPvtCount("@anna");
        f.call("join_room", {AmfValue::strictArray({"@anna", "Roma"})});
        QCOMPARE(f.routing().pvtHistory().lines("@anna").last(),
                 QString("<FONT COLOR='#666666'>[ @anna esce ed entra nella stanza Roma]</FONT>"));
        // The count a status line adds is on the badge and the row at once.
        QCOMPARE(f.badge(), 1);
        QCOMPARE(f.row("@anna")->label3, pvtLines::unreadNote(1));
    }

    void ownCopies() {
        PrivateFixture f;
        f.pvt("@anna", "ciao");
        f.mypvt("@anna", "ciao a te"); // no list open: lost
        QCOMPARE(f.routing().pvtHistory().lines("@anna").size(), 1);
        clip_msg *list = f.openList();
        f.mypvt("@anna", "ciao a te"); // the list hosts no window: lost
        QCOMPARE(f.routing().pvtHistory().lines("@anna").size(), 1);
        f.pvt("@bob", "ehi");
        clip_pvt *window = f.openWindow(list, "@anna");
        f.mypvt("@anna", "come va?");
        const QString copy = ":Uomo: <B><FONT COLOR='#663300'>@me: </FONT></B>come va?";
        QCOMPARE(f.routing().pvtHistory().lines("@anna").last(), copy);
        QVERIFY(PrivateFixture::text(window->_output()).endsWith("@me: come va?"));
        // A copy for another conversation is kept there and not shown here.
        f.mypvt("@bob", "foto per bob");
        QVERIFY(f.routing().pvtHistory().lines("@bob").last().endsWith("foto per bob"));
        QVERIFY(!PrivateFixture::text(window->_output()).contains("foto per bob"));
        // No history, no copy.
        f.mypvt("@ghost", "boo");
        QVERIFY(!f.routing().pvtHistory().contains("@ghost"));
    }

    void linesForAnOpenWindowAreNotCounted() {
        PrivateFixture f;
        f.pvt("@anna", "prima");
        clip_msg *list = f.openList();
        clip_pvt *window = f.openWindow(list, "@anna");
        QCOMPARE(f.badge(), 0);
        f.pvt("@anna", "seconda");
        QCOMPARE(f.badge(), 0);
        QCOMPARE(f.row("@anna")->label3, QString());
        QVERIFY(PrivateFixture::text(window->_output()).endsWith("@anna: seconda"));
        // Another peer's line is counted.
        f.pvt("@bob", "ehi");
        QCOMPARE(f.badge(), 1);
    }

    void hostileCalls_data() {
        QTest::addColumn<QString>("method");
        QTest::addColumn<QList<AmfValue>>("args");
        using L = QList<AmfValue>;
        QTest::newRow("receive_pvt without arguments") << "receive_pvt" << L{};
        QTest::newRow("receive_pvt with a text")
            << "receive_pvt" << L{AmfValue(QStringLiteral("x"))};
        QTest::newRow("receive_pvt short")
            << "receive_pvt" << L{AmfValue::strictArray({"@a", "x"})};
        QTest::newRow("receive_pvt number nick")
            << "receive_pvt" << L{AmfValue::strictArray({AmfValue(3.0), "x", "Uomo"})};
        QTest::newRow("receive_pvt empty nick")
            << "receive_pvt" << L{AmfValue::strictArray({"", "x", "Uomo"})};
        QTest::newRow("receive_pvt status with markup")
            << "receive_pvt" << L{AmfValue::strictArray({"@a", "x", "<img src='http://x'>"})};
        QTest::newRow("receive_pvt long nick")
            << "receive_pvt" << L{AmfValue::strictArray({QString(65, 'n'), "x", "Uomo"})};
        QTest::newRow("riceve_ignora without arguments") << "riceve_ignora" << L{};
        QTest::newRow("riceve_ignora empty array")
            << "riceve_ignora" << L{AmfValue::strictArray({})};
        QTest::newRow("riceve_bloccati with a number") << "riceve_bloccati" << L{AmfValue(1.0)};
        QTest::newRow("receive_mypvt unknown conversation")
            << "receive_mypvt" << L{AmfValue::strictArray({"@ghost", "x"})};
        QTest::newRow("receive_mypvt without arguments") << "receive_mypvt" << L{};
    }
    void hostileCalls() {
        QFETCH(QString, method);
        QFETCH(QList<AmfValue>, args);
        PrivateFixture f;
        f.openList();
        f.call(method, args);
        QVERIFY(f.routing().listPvt().isEmpty());
        QCOMPARE(f.routing().pvtHistory().count(), 0);
        QCOMPARE(f.badge(), 0);
    }

    void longLinesAreCut() {
        PrivateFixture f;
        f.pvt("@anna", QString(100000, 'x'));
        QVERIFY(f.routing().pvtHistory().lines("@anna").first().size() <
                privateRouting::kMaxLine + 100);
    }

    void floodOfLines() {
        PrivateFixture f;
        f.openList();
        // 10 000 lines from 500 nicks, in the order a busy server would interleave them.
        for (int i = 0; i < 10000; ++i)
            f.pvt(QStringLiteral("@u%1").arg(i % 500), QStringLiteral("riga %1").arg(i));
        QCOMPARE(f.routing().listPvt().size(), 500);
        QCOMPARE(f.routing().CountTotale(), 10000);
        QCOMPARE(f.badge(), 10000);
        for (int n = 0; n < 500; ++n) {
            const QString nick = QStringLiteral("@u%1").arg(n);
            QCOMPARE(f.routing().getPvtCount(nick), 20);
            QCOMPARE(f.routing().pvtHistory().lines(nick).size(), 20);
        }
        // The open list redraws once for the whole burst, sorted.
        PrivateFixture::settle();
        auto *list = qobject_cast<clip_msg *>(f.chat->panels()._clip_msg());
        QCOMPARE(list->uiList1->rowCount(), 500);
    }

    void conversationCap() {
        PrivateFixture f;
        for (int i = 0; i < privateRouting::kMaxConversations + 5; ++i)
            f.pvt(QStringLiteral("@u%1").arg(i), "x");
        QCOMPARE(f.routing().listPvt().size(), privateRouting::kMaxConversations);
        QCOMPARE(f.badge(), privateRouting::kMaxConversations);
        // Open conversations go on.
        f.pvt("@u0", "ancora");
        QCOMPARE(f.routing().getPvtCount("@u0"), 2);
    }

    // Past the cap the lines of new senders are dropped, and the user hears of it once in the
    // public output; a nick the user talks to or has on screen still gets through.
    void hostileSendersAreToldOnce() {
        PrivateFixture f;
        const QString notice = QStringLiteral("Troppe conversazioni private aperte");
        // A public line on screen from @shown, and the watched cam of @watched.
        f.call("receive_message", {AmfValue::strictArray({"@shown", "ciao", "DonnaC"})});
        f.chat->cams()->Selezioneuser(QStringLiteral("@watched"), false, QStringLiteral("30"), {});
        for (int i = 0; i < 3 * privateRouting::kMaxConversations; ++i)
            f.pvt(QStringLiteral("@u%1").arg(i), "x");
        QCOMPARE(f.routing().listPvt().size(), privateRouting::kMaxConversations);
        QCOMPARE(f.publicOutput().count(notice), 1);
        f.pvt("@u0", "ancora");
        QCOMPARE(f.routing().getPvtCount("@u0"), 2);
        f.pvt("@shown", "ciao");
        f.pvt("@watched", "ciao");
        QVERIFY(f.row("@shown"));
        QVERIFY(f.row("@watched"));
        // A nick whose line only mentions another's is not on screen through it.
        f.call("receive_message",
               {AmfValue::strictArray({"@x", "<FONT COLOR='#000000'><B>@fake: </B>", "Uomo"})});
        f.pvt("@fake", "ciao");
        QVERIFY(!f.row("@fake"));
        QCOMPARE(f.publicOutput().count(notice), 1);
        // Below the cap and full again: told again.
        for (const char *nick : {"@u1", "@u2", "@u3"})
            f.routing().chiudiPvt(nick);
        QCOMPARE(f.routing().listPvt().size(), privateRouting::kMaxConversations - 1);
        f.pvt("@new1", "x");
        f.pvt("@new2", "x");
        QCOMPARE(f.publicOutput().count(notice), 2);
    }

    // On-screen nicks past the cap are bounded too.
    void onScreenNicksAreBounded() {
        PrivateFixture f;
        for (int i = 0; i < privateRouting::kMaxConversations; ++i)
            f.pvt(QStringLiteral("@u%1").arg(i), "x");
        for (int i = 0; i < 2 * privateRouting::kMaxOnScreenBeyond; ++i) {
            // Chosen in the user list, as a tap on its row does.
            const QString nick = QStringLiteral("@cam%1").arg(i);
            f.chat->cams()->Selezioneuser(nick, false, QStringLiteral("30"), {});
            f.pvt(nick, "x");
        }
        QCOMPARE(f.routing().listPvt().size(),
                 privateRouting::kMaxConversations + privateRouting::kMaxOnScreenBeyond);
    }

    // Private lines, own copies, refusals and status lines are one line each.
    void privateLinesAreOneLine_data() {
        QTest::addColumn<QString>("nick");
        QTest::addColumn<QString>("line");
        QString breaks;
        for (int i = 0; i < 300; ++i)
            breaks += QString(QChar(i % 3 == 0 ? 0x2028 : i % 3 == 1 ? 0x0D : 0x0A));
        QTest::newRow("separators") << "@anna"
                                    << "a" + breaks + "b";
        QTest::newRow("entities and tags") << "@anna"
                                           << "a&#10;<br><p>&#x2029;b";
        QTest::newRow("nick with breaks") << "@an\nna"
                                          << "x";
    }
    void privateLinesAreOneLine() {
        QFETCH(QString, nick);
        QFETCH(QString, line);
        PrivateFixture f;
        clip_msg *list = f.openList();
        f.pvt(nick, line);
        const QString peer = utility::oneLine(nick);
        QCOMPARE(f.routing().pvtHistory().lines(peer).size(), 1);
        clip_pvt *window = f.openWindow(list, peer);
        QVERIFY(window);
        f.mypvt(peer, line);
        f.call("join_room", {AmfValue::strictArray({nick, "Ro\nma"})});
        QStringList shown = PrivateFixture::lines(window->_output());
        shown.removeAll(QString());
        QCOMPARE(shown.size(), 3);
        for (const QString &one : shown)
            QVERIFY2(!one.contains(QChar(0x2028)), qPrintable(one));
    }

    void historiesGoWithTheChatScreen() {
        {
            PrivateFixture f;
            f.pvt("@anna", "ciao");
            // Left without CloseConnection (a failed room change): the screen is deleted.
            const QPointer<ConversationModel> conversations = &f.routing().conversations();
            delete f.chat;
            f.chat = nullptr;
            QVERIFY(!conversations);
        }
        PrivateFixture again;
        again.pvt("@anna", "sono ancora qui");
        QCOMPARE(again.routing().listPvt().size(), 1);
        QCOMPARE(again.badge(), 1);
    }

    void closeConnectionEndsEverything() {
        PrivateFixture f;
        f.pvt("@anna", "ciao");
        f.chat->CloseConnection();
        QCOMPARE(f.routing().pvtHistory().count(), 0);
        QVERIFY(f.routing().listPvt().isEmpty());
        QCOMPARE(f.badge(), 0);
    }
};

QTEST_MAIN(tst_routing)
#include "tst_routing.moc"
