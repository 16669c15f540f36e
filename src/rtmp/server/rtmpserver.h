#pragma once

#include "clock.h"
#include "rtmpmessage.h"

#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>

class QIODevice;
class QTcpServer;

namespace rtmp {

class LiveRelay;
class ServerSession;
class SharedObjectHost;

// Listens for RTMP clients on a QTcpServer and hands each connect request to the application
// as a ServerSession, which accepts or rejects it. The server also holds the shared objects of
// every application instance and the live relay that carries published streams to players.
//
// Limits: at most maxSessions() connections at once (further ones are closed at once), a
// client must finish the handshake and send connect within connectTimeout(), the application
// must answer it within the same time again, and every session reads the chunk stream under
// limits().
class RtmpServer : public QObject {
    Q_OBJECT

public:
    explicit RtmpServer(QObject *parent = nullptr);
    ~RtmpServer() override;

    // Port 0 picks a free port (see serverPort()).
    bool listen(const QHostAddress &address = QHostAddress::LocalHost, quint16 port = 0);
    // Stops listening and closes every session.
    void close();
    bool isListening() const;
    quint16 serverPort() const;
    QHostAddress serverAddress() const;
    QString errorString() const;

    int maxSessions() const { return m_maxSessions; }
    void setMaxSessions(int count);
    int connectTimeout() const { return m_connectTimeout; }
    void setConnectTimeout(int ms);
    // Where session timeouts are measured: the process's system clock unless set (null sets
    // it back). Not owned; sessions keep the clock they started with.
    void setClock(Clock *clock) { m_clock = clock; }
    Clock *clock() const;
    const RtmpLimits &limits() const { return m_limits; }
    void setLimits(const RtmpLimits &limits);
    // Bounds on what one session may have queued for its client: past the soft one its
    // droppable calls are left out and its requests are not read until the queue drains;
    // past the hard one for ServerSession::QueueGraceMs, or past four times it at once, the
    // session is closed.
    qint64 softQueuedBytes() const { return m_softQueuedBytes; }
    qint64 maxQueuedBytes() const { return m_maxQueuedBytes; }
    void setQueuedBytesLimits(qint64 soft, qint64 max);
    // Outgoing chunk size announced to every client after connect.
    quint32 chunkSize() const { return m_chunkSize; }
    void setChunkSize(quint32 size);

    // Serves a connection that is already open: a socket accepted elsewhere, or a device in a
    // test or fuzzer. The session takes the device; null (the device stays the caller's) when
    // the session limit is reached.
    ServerSession *addConnection(QIODevice *device);

    QList<ServerSession *> sessions() const { return m_sessions; }
    // The connected sessions of one application instance ("videozorvelchat", "I_3_Zorvel_").
    QList<ServerSession *> sessions(const QString &app, const QString &instance) const;

    // The shared object of that name in an application instance, made empty on first use.
    // Clients that Use a name nobody made get one too, up to maxSharedObjects() per instance;
    // such an object goes away with its last subscriber unless the application has asked for
    // it here in the meantime.
    SharedObjectHost *sharedObject(const QString &app, const QString &instance,
                                   const QString &name);
    SharedObjectHost *findSharedObject(const QString &app, const QString &instance,
                                       const QString &name) const;
    // The application gives one of its objects up: it goes now, or with its last subscriber
    // (asking for it again before then keeps it).
    void releaseSharedObject(const QString &app, const QString &instance, const QString &name);
    QList<SharedObjectHost *> sharedObjects() const;
    int maxSharedObjects() const { return m_maxSharedObjects; }
    void setMaxSharedObjects(int count) { m_maxSharedObjects = count; }

    LiveRelay *liveRelay() const { return m_relay; }

signals:
    // A client sent connect. Call session->accept() or session->reject(), now or later; a
    // request left unanswered for connectTimeout() is rejected.
    void connectRequested(rtmp::ServerSession *session);
    // A session ended, for whatever reason; it is deleted later.
    void sessionClosed(rtmp::ServerSession *session);

private:
    void onNewConnection();
    void onSessionClosed(ServerSession *session);
    SharedObjectHost *sharedObjectFor(ServerSession *session, const QString &name, bool create);
    void releaseIfIdle(SharedObjectHost *host);
    // Sessions with bytes of this turn to write: one write each once the turn is over.
    void queueFlush(ServerSession *session);
    void flushSessions();
    friend class ServerSession;

    QTcpServer *m_tcp;
    LiveRelay *m_relay;
    QList<ServerSession *> m_sessions;
    QSet<ServerSession *> m_toFlush;
    QHash<QString, SharedObjectHost *> m_sharedObjects; // by app, instance and name
    QSet<SharedObjectHost *> m_clientMade;              // not (yet) the application's
    RtmpLimits m_limits;
    QPointer<Clock> m_clock;
    int m_maxSessions = 1000;
    int m_connectTimeout = 15000;
    int m_maxSharedObjects = 64;
    quint64 m_nextSessionId = 0;
    quint32 m_chunkSize = 4096;
    qint64 m_softQueuedBytes = 1 << 20;
    qint64 m_maxQueuedBytes = 8 << 20;
};

} // namespace rtmp
