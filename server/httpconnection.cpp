/*
 * Moves bytes between a client's socket and its HttpExchange, and holds each phase to a deadline.
 * Socket signals lead to readSome, which feeds the exchange, queues its answers and lets
 * phaseChanged restart the timer. Once the exchange is closed or a deadline passes, finish stops
 * the reading and lets the queued output leave.
 */
#include "httpconnection.h"

#include "clock.h"

#include <QTcpSocket>

namespace devserver {

HttpConnection::HttpConnection(QTcpSocket *socket, Clock *clock, const HttpHandler &handler,
                               const HttpLimits &limits, const HttpTimeouts &timeouts,
                               BodyBudget *budget, QObject *parent)
    : QObject(parent)
    , m_socket(socket)
    , m_timeouts(timeouts)
    , m_exchange(handler, limits, budget, socket->peerAddress())
    , m_timer(clock->createTimer(this)) {
    // From here the socket is destroyed together with this object.
    socket->setParent(this);
    // What Qt buffers for us stays small: the exchange takes bytes as they come.
    socket->setReadBufferSize(64 * 1024);
    connect(socket, &QTcpSocket::readyRead, this, &HttpConnection::readSome);
    // Reading paused by a full output queue gets no new readyRead for bytes already buffered, so
    // it resumes from here.
    connect(socket, &QTcpSocket::bytesWritten, this, [this] {
        if (m_socket && m_socket->bytesToWrite() < maxPendingOutput)
            readSome();
    });
    connect(socket, &QTcpSocket::disconnected, this, &QObject::deleteLater);
    // An error that leaves the socket unconnected may come without a disconnected signal; a second
    // deleteLater does no harm.
    connect(socket, &QTcpSocket::errorOccurred, this, [this] {
        if (m_socket && m_socket->state() == QAbstractSocket::UnconnectedState)
            deleteLater();
    });
    connect(m_timer, &Timer::timeout, this, &HttpConnection::timedOut);
    m_timer->start(m_timeouts.idleMs);
    // Bytes that came before the signals were connected would otherwise wait for the next
    // readyRead.
    if (socket->bytesAvailable() > 0)
        readSome();
}

HttpConnection::~HttpConnection() = default;

void HttpConnection::readSome() {
    if (!m_socket || m_finishing)
        return;
    while (m_socket->bytesAvailable() > 0 && m_socket->bytesToWrite() < maxPendingOutput) {
        const QByteArray bytes = m_socket->read(64 * 1024);
        if (bytes.isEmpty())
            break;
        const HttpExchange::Phase before = m_exchange.phase();
        // One read can finish a request and leave the phase as it was, Idle to Idle for instance;
        // the count shows that a new deadline is due.
        const int answered = m_exchange.answered();
        write(m_exchange.receive(bytes));
        phaseChanged(before, m_exchange.answered() != answered);
        if (m_finishing)
            return;
    }
}

void HttpConnection::write(const QByteArray &bytes) {
    if (m_socket && !bytes.isEmpty())
        m_socket->write(bytes);
}

void HttpConnection::phaseChanged(HttpExchange::Phase before, bool answered) {
    const HttpExchange::Phase now = m_exchange.phase();
    if (now == HttpExchange::Phase::Closed) {
        finish();
        return;
    }
    // Each phase has its own deadline from the moment it begins: bytes that keep trickling in
    // do not move it.
    if (now == before && !answered)
        return;
    switch (now) {
    case HttpExchange::Phase::Idle:
        m_timer->start(m_timeouts.idleMs);
        break;
    case HttpExchange::Phase::Head:
        m_timer->start(m_timeouts.headerMs);
        break;
    case HttpExchange::Phase::Body:
    case HttpExchange::Phase::Draining:
        m_timer->start(m_timeouts.bodyMs);
        break;
    case HttpExchange::Phase::Closed:
        break;
    }
}

// The one timer serves both the phases and the final flush, and m_finishing tells which of them
// ran out.
void HttpConnection::timedOut() {
    if (m_finishing) {
        // The client does not take its last answer: cut it.
        if (m_socket)
            m_socket->abort();
        deleteLater();
        return;
    }
    write(m_exchange.timeOut());
    finish();
}

void HttpConnection::finish() {
    if (m_finishing || !m_socket)
        return;
    // Set before the disconnect, so that later signals read no more requests and a second finish
    // does nothing.
    m_finishing = true;
    m_timer->start(m_timeouts.flushMs);
    // Closes once what is queued is written.
    m_socket->disconnectFromHost();
}

} // namespace devserver
