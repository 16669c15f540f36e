#include "utility.h"

#include "clock.h"

#include <QRegularExpression>

#include <algorithm>

// Burst and repetition checks of utility (the filters live in utility.cpp).

namespace {

// How many of the user's own lines the repetition check compares.
constexpr int kHistory = 4;
// Two lines more alike than this (in percent) count as a repetition.
constexpr int kSimilarAbove = 90;
// Lines closer together than this count towards a burst...
constexpr qint64 kBurstGapMs = 1500;
// ...and a pause longer than this ends it.
constexpr qint64 kCalmGapMs = 2000;
// The burst line that is refused, and every one after it while the burst goes on.
constexpr int kBurstRefusedAt = 5;

} // namespace

bool utility::floodtempo() {
    tempo1 = tempo2;
    tempo2 = m_clock->nowMs();
    if (!tempo1)
        return true;
    const qint64 gap = *tempo2 - *tempo1;
    if (gap < kBurstGapMs) {
        if (++ii >= kBurstRefusedAt) {
            ii = kBurstRefusedAt - 1;
            return false;
        }
    } else if (gap > kCalmGapMs) {
        ii = 0;
    }
    return true;
}

bool utility::floodparole(const QString &text) {
    static const QRegularExpression spaces(QStringLiteral(" {2,}"));
    QString reduced = text;
    reduced.replace(spaces, QStringLiteral(" "));
    reduced = sanitizza(reduced);

    // distance keeps the last four ratios across calls, and refused messages enter the history as
    // well. From an empty state, the same non-empty reduced text sent three times gives 0, 1 and
    // then 3 similar ratios, so the third is refused.
    for (const QString &earlier : std::as_const(myMessages)) {
        distance.append(similarity(earlier, reduced));
        if (distance.size() > kHistory)
            distance.removeFirst();
    }
    myMessages.prepend(reduced);
    if (myMessages.size() > kHistory)
        myMessages.removeLast();

    const auto similar = std::count_if(distance.begin(), distance.end(),
                                       [](int ratio) { return ratio > kSimilarAbove; });
    return similar <= 1;
}

int utility::editDistance(const QString &a, const QString &b) {
    // Two rows of the classic table, the shorter text along the row.
    const QString &shorter = a.size() <= b.size() ? a : b;
    const QString &longer = a.size() <= b.size() ? b : a;
    QList<int> row(shorter.size() + 1);
    for (qsizetype j = 0; j < row.size(); ++j)
        row[j] = int(j);
    for (qsizetype i = 1; i <= longer.size(); ++i) {
        int diagonal = row[0];
        row[0] = int(i);
        for (qsizetype j = 1; j <= shorter.size(); ++j) {
            // One array serves as both rows: entries before j already belong to line i, the rest
            // still to line i - 1. The old value is saved here because it becomes the next
            // column's diagonal.
            const int above = row[j];
            const int cost = longer[i - 1] == shorter[j - 1] ? 0 : 1;
            row[j] = std::min({above + 1, row[j - 1] + 1, diagonal + cost});
            diagonal = above;
        }
    }
    return row.back();
}

int utility::similarity(const QString &a, const QString &b) {
    const qsizetype longest = std::max(a.size(), b.size());
    // Avoids dividing by zero; two empty texts therefore count as unlike.
    if (longest == 0)
        return 0;
    // The distance never exceeds the longer length, so the result stays within 0 to 100. One edit
    // in 11 characters gives 1000 / 11 = 90, which is not above kSimilarAbove; one in 20 gives 95,
    // which is.
    const qint64 d = editDistance(a, b);
    // 100 - 100 * d / longest, with the fraction dropped (the value is never negative).
    return int((100 * (longest - d)) / longest);
}
