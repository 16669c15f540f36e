#include "silenthost.h"

SilentHost::SilentHost(QObject *parent)
    : QObject(parent) {
    connect(&m_server, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket *socket = m_server.nextPendingConnection()) {
            const qsizetype index = m_sockets.size();
            m_sockets.append(socket);
            m_closed.append(false);
            // What the client sends is read and dropped: it is never answered.
            connect(socket, &QTcpSocket::readyRead, socket, [socket] { socket->readAll(); });
            connect(socket, &QTcpSocket::disconnected, this,
                    [this, index] { m_closed[index] = true; });
        }
    });
}

SilentHost::~SilentHost() {
    for (const QPointer<QTcpSocket> &socket : std::as_const(m_sockets)) {
        if (socket)
            socket->abort();
    }
}

bool SilentHost::open() {
    return m_server.listen(QHostAddress::LocalHost, 0);
}

int SilentHost::openFrom(int first) const {
    int open = 0;
    for (qsizetype i = first; i < m_closed.size(); ++i)
        open += m_closed.at(i) ? 0 : 1;
    return open;
}
