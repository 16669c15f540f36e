#pragma once

#include "httpmessage.h"

#include <QByteArray>
#include <QByteArrayView>

namespace devserver {

// What one request may hold.
struct HttpLimits {
    qsizetype maxHeaderBytes = 16 * 1024; // the request line and every header line
    int maxHeaderLines = 64;
    qint64 maxBodyBytes = 64 * 1024; // a larger declared Content-Length is refused at once
};

// Reads one HTTP/1.0 or 1.1 request from the bytes of a connection, strictly and within its
// limits: origin-form targets, bodies by Content-Length only (no chunked uploads). It stops
// after the headers (HeadersDone) so that the caller can decide whether to take the body before
// a byte of it is stored; acceptBody() goes on. No sockets: bytes in, one request out.
class HttpRequestParser {
public:
    enum class State { Start, Headers, HeadersDone, Body, Complete, Failed };

    explicit HttpRequestParser(const HttpLimits &limits = {});

    // Reads from data what belongs to this request and gives how many bytes it took; the rest
    // is the next request's. Takes nothing in HeadersDone, Complete and Failed.
    qsizetype feed(QByteArrayView data);
    // Stores the body from now on, in a buffer of the declared size.
    void acceptBody();
    // Ready for the next request on the same connection.
    void reset();

    State state() const { return m_state; }
    // Whether any byte of this request has arrived.
    bool hasStarted() const { return m_state != State::Start || !m_head.isEmpty(); }
    const HttpRequest &request() const { return m_request; }
    HttpRequest takeRequest();
    qint64 contentLength() const { return m_contentLength; }
    bool expectsContinue() const { return m_expectsContinue; }
    // In Failed: the status to answer with, and why.
    int errorStatus() const { return m_errorStatus; }
    QByteArray errorText() const { return m_errorText; }

private:
    qsizetype feedHead(QByteArrayView data);
    bool parseHead(QByteArrayView head);
    bool parseRequestLine(QByteArrayView line);
    bool parseHeaderLine(QByteArrayView line);
    bool fail(int status, const char *why);

    HttpLimits m_limits;
    State m_state = State::Start;
    QByteArray m_head;
    qsizetype m_scanFrom = 0;
    HttpRequest m_request;
    qint64 m_contentLength = 0;
    bool m_hasLength = false;
    bool m_expectsContinue = false;
    int m_errorStatus = 0;
    QByteArray m_errorText;
};

} // namespace devserver
