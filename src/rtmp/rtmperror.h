#pragma once

#include <QString>
#include <QStringList>

namespace rtmp {

// Every failure the stack reports, with one text each (errorText()). Callers add context as the
// error travels up (RtmpStatus::withContext), so a log line reads from the outermost operation
// down to the byte that was wrong.
enum class RtmpError {
    None = 0,
    // Transport
    HostNotFound,
    ConnectionRefused,
    SocketError,
    TlsError,
    PeerClosed,
    LocalClose,
    InvalidUrl,
    Timeout,
    // Handshake
    HandshakeVersion,
    HandshakeClosed,
    // Chunk stream
    ChunkSizeTooLarge,
    ChunkSizeInvalid,
    MessageTooLong,
    BufferLimit,
    TooManyChunkStreams,
    ChunkHeaderWithoutState,
    // Messages
    MessageTruncated,
    MessageMalformed,
    AmfDecode,
    UnexpectedMessage,
    // Session and commands
    ConnectFailed,
};

QString errorText(RtmpError error);

// An error code with the context it picked up on the way. A default-constructed status is "ok".
class RtmpStatus {
public:
    RtmpStatus() = default;
    RtmpStatus(RtmpError error, const QString &detail = {});

    bool ok() const { return m_error == RtmpError::None; }
    RtmpError error() const { return m_error; }
    // Outermost context first, then the error's own text and detail.
    QString text() const;
    // Returns a copy with `context` put in front ("reading chunk stream 5: ...").
    RtmpStatus withContext(const QString &context) const;

    static RtmpStatus success() { return {}; }

private:
    RtmpError m_error = RtmpError::None;
    QString m_detail;
    QStringList m_context;
};

} // namespace rtmp
