/*
 * Tests three limits on sending chat lines: floodTime() weighs the pause against the length of the
 * line, floodtempo() counts quick lines in a row, and floodparole() compares a line with the ones
 * before it by their similarity() ratio. The answers depend on state left by earlier calls, so a
 * data row is a whole sequence with one expected answer per call, and each row gets a new object.
 * Time comes from a ManualClock moved by hand, which makes the edges exact to the millisecond.
 */
#include "flood.h"
#include "manualclock.h"
#include "utility.h"

#include <QTest>

namespace {

// The chat screen wraps a line in the user's style before the repetition check; with the
// default style that is the colour tag alone.
QString wrapped(const QString &text) {
    return QStringLiteral("<font color='0x000000'>") + text + QStringLiteral("</font>");
}

} // namespace

class tst_flood : public QObject {
    Q_OBJECT

private slots:
    void floodTime_data();
    void floodTime();
    void floodtempo_data();
    void floodtempo();
    void floodparole_data();
    void floodparole();
    void floodparoleKeepsFourOfEach();
    void similarity_data();
    void similarity();
};

// Each row: (gap before the attempt, length) pairs and the expected answers. The first attempt
// of every row comes after no previous one.
void tst_flood::floodTime_data() {
    QTest::addColumn<QList<int>>("gaps");
    QTest::addColumn<QList<int>>("lengths");
    QTest::addColumn<QList<bool>>("expected");

    QTest::newRow("first call passes even when long")
        << QList<int>{0} << QList<int>{300} << QList<bool>{true};
    QTest::newRow("400 ms apart") << QList<int>{0, 400} << QList<int>{5, 5}
                                  << QList<bool>{true, false};
    // The gap must be greater than the limit, so one equal to it is refused. The rows put the
    // limit at 500 ms for short lines, 3 s at 40 characters, 6 s at 80 and 9 s at 120.
    QTest::newRow("500 ms is still too fast, 501 is not")
        << QList<int>{0, 500, 501} << QList<int>{5, 5, 5} << QList<bool>{true, false, true};
    QTest::newRow("50 chars after 2 s, then after 3.5 s")
        << QList<int>{0, 2000, 3500} << QList<int>{5, 50, 50} << QList<bool>{true, false, true};
    QTest::newRow("40 chars at the 3 s edge")
        << QList<int>{0, 3000, 3001} << QList<int>{5, 40, 40} << QList<bool>{true, false, true};
    QTest::newRow("39 chars after 1 s")
        << QList<int>{0, 1000} << QList<int>{5, 39} << QList<bool>{true, true};
    QTest::newRow("80 chars needs over 6 s")
        << QList<int>{0, 6000, 6001} << QList<int>{5, 80, 80} << QList<bool>{true, false, true};
    QTest::newRow("120 chars needs over 9 s")
        << QList<int>{0, 9000, 9001} << QList<int>{5, 120, 120} << QList<bool>{true, false, true};
    // The gap runs from the previous attempt, refused or not.
    QTest::newRow("tapping on keeps being refused")
        << QList<int>{0, 2500, 2500, 2500, 3100} << QList<int>{50, 50, 50, 50, 50}
        << QList<bool>{true, false, false, false, true};
}

void tst_flood::floodTime() {
    QFETCH(QList<int>, gaps);
    QFETCH(QList<int>, lengths);
    QFETCH(QList<bool>, expected);
    ManualClock clock;
    clock.setNowMs(1000000);
    flood f(&clock);
    QList<bool> answers;
    for (int i = 0; i < gaps.size(); ++i) {
        clock.advance(gaps[i]);
        answers << f.floodTime(lengths[i]);
    }
    QCOMPARE(answers, expected);
    // This holds also in rows that end with a refusal, so a refused attempt moves tempo2 too. That
    // is why pauses of 2.5 s between lines of 50 characters do not add up to the 3 s needed.
    QCOMPARE(*f.tempo2, clock.nowMs());
}

// A gap under 1.5 s adds one to ii, and a gap over 2 s sets it back to 0. The fifth short gap is
// one too many: in the first row calls 2 to 5 raise ii to 4, call 6 is refused, and the pause of
// 2.5 s clears the count. A refusal leaves ii at 4.
void tst_flood::floodtempo_data() {
    QTest::addColumn<QList<int>>("gaps");
    QTest::addColumn<QList<bool>>("expected");
    QTest::addColumn<int>("ii");

    QTest::newRow("six 1 s apart, then a pause of 2.5 s")
        << QList<int>{0, 1000, 1000, 1000, 1000, 1000, 2500}
        << QList<bool>{true, true, true, true, true, false, true} << 0;
    QTest::newRow("quick ones stay refused")
        << QList<int>{0, 100, 100, 100, 100, 100, 100, 100}
        << QList<bool>{true, true, true, true, true, false, false, false} << 4;
    // Gaps of 1.5 to 2 s neither count nor reset.
    QTest::newRow("middle gaps hold the count")
        << QList<int>{0, 1000, 1000, 1500, 2000, 1000, 1000, 1000}
        << QList<bool>{true, true, true, true, true, true, true, false} << 4;
    QTest::newRow("just over 2 s resets")
        << QList<int>{0, 1000, 1000, 1000, 1000, 2001, 1000}
        << QList<bool>{true, true, true, true, true, true, true} << 1;
    QTest::newRow("1499 ms counts") << QList<int>{0, 1499, 1499, 1499, 1499, 1499}
                                    << QList<bool>{true, true, true, true, true, false} << 4;
}

