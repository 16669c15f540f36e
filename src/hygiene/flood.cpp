/*
 * Decides by message length whether enough time has passed since the previous attempt. A refused
 * attempt also moves tempo2, so retrying restarts the wait.
 */
#include "flood.h"

#include "clock.h"

flood::flood(Clock *clock, QObject *parent)
    : QObject(parent)
    , m_clock(clock) {}

bool flood::floodTime(int lughezza) {
    tempo1 = tempo2;
    tempo2 = m_clock->nowMs();
    if (!tempo1)
        return true;
    // Longer messages need a longer pause after the previous attempt.
    const qint64 gap = *tempo2 - *tempo1;
    // For example, 39 characters need a gap above 500 ms, 40 need one above 3000 ms.
    if (gap <= 500)
        return false;
    if (gap <= 3000 && lughezza >= 40)
        return false;
    if (gap <= 6000 && lughezza >= 80)
        return false;
    if (gap <= 9000 && lughezza >= 100)
        return false;
    return true;
}
