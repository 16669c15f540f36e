/*
 * Plays or publishes one message stream over the session of a NetConnection. The constructor asks
 * the server for a stream id, and publish() or play() may be called before it arrives:
 * sendPending() sends the request once both id and request are there. Incoming commands and media
 * are filtered by that id and passed on as signals, while outgoing media is dropped when the
 * network falls behind. The object stays tied to the session it was made on, and once that is gone
 * it sends nothing more.
 */
#include "netstream.h"

#include "connectcommand.h"
#include "netconnection.h"
#include "rtmplog.h"
#include "rtmpsession.h"
#include "streamcommands.h"

#include <cmath>

namespace rtmp {

namespace {

// Media queued for the network beyond this are dropped: a stalled link must not make a
// publisher hold minutes of video.
constexpr qint64 MaxQueuedBytes = 1 << 20;

// The upper four bits of the first byte hold the frame type, where 1 is a keyframe: 0x17 gives 1
// and passes, 0x27 gives 2 and does not.
bool isVideoKeyframe(const QByteArray &body) {
    return !body.isEmpty() && (quint8(body[0]) >> 4) == 1;
}

bool startsLive(const QString &code) {
    return code == QLatin1String("NetStream.Play.Start") ||
           code == QLatin1String("NetStream.Publish.Start");
}

// A code in neither this list nor startsLive() leaves the live state alone; the status is still
// passed on.
bool endsLive(const QString &code) {
    static const char *const codes[] = {
        "NetStream.Play.Stop",       "NetStream.Play.StreamNotFound",
        "NetStream.Play.Failed",     "NetStream.Play.UnpublishNotify",
        "NetStream.Publish.BadName", "NetStream.Unpublish.Success",
        "NetStream.Failed",          "NetStream.Publish.Denied",
    };
    for (const char *c : codes) {
        if (code == QLatin1String(c))
            return true;
    }
    return false;
}

} // namespace

NetStream::NetStream(NetConnection *connection, QObject *parent)
    : QObject(parent)
    , m_connection(connection) {
    if (!connection || !connection->connected() || !connection->session()) {
        qCDebug(lcRtmp) << "stream made on a connection that is not connected";
        m_closed = true;
        return;
    }
    m_session = connection->session();
    // The signals are connected before createStream goes out, so its answer finds onCommand()
    // listening.
    QObject::connect(m_session, &RtmpSession::commandReceived, this, &NetStream::onCommand);
    QObject::connect(m_session, &RtmpSession::mediaReceived, this, &NetStream::onMedia);
    QObject::connect(m_session, &RtmpSession::dataReceived, this, &NetStream::onData);
    QObject::connect(m_session, &RtmpSession::closed, this, &NetStream::onSessionClosed);
    m_createTransaction = m_session->nextTransactionId();
    m_session->sendCommand(CreateStreamCommand{m_createTransaction}.encode());
}

NetStream::~NetStream() {
    close();
    // close() keeps m_session only while the stream id is still unknown, and a refusal clears it,
    // so this holds just for an unanswered createStream. The session comparison keeps the
    // transaction id from being handed to a newer connection, where it would mean something else.
    if (m_streamId == 0 && m_session && m_connection && m_connection->session() == m_session)
        m_connection->abandonStream(m_createTransaction);
}

// Until the id is known only the latest request is kept; a second publish() or play() replaces the
// first.
void NetStream::publish(const QString &name, const QString &type) {
    if (m_closed)
        return;
    m_mode = Mode::Publish;
    m_name = name;
    m_publishType = type;
    m_requestPending = true;
    sendPending();
}

void NetStream::play(const QString &name) {
    if (m_closed)
        return;
    m_mode = Mode::Play;
    m_name = name;
    m_requestPending = true;
    // Each play() measures its buffer afresh, so Buffer.Full can be reported once more.
    m_bufferFull = false;
    m_haveFirstTimestamp = false;
    sendPending();
}

void NetStream::sendPending() {
    if (!m_requestPending || m_streamId == 0 || !m_session)
        return;
    // Cleared before sending, so each request goes out once, whether the id or the request came
    // first.
    m_requestPending = false;
    if (m_mode == Mode::Publish) {
        PublishCommand publish;
        publish.streamId = m_streamId;
        publish.name = m_name;
        publish.type = m_publishType;
        m_session->sendCommand(publish.encode());
    } else if (m_mode == Mode::Play) {
        PlayCommand play;
        play.streamId = m_streamId;
        play.name = m_name;
        m_session->sendCommand(play.encode());
        // A buffer time set before there was a stream id was only stored; this sends it to the
        // server.
        setBufferTime(m_bufferTime);
    }
}

void NetStream::setBufferTime(double seconds) {
    // NaN and infinities become 0, and the rest is held to one hour: 0.25 is sent as 250 ms, 5000
    // as 3600000 ms.
    m_bufferTime = std::isfinite(seconds) ? qBound(0.0, seconds, 3600.0) : 0.0;
    if (m_mode == Mode::Play && m_streamId != 0 && m_session && !m_closed)
        m_session->sendUserControl(
            UserControl::setBufferLength(m_streamId, quint32(std::lround(m_bufferTime * 1000))));
}

void NetStream::close() {
    if (m_closed)
        return;
    m_closed = true;
    setLive(false);
    // Before the server has named the stream, keep listening for it so it can be deleted.
    if (m_streamId == 0 && m_session)
        return;
    if (m_session) {
        m_session->disconnect(this);
        m_session->sendCommand(DeleteStreamCommand{m_streamId}.encode());
    }
    m_session = nullptr;
}

void NetStream::onCommand(const CommandMessage &command) {
    // Taken only while m_streamId is 0, so a repeated answer cannot change the id.
    if (command.streamId == 0 && m_streamId == 0 && command.transactionId == m_createTransaction) {
        ResultCommand result;
        if (!ResultCommand::decode(command, result).ok())
            return;
        // The id must fit the 32-bit field, and 0 is refused because it stands for "no id yet"
        // throughout this class.
        if (result.error || !result.info.isNumber() || result.info.toNumber() < 1 ||
            result.info.toNumber() > 4294967295.0) {
            qCDebug(lcRtmp) << "createStream refused:" << result.info.toDebugString();
            m_session->disconnect(this);
            m_session = nullptr;
            m_closed = true;
            return;
        }
        m_streamId = quint32(result.info.toNumber());
        // close() came before the answer. The server now has a stream nobody wants, so it is
        // deleted as soon as its id is known.
        if (m_closed) {
            m_session->disconnect(this);
            m_session->sendCommand(DeleteStreamCommand{m_streamId}.encode());
            m_session = nullptr;
            return;
        }
        sendPending();
        return;
    }
    if (m_streamId == 0 || command.streamId != m_streamId || m_closed)
        return;
    OnStatusCommand status;
    if (!OnStatusCommand::decode(command, status).ok()) {
        qCDebug(lcRtmp) << "stream" << m_streamId << "ignores command" << command.name;
        return;
    }
    // A listener of liveChanged may delete this stream, hence the check before netStatus is
    // emitted.
    QPointer<NetStream> self(this);
    if (startsLive(status.code))
        setLive(true);
    else if (endsLive(status.code))
        setLive(false);
    if (self)
        emit netStatus(status.code, status.info);
}

bool NetStream::carriesOurs(quint32 streamId) const {
    // A server in the manner of ffmpeg's listen mode sends a played stream's media on message
    // stream 0, which no command-less stream can own otherwise.
    return m_streamId != 0 && (streamId == m_streamId || streamId == 0);
}

void NetStream::onMedia(const RtmpMessage &message) {
    if (m_closed || !carriesOurs(message.streamId) || m_mode != Mode::Play ||
        message.payload.isEmpty())
        return;
    QPointer<NetStream> self(this);
    if (message.type == quint8(MessageType::Audio))
        emit audioMessage(message.timestamp, message.payload);
    else
        emit videoMessage(message.timestamp, message.payload);
    if (!self || m_bufferFull)
        return;
    // An earlier timestamp moves the start back. Without that, 4000 after a first 5000 would wrap
    // in the unsigned subtraction to 4294966296 and count as a full buffer.
    if (!m_haveFirstTimestamp || message.timestamp < m_firstTimestamp) {
        m_haveFirstTimestamp = true;
        m_firstTimestamp = message.timestamp;
    }
    // The server does not say when the buffer is full; the client knows from what arrived.
    if (message.timestamp - m_firstTimestamp >= quint32(std::lround(m_bufferTime * 1000))) {
        // Set before the signal, so that a listener calling play() from it keeps the fresh state
        // play() sets up.
        m_bufferFull = true;
        const QString code = QStringLiteral("NetStream.Buffer.Full");
        emit netStatus(code, statusObject(QStringLiteral("status"), code));
    }
}

void NetStream::onData(const DataMessage &data) {
    if (m_closed || !carriesOurs(data.streamId) || m_mode != Mode::Play)
        return;
    emit dataMessage(data.name, data.arguments);
}

void NetStream::onSessionClosed() {
    // m_closed stays false, but without a session later requests and media go nowhere.
    m_session = nullptr;
    setLive(false);
}

void NetStream::setLive(bool live) {
    // Repeated start or stop codes emit nothing; liveChanged marks real changes only.
    if (m_live == live)
        return;
    m_live = live;
    emit liveChanged(live);
}

void NetStream::sendAudio(quint32 timestamp, const QByteArray &body) {
    sendMediaMessage(quint8(MessageType::Audio), timestamp, body);
}

void NetStream::sendVideo(quint32 timestamp, const QByteArray &body) {
    sendMediaMessage(quint8(MessageType::Video), timestamp, body);
}

void NetStream::sendMediaMessage(quint8 type, quint32 timestamp, const QByteArray &body) {
    if (m_closed || m_mode != Mode::Publish || m_streamId == 0 || m_requestPending || !m_session)
        return;
    const bool video = type == quint8(MessageType::Video);
    // The limit is checked against what is already queued, so one message may go past 1 MiB; the
    // next is then dropped, audio as well as video.
    if (m_session->bytesToWrite() > MaxQueuedBytes) {
        if (!m_dropping)
            qCInfo(lcRtmp) << "stream" << m_streamId << "drops media: the network is behind";
        m_dropping = true;
        return;
    }
    // After a gap, video resumes at a keyframe so that players can decode it.
    if (m_dropping && video && !isVideoKeyframe(body))
        return;
    if (video)
        m_dropping = false;
    m_session->sendMedia(MessageType(type), m_streamId, timestamp, body);
}

void NetStream::sendMetaData(const AmfValue &metadata) {
    // Not subject to the queue limit, but like media it is discarded, not kept, before the publish
    // command has gone out.
    if (m_closed || m_mode != Mode::Publish || m_streamId == 0 || m_requestPending || !m_session)
        return;
    m_session->sendData(DataMessage::setDataFrame(m_streamId, metadata));
}

} // namespace rtmp
