/*
 * Backs the clock with Qt's own time sources. The QTimer keeps repeating until it is disarmed; its
 * timeouts go to the base class's fire(), which does the counting and ends the run.
 */
#include "systemclock.h"

#include <QTimer>

namespace {

class SystemTimer : public Timer {
public:
    explicit SystemTimer(QObject *parent)
        : Timer(parent) {
        m_timer.setTimerType(Qt::PreciseTimer);
        connect(&m_timer, &QTimer::timeout, this, [this] { fire(); });
    }

protected:
    void arm(int intervalMs) override { m_timer.start(intervalMs); }
    void disarm() override { m_timer.stop(); }

private:
    QTimer m_timer;
};

// Built on the first call of shared(); once it is destroyed at exit, shared() returns null.
Q_GLOBAL_STATIC(SystemClock, sharedClock)

} // namespace

SystemClock::SystemClock(QObject *parent)
    : Clock(parent) {
    m_elapsed.start();
}

qint64 SystemClock::nowMs() const {
    return m_elapsed.elapsed();
}

Timer *SystemClock::createTimer(QObject *parent) {
    return new SystemTimer(parent);
}

SystemClock *SystemClock::shared() {
    return sharedClock();
}
