#include "conversationmodel.h"
#include "pvtlines.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTest>

// The conversations of one login: one record per peer, the unread total as their sum, and the
// list's order kept apart from the order of opening.
class tst_conversations : public QObject {
    Q_OBJECT

    static Conversation conversation(const QString &nick, int unread = 0) {
        return {nick, QStringLiteral("Donna"), pvtLines::receivedLabel2(nick), unread, {}, {}, {}};
    }

private slots:
    // Each step is "open nick unread", "add nick", "read nick", "close nick" or "clear"; after
    // every step the total is the sum of the records and its signal came exactly when it moved.
    void totalIsTheSum_data() {
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QList<int>>("totals");
        QTest::newRow("open and count")
            << QStringList{"open @a 1", "add @a", "open @b 0", "add @b"} << QList<int>{1, 2, 2, 3};
        QTest::newRow("read and close")
            << QStringList{"open @a 3", "open @b 2", "read @a", "read @a", "close @b"}
            << QList<int>{3, 5, 2, 2, 0};
        QTest::newRow("unknown nicks change nothing")
            << QStringList{"open @a 1", "add @x", "read @x", "close @x", "open @a 5"}
            << QList<int>{1, 1, 1, 1, 1};
        QTest::newRow("clear then again")
            << QStringList{"open @a 4", "clear", "open @a 0", "add @a"} << QList<int>{4, 0, 0, 1};
    }
    void totalIsTheSum() {
        QFETCH(QStringList, steps);
        QFETCH(QList<int>, totals);
        ConversationModel model;
        QAbstractItemModelTester tester(&model,
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
        QSignalSpy totalChanged(&model, &ConversationModel::unreadTotalChanged);
        int last = 0;
        for (qsizetype i = 0; i < steps.size(); ++i) {
            const QStringList step = steps.at(i).split(u' ');
            const QString nick = step.value(1);
            if (step.at(0) == u"open")
                model.open(conversation(nick, step.at(2).toInt()));
            else if (step.at(0) == u"add")
                model.addUnread(nick);
            else if (step.at(0) == u"read")
                model.markRead(nick);
            else if (step.at(0) == u"close")
                model.remove(nick);
            else
                model.clear();
            int sum = 0;
            for (const Conversation &c : model.conversations())
                sum += c.unread;
            QCOMPARE(model.unreadTotal(), sum);
            QCOMPARE(model.unreadTotal(), totals.at(i));
            QCOMPARE(totalChanged.size(), model.unreadTotal() != last ? 1 : 0);
            totalChanged.clear();
            last = model.unreadTotal();
        }
    }

    void oneRecordPerPeer() {
        ConversationModel model;
        model.open(conversation("@a", 2));
        model.historyOf("@a").append("riga");
        model.open(conversation("@a", 0)); // already open: kept as it is
        QCOMPARE(model.rowCount(), 1);
        QCOMPARE(model.find("@a")->unread, 2);
        QCOMPARE(model.pvtHistory().lines("@a"), QStringList{"riga"});
        QVERIFY(!model.pvtHistory().contains("@b"));
        QCOMPARE(model.pvtHistory().lines("@b"), QStringList());
        // Look-alike nicks are other peers.
        model.open(conversation(QStringLiteral("@\u0430"), 1)); // Cyrillic a
        QCOMPARE(model.pvtHistory().count(), 2);
        model.remove("@a");
        QVERIFY(!model.contains("@a"));
        QVERIFY(model.contains(QStringLiteral("@\u0430")));
        QCOMPARE(model.find(QStringLiteral("@\u0430"))->unread, 1);
    }

    void rowsShowTheRecord() {
        ConversationModel model;
        model.open(conversation("@a", 3));
        const QModelIndex at = model.index(0);
        QCOMPARE(at.data(ConversationModel::NickRole).toString(), QString("@a"));
        QCOMPARE(at.data(ConversationModel::UnreadRole).toInt(), 3);
        QCOMPARE(at.data(ConversationModel::UnreadNoteRole).toString(), pvtLines::unreadNote(3));
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
        model.setLastLine("@a", "Uomo", pvtLines::sentLabel2("ciao"));
        model.setLastLine("@a", "Uomo", pvtLines::sentLabel2("ciao")); // no change: no signal
        QCOMPARE(changed.size(), 1);
        const RowRecord row = ConversationModel::rowOf(*model.find("@a"));
        QCOMPARE(row, (RowRecord{"@a", "Uomo", pvtLines::sentLabel2("ciao"), QString(),
                                 pvtLines::unreadNote(3)}));
        model.markRead("@a");
        QCOMPARE(ConversationModel::rowOf(*model.find("@a")).label3, QString());
    }

    // The unread counts of "@a".."@d" before sorting, and the order after each sort.
    void orderKeptBetweenSorts_data() {
        QTest::addColumn<QList<int>>("first");
        QTest::addColumn<QStringList>("sortedFirst");
        QTest::addColumn<QStringList>("afterReadingAll");
        // "(9)" comes before "(10)" by character codes.
        QTest::newRow("mixed") << QList<int>{0, 10, 1, 9} << QStringList{"@d", "@b", "@c", "@a"}
                               << QStringList{"@d", "@b", "@c", "@a"};
        QTest::newRow("none unread")
            << QList<int>{0, 0, 0, 0} << QStringList{"@a", "@b", "@c", "@d"}
            << QStringList{"@a", "@b", "@c", "@d"};
        QTest::newRow("last unread")
            << QList<int>{0, 0, 0, 2} << QStringList{"@d", "@a", "@b", "@c"}
            << QStringList{"@d", "@a", "@b", "@c"};
    }
    void orderKeptBetweenSorts() {
        QFETCH(QList<int>, first);
        QFETCH(QStringList, sortedFirst);
        QFETCH(QStringList, afterReadingAll);
        ConversationModel model;
        ConversationOrder order(model);
        const QStringList nicks{"@a", "@b", "@c", "@d"};
        for (qsizetype i = 0; i < nicks.size(); ++i)
            model.open(conversation(nicks.at(i), first.at(i)));
        QCOMPARE(order.nicks(), nicks); // not sorted until asked
        order.sort();
        QCOMPARE(order.nicks(), sortedFirst);
        // Rows that are all alike keep the order they were last shown in, not that of opening.
        for (const QString &nick : nicks)
            model.markRead(nick);
        for (const RowRecord &row : order.rows())
            QCOMPARE(row.label3, QString()); // the rows follow their conversations
        order.sort();
        QCOMPARE(order.nicks(), afterReadingAll);
        // The conversations themselves keep their order of opening.
        for (qsizetype i = 0; i < nicks.size(); ++i)
            QCOMPARE(model.at(i).nick, nicks.at(i));
        // A new conversation comes after the shown ones; a closed one leaves its place.
        model.open(conversation("@e", 0));
        model.remove(sortedFirst.first());
        QStringList expected = afterReadingAll.mid(1);
        expected << "@e";
        QCOMPARE(order.nicks(), expected);
        QCOMPARE(order.rows().size(), 4);
        QCOMPARE(order.rows().last().label, QString("@e"));
        model.clear();
        QVERIFY(order.nicks().isEmpty());
    }

    // A user can open and close conversations a thousand times: the order never keeps a ghost.
    void openAndCloseRepeatedly() {
        ConversationModel model;
        ConversationOrder order(model);
        for (int i = 0; i < 1000; ++i) {
            const QString nick = QStringLiteral("@u%1").arg(i % 7);
            if (model.contains(nick))
                model.remove(nick);
            else
                model.open(conversation(nick, i % 3));
            if (i % 5 == 0)
                order.sort();
            QCOMPARE(order.nicks().size(), qsizetype(model.rowCount()));
        }
        for (const QString &nick : order.nicks())
            QVERIFY(model.contains(nick));
    }
};

QTEST_GUILESS_MAIN(tst_conversations)
#include "tst_conversations.moc"
