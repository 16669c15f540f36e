#include "serversession.h"

#include "clock.h"
#include "commandmessage.h"
#include "connectcommand.h"
#include "datamessage.h"
#include "liverelay.h"
#include "rtmpserver.h"
#include "rtmpsession.h"
#include "serverlog.h"
#include "sharedobjecthost.h"
#include "sharedobjectmessage.h"
#include "streamcommands.h"
#include "systemclock.h"
#include "usercontrol.h"

#include <QAbstractSocket>
#include <QTcpSocket>

#include <sys/socket.h>

#include <utility>

namespace rtmp {

namespace {

// What the connect answer announces; players only look for the keys.
constexpr double ServerCapabilities = 31;
// Sent both as the acknowledgement window and as the peer bandwidth when a connect is accepted.
constexpr quint32 WindowSize = 2500000;
// How long a closed session's socket may take to send what is queued.
constexpr int LingerMs = 10000;

// Bytes for a plain TCP client go straight to the kernel while nothing waits before them:
// Qt's own write would arm and disarm the socket's write notifier for every write, and for a
// line to a room of hundreds that churn costs more than the writing. What the kernel does not
// take, and anything after it, goes through Qt's buffer as usual.
void writeDirect(QTcpSocket *socket, const QByteArray &bytes) {
    if (socket->bytesToWrite() == 0 && socket->state() == QAbstractSocket::ConnectedState) {
        const ssize_t sent = ::send(int(socket->socketDescriptor()), bytes.constData(),
                                    size_t(bytes.size()), MSG_DONTWAIT | MSG_NOSIGNAL);
        if (sent == bytes.size())
            return;
        if (sent > 0) {
            socket->write(bytes.constData() + sent, bytes.size() - sent);
            return;
        }
        // Nothing taken (the kernel is full, or an error Qt will report): Qt's write it is.
    }
    socket->write(bytes);
}

// "name?token=..." publishes and plays "name".
QString streamName(const QString &requested) {
    // "cam1?token=abc" gives "cam1" and "cam1" stays as it is. "?token=abc" gives an empty name,
    // which onPublish() and onPlay() refuse.
    return requested.section(QLatin1Char('?'), 0, 0);
}

} // namespace

ServerSession::ServerSession(RtmpServer *server, QIODevice *device, quint64 id)
    : QObject(server)
    , m_server(server)
    , m_device(device)
    , m_session(new RtmpSession(RtmpSession::Role::Server, this))
    , m_clock(server->clock())
    , m_connectTimer(m_clock->createTimer(this))
    , m_backlogTimer(m_clock->createTimer(this))
    , m_id(id) {
    device->setParent(this);
    if (auto *socket = qobject_cast<QAbstractSocket *>(device)) {
        m_peerAddress = socket->peerAddress();
        m_peerPort = socket->peerPort();
        // While its requests wait, what the client sends stays in the kernel, not with us.
        socket->setReadBufferSize(256 * 1024);
    }
    // What one turn of the event loop sends a plain TCP client leaves in one write, at the end
    // of the turn, for all sessions together.
    if (auto *tcp = qobject_cast<QTcpSocket *>(device); tcp && !tcp->inherits("QSslSocket")) {
        m_directSocket = tcp;
        m_session->setWriter([this](const QByteArray &bytes) {
            if (m_outgoing.isEmpty())
                m_server->queueFlush(this);
            m_outgoing += bytes;
        });
    }
    QObject::connect(device, &QIODevice::bytesWritten, this, &ServerSession::onBytesWritten);
    QObject::connect(m_backlogTimer, &Timer::timeout, this, &ServerSession::onBacklogTimeout);
    m_session->setLimits(server->limits());
    QObject::connect(m_session, &RtmpSession::handshakeCompleted, this, [this] {
        if (m_state == State::Handshake)
            m_state = State::AwaitingConnect;
    });
    QObject::connect(m_session, &RtmpSession::commandReceived, this, &ServerSession::onCommand);
    QObject::connect(m_session, &RtmpSession::dataReceived, this, &ServerSession::onData);
    QObject::connect(m_session, &RtmpSession::mediaReceived, this, &ServerSession::onMedia);
    QObject::connect(m_session, &RtmpSession::sharedObjectReceived, this,
                     &ServerSession::onSharedObject);
    QObject::connect(m_session, &RtmpSession::closed, this, &ServerSession::finish);
    QObject::connect(m_connectTimer, &Timer::timeout, this, &ServerSession::onConnectTimeout);
    m_connectTimer->start(server->connectTimeout(), 1);
    m_session->start(device);
}

ServerSession::~ServerSession() {
    // A closing socket may still hold a reject or the last messages: let it finish on its own.
    auto *socket = qobject_cast<QAbstractSocket *>(m_device);
    // Only a socket that is still open is worth keeping. Other devices, and sockets already
    // unconnected, stay children and are deleted by the QObject destructor after this body.
    if (socket && socket->state() != QAbstractSocket::UnconnectedState) {
        // Without this the socket would be deleted as a child of the session, together with what
        // it still has to send.
        socket->setParent(nullptr);
        QObject::connect(socket, &QAbstractSocket::disconnected, socket, &QObject::deleteLater);
        // A test's clock may be gone by now; the socket must still go in the end.
        Clock *clock = m_clock ? m_clock.data() : SystemClock::shared();
        // Covers a peer that never lets the disconnect complete: after LingerMs the socket is
        // aborted and deleted whatever is left in it.
        clock->singleShot(LingerMs, socket, [socket] {
            socket->abort();
            socket->deleteLater();
        });
    }
}

qint64 ServerSession::bytesToWrite() const {
    return m_session->bytesToWrite() + m_outgoing.size();
}

void ServerSession::flushOutgoing() {
    if (m_outgoing.isEmpty())
        return;
    const QByteArray bytes = std::exchange(m_outgoing, QByteArray());
    if (m_directSocket)
        writeDirect(m_directSocket, bytes);
    // What the kernel took counts as written, as Qt's bytesWritten() would say.
    onBytesWritten();
}

void ServerSession::countRequest() {
    if (++m_requestsThisTurn < MaxRequestsPerTurn || m_turnOver)
        return;
    m_turnOver = true;
    m_session->setReadPaused(true);
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_turnOver = false;
            m_requestsThisTurn = 0;
            resumeIfDrained();
        },
        Qt::QueuedConnection);
}

