#include "rtmpgate.h"
#include "devserverlog.h"

#include "clock.h"
#include "rtmpserver.h"
#include "serversession.h"
#include "usercontrol.h"

#include <QPointer>
#include <QTcpSocket>

namespace devserver {

RtmpGate::RtmpGate(rtmp::RtmpServer *server, Clock *clock, QObject *parent)
    : QObject(parent)
    , m_server(server)
    , m_clock(clock)
    , m_listener(new Listener(QStringLiteral("RTMP"), clock, this))
    , m_sweep(clock->createTimer(this)) {
    connect(m_listener, &Listener::connectionReady, this, &RtmpGate::admit);
    connect(m_sweep, &Timer::timeout, this, &RtmpGate::sweep);
    // Starts the sweep with the default idle time, so the watch runs before listen() is called.
    setIdleTimeoutMs(m_idleMs);
}

RtmpGate::~RtmpGate() = default;

bool RtmpGate::listen(const QHostAddress &address, quint16 port) {
    return m_listener->listen(address, port);
}

void RtmpGate::close() {
    m_listener->close();
    m_sweep->stop();
}

void RtmpGate::setIdleTimeoutMs(int ms) {
    // Negative values count as 0, which turns the watch off.
    m_idleMs = qMax(0, ms);
    if (m_idleMs == 0) {
        m_sweep->stop();
        return;
    }
    // Looking eight times per idle time cuts a silent session within an eighth of it late.
    m_sweep->start(qMax(1, m_idleMs / 8), 0);
}

int RtmpGate::pingsOutstanding() const {
    int count = 0;
    for (const Watched &w : m_watched)
        count += w.pinged ? 1 : 0;
    return count;
}

// The table is keyed by socket, so finding a session takes a walk through it; an unknown session
// gives false.
bool RtmpGate::awaitsAnswer(const rtmp::ServerSession *session) const {
    for (const Watched &w : m_watched) {
        if (w.session == session)
            return w.pinged;
    }
    return false;
}

void RtmpGate::admit(QTcpSocket *socket) {
    socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    rtmp::ServerSession *session = m_server->addConnection(socket);
    if (!session) {
        socket->abort();
        socket->deleteLater();
        return;
    }
    m_watched.insert(socket, {socket, session, m_clock->nowMs(), false});
    // A session that logs in leaves the idle ones of its address, which newcomers may cut.
    QPointer<QTcpSocket> guarded(socket);
    connect(session, &rtmp::ServerSession::connectRequested, this, [this, session, guarded] {
        if (!guarded)
            return;
        const QHostAddress from = guarded->peerAddress();
        if (m_listener->inUseFrom(from) >= m_listener->limits().inUseCap()) {
            qCWarning(lcServer).noquote()
                << "RTMP:" << from.toString() << "has" << m_listener->inUseFrom(from)
                << "sessions logged in; refusing one more";
            session->reject(QStringLiteral("NetConnection.Connect.Rejected"),
                            QStringLiteral("Too many sessions from this address."));
        }
    });
    connect(session, &rtmp::ServerSession::connected, this, [this, guarded] {
        if (guarded)
            m_listener->setInUse(guarded, true);
    });
    connect(socket, &QTcpSocket::readyRead, this, [this, socket] {
        auto it = m_watched.find(socket);
        if (it != m_watched.end()) {
            it->lastHeardMs = m_clock->nowMs();
            it->pinged = false;
        }
    });
    connect(socket, &QObject::destroyed, this, [this, socket] { m_watched.remove(socket); });
}

void RtmpGate::sweep() {
    const qint64 now = m_clock->nowMs();
    // Sockets are collected first and aborted after the loop, because an abort can set off
    // handlers that change m_watched during the iteration.
    QList<QTcpSocket *> silent;
    for (auto it = m_watched.begin(); it != m_watched.end(); ++it) {
        Watched &w = it.value();
        if (!w.socket || w.socket->state() != QAbstractSocket::ConnectedState)
            continue;
        const qint64 quiet = now - w.lastHeardMs;
        // With 120000 ms the sweep runs every 15000 ms, pings from 60000 ms of silence and cuts
        // from 120000 ms.
        if (quiet >= m_idleMs) {
            silent.append(w.socket);
        } else if (quiet >= m_idleMs / 2 && !w.pinged && w.session && w.session->isConnected()) {
            // The mark limits a silent stretch to one ping; the next received bytes clear it.
            w.pinged = true;
            w.session->sendMessage(rtmp::UserControl::pingRequest(quint32(now)).encode());
        }
    }
    for (QTcpSocket *socket : silent) {
        qCInfo(lcServer).noquote()
            << "RTMP: cutting"
            << socket->peerAddress().toString() + ":" + QString::number(socket->peerPort())
            << "after" << m_idleMs / 1000 << "s without a byte";
        // The session hears of it as a lost connection and ends on its own.
        socket->abort();
    }
}

} // namespace devserver
