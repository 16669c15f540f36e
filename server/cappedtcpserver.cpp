/*
 * Adds up what a socket has waiting at each readyRead and aborts the connection once the sum
 * passes the budget. CappedTcpServer applies this to each connection it hands out, and
 * CappedSslServer uses the same function.
 */
#include "cappedtcpserver.h"
#include "devserverlog.h"

#include <QTcpSocket>

#include <memory>

namespace devserver {

void watchBudget(QTcpSocket *socket, qint64 budgetBytes) {
    auto received = std::make_shared<qint64>(0);
    QObject::connect(socket, &QIODevice::readyRead, socket, [socket, received, budgetBytes] {
        *received += socket->bytesAvailable();
        if (*received > budgetBytes) {
            qCWarning(lcServer) << "dropping" << socket->peerAddress().toString() << "after"
                                << *received << "bytes";
            socket->abort();
        }
    });
    // Sending an answer starts the count again, so a connection kept open has the full budget for
    // its next request.
    QObject::connect(socket, &QIODevice::bytesWritten, socket, [received] { *received = 0; });
}

CappedTcpServer::CappedTcpServer(qint64 budgetBytes, QObject *parent)
    : QTcpServer(parent)
    , m_budget(budgetBytes) {}

QTcpSocket *CappedTcpServer::nextPendingConnection() {
    QTcpSocket *socket = QTcpServer::nextPendingConnection();
    if (socket)
        watchBudget(socket, m_budget);
    return socket;
}

} // namespace devserver