void ServerSession::resumeIfDrained() {
    if (m_state == State::Closed || m_turnOver || !m_session->isReadPaused())
        return;
    if (bytesToWrite() <= m_server->softQueuedBytes() / 2)
        m_session->setReadPaused(false);
}

void ServerSession::onCommand(const CommandMessage &command) {
    countRequest();
    if (command.amf3)
        m_amf3Commands = true;
    if (m_state == State::AwaitingConnect) {
        if (command.name == QLatin1String("connect") && command.streamId == 0)
            onConnect(command);
        else
            qCDebug(lcRtmpServer) << "session" << m_id << "dropped" << command.name
                                  << "before connect";
        return;
    }
    // A second connect on a connection is no call for the application.
    if (m_state != State::Connected || command.name == QLatin1String("connect")) {
        qCDebug(lcRtmpServer) << "session" << m_id << "dropped" << command.name;
        return;
    }
    if (onHousekeeping(command))
        return;
    if (command.name == QLatin1String("createStream"))
        onCreateStream(command);
    else if (command.name == QLatin1String("publish"))
        onPublish(command);
    else if (command.name == QLatin1String("play"))
        onPlay(command);
    else if (command.streamId == 0)
        emit called(command.name, command.arguments, command.transactionId);
    else
        qCDebug(lcRtmpServer) << "session" << m_id << "dropped stream command" << command.name;
}

