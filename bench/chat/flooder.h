#pragma once

#include <QList>
#include <QObject>
#include <QTimer>

namespace rtmp {
class NetConnection;
}

// The flood, run in a process of its own so that it takes nothing from the screen measured:
// two users of "I 3 Zorvel" who together write `rate` public lines a second for `seconds`
// seconds, each line numbered, stamped with the time it was sent and carrying smileys. The
// server sends each to everyone in the room with the writer's status icon.
class flooder : public QObject {
    Q_OBJECT
public:
    flooder(quint16 port, int rate, int seconds, QObject *parent = nullptr);
    // Connects both users; the flood starts when both are in. Quits the application at the end.
    void start();

    // Line n of the flood sent at `sentUs`, as its writer sends it.
    static QString line(int n, qint64 sentUs);
    // The number a received line carries, -1 when it carries none.
    static int numberOf(const QString &text);
    // The microseconds of the system's monotonic clock, the same in every process.
    static qint64 nowUs();

private:
    void tick();

    quint16 m_port;
    int m_rate;
    int m_seconds;
    QList<rtmp::NetConnection *> m_writers;
    int m_connected = 0;
    int m_sent = 0;
    qint64 m_startedMs = 0;
    QTimer m_timer;
};
