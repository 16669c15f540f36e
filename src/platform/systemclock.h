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

private:
    QElapsedTimer m_elapsed;
};
