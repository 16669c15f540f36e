/*
 * Takes one connection attempt from URL to the answer of the connect command and then serves the
 * open connection. connect() opens a socket, onSocketConnected() puts an RtmpSession on it,
 * onSessionOpen() sends the command and onCommand() reads the reply, with m_phase telling the
 * callbacks which step is current. The ways to end a connection all go through teardown(), which
 * is silent; the caller then decides whether to report. A failed digest handshake loops back to
 * openSocket() once.
 */
#include "netconnection.h"

#include "callbacktarget.h"
#include "clock.h"
#include "connectcommand.h"
#include "rtmplog.h"
#include "rtmpsession.h"
#include "streamcommands.h"
#include "systemclock.h"

#include <QSslSocket>
#include <QTcpSocket>

namespace rtmp {

namespace {

const QString Success = QStringLiteral("NetConnection.Connect.Success");
const QString Rejected = QStringLiteral("NetConnection.Connect.Rejected");
const QString Failed = QStringLiteral("NetConnection.Connect.Failed");
const QString Closed = QStringLiteral("NetConnection.Connect.Closed");

// What a mobile player of this kind reports as its version.
const QString DefaultFlashVersion = QStringLiteral("AND 11,1,115,81");

// Server calls that only probe bandwidth; answered when they ask, never shown to the client.
bool isBandwidthProbe(const QString &method) {
    return method == QLatin1String("onBWDone") || method == QLatin1String("_onbwdone") ||
           method == QLatin1String("onBWCheck") || method == QLatin1String("_onbwcheck");
}

// Sorts socket errors into the few kinds the client tells apart; the socket's own text is kept as
// detail in each case.
RtmpStatus socketStatus(QAbstractSocket *socket, QAbstractSocket::SocketError error) {
    switch (error) {
    case QAbstractSocket::HostNotFoundError:
        return RtmpStatus(RtmpError::HostNotFound, socket->errorString());
    case QAbstractSocket::ConnectionRefusedError:
        return RtmpStatus(RtmpError::ConnectionRefused, socket->errorString());
    case QAbstractSocket::SslHandshakeFailedError:
    case QAbstractSocket::SslInternalError:
    case QAbstractSocket::SslInvalidUserDataError:
        return RtmpStatus(RtmpError::TlsError, socket->errorString());
    default:
        return RtmpStatus(RtmpError::SocketError, socket->errorString());
    }
}

} // namespace

NetConnection::NetConnection(QObject *parent)
    : QObject(parent)
    , m_flashVersion(DefaultFlashVersion) {}

NetConnection::~NetConnection() {
    // Drops the connection without a report, so no netStatus is emitted from a destructor.
    teardown();
}

void NetConnection::setClock(Clock *clock) {
    if (clock == m_clock)
        return;
    // The timer belongs to the clock it was made from, so it cannot be kept; the next
    // startConnectTimer() makes one from the new clock.
    m_clock = clock;
    if (m_connectTimer) {
        // Possibly inside its own timeout: let it go from the event loop.
        m_connectTimer->stop();
        m_connectTimer->deleteLater();
        m_connectTimer = nullptr;
    }
}

Clock *NetConnection::clock() const {
    return m_clock ? m_clock.data() : SystemClock::shared();
}

void NetConnection::startConnectTimer() {
    if (!m_connectTimer) {
        // A server that takes the TCP connection and then says nothing must not hold the
        // attempt open until the system gives up. The deadline spans the plain-handshake
        // retry; once the attempt has ended, a late timeout finds the connection idle.
        m_connectTimer = clock()->createTimer(this);
        QObject::connect(m_connectTimer, &Timer::timeout, this, [this] {
            if (m_phase != Phase::Idle && m_phase != Phase::Connected)
                fail(RtmpStatus(RtmpError::Timeout,
                                QStringLiteral("after %1 ms").arg(m_connectTimeoutMs)));
        });
    }
    m_connectTimer->start(m_connectTimeoutMs, 1);
}

void NetConnection::setClient(CallbackTarget *target) {
    m_client = target;
}

void NetConnection::setSslConfiguration(const QSslConfiguration &configuration) {
    m_ssl = configuration;
    m_sslSet = true;
}

bool NetConnection::connected() const {
    return m_phase == Phase::Connected;
}

void NetConnection::connect(const QString &url, const QList<AmfValue> &args) {
    // Also raises m_generation, which makes a queued report of the previous attempt void.
    teardown();
    m_uri = url;
    m_url = RtmpUrl::parse(url);
    m_args = args;
    m_plainRetry = false;
    m_phase = Phase::Connecting;
    if (!m_url.isValid()) {
        // Reported from the event loop like every other outcome, after the caller has had
        // the chance to listen.
        const quint64 generation = m_generation;
        QMetaObject::invokeMethod(
            this,
            [this, generation] {
                // A close() or another connect() before this runs has raised the generation, so
                // the old URL's failure is not reported against the newer attempt.
                if (generation == m_generation)
                    fail(RtmpStatus(RtmpError::InvalidUrl, m_uri));
            },
            Qt::QueuedConnection);
        return;
    }
    // teardown() leaves the timer running, so a deadline from an earlier attempt has to be
    // restarted or stopped here; otherwise it could end this one.
    if (m_connectTimeoutMs > 0)
        startConnectTimer();
    else if (m_connectTimer)
        m_connectTimer->stop();
    openSocket();
}

// Used for the first try and for the plain retry. It does not touch the timer, so both share one
// deadline.
void NetConnection::openSocket() {
    m_phase = Phase::Connecting;
    if (m_url.isSecure()) {
        auto *ssl = new QSslSocket(this);
        if (m_sslSet)
            ssl->setSslConfiguration(m_ssl);
        // Has to follow setSslConfiguration(), because a configuration carries its own verify mode
        // and would replace this one.
        ssl->setPeerVerifyMode(QSslSocket::VerifyPeer);
        // encrypted, not connected: the RTMP handshake must not start before TLS is up.
        QObject::connect(ssl, &QSslSocket::encrypted, this, &NetConnection::onSocketConnected);
        m_socket = ssl;
    } else {
        m_socket = new QTcpSocket(this);
        QObject::connect(m_socket, &QTcpSocket::connected, this, &NetConnection::onSocketConnected);
    }
    QTcpSocket *socket = m_socket;
    QObject::connect(socket, &QAbstractSocket::errorOccurred, this,
                     [this, socket](QAbstractSocket::SocketError error) {
                         // The captured pointer filters out errors from a socket that has since
                         // been replaced. Once the phase has moved on, failures arrive through
                         // onSessionClosed() instead.
                         if (socket == m_socket && m_phase == Phase::Connecting)
                             fail(socketStatus(socket, error));
                     });
    if (auto *ssl = qobject_cast<QSslSocket *>(m_socket))
        ssl->connectToHostEncrypted(m_url.host(), m_url.port());
    else
        m_socket->connectToHost(m_url.host(), m_url.port());
}

void NetConnection::onSocketConnected() {
    if (m_phase != Phase::Connecting)
        return;
    m_phase = Phase::Handshaking;
    m_socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    m_session = new RtmpSession(RtmpSession::Role::Client, this);
    m_session->setLimits(m_limits);
    m_session->setHandshakeMode(m_plainRetry ? Handshake::Mode::Plain : Handshake::Mode::Digest);
    // Connected before start(), so that nothing the session emits from there on is missed.
    QObject::connect(m_session, &RtmpSession::handshakeCompleted, this,
                     &NetConnection::onSessionOpen);
    QObject::connect(m_session, &RtmpSession::commandReceived, this, &NetConnection::onCommand);
    QObject::connect(m_session, &RtmpSession::closed, this, &NetConnection::onSessionClosed);
    m_session->start(m_socket);
}

void NetConnection::onSessionOpen() {
    m_phase = Phase::Requesting;
    ConnectCommand connect;
    connect.app = m_url.appPath();
    connect.flashVer = m_flashVersion;
    connect.tcUrl = m_url.tcUrl();
    connect.arguments = m_args;
    m_session->setOutgoingChunkSize(4096);
    m_session->sendCommand(connect.encode());
}

void NetConnection::onCommand(const CommandMessage &command) {
    if (command.streamId != 0)
        return; // a stream's, for its NetStream
    const bool result = command.name == QLatin1String("_result");
    if (result || command.name == QLatin1String("_error")) {
        // removeOne() comes first so that an _error also clears the entry. For example, if a
        // NetStream left transaction 4 behind and its _result carries 7, stream 7 is deleted here,
        // as no object is left to do it.
        if (m_abandonedStreams.removeOne(command.transactionId) && result &&
            command.argument(0).isNumber()) {
            m_session->sendCommand(
                DeleteStreamCommand{quint32(command.argument(0).toNumber())}.encode());
            return;
        }
        // The answer to connect is the one with transaction id 1, and it counts only while the
        // request is open; a second one finds another phase and is ignored.
        if (m_phase != Phase::Requesting || command.transactionId != 1)
            return; // answers to a NetStream's createStream, or stray ones
        const AmfValue info = command.argument(0);
        if (result) {
            // Set before the report, so a listener already sees connected() as true and can create
            // streams or make calls.
            m_phase = Phase::Connected;
            if (m_connectTimer)
                m_connectTimer->stop();
            report(Success, info);
            return;
        }
        const QString code = info.property(u"code").toString();
        // The connection is cleared before the report, so a listener may call connect() again at
        // once without the new attempt being torn down here.
        teardown();
        report(code.isEmpty() ? Rejected : code, info);
        return;
    }
    if (command.name == QLatin1String("close")) { // the server ends the connection
        // Read before teardown(), which resets the phase to Idle.
        const bool wasConnected = connected();
        teardown();
        if (wasConnected)
            report(Closed, statusObject(QStringLiteral("status"), Closed));
        else
            fail(RtmpStatus(RtmpError::PeerClosed, QStringLiteral("close before connect")));
        return;
    }
    handleServerCall(command);
}

void NetConnection::handleServerCall(const CommandMessage &command) {
    bool handled = false;
    // The callback target runs foreign code that may close or delete this connection. The guard
    // and the m_session check below must therefore come before any further use of members.
    QPointer<NetConnection> self(this);
    if (isBandwidthProbe(command.name))
        handled = true;
    else if (m_client)
        handled = m_client->invoke(command.name, command.arguments);
    else
        qCDebug(lcRtmp) << "server call" << command.name << "without a callback target";
    // Transaction id 0 marks a call that expects no result, so none is sent, even if nobody
    // handled it.
    if (!self || !m_session || command.transactionId == 0)
        return;
    // The server waits for an answer to calls with a transaction id.
    ResultCommand answer =
        handled ? ResultCommand::success(command.transactionId, AmfValue::null())
                : ResultCommand::failure(command.transactionId,
                                         statusObject(QStringLiteral("error"),
                                                      QStringLiteral("NetConnection.Call.Failed"),
                                                      command.name));
    m_session->sendCommand(answer.encode());
}

void NetConnection::call(const QString &method, const QList<AmfValue> &args) {
    // Calls are not queued: one made before Success is lost, with just a debug line.
    if (m_phase != Phase::Connected || !m_session) {
        qCDebug(lcRtmp) << "call" << method << "while not connected";
        return;
    }
    m_session->sendCommand(CommandMessage(method, 0, AmfValue::null(), args));
}

void NetConnection::onSessionClosed(const RtmpStatus &status) {
    const Phase phase = m_phase;
    // Only a loss during the first handshake leads here. m_plainRetry stays set until the next
    // connect(), so a second loss is reported as a failure, and a close from our own side is not
    // retried.
    if (phase == Phase::Handshaking && !m_plainRetry && status.error() != RtmpError::LocalClose) {
        // Some servers drop a digest C1 they do not like; try once more with the plain form.
        qCInfo(lcRtmp).noquote() << "digest handshake failed, retrying plain:" << status.text();
        // teardown() sets the phase to Idle, so the new phase has to be set after it.
        teardown();
        m_phase = Phase::Connecting;
        m_plainRetry = true;
        openSocket();
        return;
    }
    // The saved phase decides what is said: Closed after Success, Failed during an attempt,
    // nothing if it was already Idle.
    teardown();
    if (phase == Phase::Connected)
        report(Closed, statusObject(QStringLiteral("status"), Closed, status.text()));
    else if (phase != Phase::Idle)
        fail(status);
}

// Closing an attempt that has not succeeded yet is silent: neither Failed nor Closed follows.
void NetConnection::close() {
    const bool wasConnected = connected();
    teardown();
    if (wasConnected)
        report(Closed, statusObject(QStringLiteral("status"), Closed));
}

void NetConnection::fail(const RtmpStatus &status) {
    const RtmpStatus full = status.withContext(QStringLiteral("connecting to %1").arg(m_uri));
    qCInfo(lcRtmp).noquote() << full.text();
    teardown();
    report(Failed, statusObject(QStringLiteral("error"), Failed, full.text()));
}

// Callers make this their last step and touch no member afterwards, since a listener may start a
// new connection from inside the signal.
void NetConnection::report(const QString &code, const AmfValue &info) {
    emit netStatus(code, info);
}

// Safe to repeat: fail() runs it again after callers that have already done so, and with both
// pointers null only the counters and the phase change.
void NetConnection::teardown() {
    ++m_generation;
    m_abandonedStreams.clear();
    m_phase = Phase::Idle;
    if (m_session) {
        // Cutting the signals before close() keeps a closed signal from coming back into
        // onSessionClosed(). Only this object's connections go; a NetStream keeps its own.
        m_session->disconnect(this);
        m_session->close();
        // Deferred because this often runs inside one of the session's own signals.
        m_session->deleteLater();
        m_session = nullptr;
    }
    if (m_socket) {
        QTcpSocket *socket = m_socket;
        m_socket = nullptr;
        socket->disconnect(this);
        // Let queued bytes (a last call) leave before the socket goes.
        if (socket->state() == QAbstractSocket::UnconnectedState)
            socket->deleteLater();
        else
            QObject::connect(socket, &QAbstractSocket::disconnected, socket, &QObject::deleteLater);
        // Comes after the deleteLater connection, because with nothing left to write the socket
        // can disconnect at once. From here on it lives by itself, while a retry may already be
        // opening the next one.
        socket->disconnectFromHost();
    }
}

} // namespace rtmp
