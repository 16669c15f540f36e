#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>

// A loopback port that passes every connection on to another port, byte for byte: the one
// development server then answers under several host addresses (as the client's four hosts),
// and a "server" can go down and come back by closing and reopening the port.
class PortForwarder : public QObject {
    Q_OBJECT
public:
    explicit PortForwarder(quint16 target, QObject *parent = nullptr);
    ~PortForwarder() override;

    // Listens on port (0 picks one); false when it cannot.
    bool open(quint16 port = 0);
    // Stops listening and cuts every forwarded connection.
    void close();
    quint16 port() const { return m_port; }
    QString host() const { return QStringLiteral("127.0.0.1:%1").arg(m_port); }
    int connections() const { return m_connections; }

private:
    void onConnection();

    quint16 m_target;
    quint16 m_port = 0;
    QTcpServer m_server;
    QList<QPointer<QTcpSocket>> m_sockets;
    int m_connections = 0;
};