// Stores what the client announced, then asks the application. A connect that cannot be decoded
// leaves the state at AwaitingConnect with the timer running, so the client may send another until
// the time is up.
void ServerSession::onConnect(const CommandMessage &command) {
    ConnectCommand connect;
    const RtmpStatus status = ConnectCommand::decode(command, connect);
    if (!status.ok()) {
        qCDebug(lcRtmpServer).noquote() << "session" << m_id << "bad connect:" << status.text();
        return;
    }
    // "videozorvel/room/a/?k=1" loses its query first, then splits at the first slash into app
    // "videozorvel" and instance "room/a/"; the loop below makes that "room/a". Cutting the query
    // first keeps a slash inside it out of the instance.
    const QString appPath = connect.app.section(QLatin1Char('?'), 0, 0);
    m_app = appPath.section(QLatin1Char('/'), 0, 0);
    m_instance = appPath.section(QLatin1Char('/'), 1);
    while (m_instance.endsWith(QLatin1Char('/')))
        m_instance.chop(1);
    m_tcUrl = connect.tcUrl;
    m_connectObject = connect.object;
    m_connectArguments = connect.arguments;
    // Kept because accept() or reject() may come much later and has to answer under the same
    // transaction id.
    m_connectTransaction = connect.transactionId;
    // Any value other than 3 counts as 0, so the answer never repeats an encoding outside these
    // two.
    m_objectEncoding = connect.objectEncoding == 3 ? 3 : 0;
    // Set before the signals, since accept() and reject() do nothing in any other state and a
    // handler may call them right away.
    m_state = State::ConnectPending;
    // A handler may delete the session or answer at once. After an accept() in the first handler
    // the state is Connected, so the server's signal is skipped and the timer is not started
    // again.
    QPointer<ServerSession> self(this);
    emit connectRequested();
    if (self && m_state == State::ConnectPending)
        emit m_server->connectRequested(this);
    // The application gets the whole timeout to answer, however long the handshake took.
    if (self && m_state == State::ConnectPending)
        m_connectTimer->start(m_server->connectTimeout(), 1);
}

// Does nothing unless a connect is pending, so a second accept() or one after the connection ended
// is harmless. The window, bandwidth and chunk size go out ahead of the result, and connected() is
// emitted after it, so calls made from a handler follow the result.
void ServerSession::accept(const AmfValue &info) {
    if (m_state != State::ConnectPending)
        return;
    m_connectTimer->stop();
    m_state = State::Connected;
    m_session->sendWindowAckSize(WindowSize);
    m_session->sendPeerBandwidth(WindowSize, 2);
    m_session->setOutgoingChunkSize(m_server->chunkSize());

    AmfValue properties = AmfValue::object();
    properties.appendProperty("fmsVer", QStringLiteral("FMS/3,5,0,1"));
    properties.appendProperty("capabilities", ServerCapabilities);
    properties.appendProperty("mode", 1);
    AmfValue status =
        statusObject(QStringLiteral("status"), QStringLiteral("NetConnection.Connect.Success"),
                     QStringLiteral("Connection succeeded."));
    // Repeats the encoding settled in onConnect(), 0 or 3.
    status.appendProperty("objectEncoding", m_objectEncoding);
    // The application's members are applied last, on top of the default ones.
    for (const AmfProperty &p : info.properties())
        status.setProperty(p.name, p.value);
    CommandMessage result =
        ResultCommand::success(m_connectTransaction, status, properties).encode();
    sendCommand(result);
    emit connected();
}

void ServerSession::reject(const QString &code, const QString &description) {
    if (m_state != State::ConnectPending)
        return;
    m_connectTimer->stop();
    const AmfValue status = statusObject(QStringLiteral("error"), code, description);
    sendCommand(ResultCommand::failure(m_connectTransaction, status, AmfValue::null()).encode());
    flushOutgoing();
    m_session->close();
}

