/*
 * Reads one HTTP/1.x request at a time from bytes that arrive in pieces of any size. The head is
 * gathered until its empty line and parsed whole; a request with a body then waits at HeadersDone
 * until acceptBody, and one without goes straight to Complete. feed returns how many bytes it
 * used, so the caller keeps the rest for the next step. After Complete or Failed it takes nothing
 * until reset.
 */
#include "httprequestparser.h"

#include <algorithm>

namespace devserver {
namespace {

// RFC 9110 token characters, for methods and header names.
bool isTokenChar(char c) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))
        return true;
    return QByteArrayView("!#$%&'*+-.^_`|~").contains(c);
}

bool isControl(char c) {
    // The cast matters where char is signed: bytes from 0x80 up would be negative and count as
    // control characters. Tab is let through.
    return (uchar(c) < 0x20 && c != '\t') || c == 0x7f;
}

QByteArrayView trimmed(QByteArrayView text) {
    while (!text.isEmpty() && (text.front() == ' ' || text.front() == '\t'))
        text = text.sliced(1);
    while (!text.isEmpty() && (text.back() == ' ' || text.back() == '\t'))
        text.chop(1);
    return text;
}

// Content-Length: digits only, and small enough that no sum overflows.
bool readLength(QByteArrayView text, qint64 *out) {
    // Fifteen digits stay below 10^15, far inside qint64. Leading zeros count towards the fifteen,
    // and a sign fails the digit check.
    if (text.isEmpty() || text.size() > 15)
        return false;
    qint64 value = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return false;
        value = value * 10 + (c - '0');
    }
    *out = value;
    return true;
}

} // namespace

HttpRequestParser::HttpRequestParser(const HttpLimits &limits)
    : m_limits(limits) {}

// Clears all that belongs to one request and keeps the limits. Call it after takeRequest, which
// leaves the state at Complete.
void HttpRequestParser::reset() {
    m_state = State::Start;
    m_head = QByteArray();
    m_scanFrom = 0;
    m_request = HttpRequest();
    m_contentLength = 0;
    m_hasLength = false;
    m_expectsContinue = false;
    m_errorStatus = 0;
    m_errorText.clear();
}

HttpRequest HttpRequestParser::takeRequest() {
    HttpRequest out = std::move(m_request);
    m_request = HttpRequest();
    return out;
}

// Returns false so that a parsing step can fail and return in one statement. The declared length
// and the expectation are kept, as HttpExchange needs them to decide how much body to drop.
bool HttpRequestParser::fail(int status, const char *why) {
    m_state = State::Failed;
    m_errorStatus = status;
    m_errorText = why;
    m_head = QByteArray();
    m_request.body = QByteArray();
    return false;
}

qsizetype HttpRequestParser::feed(QByteArrayView data) {
    switch (m_state) {
    case State::Start:
    case State::Headers:
        return feedHead(data);
    case State::Body: {
        // Never goes past the declared length: with 10 bytes declared, 7 stored and 5 offered, it
        // takes 3 and leaves 2 for the next request.
        const qsizetype take =
            qsizetype(std::min<qint64>(data.size(), m_contentLength - m_request.body.size()));
        m_request.body.append(data.first(take));
        if (m_request.body.size() == m_contentLength)
            m_state = State::Complete;
        return take;
    }
    case State::HeadersDone:
    case State::Complete:
    case State::Failed:
        return 0;
    }
    return 0;
}

qsizetype HttpRequestParser::feedHead(QByteArrayView data) {
    qsizetype used = 0;
    // Empty lines before a request are tolerated, as clients send them after a body.
    if (m_state == State::Start && m_head.isEmpty()) {
        while (used < data.size() && (data[used] == '\r' || data[used] == '\n'))
            ++used;
        data = data.sliced(used);
        // Nothing but line ends came, so the state stays at Start and no request has begun.
        if (data.isEmpty())
            return used;
    }
    m_state = State::Headers;
    const qsizetype room = m_limits.maxHeaderBytes - m_head.size();
    const qsizetype before = m_head.size();
    // One byte beyond the limit is enough to show that the head is too large, without storing the
    // rest. With a limit of 100 and 90 held, at most 11 are added.
    m_head.append(data.first(std::min<qsizetype>(data.size(), room + 1)));
    // The head ends at the first empty line; look only where it can newly be.
    qsizetype end = -1;
    qsizetype endLength = 0;
    // Starts at 1 or later because each test looks at the byte before.
    for (qsizetype i = std::max<qsizetype>(m_scanFrom, 1); i < m_head.size(); ++i) {
        if (m_head[i] != '\n')
            continue;
        // Lines may end in LF alone or in CRLF, so both forms of the empty line count. In "GET /
        // HTTP/1.1\r\n\r\n" the last LF is at 17, which gives end 15 and endLength 3: 18 bytes in
        // all.
        if (m_head[i - 1] == '\n') {
            end = i - 1, endLength = 2;
            break;
        }
        if (i >= 2 && m_head[i - 1] == '\r' && m_head[i - 2] == '\n') {
            end = i - 2, endLength = 3;
            break;
        }
    }
    if (end < 0) {
        // The next call resumes near the end, so a head sent byte by byte is not searched from its
        // start each time.
        m_scanFrom = std::max<qsizetype>(1, m_head.size() - 2);
        if (m_head.size() > m_limits.maxHeaderBytes) {
            fail(431, "request head too large");
            return used + data.size();
        }
        return used + data.size();
    }
    const qsizetype headBytes = end + endLength;
    // Counts only this call's share. If 16 bytes were held and the head is 18 long, 2 are taken
    // and any body bytes after them stay with the caller.
    const qsizetype taken = headBytes - before;
    const QByteArray head = m_head.left(end);
    m_head = QByteArray();
    if (!parseHead(head))
        return used + taken;
    // Without a body there is nothing to accept, so the caller sees no HeadersDone and reserves no
    // budget.
    if (!m_hasLength || m_contentLength == 0)
        m_state = State::Complete;
    else
        m_state = State::HeadersDone;
    return used + taken;
}

