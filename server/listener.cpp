#include "listener.h"
#include "devserverlog.h"

#include "clock.h"

#include <QPointer>
#include <QSslSocket>

#include <fcntl.h>
#include <unistd.h>

namespace devserver {

Listener::Listener(const QString &name, Clock *clock, QObject *parent)
    : QTcpServer(parent)
    , m_name(name)
    , m_clock(clock)
    , m_backoff(clock->createTimer(this)) {
    connect(this, &QTcpServer::acceptError, this, &Listener::onAcceptError);
    connect(m_backoff, &Timer::timeout, this, &Listener::renew);
}

Listener::~Listener() = default;

void Listener::setTlsConfiguration(const QSslConfiguration &configuration) {
    m_tls = configuration;
    m_tls->setPeerVerifyMode(QSslSocket::VerifyNone);
}

bool Listener::isBackingOff() const {
    return m_backoff->isActive();
}

bool Listener::admit(const QHostAddress &address) {
    if (m_count >= m_limits.maxConnections && !cutIdle(nullptr)) {
        if (m_refused++ % 100 == 0)
            qCWarning(lcServer).noquote()
                << m_name << "is full:" << m_count << "connections; refusing new ones";
        return false;
    }
    if (m_idle.value(address) >= m_limits.maxPerAddress && !cutIdle(&address)) {
        ++m_refused;
        if (!m_capped.contains(address)) {
            m_capped.insert(address);
            qCWarning(lcServer).noquote()
                << m_name << ":" << address.toString() << "holds" << m_limits.maxPerAddress
                << "idle connections; refusing more from it";
        }
        return false;
    }
    return true;
}

bool Listener::cutIdle(const QHostAddress *address) {
    const qint64 now = m_clock->nowMs();
    Tracked *oldest = nullptr;
    for (Tracked &t : m_tracked) {
        if (t.inUse || t.cut || (address && t.address != *address))
            continue;
        if (now - t.idleSinceMs < m_limits.minIdleMs)
            continue;
        if (!oldest || t.idleSinceMs < oldest->idleSinceMs ||
            (t.idleSinceMs == oldest->idleSinceMs && t.order < oldest->order))
            oldest = &t;
    }
    if (!oldest)
        return false;
    ++m_cutIdle;
    qCInfo(lcServer).noquote() << m_name << ": cutting a connection of"
                               << oldest->address.toString() << "idle for"
                               << (now - oldest->idleSinceMs) / 1000 << "s to make room";
    QTcpSocket *socket = oldest->socket;
    // Its place is free now; the socket goes as its owner hears of the close.
    forget(*oldest);
    oldest->cut = true;
    socket->abort();
    return true;
}

void Listener::forget(Tracked &t) {
    if (t.cut)
        return;
    --m_count;
    QHash<QHostAddress, int> &counts = t.inUse ? m_inUse : m_idle;
    auto it = counts.find(t.address);
    if (it != counts.end() && --it.value() <= 0)
        counts.erase(it);
    if (!m_idle.contains(t.address) && !m_inUse.contains(t.address))
        m_capped.remove(t.address);
}

bool Listener::setInUse(QTcpSocket *socket, bool inUse) {
    auto it = m_tracked.find(socket);
    if (it == m_tracked.end() || it->cut)
        return !inUse;
    Tracked &t = *it;
    if (t.inUse == inUse)
        return true;
    if (inUse && m_inUse.value(t.address) >= m_limits.inUseCap())
        return false;
    QHash<QHostAddress, int> &from = t.inUse ? m_inUse : m_idle;
    if (--from[t.address] <= 0)
        from.remove(t.address);
    ++(inUse ? m_inUse : m_idle)[t.address];
    t.inUse = inUse;
    if (!inUse) {
        t.idleSinceMs = m_clock->nowMs();
        t.order = ++m_order;
    }
    return true;
}

void Listener::incomingConnection(qintptr descriptor) {
    m_backoffMs = firstBackoffMs;
    QTcpSocket *socket = m_tls ? new QSslSocket(this) : new QTcpSocket(this);
    if (!socket->setSocketDescriptor(descriptor)) {
        qCWarning(lcServer).noquote()
            << m_name << "cannot take a connection:" << socket->errorString();
        delete socket;
        return;
    }
    const QHostAddress address = socket->peerAddress();
    if (!admit(address)) {
        // Closed now rather than left in the queue, where it would hold back everyone else.
        socket->abort();
        delete socket;
        return;
    }
    track(socket, address);
    if (m_tls)
        startHandshake(socket);
    else
        emit connectionReady(socket);
}

void Listener::track(QTcpSocket *socket, const QHostAddress &address) {
    ++m_count;
    ++m_idle[address];
    m_tracked.insert(socket, {socket, address, false, false, m_clock->nowMs(), ++m_order});
    connect(socket, &QObject::destroyed, this, [this, socket] {
        ++m_closed;
        auto it = m_tracked.find(socket);
        if (it == m_tracked.end())
            return;
        forget(*it);
        m_tracked.erase(it);
    });
}

void Listener::startHandshake(QTcpSocket *plain) {
    auto *socket = static_cast<QSslSocket *>(plain);
    socket->setSslConfiguration(*m_tls);
    // Whatever ends a handshake but success (an error, the client leaving, the deadline) frees
    // its place at once. The watch holds every connection of the handshake, so that they all
    // go with it once the socket is encrypted.
    auto *watch = new QObject(socket);
    Timer *deadline = m_clock->createTimer(watch);
    const auto drop = [socket] {
        socket->abort();
        socket->deleteLater();
    };
    connect(deadline, &Timer::timeout, watch, drop);
    connect(socket, &QSslSocket::errorOccurred, watch, drop);
    connect(socket, &QSslSocket::disconnected, watch, drop);
    connect(socket, &QSslSocket::encrypted, watch, [this, socket, watch] {
        Listener *self = this;
        QSslSocket *ready = socket;
        delete watch;
        emit self->connectionReady(ready);
    });
    deadline->start(m_limits.handshakeTimeoutMs);
    socket->startServerEncryption();
}

void Listener::renew() {
    // Qt's socket engine keeps the first error it had for good, so that every later accept
    // would look failed as well: the listening socket gets a fresh engine, and keeps its queue
    // of waiting clients through a second descriptor.
    const int copy = ::fcntl(int(socketDescriptor()), F_DUPFD_CLOEXEC, 0);
    if (copy < 0) {
        m_backoff->start(m_backoffMs);
        m_backoffMs = qMin(2 * m_backoffMs, maxBackoffMs);
        return;
    }
    close();
    if (!setSocketDescriptor(copy)) {
        qCCritical(lcServer).noquote() << m_name << "lost its listening socket:" << errorString();
        ::close(copy);
        return;
    }
    qCInfo(lcServer).noquote() << m_name << "accepts again";
}

void Listener::onAcceptError(QAbstractSocket::SocketError error) {
    ++m_acceptErrors;
    // Qt pauses a listener after a failed accept and never resumes it; a short wait lets
    // descriptors come free, and a longer one while they do not.
    pauseAccepting();
    qCWarning(lcServer).noquote() << m_name << "cannot accept:" << errorString() << "(" << error
                                  << "); trying again in" << m_backoffMs << "ms";
    m_backoff->start(m_backoffMs);
    m_backoffMs = qMin(2 * m_backoffMs, maxBackoffMs);
}

} // namespace devserver