// One timer serves two waits. With a connect pending, the client gets a proper rejection under its
// transaction id. Before that there is no request to answer, so the connection is aborted with
// ConnectFailed as its error. In Connected and Closed a late timeout has no effect.
void ServerSession::onConnectTimeout() {
    if (m_state == State::ConnectPending) {
        reject(QStringLiteral("NetConnection.Connect.Rejected"),
               QStringLiteral("No answer to the connect request."));
    } else if (m_state == State::Handshake || m_state == State::AwaitingConnect) {
        m_session->abort(RtmpStatus(RtmpError::ConnectFailed, QStringLiteral("connect timed out")));
    }
}

bool ServerSession::invoke(const QString &method, const QList<AmfValue> &args, Delivery delivery) {
    if (m_state != State::Connected)
        return false;
    if (delivery == Delivery::Droppable && bytesToWrite() > m_server->softQueuedBytes()) {
        ++m_droppedCalls;
        return false;
    }
    sendCommand(CommandMessage(method, 0, AmfValue::null(), args));
    return true;
}

bool ServerSession::sendCall(const RtmpMessage &command, Delivery delivery) {
    if (m_state != State::Connected)
        return false;
    if (delivery == Delivery::Droppable && bytesToWrite() > m_server->softQueuedBytes()) {
        ++m_droppedCalls;
        return false;
    }
    m_session->send(command);
    checkBacklog();
    return true;
}

// A call with transaction id 0 asked for no answer, so the application may reply to every call
// without checking first.
void ServerSession::reply(double transactionId, const AmfValue &result) {
    if (m_state != State::Connected || transactionId == 0)
        return;
    sendCommand(ResultCommand::success(transactionId, result, AmfValue::null()).encode());
}

void ServerSession::replyError(double transactionId, const QString &code,
                               const QString &description) {
    if (m_state != State::Connected || transactionId == 0)
        return;
    const AmfValue status = statusObject(QStringLiteral("error"), code, description);
    sendCommand(ResultCommand::failure(transactionId, status, AmfValue::null()).encode());
}

void ServerSession::close() {
    flushOutgoing();
    m_session->close();
}

void ServerSession::sendCommand(CommandMessage command) {
    command.amf3 = m_amf3Commands;
    m_session->sendCommand(command);
    checkBacklog();
}

void ServerSession::checkBacklog() {
    if (m_state == State::Closed)
        return;
    const qint64 queued = bytesToWrite();
    if (queued > m_server->softQueuedBytes())
        m_session->setReadPaused(true);
    if (queued <= m_server->maxQueuedBytes()) {
        m_overSinceMs = -1;
        m_backlogTimer->stop();
        return;
    }
    if (queued > 4 * m_server->maxQueuedBytes()) {
        qCWarning(lcRtmpServer).noquote() << "session" << m_id << "closed:" << queued
                                          << "bytes wait for a client that does not read";
        m_session->abort(RtmpStatus(RtmpError::LocalClose, QStringLiteral("client does not read")));
        return;
    }
    if (m_overSinceMs < 0) {
        m_overSinceMs = m_clock->nowMs();
        m_backlogTimer->start(QueueGraceMs, 1);
    }
}

void ServerSession::onBytesWritten() {
    if (m_state == State::Closed)
        return;
    const qint64 queued = bytesToWrite();
    if (queued <= m_server->maxQueuedBytes()) {
        m_overSinceMs = -1;
        m_backlogTimer->stop();
    }
    resumeIfDrained();
}

void ServerSession::onBacklogTimeout() {
    if (m_state == State::Closed || m_overSinceMs < 0)
        return;
    const qint64 queued = bytesToWrite();
    if (queued <= m_server->maxQueuedBytes()) {
        m_overSinceMs = -1;
        return;
    }
    const qint64 over = m_clock->nowMs() - m_overSinceMs;
    if (over < QueueGraceMs) {
        m_backlogTimer->start(int(QueueGraceMs - over), 1);
        return;
    }
    qCWarning(lcRtmpServer).noquote()
        << "session" << m_id << "closed:" << queued << "bytes have waited" << over / 1000
        << "s for a client that does not read";
    m_session->abort(RtmpStatus(RtmpError::LocalClose, QStringLiteral("client does not read")));
}

