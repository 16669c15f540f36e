#pragma once

#include <QList>
#include <QObject>
#include <QPointer>

class Clock;
class Timer;

namespace devserver {

class Listener;

// Gives back to the system the heap that closed connections freed. The C library keeps freed
// memory in the process, scattered between what is still in use, so that after a flood of
// uploads the server would stay as large as it was at the height of it. Looks on the clock and
// trims only when connections have gone since the last look.
class MemoryTrim : public QObject {
    Q_OBJECT
public:
    static constexpr int intervalMs = 2000;

    explicit MemoryTrim(Clock *clock, QObject *parent = nullptr);

    void watch(Listener *listener);
    int trims() const { return m_trims; }

private:
    void tick();
    qint64 closedSoFar() const;

    QList<QPointer<Listener>> m_listeners;
    Timer *m_timer;
    qint64 m_closedAtLastTrim = 0;
    int m_trims = 0;
};

} // namespace devserver
