#pragma once

#include "httpmessage.h"
#include "httprequestparser.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QHostAddress>

#include <utility>

namespace devserver {

class BodyBudget;

// The HTTP side of one connection, without its socket: what the client sent goes in, what to
// write back comes out. It answers every complete request through the handler, in order, keeps
// the connection or ends it as the request says, answers limits and malformed requests with
// their status and, after an early answer to a request whose body is on its way, reads and
// drops a bounded amount of it so that the client sees the answer before the close. Timers
// and the socket belong to the caller; it says which phase the connection is in.
class HttpExchange {
public:
    enum class Phase {
        Idle,     // between requests
        Head,     // a request's head is arriving
        Body,     // its body is arriving
        Draining, // answered early; dropping the rest of its body
        Working,  // the answer waits for work off the event loop
        Closed,   // nothing more to read: close once the output is written
    };

    // A refused body is read and dropped up to this much before the connection closes.
    static constexpr qint64 maxDrainBytes = 8 * 1024 * 1024;

    // budget may be null (no bound across connections).
    HttpExchange(HttpHandler handler, const HttpLimits &limits, BodyBudget *budget,
                 const QHostAddress &peer = {});
    ~HttpExchange();
    HttpExchange(const HttpExchange &) = delete;
    HttpExchange &operator=(const HttpExchange &) = delete;

    // Bytes from the client; gives the bytes to send back. With `taken`, it stops after the
    // first answer (so that a connection can look at its output before it reads on) and says
    // how many of the bytes it used; the rest are the caller's to hand in again. Without it,
    // it answers every request in the bytes.
    QByteArray receive(QByteArrayView bytes, qsizetype *taken = nullptr);
    // Off-loop work: with deferWork set, an answer that needs work leaves the exchange in
    // Working; the caller runs takeWork() on a worker thread, then hands what the work gave
    // back to finishWork() on the event loop, which gives the bytes to send. Otherwise the
    // work runs inline.
    void setDeferWork(bool defer) { m_deferWork = defer; }
    HttpOffLoopWork takeWork() { return std::exchange(m_work, {}); }
    QByteArray finishWork(const HttpResponse &response);
    // The client took too long for the current phase: a 408 when a request was under way,
    // nothing between requests. The exchange is closed afterwards.
    QByteArray timeOut();

    Phase phase() const;
    // Bytes of the budget held for the body now arriving.
    qint64 heldBodyBytes() const { return m_held; }
    int answered() const { return m_answered; }

    // Serves every request in input as one connection would, and gives all it writes back:
    // the whole HTTP handling of a service, from a buffer.
    static QByteArray serve(QByteArrayView input, const HttpHandler &handler,
                            const HttpLimits &limits);

private:
    QByteArray refuse(int status, const QByteArray &why, bool bodyComing);
    QByteArray answer(const HttpResponse &response, bool keep);
    void release();

    HttpHandler m_handler;
    HttpLimits m_limits;
    BodyBudget *m_budget;
    QHostAddress m_peer;
    HttpRequestParser m_parser;
    qint64 m_held = 0;
    qint64 m_drain = 0;
    bool m_draining = false;
    bool m_closed = false;
    bool m_deferWork = false;
    bool m_working = false;
    bool m_keepAfterWork = false;
    HttpOffLoopWork m_work;
    int m_answered = 0;
};

} // namespace devserver