// Commands publishers and players send around publish and play; they need no more than an
// answer when they ask for one.
bool ServerSession::onHousekeeping(const CommandMessage &command) {
    static const QStringList names{
        QStringLiteral("releaseStream"), QStringLiteral("FCPublish"),
        QStringLiteral("FCUnpublish"),   QStringLiteral("FCSubscribe"),
        QStringLiteral("FCUnsubscribe"), QStringLiteral("getStreamLength"),
        QStringLiteral("receiveAudio"),  QStringLiteral("receiveVideo"),
        QStringLiteral("_checkbw"),      QStringLiteral("_result"),
        QStringLiteral("_error"),        QStringLiteral("onStatus"),
        QStringLiteral("onBWDone")};
    // Deleting ends the stream's publishing or playing and forgets its id. The releaseStream()
    // call has to come before the removal, because it finds the role and name in m_streams.
    if (command.name == QLatin1String("deleteStream")) {
        // A double outside the range of quint32 has no defined conversion, so it is clamped first:
        // -5 becomes 0, which is never a stream id here because ids start at 1.
        const quint32 id = quint32(qBound(0.0, command.argument(0).toNumber(), 4294967295.0));
        releaseStream(id);
        m_streams.remove(id);
        return true;
    }
    // Unlike deleteStream this keeps the entry, now idle, so the client can publish or play on the
    // same id again.
    if (command.name == QLatin1String("closeStream")) {
        releaseStream(command.streamId);
        return true;
    }
    if (!names.contains(command.name))
        return false;
    // Names with a leading underscore and onStatus are swallowed without a reply, so a client's
    // _result is not answered with another _result.
    if (command.transactionId != 0 && !command.name.startsWith(QLatin1Char('_')) &&
        command.name != QLatin1String("onStatus"))
        reply(command.transactionId);
    return true;
}

// Idle streams count towards the limit too, so a client that holds 32 ids must send deleteStream
// before it gets another; closeStream does not free a place.
void ServerSession::onCreateStream(const CommandMessage &command) {
    if (m_streams.size() >= MaxStreams) {
        replyError(command.transactionId, QStringLiteral("NetConnection.Call.Failed"),
                   QStringLiteral("Too many streams."));
        return;
    }
    // Ids are never reused within a connection, so a late message for a deleted stream
    // cannot land on a new one.
    const quint32 id = m_nextStreamId++;
    m_streams.insert(id, Stream());
    reply(command.transactionId, AmfValue(id));
}

// Needs a stream made by createStream; anything else is dropped with a log line and no status.
// Whatever the stream did before is ended first, so a refused publish leaves it idle rather than
// back in its old role.
void ServerSession::onPublish(const CommandMessage &command) {
    PublishCommand publish;
    auto it = m_streams.find(command.streamId);
    if (it == m_streams.end() || !PublishCommand::decode(command, publish).ok()) {
        qCDebug(lcRtmpServer) << "session" << m_id << "dropped publish on stream"
                              << command.streamId;
        return;
    }
    const quint32 id = command.streamId;
    releaseStream(id);
    const QString name = streamName(publish.name);
    // The relay is asked last, only when streams are enabled and the name is not empty. Its
    // refusal gets the same BadName answer as the other two cases.
    if (!m_streamsEnabled || name.isEmpty() || !m_server->liveRelay()->publish(this, id, name)) {
        sendStreamStatus(id, QStringLiteral("error"), QStringLiteral("NetStream.Publish.BadName"),
                         QStringLiteral("%1 is not available.").arg(name));
        return;
    }
    it = m_streams.find(id);
    // onData() and onMedia() forward only for this role, so nothing reaches the relay before it
    // has accepted the name.
    it->role = Stream::Publishing;
    it->name = name;
    sendStreamBegin(id);
    sendStreamStatus(id, QStringLiteral("status"), QStringLiteral("NetStream.Publish.Start"),
                     QStringLiteral("%1 is now published.").arg(name));
    emit publishStarted(name);
}

