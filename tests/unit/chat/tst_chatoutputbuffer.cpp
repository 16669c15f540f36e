#include "chatoutputbuffer.h"
#include "textrenderer.h"
#include "zorvelsmiley.h"

#include <QTest>
#include <QTextDocument>

// The bounded output on its own: when the view is cut and to what, the replay's length, and the
// lines a taken-over view already shows.
class tst_chatoutputbuffer : public QObject {
    Q_OBJECT

    static QString line(int n) { return QStringLiteral("riga %1").arg(n); }
    static QStringList shown(const smiley::zorvelSmiley *view) {
        QString text = view->textfield()->document()->toPlainText();
        text.remove(view->placeholder());
        text.remove(smiley::TextRenderer::kSeparator);
        return text.isEmpty() ? QStringList() : text.split(QLatin1Char('\n'));
    }
    static QStringList numbered(int from, int to) {
        QStringList lines;
        for (int n = from; n <= to; ++n)
            lines.append(line(n));
        return lines;
    }

private slots:
    void cutsToTheNewestHalf_data() {
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("position");
        QTest::addColumn<int>("firstShown");
        QTest::addColumn<int>("cuts");
        QTest::newRow("one") << 1 << 1 << 1 << 0;
        QTest::newRow("half") << 20 << 20 << 1 << 0;
        QTest::newRow("one short") << 39 << 39 << 1 << 0;
        QTest::newRow("full") << 40 << 20 << 21 << 1;
        QTest::newRow("full and one") << 41 << 21 << 21 << 1;
        QTest::newRow("twice full") << 60 << 20 << 41 << 2;
        QTest::newRow("a thousand") << 1000 << 20 << 981 << 49;
    }
    void cutsToTheNewestHalf() {
        QFETCH(int, count);
        QFETCH(int, position);
        QFETCH(int, firstShown);
        QFETCH(int, cuts);
        for (const auto replay : {ChatOutputBuffer::Replay::kept, ChatOutputBuffer::Replay::none}) {
            smiley::zorvelSmiley *view = ChatOutputBuffer::makeView(nullptr, 490);
            std::unique_ptr<smiley::zorvelSmiley> owned(view);
            ChatOutputBuffer buffer(replay, view);
            int seen = 0;
            for (int n = 1; n <= count; ++n) {
                const QString text = line(n);
                if (buffer.add(text, smiley::converStringToRich(text)) ==
                    ChatOutputBuffer::Added::cut)
                    ++seen;
            }
            QCOMPARE(seen, cuts);
            QCOMPARE(buffer.bufferPos(), position);
            QCOMPARE(shown(view), numbered(firstShown, count));
            QCOMPARE(buffer.shownLines(), numbered(firstShown, count));
            const int replayed = replay == ChatOutputBuffer::Replay::kept ? qMin(count, 21) : 0;
            QCOMPARE(buffer.bufferAll().size(), replayed);
            if (replayed)
                QCOMPARE(buffer.bufferAll().last().mess, line(count));
        }
    }

    // Hidden, the view is emptied and lines only reach the replay; shown again, the replay is.
    void hideHoldRestore() {
        std::unique_ptr<smiley::zorvelSmiley> view(ChatOutputBuffer::makeView(nullptr, 490));
        ChatOutputBuffer buffer(ChatOutputBuffer::Replay::kept, view.get());
        for (int n = 1; n <= 25; ++n)
            buffer.add(line(n), smiley::converStringToRich(line(n)));
        buffer.hide();
        QCOMPARE(shown(view.get()), QStringList());
        QCOMPARE(buffer.bufferPos(), 0);
        buffer.hold(smiley::converStringToRich(line(26)));
        buffer.restore();
        QCOMPARE(shown(view.get()), numbered(6, 26));
        buffer.erase();
        QVERIFY(buffer.bufferAll().isEmpty());
        QCOMPARE(shown(view.get()), QStringList());
    }

    // A view taken over already shows its lines: they are counted, not shown twice, and the
    // count still cuts the view when it fills.
    void adoptCountsWithoutShowing() {
        std::unique_ptr<smiley::zorvelSmiley> view(ChatOutputBuffer::makeView(nullptr, 495));
        ChatOutputBuffer buffer(ChatOutputBuffer::Replay::none, view.get());
        for (int n = 1; n <= 10; ++n)
            view->append(smiley::converStringToRich(line(n)));
        for (int n = 1; n <= 10; ++n)
            buffer.adopt(line(n), smiley::converStringToRich(line(n)));
        QCOMPARE(buffer.bufferPos(), 10);
        QCOMPARE(shown(view.get()), numbered(1, 10));
        QCOMPARE(buffer.shownLines(), numbered(1, 10));
        for (int n = 11; n <= 40; ++n)
            buffer.add(line(n), smiley::converStringToRich(line(n)));
        QCOMPARE(shown(view.get()), numbered(21, 40));
        buffer.restartCount();
        QCOMPARE(buffer.bufferPos(), 0);
        QCOMPARE(shown(view.get()), numbered(21, 40));
    }

    // Without a view (handed on) the count goes on and nothing breaks.
    void noView() {
        ChatOutputBuffer buffer(ChatOutputBuffer::Replay::none);
        for (int n = 1; n <= 45; ++n)
            buffer.add(line(n), smiley::converStringToRich(line(n)));
        QCOMPARE(buffer.bufferPos(), 25);
        QCOMPARE(buffer.shownLines(), numbered(21, 45));
        buffer.restore();
        buffer.erase();
        QCOMPARE(buffer.bufferPos(), 0);
    }
};

QTEST_MAIN(tst_chatoutputbuffer)
#include "tst_chatoutputbuffer.moc"
