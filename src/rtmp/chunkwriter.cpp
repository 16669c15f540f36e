#include "chunkwriter.h"

#include <QtEndian>

namespace rtmp {

namespace {

constexpr quint32 ExtendedMarker = 0xffffff;

void putBe24(QByteArray &out, quint32 value) {
    out.append(char(value >> 16));
    out.append(char(value >> 8));
    out.append(char(value));
}

void putBe32(QByteArray &out, quint32 value) {
    char bytes[4];
    qToBigEndian(value, bytes);
    out.append(bytes, 4);
}

void putBasicHeader(QByteArray &out, int fmt, quint32 csid) {
    if (csid < 64) {
        out.append(char((fmt << 6) | csid));
    } else if (csid < 320) {
        out.append(char(fmt << 6));
        out.append(char(csid - 64));
    } else {
        out.append(char((fmt << 6) | 1));
        out.append(char((csid - 64) & 0xff));
        out.append(char((csid - 64) >> 8));
    }
}

} // namespace

void ChunkWriter::setChunkSize(quint32 size) {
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
    const quint32 csid = qBound<quint32>(
        2, message.chunkStreamId ? message.chunkStreamId : defaultChunkStream(message), 65599);
    const quint32 length = quint32(message.payload.size());
    auto it = m_streams.find(csid);
    const bool known = it != m_streams.end();
    StreamState &st = known ? *it : m_streams[csid];

    // Deltas only move forward. A new message never starts with a type-3 header: readers
    // disagree on the delta such a header implies after a type-0 one, and type 2 costs 3 bytes.
    int fmt = 0;
    quint32 field = message.timestamp;
    if (known && st.streamId == message.streamId && message.timestamp >= st.timestamp) {
        fmt = st.length != length || st.type != message.type ? 1 : 2;
        field = message.timestamp - st.timestamp;
    }

    const bool extended = field >= ExtendedMarker;
    QByteArray out;
    out.reserve(int(length + 18 + (length / m_chunkSize) * (extended ? 7 : 3)));
    putBasicHeader(out, fmt, csid);
    putBe24(out, extended ? ExtendedMarker : field);
    if (fmt <= 1) {
        putBe24(out, length);
        out.append(char(message.type));
    }
    if (fmt == 0) {
        char id[4];
        qToLittleEndian(message.streamId, id);
        out.append(id, 4);
    }
    if (extended)
        putBe32(out, field);

    qsizetype pos = 0;
    do {
        const qsizetype n = qMin<qsizetype>(m_chunkSize, length - pos);
        if (pos > 0) {
            putBasicHeader(out, 3, csid);
            if (extended)
                putBe32(out, field);
        }
        out.append(message.payload.constData() + pos, n);
        pos += n;
    } while (pos < qsizetype(length));

    st.type = message.type;
    st.length = length;
    st.streamId = message.streamId;
    st.timestamp = message.timestamp;
    return out;
}

} // namespace rtmp
