#pragma once

#include <QTcpServer>

namespace devserver {

// Aborts socket once it has received more than budgetBytes since the server last answered on it
// (so the budget bounds one request, also on a kept-alive connection). Call before anyone else
// reads from it, so that its readyRead handler runs first and sees each chunk as it arrives.
void watchBudget(QTcpSocket *socket, qint64 budgetBytes);

// A plain TCP listener whose connections are held to a byte budget (see CappedSslServer).
class CappedTcpServer : public QTcpServer {
    Q_OBJECT
public:
    explicit CappedTcpServer(qint64 budgetBytes, QObject *parent = nullptr);

    QTcpSocket *nextPendingConnection() override;

private:
    qint64 m_budget;
};

} // namespace devserver
