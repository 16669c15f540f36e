#pragma once

#include "clock.h"

#include <QElapsedTimer>

// Production clock: QElapsedTimer for the time, QTimer for the timers.
class SystemClock : public Clock {
    Q_OBJECT
public:
    explicit SystemClock(QObject *parent = nullptr);

    qint64 nowMs() const override;
    Timer *createTimer(QObject *parent = nullptr) override;

    // One clock for the whole process, for objects that are given none: they keep working
    // without set-up, and a test sets its manual clock in its place.
    static SystemClock *shared();

private:
    QElapsedTimer m_elapsed;
};
