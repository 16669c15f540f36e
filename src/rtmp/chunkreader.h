#pragma once

#include "rtmperror.h"
#include "rtmpmessage.h"

#include <QByteArray>
#include <QHash>

namespace rtmp {

// Reassembles messages from the incoming chunk stream. It knows the four header types and
// extended timestamps; protocol control stays with the caller, which applies SetChunkSize and
// Abort (setChunkSize(), abort()) before it asks for the next message, so a change takes effect
// exactly at the chunk that follows it.
//
// On a type-3 chunk after an extended timestamp, peers disagree on whether the 4 bytes are
// repeated; they are taken as the timestamp only when they equal the previous extended value,
// and left as payload otherwise.
//
// Limits (RtmpLimits): a message longer than maxMessageLength, more than maxChunkStreams chunk
// streams with state, or more than maxBufferedBytes held in partial messages is an error; the
// reader stops for good and the session disconnects. A payload's first allocation is the
// announced length only up to a small cap (PayloadReserve); past that it grows as bytes arrive.
// A chunk's payload is taken as it arrives, so the unparsed input is never more than a header
// and what the caller appended since.
class ChunkReader {
public:
    enum class Result { Message, NeedMore, Error };

    explicit ChunkReader(const RtmpLimits &limits = {});

    void setLimits(const RtmpLimits &limits) { m_limits = limits; }
    const RtmpLimits &limits() const { return m_limits; }

    // Incoming chunk size (from the peer's SetChunkSize). Sizes above the limit or outside
    // 1..0x7fffffff put the reader into the error state.
    void setChunkSize(quint32 size);
    quint32 chunkSize() const { return m_chunkSize; }
    // Drops the partial message of a chunk stream (the peer's Abort).
    void abort(quint32 chunkStreamId);

    void append(QByteArrayView bytes);
    // The same; when everything before is parsed, the reader shares the caller's buffer and
    // parses it where it is, which saves copying every byte once more.
    void append(const QByteArray &bytes);
    // Parses as far as the buffered bytes allow; returns Message with *out filled when a whole
    // message is ready.
    Result next(RtmpMessage *out);

    RtmpStatus error() const { return m_error; }
    // Unparsed input plus partial payloads.
    qint64 bufferedBytes() const { return (m_input.size() - m_pos) + m_partialBytes; }

private:
    struct StreamState {
        quint8 type = 0;
        quint32 length = 0;
        quint32 streamId = 0;
        quint32 timestamp = 0; // of the last message begun on this chunk stream
        quint32 delta = 0;     // last timestamp field (absolute for type 0)
        quint32 extended = 0;  // last extended timestamp value
        bool hasExtended = false;
        bool hasHeader = false;
        QByteArray partial;     // payload of the message begun, at least `gathered` bytes
        qsizetype gathered = 0; // of them arrived so far
    };

    // Chunk streams below 64 (one-byte basic header, what peers use in practice) live in a
    // plain array; the rest in a hash.
    static constexpr quint32 LowStreams = 64;
    static constexpr qsizetype PayloadReserve = 64 * 1024;

    Result fail(RtmpError error, const QString &detail);
    void compact();
    StreamState *findStream(quint32 chunkStreamId);

    RtmpLimits m_limits;
    quint32 m_chunkSize = 128;
    QByteArray m_input;
    qsizetype m_pos = 0;
    qint64 m_partialBytes = 0;
    int m_streamCount = 0; // chunk streams with state, in both places
    // The chunk whose header is parsed and whose payload is still arriving; its bytes go into
    // the message as they come, so a large chunk is never held twice.
    StreamState *m_chunk = nullptr;
    quint32 m_chunkStreamId = 0;
    qsizetype m_chunkLeft = 0;
    bool m_discard = false; // its message was aborted: the rest of the chunk is skipped
    StreamState m_low[LowStreams];
    QHash<quint32, StreamState> m_streams;
    RtmpStatus m_error;
};

} // namespace rtmp
