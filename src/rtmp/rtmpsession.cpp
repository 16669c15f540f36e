#include "rtmpsession.h"

#include "controlmessages.h"
#include "rtmplog.h"

#include <QAbstractSocket>
#include <QIODevice>
#include <QtEndian>

namespace rtmp {

namespace {

// Bytes taken from the device per round, so one busy peer cannot make us buffer without end.
constexpr qint64 ReadSlice = 64 * 1024;

} // namespace

RtmpSession::RtmpSession(Role role, QObject *parent)
    : QObject(parent)
    , m_role(role)
    , m_reader(m_limits) {
    // Registered so that queued connections can carry these types as signal arguments.
    qRegisterMetaType<rtmp::RtmpStatus>();
    qRegisterMetaType<rtmp::RtmpMessage>();
    qRegisterMetaType<rtmp::CommandMessage>();
    qRegisterMetaType<rtmp::DataMessage>();
    qRegisterMetaType<rtmp::SharedObjectMessage>();
    qRegisterMetaType<rtmp::UserControl>();
}

RtmpSession::~RtmpSession() {
    if (m_device)
        m_device->disconnect(this);
}

void RtmpSession::setLimits(const RtmpLimits &limits) {
    m_limits = limits;
    m_reader.setLimits(limits);
}

// A session runs once: after finish() the state is Closed, not Idle, and a further start() is
// ignored.
void RtmpSession::start(QIODevice *device) {
    if (m_state != State::Idle || !device)
        return;
    m_device = device;
    m_state = State::Handshaking;
    // Built here from the current settings, so setHandshakeMode() and setRandomSource() must be
    // called before start().
    m_handshake =
        Handshake(m_role == Role::Client ? Handshake::Role::Client : Handshake::Role::Server,
                  m_handshakeMode);
    if (m_random)
        m_handshake.setRandomSource(m_random);
    QObject::connect(device, &QIODevice::readyRead, this, &RtmpSession::onReadyRead);
    if (auto *socket = qobject_cast<QAbstractSocket *>(device)) {
        QObject::connect(socket, &QAbstractSocket::disconnected, this,
                         &RtmpSession::onDeviceClosed);
        QObject::connect(socket, &QAbstractSocket::errorOccurred, this,
                         [this, socket](QAbstractSocket::SocketError error) {
                             if (error == QAbstractSocket::RemoteHostClosedError)
                                 return; // disconnected() follows
                             // Takes in what arrived before the error. If that already ended the
                             // session, the finish() below does nothing.
                             onReadyRead();
                             finish(RtmpStatus(RtmpError::SocketError, socket->errorString()),
                                    false);
                         });
    } else {
        QObject::connect(device, &QIODevice::readChannelFinished, this,
                         &RtmpSession::onDeviceClosed);
    }
    writeBytes(m_handshake.start());
    // These bytes may bring no further readyRead(), so a read is queued; it runs from the event
    // loop, after start() has returned.
    if (device->bytesAvailable() > 0)
        QMetaObject::invokeMethod(this, &RtmpSession::onReadyRead, Qt::QueuedConnection);
}

bool RtmpSession::alive(const QPointer<RtmpSession> &self) const {
    return self && m_state != State::Closed;
}

void RtmpSession::setReadPaused(bool paused) {
    if (m_readPaused == paused)
        return;
    m_readPaused = paused;
    if (!paused)
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (m_readPaused || m_processing || m_state != State::Open)
                    return;
                QPointer<RtmpSession> self(this);
                m_processing = true;
                processMessages();
                if (!self)
                    return;
                m_processing = false;
                onReadyRead();
            },
            Qt::QueuedConnection);
}

void RtmpSession::onReadyRead() {
    if (m_processing || !m_device || m_readPaused)
        return;
    m_processing = true;
    QPointer<RtmpSession> self(this);
    while (alive(self) && m_device && m_device->bytesAvailable() > 0 && !m_readPaused) {
        const QByteArray bytes = m_device->read(ReadSlice);
        if (bytes.isEmpty())
            break;
        m_bytesIn += bytes.size();
        if (m_state == State::Handshaking) {
            m_handshakeInput += bytes;
            processHandshake();
        } else {
            m_reader.append(bytes);
        }
        if (alive(self) && m_state == State::Open)
            processMessages();
    }
    if (self)
        m_processing = false;
}

void RtmpSession::processHandshake() {
    writeBytes(m_handshake.feed(m_handshakeInput));
    if (m_handshake.failed()) {
        finish(m_handshake.error(), false);
        return;
    }
    if (!m_handshake.done())
        return;
    m_state = State::Open;
    // Whatever follows the handshake in the same read already belongs to the chunk stream. It is
    // parsed only after handshakeCompleted() returns, so listeners can prepare for the first
    // message.
    m_reader.append(m_handshakeInput);
    m_handshakeInput = QByteArray();
    emit handshakeCompleted();
}

