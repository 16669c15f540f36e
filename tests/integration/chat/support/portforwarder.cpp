/*
 * Pairs each accepted connection with an outgoing one to the target port and copies the bytes both
 * ways. When one side disconnects, the other is told to disconnect too.
 */
#include "portforwarder.h"

PortForwarder::PortForwarder(quint16 target, QObject *parent)
    : QObject(parent)
    , m_target(target) {
    connect(&m_server, &QTcpServer::newConnection, this, &PortForwarder::onConnection);
}

PortForwarder::~PortForwarder() {
    close();
}

bool PortForwarder::open(quint16 port) {
    if (!m_server.listen(QHostAddress::LocalHost, port))
        return false;
    m_port = m_server.serverPort();
    return true;
}

void PortForwarder::close() {
    m_server.close();
    // The sockets are held by QPointer because a finished pair deletes itself while its entries
    // stay in the list.
    for (const QPointer<QTcpSocket> &socket : std::as_const(m_sockets)) {
        if (socket)
            socket->abort();
    }
    m_sockets.clear();
}

void PortForwarder::onConnection() {
    while (QTcpSocket *in = m_server.nextPendingConnection()) {
        ++m_connections;
        // The outgoing socket is a child of the incoming one, so deleting the incoming one removes
        // both.
        auto *out = new QTcpSocket(in);
        m_sockets << in << out;
        // Bytes that come before the outgoing side is connected stay in the incoming socket's
        // buffer; the connected handler below sends them.
        connect(in, &QTcpSocket::readyRead, out, [in, out] {
            if (out->state() == QAbstractSocket::ConnectedState)
                out->write(in->readAll());
        });
        connect(out, &QTcpSocket::connected, in, [in, out] { out->write(in->readAll()); });
        connect(out, &QTcpSocket::readyRead, in, [in, out] { in->write(out->readAll()); });
        connect(in, &QTcpSocket::disconnected, out, &QTcpSocket::disconnectFromHost);
        connect(out, &QTcpSocket::disconnected, in, &QTcpSocket::disconnectFromHost);
        connect(in, &QTcpSocket::disconnected, in, &QObject::deleteLater);
        out->connectToHost(QHostAddress::LocalHost, m_target);
    }
}
