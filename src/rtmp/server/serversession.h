#pragma once

#include "amfvalue.h"
#include "clock.h"
#include "rtmperror.h"
#include "rtmpmessage.h"

#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

class QIODevice;
class QTcpSocket;

namespace rtmp {

class CommandMessage;
class DataMessage;
class RtmpServer;
class RtmpSession;
class SharedObjectHost;
class SharedObjectMessage;

// The server side of one client connection.
//
// After the handshake the client sends connect; the session emits connectRequested (and the
// server its own connectRequested) and the application answers with accept() or reject().
// Once connected, every call the client makes arrives as called(); invoke() calls a method on
// the client. Streams the client publishes or plays go to the server's live relay, shared
// objects it uses to the server's shared objects, both within the session's application
// instance (app(), instance()).
//
// Everything the client sends is checked before use: unknown commands, requests with the wrong
// shapes and anything but connect before connect are dropped with a debug log, never a crash.
class ServerSession : public QObject {
    Q_OBJECT

public:
    enum class State { Handshake, AwaitingConnect, ConnectPending, Connected, Closed };
    Q_ENUM(State)

    // Streams one client may create at once.
    static constexpr int MaxStreams = 32;
    // Events one shared-object message may carry: a client needs a use, a release and a few
    // changes at a time, never thousands.
    static constexpr int MaxSharedObjectEvents = 64;
    // How long a session may keep more than RtmpServer::maxQueuedBytes() waiting for its
    // client before it is closed.
    static constexpr int QueueGraceMs = 5000;
    // Requests of one client handled in one turn of the event loop: the rest wait for the
    // next turn, so that a client sending thousands at once does not hold up everyone else.
    static constexpr int MaxRequestsPerTurn = 32;

    // What may be left out for a client that does not keep up with what it is sent.
    enum class Delivery { Required, Droppable };

    State state() const { return m_state; }
    bool isConnected() const { return m_state == State::Connected; }
    quint64 id() const { return m_id; }
    QHostAddress peerAddress() const { return m_peerAddress; }
    quint16 peerPort() const { return m_peerPort; }

    // From the connect command. The app field "videozorvel/I_3_Zorvel_" gives app
    // "videozorvel" and instance "I_3_Zorvel_"; an app without "/" has an empty instance.
    QString app() const { return m_app; }
    QString instance() const { return m_instance; }
    QString tcUrl() const { return m_tcUrl; }
    AmfValue connectObject() const { return m_connectObject; }
    // The arguments after the command object, in order.
    QList<AmfValue> connectArguments() const { return m_connectArguments; }
    // 0 or 3, as the client asked; the connect answer repeats it.
    int objectEncoding() const { return m_objectEncoding; }

    // Answers a pending connect with "NetConnection.Connect.Success". Members of `info` (an
    // object) are added to the status object the client receives.
    void accept(const AmfValue &info = {});
    // Answers a pending connect with an error status and closes the connection once it is sent.
    void reject(const QString &code = QStringLiteral("NetConnection.Connect.Rejected"),
                const QString &description = QStringLiteral("Connection rejected."));

    // Calls a method on the client, which sends no answer. Only while connected. A Droppable
    // call is left out (false) while more than RtmpServer::softQueuedBytes() wait for the
    // client.
    bool invoke(const QString &method, const QList<AmfValue> &args = {},
                Delivery delivery = Delivery::Required);
    // The same with the command already encoded (CommandMessage::encode(), in the framing
    // usesAmf3Commands() gives), so that one encoding serves many sessions.
    bool sendCall(const RtmpMessage &command, Delivery delivery = Delivery::Required);
    bool usesAmf3Commands() const { return m_amf3Commands; }
    // Droppable calls left out so far.
    qint64 droppedCalls() const { return m_droppedCalls; }
    // Answers a call that came with a transaction id (called() with transactionId != 0).
    void reply(double transactionId, const AmfValue &result = AmfValue::null());
    void replyError(double transactionId, const QString &code, const QString &description);

    // Closes the connection; what is queued is sent first.
    void close();

