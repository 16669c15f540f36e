#pragma once

#include <QObject>

#include <optional>

class Clock;

// Interval check between public messages, weighted by their length.
class flood : public QObject {
    Q_OBJECT
public:
    explicit flood(Clock *clock, QObject *parent = nullptr);

    // True when a message of lughezza characters may go now.
    bool floodTime(int lughezza);

    std::optional<qint64> tempo1;
    std::optional<qint64> tempo2;

private:
    Clock *m_clock;
};
