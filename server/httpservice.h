#pragma once

#include "bodybudget.h"
#include "httpconnection.h"
#include "httpmessage.h"
#include "httprequestparser.h"
#include "listener.h"

#include <QHostAddress>
#include <QObject>
#include <QSslConfiguration>

class Clock;

namespace devserver {

// An HTTP/1.1 server over a Listener: each connection is an HttpConnection answering through
// one handler, with the service's limits, timeouts and body budget.
class HttpService : public QObject {
    Q_OBJECT
public:
    HttpService(const QString &name, Clock *clock, HttpHandler handler, QObject *parent = nullptr);
    ~HttpService() override;

    void setLimits(const HttpLimits &limits) { m_limits = limits; }
    const HttpLimits &limits() const { return m_limits; }
    void setTimeouts(const HttpTimeouts &timeouts) { m_timeouts = timeouts; }
    const HttpTimeouts &timeouts() const { return m_timeouts; }
    void setBodyBudget(qint64 bytes) { m_budget.setTotal(bytes); }
    const BodyBudget &bodyBudget() const { return m_budget; }
    // Set before listen(); TLS when a configuration is given.
    Listener *listener() const { return m_listener; }
    void setTlsConfiguration(const QSslConfiguration &configuration);

    bool listen(const QHostAddress &address, quint16 port);
    void close();
    quint16 port() const { return m_listener->serverPort(); }
    int connectionCount() const;
    // Connections past their handshake in that phase now.
    int connectionsIn(HttpExchange::Phase phase) const;
    // Answers written and not yet taken by their clients, over all connections.
    qint64 pendingOutput() const;

private:
    void serve(QTcpSocket *socket);

    Clock *m_clock;
    HttpHandler m_handler;
    HttpLimits m_limits;
    HttpTimeouts m_timeouts;
    BodyBudget m_budget{64 * 1024 * 1024};
    Listener *m_listener;
};

} // namespace devserver
