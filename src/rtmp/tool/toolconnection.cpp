/*
 * Wraps a client connection and turns its status codes into a few signals. A successful connect
 * gives ready(); any other status gives ended(), unless closeWhenSent() has begun, after which
 * finished() is the last word.
 */
#include "toolconnection.h"

#include "clock.h"
#include "commandmessage.h"
#include "netconnection.h"
#include "rtmpsession.h"
#include "tooloutput.h"

namespace {

// What the client library answers or keeps for itself; everything else is the server's call.
bool isProtocolReply(const QString &name) {
    // These names answer calls the client made, so they are not printed as calls by the server.
    return name == QLatin1String("_result") || name == QLatin1String("_error") ||
           name == QLatin1String("onStatus");
}

constexpr int DrainPollMs = 20;
constexpr int DrainLimitMs = 5000;

} // namespace

ToolConnection::ToolConnection(QObject *parent)
    : QObject(parent)
    , m_connection(new rtmp::NetConnection(this)) {
    QObject::connect(m_connection, &rtmp::NetConnection::netStatus, this,
                     &ToolConnection::onStatus);
}

Clock *ToolConnection::clock() const {
    return m_connection->clock();
}

void ToolConnection::open(const QString &url, const QList<rtmp::AmfValue> &args) {
    m_connection->connect(url, args);
}

void ToolConnection::onStatus(const QString &code, const rtmp::AmfValue &info) {
    tooloutput::line(QStringLiteral("status %1 %2").arg(code, tooloutput::json(info)));
    if (code == QLatin1String("NetConnection.Connect.Success")) {
        m_wasConnected = true;
        // Calls that arrive behind the answer come through here as well.
        if (rtmp::RtmpSession *session = m_connection->session())
            QObject::connect(session, &rtmp::RtmpSession::commandReceived, this,
                             &ToolConnection::onCommand);
        // Emitted after onCommand is hooked up, so calls triggered by the handlers of ready() are
        // printed too.
        emit ready();
    } else if (!m_closing) {
        emit ended();
    }
}

void ToolConnection::onCommand(const rtmp::CommandMessage &command) {
    // Stream 0 carries the connection's own commands; those of other streams are left out.
    if (command.streamId != 0 || isProtocolReply(command.name))
        return;
    tooloutput::line(
        QStringLiteral("call %1 %2").arg(command.name, tooloutput::json(command.arguments)));
}

void ToolConnection::closeWhenSent() {
    // Set first, so the status that closing causes does not come out as ended().
    m_closing = true;
    Timer *poll = clock()->createTimer(this);
    QObject::connect(poll, &Timer::timeout, this, [this, poll](int tick) {
        rtmp::RtmpSession *session = m_connection->session();
        // Polls until the send queue is empty or the session is gone, but gives up at tick 250, as
        // 250 * 20 reaches 5000 ms.
        if (session && session->bytesToWrite() > 0 && tick * DrainPollMs < DrainLimitMs)
            return;
        poll->stop();
        poll->deleteLater();
        m_connection->close();
        emit finished();
    });
    poll->start(DrainPollMs, 0);
}
