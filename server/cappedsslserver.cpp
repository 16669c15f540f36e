#include "cappedsslserver.h"
#include "cappedtcpserver.h"

#include <QTcpSocket>

namespace devserver {

CappedSslServer::CappedSslServer(qint64 budgetBytes, QObject *parent)
    : QSslServer(parent)
    , m_budget(budgetBytes) {}

QTcpSocket *CappedSslServer::nextPendingConnection() {
    QTcpSocket *socket = QSslServer::nextPendingConnection();
    // Before the HTTP server connects its own handler, so the budget sees each chunk first.
    if (socket)
        watchBudget(socket, m_budget);
    return socket;
}

} // namespace devserver