void RtmpSession::processMessages() {
    QPointer<RtmpSession> self(this);
    RtmpMessage message;
    while (!m_readPaused) {
        const ChunkReader::Result result = m_reader.next(&message);
        if (result == ChunkReader::Result::NeedMore)
            break;
        if (result == ChunkReader::Result::Error) {
            abort(m_reader.error());
            return;
        }
        if (message.isProtocolControl()) {
            if (!handleControl(message))
                qCDebug(lcRtmp) << "dropped malformed control message of type" << message.type;
        } else {
            dispatch(message);
        }
        if (!alive(self))
            return;
    }
    maybeAcknowledge();
}

// Runs after a round of messages, not at the exact window boundary. With a window of 100000 and
// reads of 65536 bytes, the first read sends nothing and the second reports 131072; the next
// report is due at 231072.
void RtmpSession::maybeAcknowledge() {
    if (m_peerWindow == 0 || m_bytesIn - m_lastAckAt < m_peerWindow)
        return;
    m_lastAckAt = m_bytesIn;
    // The number on the wire wraps at 32 bits, while the 64-bit counters keep the distance to the
    // last report right.
    send(Acknowledgement{quint32(m_bytesIn)}.encode());
}

// Returns false for a message that does not decode; the caller logs it and the session goes on.
bool RtmpSession::handleControl(const RtmpMessage &message) {
    switch (message.messageType()) {
    case MessageType::SetChunkSize: {
        SetChunkSize m;
        if (!SetChunkSize::decode(message, m).ok())
            return false;
        m_reader.setChunkSize(m.size); // an invalid size fails the reader, and so the session
        return true;
    }
    case MessageType::Abort: {
        AbortMessage m;
        if (!AbortMessage::decode(message, m).ok())
            return false;
        m_reader.abort(m.chunkStreamId);
        return true;
    }
    case MessageType::Acknowledgement: {
        Acknowledgement m;
        if (!Acknowledgement::decode(message, m).ok())
            return false;
        emit acknowledgementReceived(m.sequenceNumber);
        return true;
    }
    case MessageType::WindowAckSize: {
        WindowAckSize m;
        if (!WindowAckSize::decode(message, m).ok())
            return false;
        m_peerWindow = m.size;
        return true;
    }
    // The limit type plays no part here. sendWindowAckSize() stores the size, so when the same
    // size comes twice in a row, the second is not answered.
    case MessageType::SetPeerBandwidth: {
        SetPeerBandwidth m;
        if (!SetPeerBandwidth::decode(message, m).ok())
            return false;
        // The peer limits what we send; it expects our window to follow its size.
        if (m.size != m_ownWindow)
            sendWindowAckSize(m.size);
        return true;
    }
    case MessageType::UserControl: {
        UserControl m;
        if (!UserControl::decode(message, m).ok())
            return false;
        if (m.event == UserControl::PingRequest)
            sendUserControl(UserControl::pingResponse(m.value));
        else
            emit userControlReceived(m);
        return true;
    }
    default:
        return false;
    }
}

void RtmpSession::dispatch(const RtmpMessage &message) {
    QPointer<RtmpSession> self(this);
    emit messageReceived(message);
    if (!alive(self))
        return;
    // Stays ok for types without a decoder, so these cause no log line. A message that fails to
    // decode is dropped without ending the session.
    RtmpStatus status;
    if (message.isCommand()) {
        CommandMessage command;
        status = CommandMessage::decode(message, command, m_limits.amf);
        if (status.ok())
            emit commandReceived(command);
    } else if (message.isData()) {
        DataMessage data;
        status = DataMessage::decode(message, data, m_limits.amf);
        if (status.ok())
            emit dataReceived(data);
    } else if (message.isSharedObject()) {
        SharedObjectMessage so;
        status = SharedObjectMessage::decode(message, so, m_limits.amf);
        if (status.ok())
            emit sharedObjectReceived(so);
    } else if (message.isMedia()) {
        emit mediaReceived(message);
    } else if (message.type == quint8(MessageType::Aggregate)) {
        dispatchAggregate(message);
    }
    if (!status.ok())
        qCDebug(lcRtmp).noquote() << "dropped message:" << status.text();
}

