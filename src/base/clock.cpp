/*
 * Counts ticks for timers whose tick source a backend supplies: start() arms that source, the
 * source calls fire() on each tick, and fire() decides when a counted run ends. start() and an
 * effective stop() raise a generation number, by which fire() notices that a handler began a new
 * run.
 */
#include "clock.h"

#include <QPointer>

#include <algorithm>

Timer::Timer(QObject *parent)
    : QObject(parent) {}

void Timer::start(int intervalMs, int repeatCount) {
    disarm();
    m_interval = std::max(0, intervalMs);
    m_repeatCount = std::max(0, repeatCount);
    m_ticks = 0;
    m_active = true;
    ++m_generation;
    arm(m_interval);
}

void Timer::stop() {
    if (!m_active)
        return;
    m_active = false;
    ++m_generation;
    disarm();
}

void Timer::fire() {
    if (!m_active)
        return;
    ++m_ticks;
    // With a repeat count of 3, the third tick is the last and disarms before the emit, so its
    // handler may start the timer again. A count of 0 never gets a last tick.
    const bool last = m_repeatCount > 0 && m_ticks >= m_repeatCount;
    if (last) {
        m_active = false;
        disarm();
    }
    const quint64 generation = m_generation;
    QPointer<Timer> self(this);
    emit timeout(m_ticks);
    // A handler may have restarted or deleted the timer; then this run has no end to report.
    if (last && self && m_generation == generation)
        emit finished();
}

Clock::Clock(QObject *parent)
    : QObject(parent) {}

void Clock::singleShot(int intervalMs, QObject *context, std::function<void()> fn) {
    Timer *timer = createTimer(context);
    // With a null context the timer is its own receiver, and it still deletes itself after the one
    // tick.
    connect(timer, &Timer::timeout, context ? context : timer, [timer, fn = std::move(fn)] {
        timer->deleteLater();
        fn();
    });
    timer->start(intervalMs, 1);
}