    // Whether the client may publish and play streams on this connection (default true).
    // Refused requests get "NetStream.Publish.BadName" or "NetStream.Play.Failed".
    bool streamsEnabled() const { return m_streamsEnabled; }
    void setStreamsEnabled(bool enabled) { m_streamsEnabled = enabled; }
    // Whether the client may Use shared objects on this connection (default true).
    bool sharedObjectsEnabled() const { return m_sharedObjectsEnabled; }
    void setSharedObjectsEnabled(bool enabled) { m_sharedObjectsEnabled = enabled; }

    // Bytes queued for the client and not yet on the wire.
    qint64 bytesToWrite() const;
    // Why the session ended (LocalClose after close() or reject()).
    RtmpStatus error() const { return m_error; }

    // For the live relay and the shared objects.
    void sendMessage(const RtmpMessage &message);
    void sendData(const DataMessage &data);
    void sendSharedObject(const SharedObjectMessage &message);
    void sendStreamStatus(quint32 streamId, const QString &level, const QString &code,
                          const QString &description);
    void sendStreamBegin(quint32 streamId);
    void sendStreamEof(quint32 streamId);

signals:
    void connectRequested();
    void connected();
    // A call of the client; transactionId is 0 when the client expects no answer.
    void called(const QString &method, const QList<rtmp::AmfValue> &args, double transactionId);
    void publishStarted(const QString &name);
    void publishStopped(const QString &name);
    void playStarted(const QString &name);
    void playStopped(const QString &name);
    // The connection ended (the client left, an error, close() or reject()).
    void closed();

private:
    friend class RtmpServer;
    ServerSession(RtmpServer *server, QIODevice *device, quint64 id);
    ~ServerSession() override;

    struct Stream {
        enum Role { Idle, Publishing, Playing };
        Role role = Idle;
        QString name;
    };

    void onCommand(const CommandMessage &command);
    void onConnect(const CommandMessage &command);
    bool onHousekeeping(const CommandMessage &command);
    void onCreateStream(const CommandMessage &command);
    void onPublish(const CommandMessage &command);
    void onPlay(const CommandMessage &command);
    void onData(const DataMessage &data);
    void onMedia(const RtmpMessage &message);
    void onSharedObject(const SharedObjectMessage &message);
    void onConnectTimeout();
    void releaseStream(quint32 streamId);
    void sendCommand(CommandMessage command);
    // After every write and every request: past the soft bound the client's requests wait,
    // past the hard bound for QueueGraceMs (or far past it at once) the session ends.
    void checkBacklog();
    void onBacklogTimeout();
    void onBytesWritten();
    void countRequest();
    void resumeIfDrained();
    void finish(const RtmpStatus &status);
    // Writes what this turn queued for a plain TCP client.
    void flushOutgoing();
    // Ends the session without signals, when the server goes away.
    void shutdown();

    RtmpServer *m_server;
    QIODevice *m_device;
    QPointer<QTcpSocket> m_directSocket;
    QByteArray m_outgoing; // this turn's bytes for m_directSocket
    RtmpSession *m_session;
    QPointer<Clock> m_clock;
    Timer *m_connectTimer;
    Timer *m_backlogTimer;
    qint64 m_overSinceMs = -1; // when the queue last went over the hard bound
    qint64 m_droppedCalls = 0;
    int m_requestsThisTurn = 0;
    bool m_turnOver = false; // reading waits for the next turn
    quint64 m_id;
    QHostAddress m_peerAddress;
    quint16 m_peerPort = 0;
    State m_state = State::Handshake;
    RtmpStatus m_error;
    QString m_app;
    QString m_instance;
    QString m_tcUrl;
    AmfValue m_connectObject;
    QList<AmfValue> m_connectArguments;
    double m_connectTransaction = 1;
    int m_objectEncoding = 0;
    bool m_amf3Commands = false;
    bool m_amf3SharedObjects = false;
    bool m_streamsEnabled = true;
    bool m_sharedObjectsEnabled = true;
    QHash<quint32, Stream> m_streams;
    quint32 m_nextStreamId = 1;
    QList<QPointer<SharedObjectHost>> m_usedObjects;
};

} // namespace rtmp
