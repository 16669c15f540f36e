#pragma once

#include "clock.h"

#include <QList>
#include <QPointer>

class ManualTimer;

// Test clock: time moves only through advance(), which fires every due timer in time order
// (timers due at the same moment in the order they were armed), including timers that a firing
// handler starts, as long as they fall inside the advanced span.
class ManualClock : public Clock {
    Q_OBJECT
public:
    explicit ManualClock(QObject *parent = nullptr);
    ~ManualClock() override;

    qint64 nowMs() const override { return m_now; }
    Timer *createTimer(QObject *parent = nullptr) override;

    void advance(qint64 ms);
    // Moves time without firing anything (e.g. to start from a non-zero time).
    void setNowMs(qint64 now) { m_now = now; }
    // Timers armed right now, for assertions.
    int activeTimerCount() const;

private:
    friend class ManualTimer;
    void arm(ManualTimer *timer, int intervalMs);
    void disarm(ManualTimer *timer);

    struct Entry {
        QPointer<ManualTimer> timer;
        qint64 due = 0;
        quint64 order = 0;
    };
    QList<Entry> m_entries;
    qint64 m_now = 0;
    quint64 m_nextOrder = 0;
};
