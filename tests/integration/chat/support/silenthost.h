#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>

// A loopback host that accepts every connection and never says a word: an RTMP client that
// connects to it stays in its handshake, as with a server that answers late. It tells which
// of the connections it accepted the client still holds open.
class SilentHost : public QObject {
    Q_OBJECT
public:
    explicit SilentHost(QObject *parent = nullptr);
    ~SilentHost() override;

    bool open();
    QString host() const { return QStringLiteral("127.0.0.1:%1").arg(m_server.serverPort()); }
    // Connections accepted so far.
    int accepted() const { return int(m_sockets.size()); }
    // Of the connections accepted from the first-th on, those the client has not closed.
    int openFrom(int first = 0) const;

private:
    QTcpServer m_server;
    QList<QPointer<QTcpSocket>> m_sockets;
    QList<bool> m_closed;
};
