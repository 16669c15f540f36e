#include "rtmpserver.h"

#include "liverelay.h"
#include "serverlog.h"
#include "serversession.h"
#include "sharedobjecthost.h"
#include "systemclock.h"

#include <QTcpServer>
#include <QTcpSocket>

namespace rtmp {

namespace {

// Shared objects that clients may make across all instances.
constexpr int MaxClientSharedObjects = 4096;

// The closing newline makes this usable as a prefix: without it, instance "room" would also match
// the keys of "room2".
QString scopeKey(const QString &app, const QString &instance) {
    return app + QLatin1Char('\n') + instance + QLatin1Char('\n');
}

} // namespace

RtmpServer::RtmpServer(QObject *parent)
    : QObject(parent)
    , m_tcp(new QTcpServer(this))
    , m_relay(new LiveRelay(this)) {
    QObject::connect(m_tcp, &QTcpServer::newConnection, this, &RtmpServer::onNewConnection);
}

RtmpServer::~RtmpServer() {
    m_tcp->close();
    // Sessions go first and quietly: the relay and the shared objects they point at are
    // still alive, and nobody listens to a server being destroyed.
    const QList<ServerSession *> sessions = m_sessions;
    m_sessions.clear();
    m_toFlush.clear();
    for (ServerSession *session : sessions) {
        session->shutdown();
        delete session;
    }
    qDeleteAll(m_sharedObjects);
    m_sharedObjects.clear();
}

bool RtmpServer::listen(const QHostAddress &address, quint16 port) {
    return m_tcp->listen(address, port);
}

void RtmpServer::close() {
    m_tcp->close();
    // Loops over a copy, since a closing session may be taken out of the member list meanwhile.
    const QList<ServerSession *> sessions = m_sessions;
    for (ServerSession *session : sessions)
        session->close();
}

bool RtmpServer::isListening() const {
    return m_tcp->isListening();
}

quint16 RtmpServer::serverPort() const {
    return m_tcp->serverPort();
}

QHostAddress RtmpServer::serverAddress() const {
    return m_tcp->serverAddress();
}

QString RtmpServer::errorString() const {
    return m_tcp->errorString();
}

void RtmpServer::setMaxSessions(int count) {
    m_maxSessions = qMax(0, count);
}

void RtmpServer::setConnectTimeout(int ms) {
    m_connectTimeout = qMax(1, ms);
}

// The pointer is guarded, so the system clock also takes over when a clock that was set is
// destroyed.
Clock *RtmpServer::clock() const {
    return m_clock ? m_clock.data() : SystemClock::shared();
}

void RtmpServer::setLimits(const RtmpLimits &limits) {
    m_limits = limits;
}

void RtmpServer::setQueuedBytesLimits(qint64 soft, qint64 max) {
    m_softQueuedBytes = qMax<qint64>(1, soft);
    m_maxQueuedBytes = qMax(m_softQueuedBytes, max);
}

void RtmpServer::setChunkSize(quint32 size) {
    // Keeps the size within 128 to 65536: 100 becomes 128 and 100000 becomes 65536.
    m_chunkSize = qBound<quint32>(128, size, 1u << 16);
}

QList<ServerSession *> RtmpServer::sessions(const QString &app, const QString &instance) const {
    QList<ServerSession *> found;
    for (ServerSession *session : m_sessions) {
        if (session->isConnected() && session->app() == app && session->instance() == instance)
            found.append(session);
    }
    return found;
}

void RtmpServer::onNewConnection() {
    while (m_tcp->hasPendingConnections()) {
        QTcpSocket *socket = m_tcp->nextPendingConnection();
        socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        // A refused socket is still ours, so it is dropped here.
        if (!addConnection(socket)) {
            socket->abort();
            socket->deleteLater();
        }
    }
}

ServerSession *RtmpServer::addConnection(QIODevice *device) {
    if (!device)
        return nullptr;
    if (m_sessions.size() >= m_maxSessions) {
        qCInfo(lcRtmpServer) << "refused a client: already" << m_sessions.size() << "sessions";
        return nullptr;
    }
    auto *session = new ServerSession(this, device, ++m_nextSessionId);
    m_sessions.append(session);
    return session;
}

void RtmpServer::queueFlush(ServerSession *session) {
    if (m_toFlush.isEmpty())
        QMetaObject::invokeMethod(this, &RtmpServer::flushSessions, Qt::QueuedConnection);
    m_toFlush.insert(session);
}

void RtmpServer::flushSessions() {
    const QSet<ServerSession *> sessions = std::exchange(m_toFlush, {});
    for (ServerSession *session : sessions)
        session->flushOutgoing();
}

void RtmpServer::onSessionClosed(ServerSession *session) {
    m_toFlush.remove(session);
    if (!m_sessions.removeOne(session))
        return;
    m_relay->sessionClosed(session);
    emit sessionClosed(session);
    session->deleteLater();
}

SharedObjectHost *RtmpServer::sharedObject(const QString &app, const QString &instance,
                                           const QString &name) {
    const QString key = scopeKey(app, instance) + name;
    // A reference to the hash slot, which starts as null for a new key, so the assignment below
    // also registers the object.
    SharedObjectHost *&host = m_sharedObjects[key];
    if (!host)
        host = new SharedObjectHost(app, instance, name, this);
    // Asking for an object claims it for the application, even if a client made it, so
    // releaseIfIdle() will leave it alone.
    m_clientMade.remove(host);
    return host;
}

SharedObjectHost *RtmpServer::findSharedObject(const QString &app, const QString &instance,
                                               const QString &name) const {
    return m_sharedObjects.value(scopeKey(app, instance) + name);
}

void RtmpServer::releaseSharedObject(const QString &app, const QString &instance,
                                     const QString &name) {
    SharedObjectHost *host = findSharedObject(app, instance, name);
    if (!host)
        return;
    // Handing it over to the clients' set is what allows releaseIfIdle() to remove it, now or
    // after its last subscriber leaves.
    m_clientMade.insert(host);
    releaseIfIdle(host);
}

QList<SharedObjectHost *> RtmpServer::sharedObjects() const {
    return m_sharedObjects.values();
}

// Looks up an object for a client and makes it only if asked to. Unlike sharedObject(), it marks
// new objects as client-made and does not claim existing ones.
SharedObjectHost *RtmpServer::sharedObjectFor(ServerSession *session, const QString &name,
                                              bool create) {
    if (SharedObjectHost *host = findSharedObject(session->app(), session->instance(), name))
        return host;
    if (!create || name.isEmpty())
        return nullptr;
    const QString scope = scopeKey(session->app(), session->instance());
    int inScope = 0;
    // Counts the application's objects in this instance too. With the default limit of 64, a
    // client may add the 64th object but not a 65th.
    for (auto it = m_sharedObjects.cbegin(); it != m_sharedObjects.cend(); ++it) {
        if (it.key().startsWith(scope))
            ++inScope;
    }
    // Instances are the client's choice, so the total is capped as well.
    if (inScope >= m_maxSharedObjects || m_clientMade.size() >= MaxClientSharedObjects) {
        qCDebug(lcRtmpServer) << "session" << session->id() << "may not create shared object"
                              << name;
        return nullptr;
    }
    auto *host = new SharedObjectHost(session->app(), session->instance(), name, this);
    m_sharedObjects.insert(scope + name, host);
    m_clientMade.insert(host);
    return host;
}

void RtmpServer::releaseIfIdle(SharedObjectHost *host) {
    if (!m_clientMade.contains(host) || !host->subscribers().isEmpty())
        return;
    // Both registries forget the object before its deferred deletion, so a lookup in between
    // cannot return it and a new one can take the name.
    m_clientMade.remove(host);
    m_sharedObjects.remove(scopeKey(host->app(), host->instance()) + host->name());
    host->deleteLater();
}

} // namespace rtmp
