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

    // Forgets a chunk stream's header, so its next message starts with a type-0 header.
    void reset(quint32 chunkStreamId) { m_streams.remove(chunkStreamId); }

private:
    struct StreamState {
        quint8 type = 0;
        quint32 length = 0;
        quint32 streamId = 0;
        quint32 timestamp = 0;
    };

    quint32 m_chunkSize = 128;
    QHash<quint32, StreamState> m_streams;
};

} // namespace rtmp
