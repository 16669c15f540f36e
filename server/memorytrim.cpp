/*
 * Polls the watched listeners on a timer and trims the heap when their total of closed connections
 * differs from the one at the last trim.
 */
#include "memorytrim.h"
#include "listener.h"

#include "clock.h"

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace devserver {

MemoryTrim::MemoryTrim(Clock *clock, QObject *parent)
    : QObject(parent)
    , m_timer(clock->createTimer(this)) {
    connect(m_timer, &Timer::timeout, this, &MemoryTrim::tick);
    m_timer->start(intervalMs, 0);
}

void MemoryTrim::watch(Listener *listener) {
    m_listeners.append(listener);
}

// A destroyed listener drops out of the sum, so the total can also fall; tick() tests for any
// difference, not for growth.
qint64 MemoryTrim::closedSoFar() const {
    qint64 closed = 0;
    for (const QPointer<Listener> &listener : m_listeners) {
        if (listener)
            closed += listener->closedCount();
    }
    return closed;
}

void MemoryTrim::tick() {
    const qint64 closed = closedSoFar();
    if (closed == m_closedAtLastTrim)
        return;
    m_closedAtLastTrim = closed;
    ++m_trims;
#ifdef __GLIBC__
    malloc_trim(0);
#endif
}

} // namespace devserver
