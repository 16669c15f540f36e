#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QtEndian>

#include <bit>
#include <cstring>

namespace rtmp {

// Appends big-endian fields to a buffer through a cursor. Room is made in one check per value
// (need()), the fields are then stored without further checks; the buffer is cut to size only
// when the bytes are handed out. The cursor lives in locals while the writer does, so that
// stores through char pointers do not force it back to memory each time. Internal.
class AmfByteWriter {
public:
    // Writes at `pos` inside `buffer`, whose end is `end` (both null while the buffer is
    // empty); hands the cursor back when it goes away. The buffer must not be shared.
    AmfByteWriter(QByteArray &buffer, char *&pos, char *&end)
        : m_buffer(buffer)
        , m_outPos(pos)
        , m_outEnd(end)
        , m_pos(pos)
        , m_end(end) {}
    ~AmfByteWriter() {
        m_outPos = m_pos;
        m_outEnd = m_end;
    }
    AmfByteWriter(const AmfByteWriter &) = delete;
    AmfByteWriter &operator=(const AmfByteWriter &) = delete;

    // The fast way: room() gives a cursor with n bytes of room, the static stores below move it,
    // done() hands it back. The cursor stays in a register while a value is written.
    char *room(qsizetype n) {
        need(n);
        return m_pos;
    }
    void done(char *p) { m_pos = p; }
    static char *put8(char *p, quint8 v) {
        *p = char(v);
        return p + 1;
    }
    static char *put16(char *p, quint16 v) { return store(p, v); }
    static char *put32(char *p, quint32 v) { return store(p, v); }
    static char *putDouble(char *p, double v) { return store(p, std::bit_cast<quint64>(v)); }
    static char *putBytes(char *p, QByteArrayView data) {
        if (!data.isEmpty())
            std::memcpy(p, data.data(), size_t(data.size()));
        return p + data.size();
    }

    // The simple way, one store at a time. Makes room for n more bytes; the stores below may
    // then run without checks.
    void need(qsizetype n) {
        if (n > m_end - m_pos)
            grow(n);
    }
    void u8(quint8 v) { *m_pos++ = char(v); }
    void u16(quint16 v) { put(v); }
    void u32(quint32 v) { put(v); }
    void f64(double v) { put(std::bit_cast<quint64>(v)); }
    void bytes(QByteArrayView data) {
        if (!data.isEmpty()) {
            std::memcpy(m_pos, data.data(), size_t(data.size()));
            m_pos += data.size();
        }
    }
    // AMF3's variable-length 29-bit integer: 1 to 4 bytes.
    void u29(quint32 v) {
        v &= 0x1FFFFFFF;
        if (v < 0x80) {
            u8(quint8(v));
        } else if (v < 0x4000) {
            u8(quint8(0x80 | (v >> 7)));
            u8(quint8(v & 0x7F));
        } else if (v < 0x200000) {
            u8(quint8(0x80 | (v >> 14)));
            u8(quint8(0x80 | ((v >> 7) & 0x7F)));
            u8(quint8(v & 0x7F));
        } else {
            u8(quint8(0x80 | (v >> 22)));
            u8(quint8(0x80 | ((v >> 15) & 0x7F)));
            u8(quint8(0x80 | ((v >> 8) & 0x7F)));
            u8(quint8(v & 0xFF));
        }
    }

    static qsizetype written(const QByteArray &buffer, const char *pos) {
        return pos ? pos - buffer.constData() : 0;
    }
    // Hands out what was written; the buffer starts over empty.
    static QByteArray take(QByteArray &buffer, char *&pos, char *&end) {
        buffer.resize(written(buffer, pos));
        pos = end = nullptr;
        return std::exchange(buffer, QByteArray());
    }
    static QByteArray copy(const QByteArray &buffer, const char *pos) {
        return QByteArray(buffer.constData(), written(buffer, pos));
    }

private:
    void grow(qsizetype n) {
        const qsizetype used = m_pos ? m_pos - m_buffer.constData() : 0;
        const qsizetype wanted = used + n;
        // Most messages fit the first block; past it, grow by half again.
        m_buffer.resize(qMax<qsizetype>(512, wanted + wanted / 2));
        m_pos = m_buffer.data() + used;
        m_end = m_buffer.data() + m_buffer.size();
    }
    template <typename T> static char *store(char *p, T v) {
        const T raw = qToBigEndian(v);
        std::memcpy(p, &raw, sizeof(T));
        return p + sizeof(T);
    }
    template <typename T> void put(T v) { m_pos = store(m_pos, v); }

    QByteArray &m_buffer;
    char *&m_outPos;
    char *&m_outEnd;
    char *m_pos;
    char *m_end;
};

} // namespace rtmp