bool HttpRequestParser::parseHead(QByteArrayView head) {
    if (head.contains('\0'))
        return fail(400, "NUL byte in the request head");
    int lines = 0;
    bool first = true;
    while (!head.isEmpty()) {
        const qsizetype newline = head.indexOf('\n');
        QByteArrayView line = newline < 0 ? head : head.first(newline);
        head = newline < 0 ? QByteArrayView() : head.sliced(newline + 1);
        // Removes the CR of a CRLF; one that is still in the line afterwards is refused.
        if (line.endsWith('\r'))
            line.chop(1);
        if (line.contains('\r'))
            return fail(400, "bare CR in the request head");
        if (first) {
            if (!parseRequestLine(line))
                return false;
            first = false;
            continue;
        }
        // The request line is not counted, and exactly maxHeaderLines lines are allowed.
        if (++lines > m_limits.maxHeaderLines)
            return fail(431, "too many header lines");
        if (!parseHeaderLine(line))
            return false;
    }
    if (m_request.header("transfer-encoding").size() > 0)
        return fail(501, "transfer codings are not accepted: send Content-Length");
    // Checked after the last line, when the length is final and an Expect header has been seen
    // wherever it stood.
    if (m_contentLength > m_limits.maxBodyBytes)
        return fail(413, "body too large");
    return true;
}

bool HttpRequestParser::parseRequestLine(QByteArrayView line) {
    const qsizetype firstSpace = line.indexOf(' ');
    const qsizetype lastSpace = line.lastIndexOf(' ');
    // Refuses a missing method, a single space and an empty target. In "GET /a HTTP/1.1" the
    // spaces are at 3 and 6, so the target is the 2 bytes from 4.
    if (firstSpace <= 0 || lastSpace <= firstSpace + 1)
        return fail(400, "malformed request line");
    const QByteArrayView method = line.first(firstSpace);
    const QByteArrayView target = line.sliced(firstSpace + 1, lastSpace - firstSpace - 1);
    const QByteArrayView version = line.sliced(lastSpace + 1);
    if (method.size() > 16 || !std::all_of(method.begin(), method.end(), isTokenChar))
        return fail(400, "malformed method");
    // Splitting at the first and last space leaves any extra one inside the target, where it is
    // caught. Full URLs and "*" are refused too.
    if (!target.startsWith('/') || target.contains(' ') ||
        std::any_of(target.begin(), target.end(), isControl))
        return fail(400, "the target must be a path");
    // What is not HTTP at all gets a 400; another version, such as HTTP/2.0, gets the 505 below.
    if (!version.startsWith("HTTP/"))
        return fail(400, "malformed request line");
    if (version == "HTTP/1.1")
        m_request.minorVersion = 1;
    else if (version == "HTTP/1.0")
        m_request.minorVersion = 0;
    else
        return fail(505, "only HTTP/1.0 and HTTP/1.1");
    // Copied because the views point into the head's buffer, which does not outlive feedHead.
    m_request.method = method.toByteArray();
    m_request.target = target.toByteArray();
    return true;
}

bool HttpRequestParser::parseHeaderLine(QByteArrayView line) {
    if (line.startsWith(' ') || line.startsWith('\t'))
        return fail(400, "folded header lines are not accepted");
    const qsizetype colon = line.indexOf(':');
    // Refuses a line without a colon and one with an empty name. A space before the colon fails
    // the token check that follows.
    if (colon <= 0)
        return fail(400, "malformed header line");
    const QByteArrayView name = line.first(colon);
    if (!std::all_of(name.begin(), name.end(), isTokenChar))
        return fail(400, "malformed header name");
    const QByteArrayView value = trimmed(line.sliced(colon + 1));
    if (std::any_of(value.begin(), value.end(), isControl))
        return fail(400, "control character in a header");
    const QByteArray lowerName = name.toByteArray().toLower();
    if (lowerName == "content-length") {
        // "5, 5" and repeated headers are the same length; anything else is a conflict.
        for (const QByteArray &part : value.toByteArray().split(',')) {
            qint64 length = 0;
            if (!readLength(trimmed(part), &length))
                return fail(400, "malformed Content-Length");
            // m_hasLength tells a first length from a repeated one, even when it is 0: "5, 6"
            // fails here, and so does a later line with another number.
            if (m_hasLength && length != m_contentLength)
                return fail(400, "conflicting Content-Length");
            m_hasLength = true;
            m_contentLength = length;
        }
    } else if (lowerName == "expect") {
        if (value.compare("100-continue", Qt::CaseInsensitive) != 0)
            return fail(417, "unknown expectation");
        m_expectsContinue = true;
    }
    // Repeated headers are kept as separate entries in the order they came.
    m_request.headers.append({lowerName, value.toByteArray()});
    return true;
}

// The caller's go-ahead for the body, which has an effect only at HeadersDone. Memory for it is
// reserved here and not while parsing, so a refused request costs none.
void HttpRequestParser::acceptBody() {
    if (m_state != State::HeadersDone)
        return;
    // One allocation of the declared size, given back whole when the request goes.
    m_request.body.reserve(qsizetype(m_contentLength));
    m_state = State::Body;
}

} // namespace devserver