// Works like onPublish(), with the old role ended first, but sends no status of its own on
// success: after the role is set, the relay takes over with the session and stream id.
void ServerSession::onPlay(const CommandMessage &command) {
    PlayCommand play;
    auto it = m_streams.find(command.streamId);
    if (it == m_streams.end() || !PlayCommand::decode(command, play).ok()) {
        qCDebug(lcRtmpServer) << "session" << m_id << "dropped play on stream" << command.streamId;
        return;
    }
    const quint32 id = command.streamId;
    releaseStream(id);
    const QString name = streamName(play.name);
    if (!m_streamsEnabled || name.isEmpty()) {
        sendStreamStatus(id, QStringLiteral("error"), QStringLiteral("NetStream.Play.Failed"),
                         QStringLiteral("Playing is not allowed here."));
        return;
    }
    it->role = Stream::Playing;
    it->name = name;
    m_server->liveRelay()->play(this, id, name);
    emit playStarted(name);
}

// Ends publishing or playing and leaves the stream idle but still known. Used for closeStream,
// deleteStream, a new publish or play on the same stream, and the end of the session. Unknown and
// idle streams are ignored, so calling it twice is harmless.
void ServerSession::releaseStream(quint32 streamId) {
    auto it = m_streams.find(streamId);
    if (it == m_streams.end() || it->role == Stream::Idle)
        return;
    // The copy keeps the old role and name for the relay, the status and the signal. The entry is
    // reset before any of them runs, so a nested call for the same stream finds it idle and
    // returns.
    const Stream stream = *it;
    it->role = Stream::Idle;
    it->name.clear();
    if (stream.role == Stream::Publishing) {
        m_server->liveRelay()->unpublish(this, streamId);
        // finish() sets Closed before it releases the streams, so a client that is gone is not
        // sent a status.
        if (m_state == State::Connected)
            sendStreamStatus(streamId, QStringLiteral("status"),
                             QStringLiteral("NetStream.Unpublish.Success"),
                             QStringLiteral("%1 is now unpublished.").arg(stream.name));
        emit publishStopped(stream.name);
    } else {
        m_server->liveRelay()->stopPlaying(this, streamId);
        emit playStopped(stream.name);
    }
}

// Data counts only on a stream this client is publishing. On idle, playing or unknown streams it
// is dropped without a log line, as media is in onMedia().
void ServerSession::onData(const DataMessage &data) {
    if (m_state != State::Connected)
        return;
    const auto it = m_streams.constFind(data.streamId);
    if (it != m_streams.constEnd() && it->role == Stream::Publishing)
        m_server->liveRelay()->data(this, data.streamId, data);
}

void ServerSession::onMedia(const RtmpMessage &message) {
    if (m_state != State::Connected)
        return;
    const auto it = m_streams.constFind(message.streamId);
    if (it != m_streams.constEnd() && it->role == Stream::Publishing)
        m_server->liveRelay()->media(this, message.streamId, message);
}