void tst_flood::floodtempo() {
    QFETCH(QList<int>, gaps);
    QFETCH(QList<bool>, expected);
    QFETCH(int, ii);
    ManualClock clock;
    utility u(&clock);
    QList<bool> answers;
    for (int gap : gaps) {
        clock.advance(gap);
        answers << u.floodtempo();
    }
    QCOMPARE(answers, expected);
    QCOMPARE(u.ii, ii);
}

void tst_flood::floodparole_data() {
    QTest::addColumn<QStringList>("messages");
    QTest::addColumn<QList<bool>>("expected");
    QTest::addColumn<QList<int>>("distance"); // the window after the last message

    QTest::newRow("salve three times")
        << QStringList{"salve", "salve", "salve"} << QList<bool>{true, true, false}
        << QList<int>{100, 100, 100};
    // Once wrapped and sanitised, these lines share 17 characters: font color0x0 before the text
    // and font after it. One-letter lines thus differ in 1 of 18, a ratio of 94, and the third is
    // refused; two-letter lines differ in 2 of 19, which gives 89 and passes.
    QTest::newRow("a, b, c") << QStringList{"a", "b", "c"} << QList<bool>{true, true, false}
                             << QList<int>{94, 94, 94};
    QTest::newRow("ok, si, no, va")
        << QStringList{"ok", "si", "no", "va"} << QList<bool>{true, true, true, true}
        << QList<int>{89, 89, 89, 89};
    // A message adds one ratio for each earlier one held, newest first: the third adds 62 and 100,
    // the fourth 100, 62 and 100. The last four of these stay, 100, 100, 62 and 100.
    QTest::newRow("back to an earlier line")
        << QStringList{"salve a tutti", "buonasera", "salve a tutti", "salve a tutti"}
        << QList<bool>{true, true, true, false} << QList<int>{100, 100, 62, 100};
    // Repeated letters and extra spaces do not disguise a repetition.
    QTest::newRow("stretched repeats")
        << QStringList{"ciao bella", "ciaooo    belllaaa!!!", "ciao bella"}
        << QList<bool>{true, true, false} << QList<int>{100, 100, 100};
}

void tst_flood::floodparole() {
    QFETCH(QStringList, messages);
    QFETCH(QList<bool>, expected);
    QFETCH(QList<int>, distance);
    ManualClock clock;
    utility u(&clock);
    QList<bool> answers;
    for (const QString &m : messages)
        answers << u.floodparole(wrapped(m));
    QCOMPARE(answers, expected);
    QCOMPARE(u.distance, distance);
}

void tst_flood::floodparoleKeepsFourOfEach() {
    ManualClock clock;
    utility u(&clock);
    const QStringList lines{"uno",  "buongiorno a tutti", "che tempo fa", "piove",
                            "sole", "vento forte"};
    for (const QString &line : lines)
        u.floodparole(line);
    // A line is compared before the oldest is dropped: the sixth still meets buongiorno a tutti,
    // which then leaves the list. Its ratio is taken on the sanitised text, with the doubled t
    // collapsed, and the four new ratios push out all older ones.
    QCOMPARE(u.myMessages, (QStringList{"vento forte", "sole", "piove", "che tempo fa"}));
    QCOMPARE(u.distance.size(), 4);
    // The newest ratios, oldest first: "vento forte" against the four before it, newest first.
    QCOMPARE(u.distance, (QList<int>{utility::similarity("sole", "vento forte"),
                                     utility::similarity("piove", "vento forte"),
                                     utility::similarity("che tempo fa", "vento forte"),
                                     utility::similarity("buongiorno a tuti", "vento forte")}));
}

// The ratio is the part of the longer string left after the edits, as a whole percent:
// kitten/sitting needs 3 edits in 7 characters, so (7 - 3) * 100 / 7 = 57. Two empty strings have
// no length to divide by and count as 0, not as 100.
void tst_flood::similarity_data() {
    QTest::addColumn<QString>("a");
    QTest::addColumn<QString>("b");
    QTest::addColumn<int>("distance");
    QTest::addColumn<int>("ratio");
    QTest::newRow("kitten/sitting") << "kitten"
                                    << "sitting" << 3 << 57;
    QTest::newRow("identical") << "salve"
                               << "salve" << 0 << 100;
    QTest::newRow("two empty") << ""
                               << "" << 0 << 0;
    QTest::newRow("one empty") << ""
                               << "abc" << 3 << 0;
    QTest::newRow("case counts") << "Ciao"
                                 << "ciao" << 1 << 75;
    QTest::newRow("transposition is two edits") << "ab"
                                                << "ba" << 2 << 0;
    QTest::newRow("insertion in the middle") << "flaw"
                                             << "lawn" << 2 << 50;
    // A character outside the BMP is two UTF-16 units.
    QTest::newRow("surrogate pair") << QString::fromUtf8("a😀") << "a" << 2 << 33;
    QTest::newRow("fraction dropped") << "font color0x0afont"
                                      << "font color0x0bfont" << 1 << 94;
}

void tst_flood::similarity() {
    QFETCH(QString, a);
    QFETCH(QString, b);
    QFETCH(int, distance);
    QFETCH(int, ratio);
    QCOMPARE(utility::editDistance(a, b), distance);
    // Swapping the arguments must not change the distance, whichever string is the longer.
    QCOMPARE(utility::editDistance(b, a), distance);
    QCOMPARE(utility::similarity(a, b), ratio);
}

QTEST_GUILESS_MAIN(tst_flood)
#include "tst_flood.moc"
