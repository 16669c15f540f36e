#include "flood.h"

#include "clock.h"

namespace {

// Any line within this of the one before is refused.
constexpr qint64 kAnyLineMs = 500;

// A line of at least `length` characters is refused within `ms` of the one before.
struct Pause {
    int length;
    qint64 ms;
};
constexpr Pause kPauses[] = {{40, 3000}, {80, 6000}, {100, 9000}};

} // namespace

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
    if (gap <= kAnyLineMs)
        return false;
    for (const Pause &pause : kPauses) {
        if (gap <= pause.ms && lughezza >= pause.length)
            return false;
    }
    return true;
}
