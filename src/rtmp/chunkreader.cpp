#include "chunkreader.h"

#include "rtmplog.h"

#include <QtEndian>

#include <cstring>

namespace rtmp {

namespace {

constexpr quint32 ExtendedMarker = 0xffffff;
constexpr int HeaderSizes[4] = {11, 7, 3, 0};

quint32 be24(const char *p) {
    return (quint32(quint8(p[0])) << 16) | (quint32(quint8(p[1])) << 8) | quint8(p[2]);
}

} // namespace

ChunkReader::ChunkReader(const RtmpLimits &limits)
    : m_limits(limits) {}

ChunkReader::Result ChunkReader::fail(RtmpError error, const QString &detail) {
    if (m_error.ok())
        m_error = RtmpStatus(error, detail).withContext(QStringLiteral("chunk stream"));
    return Result::Error;
}

void ChunkReader::setChunkSize(quint32 size) {
    if (size == 0 || size > 0x7fffffff)
        fail(RtmpError::ChunkSizeInvalid, QString::number(size));
    else if (size > m_limits.maxChunkSize)
        fail(RtmpError::ChunkSizeTooLarge, QString::number(size));
    else
        m_chunkSize = size;
}

ChunkReader::StreamState *ChunkReader::findStream(quint32 chunkStreamId) {
    if (chunkStreamId < LowStreams)
        return m_low[chunkStreamId].hasHeader ? &m_low[chunkStreamId] : nullptr;
    auto it = m_streams.find(chunkStreamId);
    return it == m_streams.end() ? nullptr : &*it;
}

void ChunkReader::abort(quint32 chunkStreamId) {
    StreamState *st = findStream(chunkStreamId);
    if (!st)
        return;
    m_partialBytes -= st->gathered;
    st->partial = QByteArray();
    st->gathered = 0;
    // The rest of a chunk already begun is still on its way: it is skipped.
    if (st == m_chunk)
        m_discard = true;
}

void ChunkReader::append(QByteArrayView bytes) {
    if (!m_error.ok() || bytes.isEmpty())
        return;
    compact();
    m_input.append(bytes);
}

void ChunkReader::append(const QByteArray &bytes) {
    if (!m_error.ok() || bytes.isEmpty())
        return;
    // With nothing left unparsed, the caller's buffer is shared rather than copied; a buffer
    // without capacity may be raw data the caller frees, so it is copied.
    if (m_pos == m_input.size() && bytes.capacity() > 0) {
        m_input = bytes;
        m_pos = 0;
        return;
    }
    append(QByteArrayView(bytes));
}

// Moves the unparsed tail to the front once at least as many bytes have been parsed, so each
// byte is moved at most about once and the buffer stays small enough to stay in cache. Chunk
// payloads are taken as they arrive, so the tail is at most a header.
void ChunkReader::compact() {
    const qsizetype left = m_input.size() - m_pos;
    if (m_pos == 0 || m_pos < left)
        return;
    if (!m_input.isDetached()) {
        // Still the caller's buffer: the tail moves into one of our own.
        m_input = QByteArray(m_input.constData() + m_pos, left);
    } else {
        if (left > 0)
            std::memmove(m_input.data(), m_input.constData() + m_pos, size_t(left));
        m_input.resize(left);
    }
    m_pos = 0;
}

ChunkReader::Result ChunkReader::next(RtmpMessage *out) {
    for (;;) {
        if (!m_error.ok())
            return Result::Error;
        if (m_chunk) {
            // The payload of a chunk whose header is in: taken as far as it has arrived.
            StreamState &st = *m_chunk;
            const qsizetype n = qMin<qsizetype>(m_input.size() - m_pos, m_chunkLeft);
            if (!m_discard) {
                if (st.partial.size() < st.gathered + n)
                    st.partial.resize(st.gathered + n);
                std::memcpy(st.partial.data() + st.gathered, m_input.constData() + m_pos,
                            size_t(n));
                st.gathered += n;
                m_partialBytes += n;
            }
            m_pos += n;
            m_chunkLeft -= n;
            if (m_chunkLeft > 0)
                return Result::NeedMore;
            m_chunk = nullptr;
            if (m_discard) {
                m_discard = false;
                continue;
            }
            if (st.gathered < qsizetype(st.length))
                continue;
            out->type = st.type;
            out->timestamp = st.timestamp;
            out->streamId = st.streamId;
            out->chunkStreamId = m_chunkStreamId;
            out->payload = std::move(st.partial);
            st.partial = QByteArray();
            st.gathered = 0;
            m_partialBytes -= out->payload.size();
            return Result::Message;
        }
        const char *data = m_input.constData() + m_pos;
        const qsizetype available = m_input.size() - m_pos;
        if (available < 1)
            return Result::NeedMore;

        // Basic header: format and chunk stream id in one to three bytes.
        const int fmt = quint8(data[0]) >> 6;
        quint32 csid = quint8(data[0]) & 0x3f;
        qsizetype used = 1;
        if (csid == 0 || csid == 1) {
            const qsizetype extra = csid == 0 ? 1 : 2;
            if (available < 1 + extra)
                return Result::NeedMore;
            const quint32 low = quint8(data[1]);
            csid = 64 + low + (extra == 2 ? quint32(quint8(data[2])) * 256 : 0);
            used += extra;
        }

        StreamState *found =
            csid < LowStreams ? (m_low[csid].hasHeader ? &m_low[csid] : nullptr) : findStream(csid);
        const bool known = found != nullptr;
        if (!known && fmt >= 2)
            return fail(RtmpError::ChunkHeaderWithoutState,
                        QStringLiteral("format %1 on chunk stream %2").arg(fmt).arg(csid));
        if (!known && m_streamCount >= m_limits.maxChunkStreams)
            return fail(RtmpError::TooManyChunkStreams, QString::number(m_streamCount + 1));

        if (available < used + HeaderSizes[fmt])
            return Result::NeedMore;
        // A new low chunk stream fills its slot in place: the slot holds defaults until the
        // chunk commits, and nothing below writes to it before then.
        StreamState fresh;
        StreamState &st = known ? *found : csid < LowStreams ? m_low[csid] : fresh;
        const char *h = data + used;
        used += HeaderSizes[fmt];
        quint32 field = fmt <= 2 ? be24(h) : 0;
        quint32 length = st.length;
        quint8 type = st.type;
        quint32 streamId = st.streamId;
        if (fmt <= 1) {
            length = be24(h + 3);
            type = quint8(h[6]);
            if (length > m_limits.maxMessageLength)
                return fail(RtmpError::MessageTooLong,
                            QStringLiteral("%1 bytes on chunk stream %2").arg(length).arg(csid));
        }
        if (fmt == 0)
            streamId = qFromLittleEndian<quint32>(h + 7);

        bool hasExtended = st.hasExtended;
        if (fmt <= 2) {
            hasExtended = field == ExtendedMarker;
            if (hasExtended) {
                if (available < used + 4)
                    return Result::NeedMore;
                field = qFromBigEndian<quint32>(data + used);
                used += 4;
            }
        } else if (hasExtended) {
            // Some peers repeat the extended timestamp on type-3 chunks and some do not.
            if (available < used + 4)
                return Result::NeedMore;
            if (qFromBigEndian<quint32>(data + used) == st.extended)
                used += 4;
        }

        const bool continuing = fmt == 3 && st.gathered > 0;
        const qsizetype gathered = continuing ? st.gathered : 0;
        const qsizetype chunk = qMin<qsizetype>(m_chunkSize, length - gathered);
        const qint64 dropped = continuing ? 0 : st.gathered;
        if (m_partialBytes - dropped + chunk > m_limits.maxBufferedBytes)
            return fail(RtmpError::BufferLimit, QString::number(m_partialBytes + chunk));

        // The header is whole and within the limits: commit.
        StreamState &target = known || csid < LowStreams ? st : *m_streams.insert(csid, fresh);
        if (!known)
            ++m_streamCount;
        if (dropped > 0) {
            qCDebug(lcRtmp) << "chunk stream" << csid << "dropped an unfinished message";
            m_partialBytes -= dropped;
            target.partial = QByteArray();
            target.gathered = 0;
        }
        if (!continuing) {
            if (fmt == 0)
                target.timestamp = field;
            else if (fmt == 3)
                target.timestamp += target.delta;
            else
                target.timestamp += field;
        }
        if (fmt <= 2) {
            target.delta = field;
            if (hasExtended)
                target.extended = field;
        }
        target.hasExtended = hasExtended;
        target.length = length;
        target.type = type;
        target.streamId = streamId;
        target.hasHeader = true;
        m_pos += used;

        if (!continuing && chunk == qsizetype(length) && available >= used + chunk) {
            // A whole one-chunk message, already here: straight into the message.
            out->type = type;
            out->timestamp = target.timestamp;
            out->streamId = streamId;
            out->chunkStreamId = csid;
            out->payload = QByteArray(data + used, chunk);
            m_pos += chunk;
            return Result::Message;
        }
        if (!continuing) {
            // Sized once for the whole message when it is small; a larger one grows with the
            // bytes that arrive.
            if (length <= PayloadReserve)
                target.partial = QByteArray(qsizetype(length), Qt::Uninitialized);
            else
                target.partial.reserve(PayloadReserve);
        }
        m_chunk = &target;
        m_chunkStreamId = csid;
        m_chunkLeft = chunk;
    }
}

} // namespace rtmp
