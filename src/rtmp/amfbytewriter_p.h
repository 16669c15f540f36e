#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QtEndian>

#include <bit>
#include <cstring>

namespace rtmp {

// Appends big-endian fields to a buffer that grows geometrically and is cut to size only when
// the bytes are handed out: one capacity check per field, no per-byte bookkeeping. Internal.
class AmfByteWriter {
public:
    AmfByteWriter(QByteArray &buffer, qsizetype &size) : m_buffer(buffer), m_size(size) {}

    char *grow(qsizetype n)
    {
        if (n > m_buffer.size() - m_size)
            m_buffer.resize(qMax(m_size + n, qMax<qsizetype>(256, m_buffer.size() * 2)));
        char *p = m_buffer.data() + m_size;
        m_size += n;
        return p;
    }
    void u8(quint8 v) { *grow(1) = char(v); }
    void u16(quint16 v) { put(v); }
    void u32(quint32 v) { put(v); }
    void f64(double v) { put(std::bit_cast<quint64>(v)); }
    // AMF3's variable-length 29-bit integer.
    void u29(quint32 v)
    {
        v &= 0x1FFFFFFF;
        if (v < 0x80) {
            u8(quint8(v));
        } else if (v < 0x4000) {
            char *p = grow(2);
            p[0] = char(0x80 | (v >> 7));
            p[1] = char(v & 0x7F);
        } else if (v < 0x200000) {
            char *p = grow(3);
            p[0] = char(0x80 | (v >> 14));
            p[1] = char(0x80 | ((v >> 7) & 0x7F));
            p[2] = char(v & 0x7F);
        } else {
            char *p = grow(4);
            p[0] = char(0x80 | (v >> 22));
            p[1] = char(0x80 | ((v >> 15) & 0x7F));
            p[2] = char(0x80 | ((v >> 8) & 0x7F));
            p[3] = char(v & 0xFF);
        }
    }
    void bytes(QByteArrayView data)
    {
        if (!data.isEmpty())
            std::memcpy(grow(data.size()), data.data(), data.size());
    }

    // Hands out what was written; the buffer starts over empty.
    static QByteArray take(QByteArray &buffer, qsizetype &size)
    {
        buffer.resize(size);
        size = 0;
        return std::exchange(buffer, QByteArray());
    }
    static QByteArray copy(const QByteArray &buffer, qsizetype size)
    {
        return size == buffer.size() ? buffer : buffer.first(size);
    }

private:
    template <typename T> void put(T v)
    {
        const T raw = qToBigEndian(v);
        std::memcpy(grow(sizeof(T)), &raw, sizeof(T));
    }

    QByteArray &m_buffer;
    qsizetype &m_size;
};

} // namespace rtmp
