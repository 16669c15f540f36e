#pragma once

#include "chunkreader.h"
#include "chunkwriter.h"
#include "commandmessage.h"
#include "datamessage.h"
#include "handshake.h"
#include "rtmperror.h"
#include "rtmpmessage.h"
#include "sharedobjectmessage.h"
#include "usercontrol.h"

#include <QObject>
#include <QPointer>

#include <functional>

class QIODevice;

namespace rtmp {

// One RTMP connection over an already open byte device, for either role: QTcpSocket or
// QSslSocket in production, a buffer device in tests. It runs the handshake, reads and writes
// the chunk stream, handles protocol control itself (chunk size, abort, acknowledgements and
// window size, peer bandwidth, ping) and hands every other message to its listeners through
// the signals below, decoded where the type is known.
//
// Server role (src/rtmp/server): for each accepted QTcpSocket make an RtmpSession(Server),
// call start(socket) and wait for handshakeCompleted(); then answer commandReceived() for
// "connect" (typically sendWindowAckSize(), sendPeerBandwidth(), setOutgoingChunkSize(), then a
// "_result" or "_error" CommandMessage with the connect's transaction id), "createStream",
// "publish", "play", "deleteStream" and the application's calls; forward mediaReceived() and
// dataReceived() of a published stream to the players' sessions with sendMedia()/sendData()
// on their own stream ids; sendUserControl(UserControl::streamBegin(id)) before a stream's
// first media. Shared objects arrive as sharedObjectReceived() and are answered with
// sendSharedObject(): answer a Use with UseSuccess, Clear and every slot in one message,
// because the client's first sync is the first message that follows its Use. A session never
// deletes itself or its device; delete it with deleteLater() after closed(), never from
// inside one of its signals.
//
// Outgoing data is queued in the device without bound; a relay should look at
// bytesToWrite() and drop media for a peer that does not keep up.
class RtmpSession : public QObject {
    Q_OBJECT
public:
    enum class Role { Client, Server };
    enum class State { Idle, Handshaking, Open, Closed };

    explicit RtmpSession(Role role, QObject *parent = nullptr);
    ~RtmpSession() override;

    Role role() const { return m_role; }
    State state() const { return m_state; }
    bool isOpen() const { return m_state == State::Open; }

    void setLimits(const RtmpLimits &limits);
    const RtmpLimits &limits() const { return m_limits; }
    // Client role: the form of C1 (digest by default).
    void setHandshakeMode(Handshake::Mode mode) { m_handshakeMode = mode; }
    Handshake::Mode handshakeMode() const { return m_handshakeMode; }
    // For deterministic handshakes in tests.
    void setRandomSource(Handshake::RandomFill fill) { m_random = std::move(fill); }

    // Takes an open device (not owned) and begins the handshake. Bytes already readable on it
    // are processed at once.
    void start(QIODevice *device);
    QIODevice *device() const { return m_device; }

    // Sends a message as it is; the chunk stream follows from its type when it names none.
    void send(const RtmpMessage &message);
    void sendCommand(const CommandMessage &command);
    void sendData(const DataMessage &data);
    void sendSharedObject(const SharedObjectMessage &message);
    void sendUserControl(const UserControl &event);
    // An audio (MessageType::Audio) or video (MessageType::Video) FLV tag body.
    void sendMedia(MessageType type, quint32 streamId, quint32 timestamp, const QByteArray &body);
    // Announces and applies a new outgoing chunk size.
    void setOutgoingChunkSize(quint32 size);
    void sendWindowAckSize(quint32 size);
    void sendPeerBandwidth(quint32 size, quint8 limitType = 2);

    // Transaction ids for commands that expect an answer: 1 is the connect, then 2, 3, ...
    double nextTransactionId() { return ++m_lastTransaction; }

    qint64 bytesReceived() const { return m_bytesIn; }
    qint64 bytesSent() const { return m_bytesOut; }
    qint64 bytesToWrite() const;
    quint32 incomingChunkSize() const { return m_reader.chunkSize(); }
    quint32 outgoingChunkSize() const { return m_writer.chunkSize(); }
    // Latest window size the peer asked us to acknowledge by (0: none yet).
    quint32 peerWindowAckSize() const { return m_peerWindow; }

    // While paused, nothing more is read from the device and no further message is handed on
    // (the kernel holds what the peer sends); resuming carries on where it stopped. A server
    // pauses a peer that sends requests faster than it takes their answers.
    void setReadPaused(bool paused);
    bool isReadPaused() const { return m_readPaused; }
    // What writes the session's bytes to its device, in order (the device's write() unless
    // set): a server writing to many clients may hand them to the kernel itself.
    void setWriter(std::function<void(const QByteArray &)> writer) {
        m_byteWriter = std::move(writer);
    }

    // Flushes what is queued and closes the device; emits closed() with LocalClose.
    void close();
    // Ends the session because of `status` (closes the device without waiting).
    void abort(const RtmpStatus &status);

signals:
    void handshakeCompleted();
    // Every message that is not protocol control, before its decoded signal.
    void messageReceived(const rtmp::RtmpMessage &message);
    void commandReceived(const rtmp::CommandMessage &command);
    void dataReceived(const rtmp::DataMessage &data);
    void mediaReceived(const rtmp::RtmpMessage &message);
    void sharedObjectReceived(const rtmp::SharedObjectMessage &message);
    // All user control events but ping requests, which the session answers.
    void userControlReceived(const rtmp::UserControl &event);
    void acknowledgementReceived(quint32 sequenceNumber);
    // Emitted once; LocalClose after close(), PeerClosed, HandshakeClosed or the error that
    // ended the session otherwise.
    void closed(const rtmp::RtmpStatus &status);

private:
    void onReadyRead();
    void onDeviceClosed();
    void processHandshake();
    void processMessages();
    bool handleControl(const RtmpMessage &message);
    void dispatch(const RtmpMessage &message);
    void dispatchAggregate(const RtmpMessage &message);
    void maybeAcknowledge();
    bool alive(const QPointer<RtmpSession> &self) const;
    void writeBytes(const QByteArray &bytes);
    void finish(const RtmpStatus &status, bool flush);

    Role m_role;
    State m_state = State::Idle;
    RtmpLimits m_limits;
    Handshake::Mode m_handshakeMode = Handshake::Mode::Digest;
    Handshake::RandomFill m_random;
    QPointer<QIODevice> m_device;
    Handshake m_handshake{Handshake::Role::Client};
    QByteArray m_handshakeInput;
    ChunkReader m_reader;
    ChunkWriter m_writer;
    double m_lastTransaction = 1;
    qint64 m_bytesIn = 0;
    qint64 m_bytesOut = 0;
    qint64 m_lastAckAt = 0;
    quint32 m_peerWindow = 0;
    quint32 m_ownWindow = 0;
    bool m_processing = false;
    bool m_readPaused = false;
    std::function<void(const QByteArray &)> m_byteWriter;
};

} // namespace rtmp

Q_DECLARE_METATYPE(rtmp::RtmpStatus)
Q_DECLARE_METATYPE(rtmp::RtmpMessage)
Q_DECLARE_METATYPE(rtmp::UserControl)
