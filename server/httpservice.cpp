#include "httpservice.h"

#include <QPointer>
#include <QTcpSocket>

namespace devserver {

HttpService::HttpService(const QString &name, Clock *clock, HttpHandler handler, QObject *parent)
    : QObject(parent)
    , m_clock(clock)
    , m_handler(std::move(handler))
    , m_listener(new Listener(name, clock, this)) {
    connect(m_listener, &Listener::connectionReady, this, &HttpService::serve);
}

HttpService::~HttpService() {
    // Connections hold the budget: they go before it does.
    qDeleteAll(findChildren<HttpConnection *>(Qt::FindDirectChildrenOnly));
}

void HttpService::setTlsConfiguration(const QSslConfiguration &configuration) {
    m_listener->setTlsConfiguration(configuration);
}

bool HttpService::listen(const QHostAddress &address, quint16 port) {
    return m_listener->listen(address, port);
}

void HttpService::close() {
    m_listener->close();
    qDeleteAll(findChildren<HttpConnection *>(Qt::FindDirectChildrenOnly));
}

// Counts the listener's sockets, TLS handshakes under way included, so it can exceed the sum of
// connectionsIn() over the phases.
int HttpService::connectionCount() const {
    return m_listener->connectionCount();
}

int HttpService::connectionsIn(HttpExchange::Phase phase) const {
    int count = 0;
    for (const HttpConnection *c : findChildren<HttpConnection *>(Qt::FindDirectChildrenOnly))
        count += c->phase() == phase ? 1 : 0;
    return count;
}

qint64 HttpService::pendingOutput() const {
    qint64 bytes = 0;
    for (const HttpConnection *c : findChildren<HttpConnection *>(Qt::FindDirectChildrenOnly))
        bytes += c->pendingOutput();
    return bytes;
}

void HttpService::serve(QTcpSocket *socket) {
    auto *connection =
        new HttpConnection(socket, m_clock, m_handler, m_limits, m_timeouts, &m_budget, this);
    QPointer<Listener> listener(m_listener);
    QPointer<QTcpSocket> guarded(socket);
    connection->setUseHook([listener, guarded](bool inUse) {
        if (listener && guarded)
            listener->setInUse(guarded, inUse);
    });
}

} // namespace devserver
