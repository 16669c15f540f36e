#include "httpconnection.h"

#include "clock.h"

#include <QFuture>
#include <QPromise>
#include <QSslSocket>
#include <QThreadPool>

#include <memory>

namespace devserver {
namespace {

// Slow work of every connection shares a few threads: the event loop never waits for it, and
// a flood of it waits its turn instead of taking every core.
QThreadPool *workPool() {
    static QThreadPool *pool = [] {
        auto *p = new QThreadPool;
        p->setMaxThreadCount(2);
        return p;
    }();
    return pool;
}

} // namespace

HttpConnection::HttpConnection(QTcpSocket *socket, Clock *clock, const HttpHandler &handler,
                               const HttpLimits &limits, const HttpTimeouts &timeouts,
                               BodyBudget *budget, QObject *parent)
    : QObject(parent)
    , m_socket(socket)
    , m_timeouts(timeouts)
    , m_exchange(handler, limits, budget, socket->peerAddress())
    , m_timer(clock->createTimer(this)) {
    m_exchange.setDeferWork(true);
    socket->setParent(this);
    // What Qt buffers for us stays small: the exchange takes bytes as they come.
    socket->setReadBufferSize(64 * 1024);
    connect(socket, &QTcpSocket::readyRead, this, &HttpConnection::readSome);
    const auto drained = [this] {
        if (m_socket && pendingOutput() < maxPendingOutput)
            readSome();
    };
    connect(socket, &QTcpSocket::bytesWritten, this, drained);
    if (auto *tls = qobject_cast<QSslSocket *>(socket))
        connect(tls, &QSslSocket::encryptedBytesWritten, this, drained);
    connect(socket, &QTcpSocket::disconnected, this, &QObject::deleteLater);
    connect(socket, &QTcpSocket::errorOccurred, this, [this] {
        if (m_socket && m_socket->state() == QAbstractSocket::UnconnectedState)
            deleteLater();
    });
    connect(m_timer, &Timer::timeout, this, &HttpConnection::timedOut);
    m_timer->start(m_timeouts.idleMs);
    if (socket->bytesAvailable() > 0)
        readSome();
}

HttpConnection::~HttpConnection() = default;

qint64 HttpConnection::pendingOutput() const {
    if (!m_socket)
        return 0;
    qint64 pending = m_socket->bytesToWrite();
    // A TLS socket encrypts what it is given at once and keeps the result below itself.
    if (auto *tls = qobject_cast<QSslSocket *>(m_socket.data()))
        pending += tls->encryptedBytesToWrite();
    return pending;
}

void HttpConnection::readSome() {
    if (!m_socket || m_finishing)
        return;
    // One request at a time: the answers of requests sent ahead wait for the client to take
    // the ones before them, so a client that does not read holds one answer, not a thousand.
    while (m_exchange.phase() != HttpExchange::Phase::Working &&
           pendingOutput() < maxPendingOutput) {
        if (m_unread.isEmpty())
            m_unread = m_socket->read(64 * 1024);
        if (m_unread.isEmpty())
            break;
        const HttpExchange::Phase before = m_exchange.phase();
        const int answered = m_exchange.answered();
        qsizetype taken = 0;
        write(m_exchange.receive(m_unread, &taken));
        m_unread.remove(0, taken);
        if (m_exchange.phase() == HttpExchange::Phase::Working) {
            startWork();
            return;
        }
        phaseChanged(before, m_exchange.answered() != answered);
        if (m_finishing)
            return;
    }
}

void HttpConnection::startWork() {
    m_timer->start(m_timeouts.workMs);
    HttpOffLoopWork work = m_exchange.takeWork();
    using Finish = std::function<HttpResponse()>;
    auto promise = std::make_shared<QPromise<Finish>>();
    QFuture<Finish> future = promise->future();
    promise->start();
    workPool()->start([promise, work = std::move(work)] {
        promise->addResult(work());
        promise->finish();
    });
    // The answer is made on the event loop, and only while this connection is there.
    future.then(this, [this](const Finish &finish) {
        if (m_exchange.phase() != HttpExchange::Phase::Working)
            return; // timed out meanwhile
        write(m_exchange.finishWork(finish()));
        phaseChanged(HttpExchange::Phase::Working, true);
        if (!m_finishing)
            readSome();
    });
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
    if (m_useHook)
        m_useHook(now != HttpExchange::Phase::Idle);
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
    case HttpExchange::Phase::Working:
        m_timer->start(m_timeouts.workMs);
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
