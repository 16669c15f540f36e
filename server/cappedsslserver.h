#pragma once

#include <QSslServer>

namespace devserver {

// A TLS listener that drops a connection once it has sent more than a byte budget. The HTTP
// server library reads whole request bodies into memory before any handler sees them, so the
// cap has to sit on the socket.
class CappedSslServer : public QSslServer {
    Q_OBJECT
public:
    explicit CappedSslServer(qint64 budgetBytes, QObject *parent = nullptr);

    QTcpSocket *nextPendingConnection() override;

private:
    qint64 m_budget;
};

} // namespace devserver
