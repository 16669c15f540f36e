/*
 * Turns error codes into readable text and gathers the context that leads to a failure.
 * errorText() looks a code up in a fixed table; RtmpStatus::text() joins that text with the
 * optional detail and the contexts which withContext() has put in front while the status was
 * handed up through its callers.
 */
#include "rtmperror.h"

namespace rtmp {

namespace {

struct ErrorEntry {
    RtmpError error;
    // Read as Latin-1 by errorText(), so keep other characters out.
    const char *text;
};

// The one table of the stack's errors.
constexpr ErrorEntry Errors[] = {
    {RtmpError::None, "no error"},
    {RtmpError::HostNotFound, "host not found"},
    {RtmpError::ConnectionRefused, "connection refused"},
    {RtmpError::SocketError, "socket error"},
    {RtmpError::TlsError, "TLS error"},
    {RtmpError::PeerClosed, "connection closed by the peer"},
    {RtmpError::LocalClose, "connection closed locally"},
    {RtmpError::InvalidUrl, "invalid RTMP URL"},
    {RtmpError::Timeout, "no answer in time"},
    {RtmpError::HandshakeVersion, "unsupported RTMP version in handshake"},
    {RtmpError::HandshakeClosed, "connection closed during the handshake"},
    {RtmpError::ChunkSizeTooLarge, "chunk size above the limit"},
    {RtmpError::ChunkSizeInvalid, "invalid chunk size"},
    {RtmpError::MessageTooLong, "message length above the limit"},
    {RtmpError::BufferLimit, "too many bytes buffered in partial messages"},
    {RtmpError::TooManyChunkStreams, "too many chunk streams"},
    {RtmpError::ChunkHeaderWithoutState, "compressed chunk header on a new chunk stream"},
    {RtmpError::MessageTruncated, "message too short"},
    {RtmpError::MessageMalformed, "malformed message"},
    {RtmpError::AmfDecode, "AMF decoding failed"},
    {RtmpError::UnexpectedMessage, "unexpected message"},
    {RtmpError::ConnectFailed, "connection failed"},
};

} // namespace

// Searches the table from the top; a new RtmpError value needs a row there, or it falls through to
// the numbered text.
QString errorText(RtmpError error) {
    for (const ErrorEntry &entry : Errors) {
        if (entry.error == error)
            return QString::fromLatin1(entry.text);
    }
    return QStringLiteral("unknown error %1").arg(int(error));
}

RtmpStatus::RtmpStatus(RtmpError error, const QString &detail)
    : m_error(error)
    , m_detail(detail) {}

// With detail "x" and the contexts "outer" and "inner", ConnectFailed gives "outer: inner:
// connection failed (x)".
QString RtmpStatus::text() const {
    QString own = errorText(m_error);
    if (!m_detail.isEmpty())
        own += QStringLiteral(" (") + m_detail + QLatin1Char(')');
    QStringList parts = m_context;
    parts.append(own);
    return parts.join(QStringLiteral(": "));
}

// The status itself stays unchanged, so the caller must use the returned copy.
RtmpStatus RtmpStatus::withContext(const QString &context) const {
    RtmpStatus copy = *this;
    copy.m_context.prepend(context);
    return copy;
}

} // namespace rtmp
