/*
 * Turns the bytes of one connection into answers. receive feeds the parser until it stops at a
 * request's head, its end or an error, then asks the budget for the body, calls the handler or
 * refuses. Budget bytes are held from the accepted head until the answer, a timeout or
 * destruction. The closed and draining flags outrank the parser's state, which is no longer
 * advanced once either is set.
 */
#include "httpexchange.h"
#include "bodybudget.h"

#include <algorithm>

namespace devserver {

HttpExchange::HttpExchange(HttpHandler handler, const HttpLimits &limits, BodyBudget *budget,
                           const QHostAddress &peer)
    : m_handler(std::move(handler))
    , m_limits(limits)
    , m_budget(budget)
    , m_peer(peer)
    , m_parser(limits) {}

HttpExchange::~HttpExchange() {
    release();
}

// Zeroing m_held makes a second call harmless, so every way out may call it, the destructor
// included.
void HttpExchange::release() {
    if (m_budget && m_held > 0)
        m_budget->give(m_held);
    m_held = 0;
}

HttpExchange::Phase HttpExchange::phase() const {
    if (m_closed)
        return Phase::Closed;
    if (m_draining)
        return Phase::Draining;
    switch (m_parser.state()) {
    case HttpRequestParser::State::Start:
        return m_parser.hasStarted() ? Phase::Head : Phase::Idle;
    case HttpRequestParser::State::Headers:
        return Phase::Head;
    default:
        return Phase::Body;
    }
}

QByteArray HttpExchange::refuse(int status, const QByteArray &why, bool bodyComing) {
    // A client that waits for "100 Continue" sends no body after a refusal.
    const bool drain = bodyComing && !m_parser.expectsContinue();
    // With 20 MiB declared, 8 MiB are dropped before the close; with 3 MiB, all 3. At zero the
    // exchange closes at once.
    m_drain = drain ? std::min(m_parser.contentLength(), maxDrainBytes) : 0;
    m_draining = m_drain > 0;
    m_closed = !m_draining;
    release();
    ++m_answered;
    return HttpResponse::text(status, why + '\n').serialize(true);
}

// Handles several requests in one buffer: each pass takes only what the current step uses, and the
// rest goes round again. What follows a closing answer is ignored.
QByteArray HttpExchange::receive(QByteArrayView bytes) {
    QByteArray out;
    while (!bytes.isEmpty() && !m_closed) {
        if (m_draining) {
            const qsizetype take = qsizetype(std::min<qint64>(bytes.size(), m_drain));
            m_drain -= take;
            bytes = bytes.sliced(take);
            if (m_drain == 0) {
                m_draining = false;
                m_closed = true;
            }
            continue;
        }
        bytes = bytes.sliced(m_parser.feed(bytes));
        switch (m_parser.state()) {
        case HttpRequestParser::State::Failed:
            out +=
                refuse(m_parser.errorStatus(), m_parser.errorText(), m_parser.errorStatus() == 413);
            break;
        case HttpRequestParser::State::HeadersDone:
            // The whole declared length is reserved before any body byte is stored. When that
            // fails m_held is still 0, so refuse gives nothing back.
            if (m_budget && !m_budget->take(m_parser.contentLength())) {
                out += refuse(503, "too many uploads at once: try again later", true);
                break;
            }
            m_held = m_budget ? m_parser.contentLength() : 0;
            if (m_parser.expectsContinue())
                out += "HTTP/1.1 100 Continue\r\n\r\n";
            // Without this the parser stays at HeadersDone and takes no more bytes, and the loop
            // would not end.
            m_parser.acceptBody();
            break;
        case HttpRequestParser::State::Complete: {
            HttpRequest request = m_parser.takeRequest();
            request.peer = m_peer;
            // Read now, because the request is emptied before the answer is serialized.
            const bool keep = request.keepAlive();
            const HttpResponse response = m_handler(request);
            request = HttpRequest(); // the body goes before the next request comes in
            m_parser.reset();
            release();
            ++m_answered;
            out += response.serialize(!keep);
            m_closed = !keep;
            break;
        }
        default:
            break;
        }
    }
    return out;
}

QByteArray HttpExchange::timeOut() {
    // Taken before m_closed is set, after which phase() would only say Closed. A draining request
    // has had its answer and gets no 408.
    const Phase was = phase();
    m_closed = true;
    m_draining = false;
    release();
    if (was == Phase::Head || was == Phase::Body) {
        ++m_answered;
        return HttpResponse::text(408, "request too slow\n").serialize(true);
    }
    return {};
}

QByteArray HttpExchange::serve(QByteArrayView input, const HttpHandler &handler,
                               const HttpLimits &limits) {
    HttpExchange exchange(handler, limits, nullptr);
    QByteArray out = exchange.receive(input);
    // The input ends as a connection closing would: a request cut short gets its timeout.
    out += exchange.timeOut();
    return out;
}

} // namespace devserver
