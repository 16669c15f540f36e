#pragma once

#include <QHash>
#include <QMutex>
#include <QString>
#include <QStringList>

class Clock;

namespace devserver {

// Keeps a flood of alike log lines (one per refused connection, one per chat line of a
// flooder) from filling the disk: lines that differ only in their numbers count as alike, and
// of those at most perSecond a second are written. What was held back is told in one line,
// with its count, when the next second begins. Safe to call from any thread.
class LogThrottle {
public:
    static constexpr int perSecond = 5;
    // Lines of any kind a second, past which everything waits for the next second.
    static constexpr int allPerSecond = 200;

    explicit LogThrottle(Clock *clock);

    // The lines to write for this one, in order: the summaries of a second that has ended,
    // then the line itself unless it is held back.
    QStringList take(const QString &category, const QString &message);

    static QString shapeOf(const QString &category, const QString &message);

private:
    void roll(qint64 second, QStringList *out);

    Clock *m_clock;
    QMutex m_mutex;
    qint64 m_second = -1;
    int m_written = 0;
    int m_heldAll = 0;
    QHash<QString, int> m_seen;        // shape -> lines this second
    QHash<QString, QString> m_example; // shape -> its first line held back
};

// Sends Qt's log through a throttle on the clock to the standard error stream, in the format
// of qSetMessagePattern().
void installLogThrottle(Clock *clock);

} // namespace devserver
