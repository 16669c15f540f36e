#pragma once

#include "httpexchange.h"

#include <QObject>
#include <QPointer>

#include <functional>

class Clock;
class QTcpSocket;
class Timer;

namespace devserver {

// How long a client may take over each phase of a connection, on the server's clock.
struct HttpTimeouts {
    int idleMs = 15000;   // before a request starts, first or next
    int headerMs = 10000; // from a request's first byte to the end of its head
    int bodyMs = 30000;   // from the end of the head to the end of the body
    int flushMs = 10000;  // for the last answer to leave before the socket is cut
    int workMs = 10000;   // for work off the event loop (checking an upload) to finish
};

// One client connection of an HTTP service: the socket, its HttpExchange and one timer for the
// phase it is in. It deletes itself, with the socket, once the connection ends.
class HttpConnection : public QObject {
    Q_OBJECT
public:
    // Output waiting for a client that does not read stops the reading of its next requests.
    static constexpr qint64 maxPendingOutput = 1024 * 1024;

    // Takes the socket (connected, and encrypted when the service is TLS).
    HttpConnection(QTcpSocket *socket, Clock *clock, const HttpHandler &handler,
                   const HttpLimits &limits, const HttpTimeouts &timeouts, BodyBudget *budget,
                   QObject *parent = nullptr);
    ~HttpConnection() override;

    HttpExchange::Phase phase() const { return m_exchange.phase(); }
    // Told true while a request is under way, false between requests (for the listener's
    // count of idle connections).
    void setUseHook(std::function<void(bool)> hook) { m_useHook = std::move(hook); }
    // Bytes written and not yet on the wire, encrypted or not.
    qint64 pendingOutput() const;

private:
    void readSome();
    void startWork();
    void write(const QByteArray &bytes);
    void phaseChanged(HttpExchange::Phase before, bool answered);
    void timedOut();
    void finish();

    QPointer<QTcpSocket> m_socket;
    HttpTimeouts m_timeouts;
    HttpExchange m_exchange;
    Timer *m_timer;
    std::function<void(bool)> m_useHook;
    QByteArray m_unread; // read from the socket, not yet taken by the exchange
    bool m_finishing = false;
};

} // namespace devserver
