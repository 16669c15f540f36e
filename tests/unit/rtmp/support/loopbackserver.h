#pragma once

#include "connectcommand.h"
#include "rtmpsession.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QSslConfiguration>
#include <QTcpServer>
#include <functional>
#include <memory>

namespace rtmptest {

// A small RTMP server on a free loopback port, built on the server role of the transport,
// that answers connect, createStream, publish and play the way common servers do and records
// what clients send. Tests change its answers through the hooks.
class LoopbackServer : public QObject {
    Q_OBJECT
public:
    explicit LoopbackServer(QObject *parent = nullptr);

    bool listen();
    // rtmps: TLS with this configuration's certificate and key.
    bool listenTls(const QSslConfiguration &configuration);
    quint16 port() const { return m_server ? m_server->serverPort() : 0; }
    QString url(const QString &path) const;

    // Closes the connection instead of answering a digest C1 (a server that wants the plain
    // form).
    bool dropDigestHello = false;
    // Answers connect; the default accepts. Return false to leave the connect unanswered.
    std::function<bool(rtmp::RtmpSession *, const rtmp::ConnectCommand &)> onConnect;
    // Sees every other command first; return true when it handled the command.
    std::function<bool(rtmp::RtmpSession *, const rtmp::CommandMessage &)> onCommand;

    rtmp::RtmpSession *session() const {
        return m_sessions.isEmpty() ? nullptr : m_sessions.last();
    }
    int connectionCount() const { return m_connections; }

    QList<rtmp::ConnectCommand> connects;
    QList<rtmp::CommandMessage> commands; // everything but connect
    QList<rtmp::RtmpMessage> media;
    QList<rtmp::DataMessage> data;
    QList<rtmp::UserControl> userControls;
    QList<rtmp::SharedObjectMessage> sharedObjects;

    static bool acceptConnect(rtmp::RtmpSession *session, double transactionId);

private:
    void onNewConnection();
    void startSession(QTcpSocket *socket);
    void handleCommand(rtmp::RtmpSession *session, const rtmp::CommandMessage &command);

    std::unique_ptr<QTcpServer> m_server;
    bool m_tls = false;
    QList<QPointer<rtmp::RtmpSession>> m_sessions;
    int m_connections = 0;
    double m_nextStream = 1;
};

} // namespace rtmptest
