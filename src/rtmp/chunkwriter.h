#pragma once

#include "rtmpmessage.h"

#include <QByteArray>
#include <QHash>

namespace rtmp {

// Cuts outgoing messages into chunks. Each chunk stream remembers its last header so a shorter
// header is used when it says the same thing (type 1 for the same message stream, type 2 for
// the same length and type too; type 3 for continuation chunks). Timestamps at or past
// 0xffffff travel as extended timestamps, repeated on every continuation chunk as most peers
// expect.
// Messages are written whole, so chunks of two messages never interleave.
class ChunkWriter {
public:
    ChunkWriter() = default;

    // Outgoing chunk size; the caller sends the SetChunkSize message before the first chunk
    // of the new size (RtmpSession does both).
    void setChunkSize(quint32 size);
    quint32 chunkSize() const { return m_chunkSize; }

    // The chunk stream a message uses when it names none.
    static quint32 defaultChunkStream(const RtmpMessage &message);

    QByteArray write(const RtmpMessage &message);
    // Appends the message's chunks to *out, which saves an allocation when the caller keeps
    // one output buffer.
    void write(const RtmpMessage &message, QByteArray *out);

    // Forgets a chunk stream's header, so its next message starts with a type-0 header.
    void reset(quint32 chunkStreamId);

private:
    struct StreamState {
        quint8 type = 0;
        quint32 length = 0;
        quint32 streamId = 0;
        quint32 timestamp = 0;
    };

    // Chunk streams below 64 (one-byte basic header, all that is used in practice) live in a
    // plain array; a bit per stream says whether it has sent a header.
    static constexpr quint32 LowStreams = 64;

    quint32 m_chunkSize = 128;
    StreamState m_low[LowStreams];
    quint64 m_lowKnown = 0;
    QHash<quint32, StreamState> m_streams;
};

} // namespace rtmp
