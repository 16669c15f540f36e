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
    if (m_working)
        return Phase::Working;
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

QByteArray HttpExchange::answer(const HttpResponse &response, bool keep) {
    ++m_answered;
    m_closed = !keep;
    return response.serialize(!keep);
}

QByteArray HttpExchange::finishWork(const HttpResponse &response) {
    if (!m_working)
        return {};
    m_working = false;
    m_work = {};
    return answer(response, m_keepAfterWork);
}

QByteArray HttpExchange::receive(QByteArrayView bytes, qsizetype *taken) {
    QByteArray out;
    const qsizetype given = bytes.size();
    const auto done = [&] {
        if (taken)
            *taken = given - bytes.size();
        return out;
    };
    while (!bytes.isEmpty() && !m_closed && !m_working) {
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
            if (m_budget && !m_budget->take(m_parser.contentLength())) {
                out += refuse(503, "too many uploads at once: try again later", true);
                break;
            }
            m_held = m_budget ? m_parser.contentLength() : 0;
            if (m_parser.expectsContinue())
                out += "HTTP/1.1 100 Continue\r\n\r\n";
            m_parser.acceptBody();
            break;
        case HttpRequestParser::State::Complete: {
            HttpRequest request = m_parser.takeRequest();
            request.peer = m_peer;
            const bool keep = request.keepAlive();
            HttpResponse response = m_handler(request);
            request = HttpRequest(); // the body goes before the next request comes in
            m_parser.reset();
            release();
            if (response.offLoop && m_deferWork) {
                m_work = std::move(response.offLoop);
                m_working = true;
                m_keepAfterWork = keep;
                return done();
            }
            if (response.offLoop)
                response = response.offLoop()();
            out += answer(response, keep);
            if (taken)
                return done();
            break;
        }
        default:
            break;
        }
    }
    return done();
}

QByteArray HttpExchange::timeOut() {
    const Phase was = phase();
    m_closed = true;
    m_draining = false;
    m_working = false;
    m_work = {};
    release();
    if (was == Phase::Working) {
        ++m_answered;
        return HttpResponse::text(503, "the server is busy: try again later\n").serialize(true);
    }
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
