/*
 * Runs timers on simulated time. Starting a timer puts an entry with its due time and a running
 * number into the clock, and advance() repeatedly takes the earliest entry, moves the time to it
 * and fires its timer.
 */
#include "manualclock.h"

#include <algorithm>

class ManualTimer : public Timer {
public:
    ManualTimer(ManualClock *clock, QObject *parent)
        : Timer(parent)
        , m_clock(clock) {}
    ~ManualTimer() override {
        if (m_clock)
            m_clock->disarm(this);
    }

    void tick() { fire(); }

protected:
    void arm(int intervalMs) override {
        if (m_clock)
            m_clock->arm(this, intervalMs);
    }
    void disarm() override {
        if (m_clock)
            m_clock->disarm(this);
    }

private:
    // Becomes null with the clock, so a timer that outlives it skips arming and disarming.
    QPointer<ManualClock> m_clock;
};

ManualClock::ManualClock(QObject *parent)
    : Clock(parent) {}

ManualClock::~ManualClock() = default;

Timer *ManualClock::createTimer(QObject *parent) {
    return new ManualTimer(this, parent);
}

void ManualClock::arm(ManualTimer *timer, int intervalMs) {
    // Keeps one entry per timer, so starting again replaces the old due time.
    disarm(timer);
    m_entries.append({timer, m_now + intervalMs, m_nextOrder++});
}

void ManualClock::disarm(ManualTimer *timer) {
    m_entries.removeIf([timer](const Entry &e) { return e.timer == timer || !e.timer; });
}

int ManualClock::activeTimerCount() const {
    return int(std::count_if(m_entries.begin(), m_entries.end(),
                             [](const Entry &e) { return !e.timer.isNull(); }));
}

void ManualClock::advance(qint64 ms) {
    // A negative span counts as 0 and still fires timers that are already due.
    const qint64 target = m_now + std::max<qint64>(0, ms);
    for (;;) {
        auto next = m_entries.end();
        for (auto it = m_entries.begin(); it != m_entries.end(); ++it) {
            // With a 30 ms repeating timer armed at 0, advance(100) fires at 30, 60 and 90 and
            // leaves the entry for 120.
            if (!it->timer || it->due > target)
                continue;
            if (next == m_entries.end() || it->due < next->due ||
                (it->due == next->due && it->order < next->order))
                next = it;
        }
        if (next == m_entries.end())
            break;
        // The handler may delete its own timer, so the pointer is checked again after the tick.
        QPointer<ManualTimer> timer = next->timer;
        m_now = next->due;
        // A repeating timer is re-armed one interval on before its handler runs, so the handler
        // sees the same state as with a real timer; a zero interval still advances by 1 ms so
        // that advance() terminates.
        const int interval = timer->interval();
        m_entries.erase(next);
        m_entries.append({timer, m_now + std::max(1, interval), m_nextOrder++});
        timer->tick();
        // Takes back the entry added above if the timer is no longer active after its tick.
        if (timer && !timer->isActive())
            disarm(timer);
    }
    m_now = target;
}
