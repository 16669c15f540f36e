#pragma once

#include <QObject>
#include <QtGlobal>

#include <functional>

// A timer with an interval and a repeat count, made by a Clock. It counts its own ticks so that
// the system and the manual clock behave the same way.
class Timer : public QObject {
    Q_OBJECT
public:
    explicit Timer(QObject *parent = nullptr);

    // Starts (or restarts, resetting the tick count) the timer. A repeat count of 0 repeats
    // until stop(); 1 is a single shot. A negative interval counts as 0.
    void start(int intervalMs, int repeatCount = 1);
    void stop();

    bool isActive() const { return m_active; }
    int interval() const { return m_interval; }
    int repeatCount() const { return m_repeatCount; }
    // Ticks fired since the last start().
    int currentCount() const { return m_ticks; }

signals:
    // tick is 1 for the first firing after start().
    void timeout(int tick);
    // After the last tick of a counted timer (not after stop()).
    void finished();

protected:
    // Backends arm or disarm their source of ticks; fire() is called on every tick.
    virtual void arm(int intervalMs) = 0;
    virtual void disarm() = 0;
    void fire();

private:
    int m_interval = 0;
    int m_repeatCount = 1;
    int m_ticks = 0;
    bool m_active = false;
    quint64 m_generation = 0;
};

// The source of time for all app logic: current time in milliseconds and timers.
class Clock : public QObject {
    Q_OBJECT
public:
    explicit Clock(QObject *parent = nullptr);

    // Monotonic milliseconds; only differences are meaningful.
    virtual qint64 nowMs() const = 0;
    // A stopped timer owned by parent (or by nobody when parent is null).
    virtual Timer *createTimer(QObject *parent = nullptr) = 0;

    // Convenience: calls fn once after intervalMs, unless context is destroyed first.
    void singleShot(int intervalMs, QObject *context, std::function<void()> fn);
};
