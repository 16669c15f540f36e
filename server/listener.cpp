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
    if (m_count >= m_limits.maxConnections) {
        if (m_refused++ % 100 == 0)
            qCWarning(lcServer).noquote()
                << m_name << "is full:" << m_count << "connections; refusing new ones";
        return false;
    }
    if (m_perAddress.value(address) >= m_limits.maxPerAddress) {
        ++m_refused;
        if (!m_capped.contains(address)) {
            m_capped.insert(address);
            qCWarning(lcServer).noquote()
                << m_name << ":" << address.toString() << "holds" << m_limits.maxPerAddress
                << "connections; refusing more from it";
        }
        return false;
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
    ++m_perAddress[address];
    connect(socket, &QObject::destroyed, this, [this, address] {
        --m_count;
        ++m_closed;
        auto it = m_perAddress.find(address);
        if (it != m_perAddress.end() && --it.value() <= 0) {
            m_perAddress.erase(it);
            m_capped.remove(address);
        }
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
