/*
 * Turns one message into a run of chunks appended to a byte buffer. write() settles the chunk
 * stream, compares the message with the header last written there to choose header type 0, 1 or 2,
 * sizes the output exactly, fills it in one pass and remembers the new header. Since later headers
 * lean on the remembered one, the peer must receive the messages in the order they were written.
 */
#include "chunkwriter.h"

#include <QtEndian>

#include <cstring>

namespace rtmp {

namespace {

constexpr quint32 ExtendedMarker = 0xffffff;

char *putBe24(char *p, quint32 value) {
    p[0] = char(value >> 16);
    p[1] = char(value >> 8);
    p[2] = char(value);
    return p + 3;
}

// Must use the same bounds as putBasicHeader(), since write() sizes the buffer from this and the
// other function fills it.
int basicHeaderSize(quint32 csid) {
    return csid < 64 ? 1 : csid < 320 ? 2 : 3;
}

// Ids from 64 up are stored minus 64, in the three-byte form low byte first: id 320 becomes 256,
// written as 0x00 then 0x01.
char *putBasicHeader(char *p, int fmt, quint32 csid) {
    if (csid < 64) {
        *p++ = char((fmt << 6) | csid);
    } else if (csid < 320) {
        *p++ = char(fmt << 6);
        *p++ = char(csid - 64);
    } else {
        *p++ = char((fmt << 6) | 1);
        *p++ = char((csid - 64) & 0xff);
        *p++ = char((csid - 64) >> 8);
    }
    return p;
}

} // namespace

void ChunkWriter::setChunkSize(quint32 size) {
    // The lower bound matters because write() divides by the chunk size.
    m_chunkSize = qBound<quint32>(1, size, 0x7fffffff);
}

quint32 ChunkWriter::defaultChunkStream(const RtmpMessage &message) {
    if (message.isProtocolControl())
        return ChunkStream::Control;
    switch (message.messageType()) {
    case MessageType::Audio:
        return ChunkStream::Audio;
    case MessageType::Video:
        return ChunkStream::Video;
    case MessageType::DataAmf0:
    case MessageType::DataAmf3:
    case MessageType::Aggregate:
        return ChunkStream::Data;
    default:
        return ChunkStream::Command;
    }
}

QByteArray ChunkWriter::write(const RtmpMessage &message) {
    QByteArray out;
    write(message, &out);
    return out;
}

void ChunkWriter::write(const RtmpMessage &message, QByteArray *out) {
    // An id of 0 means the message names no chunk stream. The result is held to 2..65599: 0 and 1
    // in the low six bits of the first byte announce the longer header forms, and 65599 is 64 +
    // 0xffff, the most that two bytes can carry.
    const quint32 csid = qBound<quint32>(
        2, message.chunkStreamId ? message.chunkStreamId : defaultChunkStream(message), 65599);
    const quint32 length = quint32(message.payload.size());
    StreamState *known = nullptr;
    if (csid < LowStreams) {
        if (m_lowKnown & (quint64(1) << csid))
            known = &m_low[csid];
    } else if (auto it = m_streams.find(csid); it != m_streams.end()) {
        known = &*it;
    }

    // Deltas only move forward. A new message never starts with a type-3 header: readers
    // disagree on the delta such a header implies after a type-0 one, and type 2 costs 3 bytes.
    int fmt = 0;
    quint32 field = message.timestamp;
    // After timestamp 1000, a message at 1040 with the same stream, length and type gets type 2
    // and the field 40. One at 990 would need a negative delta, so it gets type 0 and the absolute
    // 990.
    if (known && known->streamId == message.streamId && message.timestamp >= known->timestamp) {
        fmt = known->length != length || known->type != message.type ? 1 : 2;
        field = message.timestamp - known->timestamp;
    }

    // The exact size is known up front, so the chunks go straight into their final place.
    const bool extended = field >= ExtendedMarker;
    const int basic = basicHeaderSize(csid);
    // Counts the chunks after the first: at chunk size 128, 300 bytes give 299 / 128 = 2, while
    // exactly 128 bytes give 0.
    const qsizetype continuations = length > 0 ? (qsizetype(length) - 1) / m_chunkSize : 0;
    const qsizetype headerBytes = basic + (fmt == 0 ? 11 : fmt == 1 ? 7 : 3) + (extended ? 4 : 0);
    const qsizetype continuationBytes = basic + (extended ? 4 : 0);
    const qsizetype start = out->size();
    out->resize(start + headerBytes + continuations * continuationBytes + length);
    // Taken after the resize, which may move the buffer.
    char *p = out->data() + start;

    p = putBasicHeader(p, fmt, csid);
    p = putBe24(p, extended ? ExtendedMarker : field);
    if (fmt <= 1) {
        p = putBe24(p, length);
        *p++ = char(message.type);
    }
    if (fmt == 0) {
        // The message stream id is the one little-endian field of the header.
        qToLittleEndian(message.streamId, p);
        p += 4;
    }
    char extendedBytes[4];
    qToBigEndian(field, extendedBytes);
    if (extended) {
        std::memcpy(p, extendedBytes, 4);
        p += 4;
    }

    // Continuation headers are all alike: build one and copy it before each chunk.
    char continuation[7];
    {
        char *c = putBasicHeader(continuation, 3, csid);
        if (extended)
            std::memcpy(c, extendedBytes, 4);
    }
    const char *payload = message.payload.constData();
    qsizetype pos = 0;
    // An empty payload still passes through once, copying nothing, because its header alone is the
    // whole message.
    do {
        const qsizetype n = qMin<qsizetype>(m_chunkSize, length - pos);
        if (pos > 0) {
            std::memcpy(p, continuation, size_t(continuationBytes));
            p += continuationBytes;
        }
        if (n > 0)
            std::memcpy(p, payload + pos, size_t(n));
        p += n;
        pos += n;
    } while (pos < qsizetype(length));

    // `known` is still valid here, as nothing was added to the hash since the lookup; an id seen
    // for the first time gets its entry now.
    StreamState &st = known ? *known : csid < LowStreams ? m_low[csid] : m_streams[csid];
    if (csid < LowStreams)
        m_lowKnown |= quint64(1) << csid;
    st.type = message.type;
    st.length = length;
    st.streamId = message.streamId;
    st.timestamp = message.timestamp;
}

void ChunkWriter::reset(quint32 chunkStreamId) {
    if (chunkStreamId < LowStreams)
        m_lowKnown &= ~(quint64(1) << chunkStreamId);
    else
        m_streams.remove(chunkStreamId);
}

} // namespace rtmp