void ServerSession::onSharedObject(const SharedObjectMessage &message) {
    countRequest();
    if (m_state != State::Connected || !m_sharedObjectsEnabled) {
        qCDebug(lcRtmpServer) << "session" << m_id << "dropped shared object" << message.name;
        return;
    }
    if (message.events.size() > MaxSharedObjectEvents) {
        qCDebug(lcRtmpServer) << "session" << m_id << "dropped shared object" << message.name
                              << "with" << message.events.size() << "events";
        return;
    }
    m_amf3SharedObjects = message.amf3;
    const bool wantsUse =
        !message.events.isEmpty() && message.events.first().type == SharedObjectEvent::Use;
    SharedObjectHost *host = m_server->sharedObjectFor(this, message.name, wantsUse);
    if (!host) {
        if (wantsUse) {
            SharedObjectMessage refusal;
            refusal.name = message.name;
            SharedObjectEvent status = SharedObjectEvent::simple(SharedObjectEvent::Status);
            status.name = QStringLiteral("SharedObject.ObjectCreationFailed");
            status.level = QStringLiteral("error");
            refusal.events.append(status);
            sendSharedObject(refusal);
        }
        return;
    }
    QPointer<ServerSession> self(this);
    for (const SharedObjectEvent &event : message.events) {
        if (!self || m_state != State::Connected)
            return;
        switch (event.type) {
        case SharedObjectEvent::Use:
            // A client that uses an object again already has it: it gets nothing more.
            if (m_usedObjects.contains(host))
                break;
            m_usedObjects.append(host);
            host->subscribe(this);
            break;
        case SharedObjectEvent::Release:
            m_usedObjects.removeAll(host);
            host->unsubscribe(this);
            m_server->releaseIfIdle(host);
            break;
        case SharedObjectEvent::RequestChange:
            host->clientChange(this, event.name, event.value);
            break;
        case SharedObjectEvent::RequestRemove:
            host->clientRemove(this, event.name);
            break;
        case SharedObjectEvent::SendMessage:
            host->clientSend(this, event.name, event.arguments);
            break;
        default:
            qCDebug(lcRtmpServer) << "session" << m_id << "dropped shared object event"
                                  << event.type;
            break;
        }
    }
}

void ServerSession::sendMessage(const RtmpMessage &message) {
    m_session->send(message);
    checkBacklog();
}

void ServerSession::sendData(const DataMessage &data) {
    m_session->sendData(data);
    checkBacklog();
}

void ServerSession::sendSharedObject(const SharedObjectMessage &message) {
    SharedObjectMessage copy = message;
    copy.amf3 = m_amf3SharedObjects;
    m_session->sendSharedObject(copy);
    checkBacklog();
}

void ServerSession::sendStreamStatus(quint32 streamId, const QString &level, const QString &code,
                                     const QString &description) {
    OnStatusCommand status;
    status.streamId = streamId;
    status.level = level;
    status.code = code;
    status.description = description;
    sendCommand(status.encode());
}

void ServerSession::sendStreamBegin(quint32 streamId) {
    m_session->sendUserControl(UserControl::streamBegin(streamId));
}

void ServerSession::sendStreamEof(quint32 streamId) {
    m_session->sendUserControl(UserControl::streamEof(streamId));
}

void ServerSession::finish(const RtmpStatus &status) {
    if (m_state == State::Closed)
        return;
    m_connectTimer->stop();
    m_backlogTimer->stop();
    const bool wasConnected = m_state == State::Connected;
    m_state = State::Closed;
    m_error = status;
    if (wasConnected)
        qCInfo(lcRtmpServer).noquote() << "session" << m_id << "ended:" << status.text();
    for (const quint32 id : m_streams.keys())
        releaseStream(id);
    m_streams.clear();
    for (const QPointer<SharedObjectHost> &host : std::as_const(m_usedObjects)) {
        if (host) {
            host->unsubscribe(this);
            m_server->releaseIfIdle(host);
        }
    }
    m_usedObjects.clear();
    emit closed();
    m_server->onSessionClosed(this);
}

// Disconnecting first keeps abort() from reaching finish(), so no signal is emitted and neither
// the relay nor the server is called back while the server goes away.
void ServerSession::shutdown() {
    m_session->disconnect(this);
    m_state = State::Closed;
    m_connectTimer->stop();
    m_session->abort(RtmpStatus(RtmpError::LocalClose));
}

} // namespace rtmp