void RtmpSession::dispatchAggregate(const RtmpMessage &message) {
    // Sub-messages: an 11-byte header like a type-0 chunk's, the body, a 4-byte back pointer.
    // Their timestamps are rebased on the aggregate's own.
    QPointer<RtmpSession> self(this);
    const QByteArray &p = message.payload;
    qsizetype pos = 0;
    bool first = true;
    quint32 base = 0;
    while (p.size() - pos >= 11) {
        const char *h = p.constData() + pos;
        // The four bytes read are the type and a 24-bit size; the mask removes the type.
        const quint32 size = qFromBigEndian<quint32>(h) & 0xffffff;
        // The low 24 bits come first and the top byte last: 00 00 64 01 gives 100 + 16777216 =
        // 16777316.
        const quint32 ts = (qFromBigEndian<quint32>(h + 4) >> 8) | (quint32(quint8(h[7])) << 24);
        // A body that runs past the payload ends the walk; sub-messages before it have already
        // been delivered.
        if (size > quint64(p.size() - pos - 11))
            break;
        if (first)
            base = ts;
        first = false;
        RtmpMessage sub;
        sub.type = quint8(h[0]);
        // With the aggregate at 5000 and sub-messages at 100 and 140, these become 5000 and 5040.
        sub.timestamp = message.timestamp + (ts - base);
        sub.streamId = message.streamId;
        sub.chunkStreamId = message.chunkStreamId;
        sub.payload = p.mid(pos + 11, size);
        // If the last back pointer is missing, pos passes the end; the signed difference in the
        // loop condition turns negative and the loop stops.
        pos += 11 + size + 4;
        // Nested aggregates are skipped, so dispatch() and this method do not recurse further.
        if (sub.isMedia() || sub.isData())
            dispatch(sub);
        if (!alive(self))
            return;
    }
}

// Does nothing before start() or after the end. Messages are not held back during the handshake,
// so wait for handshakeCompleted().
void RtmpSession::send(const RtmpMessage &message) {
    if (m_state == State::Closed || !m_device)
        return;
    writeBytes(m_writer.write(message));
}

void RtmpSession::sendCommand(const CommandMessage &command) {
    send(command.encode());
}

void RtmpSession::sendData(const DataMessage &data) {
    send(data.encode());
}

void RtmpSession::sendSharedObject(const SharedObjectMessage &message) {
    send(message.encode());
}

void RtmpSession::sendUserControl(const UserControl &event) {
    send(event.encode());
}

void RtmpSession::sendMedia(MessageType type, quint32 streamId, quint32 timestamp,
                            const QByteArray &body) {
    RtmpMessage message;
    message.type = quint8(type);
    message.streamId = streamId;
    message.timestamp = timestamp;
    message.payload = body;
    send(message);
}

void RtmpSession::setOutgoingChunkSize(quint32 size) {
    // Must be written before the writer switches, since the peer applies the new size only to the
    // chunks after this message.
    send(SetChunkSize{size}.encode());
    m_writer.setChunkSize(size);
}

void RtmpSession::sendWindowAckSize(quint32 size) {
    m_ownWindow = size;
    send(WindowAckSize{size}.encode());
}

void RtmpSession::sendPeerBandwidth(quint32 size, quint8 limitType) {
    // Limit types above 2 are sent as 2.
    send(SetPeerBandwidth{size, SetPeerBandwidth::LimitType(qMin<quint8>(limitType, 2))}.encode());
}

qint64 RtmpSession::bytesToWrite() const {
    return m_device ? m_device->bytesToWrite() : 0;
}

void RtmpSession::writeBytes(const QByteArray &bytes) {
    if (bytes.isEmpty() || !m_device)
        return;
    if (m_byteWriter)
        m_byteWriter(bytes);
    else
        m_device->write(bytes);
    m_bytesOut += bytes.size();
}

void RtmpSession::onDeviceClosed() {
    if (m_state == State::Closed)
        return;
    onReadyRead(); // what arrived before the close still counts
    // The last bytes may have ended the session with a more exact error, which then stands. They
    // may also have completed the handshake, in which case PeerClosed is reported below.
    if (m_state == State::Closed)
        return;
    finish(RtmpStatus(m_state == State::Handshaking ? RtmpError::HandshakeClosed
                                                    : RtmpError::PeerClosed),
           false);
}

void RtmpSession::close() {
    finish(RtmpStatus(RtmpError::LocalClose), true);
}

void RtmpSession::abort(const RtmpStatus &status) {
    finish(status, false);
}

void RtmpSession::finish(const RtmpStatus &status, bool flush) {
    if (m_state == State::Closed)
        return;
    // Set before anything else, so a call that comes back here while the device closes returns at
    // once and closed() is emitted a single time.
    m_state = State::Closed;
    if (m_device) {
        // Closing the device would otherwise call onDeviceClosed() through its signals.
        m_device->disconnect(this);
        auto *socket = qobject_cast<QAbstractSocket *>(m_device.data());
        if (socket && flush)
            socket->disconnectFromHost(); // sends what is queued first
        else if (socket)
            socket->abort();
        else
            m_device->close();
    }
    if (status.error() != RtmpError::LocalClose)
        qCInfo(lcRtmp).noquote() << "session ended:" << status.text();
    // Comes last, when the state is final and the device has been told to close; no member is
    // touched after the listeners have run.
    emit closed(status);
}

} // namespace rtmp
