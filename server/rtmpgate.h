#pragma once

#include "listener.h"

#include <QHash>
#include <QObject>
#include <QPointer>

class Clock;
class Timer;
class QTcpSocket;

namespace rtmp {
class RtmpServer;
class ServerSession;
} // namespace rtmp

namespace devserver {

// The RTMP port of the development server: a Listener (per-address cap, share of descriptors,
// accept errors survived) whose sockets become sessions of the RTMP server, and an idle watch on
// the clock. A session that has sent nothing for half the idle time is pinged (clients answer
// pings without their user doing anything); one silent for the whole idle time is cut.
class RtmpGate : public QObject {
    Q_OBJECT
public:
    RtmpGate(rtmp::RtmpServer *server, Clock *clock, QObject *parent = nullptr);
    ~RtmpGate() override;

    Listener *listener() const { return m_listener; }
    bool listen(const QHostAddress &address, quint16 port);
    void close();
    quint16 port() const { return m_listener->serverPort(); }

    int idleTimeoutMs() const { return m_idleMs; }
    // 0 turns the watch off.
    void setIdleTimeoutMs(int ms);
    int watchedCount() const { return int(m_watched.size()); }
    // Sessions pinged and not heard from since.
    int pingsOutstanding() const;
    bool awaitsAnswer(const rtmp::ServerSession *session) const;

private:
    struct Watched {
        QPointer<QTcpSocket> socket;
        QPointer<rtmp::ServerSession> session;
        qint64 lastHeardMs = 0;
        bool pinged = false;
    };

    void admit(QTcpSocket *socket);
    void sweep();

    rtmp::RtmpServer *m_server;
    Clock *m_clock;
    Listener *m_listener;
    Timer *m_sweep;
    int m_idleMs = 120000;
    QHash<QTcpSocket *, Watched> m_watched;
};

} // namespace devserver
