/*
 * Accepts TCP or TLS connections, wraps each accepted socket in a server-side RtmpSession and
 * answers the commands that session reports. A connection goes from onNewConnection(), where an
 * unwanted hello can be dropped, to startSession(), which routes the session's signals into the
 * public lists, and commands then reach handleCommand(). The lists and the stream counter are
 * shared by all connections.
 */
#include "loopbackserver.h"

#include "streamcommands.h"

#include <QSslServer>
#include <QTcpSocket>

using namespace rtmp;

namespace rtmptest {

LoopbackServer::LoopbackServer(QObject *parent)
    : QObject(parent) {}

bool LoopbackServer::listen() {
    m_server = std::make_unique<QTcpServer>();
    connect(m_server.get(), &QTcpServer::newConnection, this, &LoopbackServer::onNewConnection);
    return m_server->listen(QHostAddress::LocalHost, 0);
}

bool LoopbackServer::listenTls(const QSslConfiguration &configuration) {
    auto server = std::make_unique<QSslServer>();
    server->setSslConfiguration(configuration);
    m_server = std::move(server);
    m_tls = true;
    // QSslServer queues a socket once its TLS handshake is done, and this signal reports that
    // moment; newConnection can fire while the queue is still empty.
    connect(m_server.get(), &QTcpServer::pendingConnectionAvailable, this,
            &LoopbackServer::onNewConnection);
    return m_server->listen(QHostAddress::LocalHost, 0);
}

// Needs a successful listen() or listenTls() first, as the port is chosen by the system there. The
// path comes without a leading slash.
QString LoopbackServer::url(const QString &path) const {
    return QStringLiteral("%1://127.0.0.1:%2/%3")
        .arg(m_tls ? QStringLiteral("rtmps") : QStringLiteral("rtmp"))
        .arg(port())
        .arg(path);
}

bool LoopbackServer::acceptConnect(RtmpSession *session, double transactionId) {
    session->sendWindowAckSize(2500000);
    session->sendPeerBandwidth(2500000, 2);
    session->setOutgoingChunkSize(4096);
    AmfValue properties = AmfValue::object();
    properties.appendProperty("fmsVer", "FMS/3,5,7,7009");
    properties.appendProperty("capabilities", 31);
    AmfValue info =
        statusObject(QStringLiteral("status"), QStringLiteral("NetConnection.Connect.Success"),
                     QStringLiteral("Connection succeeded."));
    info.appendProperty("objectEncoding", 0);
    session->sendCommand(ResultCommand::success(transactionId, info, properties).encode());
    session->sendCommand(CommandMessage(QStringLiteral("onBWDone"), 0, {}, {AmfValue(8192)}));
    return true;
}

void LoopbackServer::onNewConnection() {
    // One signal may stand for several waiting connections, so the queue is emptied each time.
    while (QTcpSocket *socket = m_server->nextPendingConnection()) {
        ++m_connections;
        socket->setParent(this);
        if (!dropDigestHello) {
            startSession(socket);
            continue;
        }
        // Wait for C0+C1 and look at its version before the session sees it.
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] {
            // 1537 is the one byte of C0 plus the 1536 of C1. Fewer bytes mean waiting for the
            // next readyRead().
            if (socket->bytesAvailable() < 1537 || socket->property("started").toBool())
                return;
            // Bytes 5 to 8 are the version, after C0 and the four-byte time; a nonzero one marks
            // the digest form. Peeking leaves the hello in the socket for the session to read.
            const QByteArray hello = socket->peek(9);
            if (hello.mid(5, 4) != QByteArray(4, '\0')) {
                socket->abort();
                return;
            }
            socket->setProperty("started", true);
            // Removes this handler, so that from here on the session alone reacts to incoming
            // bytes.
            socket->disconnect(this);
            startSession(socket);
        });
    }
}

void LoopbackServer::startSession(QTcpSocket *socket) {
    // The socket owns the session, so both go together and the QPointer in m_sessions turns null.
    auto *session = new RtmpSession(RtmpSession::Role::Server, socket);
    m_sessions.append(session);
    connect(session, &RtmpSession::commandReceived, this,
            [this, session](const CommandMessage &c) { handleCommand(session, c); });
    connect(session, &RtmpSession::mediaReceived, this,
            [this](const RtmpMessage &m) { media.append(m); });
    connect(session, &RtmpSession::dataReceived, this,
            [this](const DataMessage &d) { data.append(d); });
    connect(session, &RtmpSession::userControlReceived, this,
            [this](const UserControl &u) { userControls.append(u); });
    connect(session, &RtmpSession::sharedObjectReceived, this,
            [this](const SharedObjectMessage &s) { sharedObjects.append(s); });
    // Started after the connections above, so that no message can arrive before its list is hooked
    // up.
    session->start(socket);
}

void LoopbackServer::handleCommand(RtmpSession *session, const CommandMessage &command) {
    if (command.name == QLatin1String("connect")) {
        ConnectCommand connect;
        ConnectCommand::decode(command, connect);
        connects.append(connect);
        if (onConnect)
            onConnect(session, connect);
        else
            acceptConnect(session, command.transactionId);
        return;
    }
    // Recorded before the hook runs, so commands the hook handles are listed too.
    commands.append(command);
    if (onCommand && onCommand(session, command))
        return;
    if (command.name == QLatin1String("createStream")) {
        // Stream ids count up from 1 across all connections: a second client's first stream gets 2
        // if the first client took 1.
        session->sendCommand(
            ResultCommand::success(command.transactionId, AmfValue(m_nextStream++)).encode());
    } else if (command.name == QLatin1String("publish") || command.name == QLatin1String("play")) {
        const bool publish = command.name == QLatin1String("publish");
        // A player is told that the stream begins before it gets the Play.Start status; a
        // publisher gets the status alone.
        if (!publish)
            session->sendUserControl(UserControl::streamBegin(command.streamId));
        OnStatusCommand status;
        status.streamId = command.streamId;
        status.code = publish ? QStringLiteral("NetStream.Publish.Start")
                              : QStringLiteral("NetStream.Play.Start");
        session->sendCommand(status.encode());
    }
}

} // namespace rtmptest
