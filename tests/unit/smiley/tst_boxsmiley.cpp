/*
 * Checks the smiley picker against a host that records what is asked of it: where the pictures are
 * placed, what a tap adds to the input, and that the box is removed once. setup() opens the box;
 * an accepted tap or removeList() closes it, after which it ignores further taps.
 */
#include "boxsmiley.h"
#include "boxsmileyhost.h"
#include "smileyvocabulary.h"

#include <QTest>

namespace {

class Host : public boxsmileyHost {
public:
    QString input;
    bool focused = false;
    // Set to false to imitate an input that cannot take the focus.
    bool focusWorks = true;
    // Counted rather than flagged, so that a second removal would show.
    int removed = 0;

    QString inputText() const override { return input; }
    void setInputText(const QString &text) override { input = text; }
    void clearFocus() override { focused = false; }
    bool focusInputAtEnd() override {
        focused = focusWorks;
        return focusWorks;
    }
    void removeboxsmile() override { ++removed; }
};

} // namespace

class tst_boxsmiley : public QObject {
    Q_OBJECT
private slots:
    void layout();
    void tap_data();
    void tap();
    void backLeavesInput();
    void closedBoxIgnoresTaps();
};

void tst_boxsmiley::layout() {
    Host host;
    boxsmiley box(&host);
    box.setup();
    const QVariantList smileys = box.smileys();
    QCOMPARE(smileys.size(), 27);
    // Ten to a row, 50 apart, starting at 5: index 26 is column 6 of row 2, so x = 5 + 6 * 50 =
    // 305 and y = 5 + 2 * 50 = 105. The chosen entries are the ends of the three rows.
    const std::tuple<int, QString, int, int> expected[] = {
        {0, u":ask:"_qs, 5, 5},      {9, u":meow:"_qs, 455, 5},  {10, u":read:"_qs, 5, 55},
        {19, u":wink:"_qs, 455, 55}, {20, u":woof:"_qs, 5, 105}, {26, u":clap:"_qs, 305, 105},
    };
    for (const auto &[i, code, x, y] : expected) {
        const QVariantMap s = smileys[i].toMap();
        QCOMPARE(s.value(u"code"_qs).toString(), code);
        QCOMPARE(s.value(u"x"_qs).toInt(), x);
        QCOMPARE(s.value(u"y"_qs).toInt(), y);
        QCOMPARE(s.value(u"width"_qs).toInt(), 32);
        QCOMPARE(s.value(u"height"_qs).toInt(), 32);
    }
    for (int i = 0; i < 27; ++i)
        QCOMPARE(smileys[i].toMap().value(u"name"_qs).toString(), smiley::pickerNames()[i]);
}

void tst_boxsmiley::tap_data() {
    QTest::addColumn<QString>("input");
    QTest::addColumn<bool>("focusWorks");
    QTest::addColumn<QString>("after");
    QTest::addColumn<bool>("closed");
    // The prompt does not count as typed text, so the smiley replaces it.
    QTest::newRow("placeholder") << "Scrivi qualcosa..." << true << ":smile:" << true;
    QTest::newRow("appends") << "ciao " << true << "ciao :smile:" << true;
    // The limit looks at the text before the tap: 140 characters are accepted and grow to 147,
    // while 141 are refused and the box stays open.
    QTest::newRow("140 still taken")
        << QString(140, u'a') << true << QString(140, u'a') + ":smile:" << true;
    QTest::newRow("141 ignored") << QString(141, u'a') << true << QString(141, u'a') << false;
    // A failed focus does not undo the tap: the code is inserted and the box closes.
    QTest::newRow("focus fails") << "x" << false << "x:smile:" << true;
}

void tst_boxsmiley::tap() {
    QFETCH(QString, input);
    QFETCH(bool, focusWorks);
    QFETCH(QString, after);
    QFETCH(bool, closed);
    Host host;
    host.input = input;
    host.focusWorks = focusWorks;
    boxsmiley box(&host);
    box.setup();
    QCOMPARE(box.insertSmiley(u":smile:"_qs), closed);
    QCOMPARE(host.input, after);
    QCOMPARE(host.removed, closed ? 1 : 0);
    QCOMPARE(box.listening(), !closed);
    QCOMPARE(host.focused, closed && focusWorks);
}

void tst_boxsmiley::backLeavesInput() {
    Host host;
    host.input = u"Scrivi qualcosa..."_qs;
    boxsmiley box(&host);
    box.setup();
    box.removeList();
    // Closing without a choice keeps the prompt.
    QCOMPARE(host.input, u"Scrivi qualcosa..."_qs);
    QCOMPARE(host.removed, 1);
}

void tst_boxsmiley::closedBoxIgnoresTaps() {
    Host host;
    boxsmiley box(&host);
    box.setup();
    QVERIFY(!box.insertSmiley(u":warning:"_qs)); // not offered
    box.removeList();
    QVERIFY(!box.insertSmiley(u":smile:"_qs));
    // Closing again does nothing, so the host still counts one removal.
    box.removeList();
    QCOMPARE(host.input, QString());
    QCOMPARE(host.removed, 1);
}

QTEST_APPLESS_MAIN(tst_boxsmiley)
#include "tst_boxsmiley.moc"
