#pragma once

#include "amfarena_p.h"
#include "amflimits.h"
#include "amfvalue.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QtEndian>

#include <bit>
#include <cstring>

namespace rtmp {

// The cursor and the accounting shared by the AMF0 and AMF3 readers: bounds-checked reads, the
// first error (later ones would only describe its consequences), and the limits. Internal.
class AmfByteReader {
public:
    AmfByteReader(const QByteArray &data, qsizetype offset, qsizetype length,
                  const AmfLimits &limits);
    AmfByteReader(QByteArrayView data, const AmfLimits &limits);

    bool failed() const { return m_failed; }
    const QString &error() const { return m_error; }
    // Records the first error, with the offset where it was noticed; always returns false.
    bool fail(const QString &reason);
    bool truncated() { return fail(QStringLiteral("input ends early")); }

    qsizetype position() const { return m_pos - m_begin; }
    qsizetype remaining() const { return m_end - m_pos; }
    bool atEnd() const { return m_pos == m_end; }
    const AmfLimits &limits() const { return m_limits; }

    // On failure the reads still set their output (to 0), which keeps callers simple.
    bool u8(quint8 &v) {
        v = 0;
        if (m_pos == m_end)
            return truncated();
        v = quint8(*m_pos++);
        return true;
    }
    bool peek(quint8 &v) {
        v = 0;
        if (m_pos == m_end)
            return truncated();
        v = quint8(*m_pos);
        return true;
    }
    bool u16(quint16 &v) { return fixed(v); }
    bool u32(quint32 &v) { return fixed(v); }
    bool f64(double &v) {
        quint64 bits = 0;
        const bool ok = fixed(bits);
        v = std::bit_cast<double>(bits);
        return ok;
    }
    // n bytes of text (or of a byte array) as an AmfText that shares the input when it can.
    Q_ALWAYS_INLINE bool text(qsizetype n, AmfText &out) {
        if (n > m_limits.maxStringBytes || n > remaining() ||
            (m_totalBytes += n) > m_limits.maxTotalBytes)
            return textFailed(n);
        if (n <= AmfText::inlineCapacity)
            out.setInline(m_pos, n, remaining() >= AmfText::inlineCapacity);
        else if (m_arena)
            out.setShared(m_arena, m_pos, n);
        else
            out = AmfText(QUtf8StringView(m_pos, n));
        m_pos += n;
        return true;
    }

    // One more value in the result.
    bool countValue() {
        if (++m_totalValues > m_limits.maxTotalValues)
            return fail(QStringLiteral("more than %1 values").arg(m_limits.maxTotalValues));
        return true;
    }
    bool enter() {
        if (++m_depth > m_maxDepth)
            return fail(QStringLiteral("nesting deeper than %1").arg(m_maxDepth));
        return true;
    }
    void leave() { --m_depth; }
    // A container announces `count` elements of at least `minBytes` bytes each: refuse counts
    // the limits or the input cannot hold before reading any of them.
    bool checkCount(quint64 count, qsizetype minBytes);
    // A reference table grows to `size` entries. (Uses of references need no count of their
    // own: each costs input bytes and its weight in the totals.)
    bool checkTable(qsizetype size);

    // What the result holds so far; a reference to a finished value costs its weight again.
    struct Weight {
        qsizetype values = 0;
        qsizetype bytes = 0;
    };
    Weight total() const { return {m_totalValues, m_totalBytes}; }
    // Back to an earlier point of the range, with the totals as they were there.
    void rewind(qsizetype position, const Weight &totals) {
        m_pos = m_begin + position;
        m_totalValues = totals.values;
        m_totalBytes = totals.bytes;
    }
    // What a reference adds to the result (the weight of what it points at), or what a reader
    // makes up (names for entries that had none).
    bool addToTotals(const Weight &weight);

    // For readers that keep the cursor themselves (the AMF0 fast path): the bytes, the depth
    // ceiling, and the step past what they read with what it added to the totals.
    const char *cursor() const { return m_pos; }
    const char *end() const { return m_end; }
    int depth() const { return m_depth; }
    int maxDepth() const { return m_maxDepth; }
    void advance(const char *to, const Weight &added) {
        m_pos = to;
        m_totalValues += added.values;
        m_totalBytes += added.bytes;
    }
    // The arena of this message, which keeps the input alive for the texts that share it (and
    // holds the AMF0 fast path's containers): made with the reader for a QByteArray that owns its
    // bytes. For input that owns none (a view, raw data) it is made at the first need, from a
    // copy of the range, which the cursor then reads. The reader holds one reference until it
    // goes.
    detail::AmfArenaStore *arena() {
        if (!m_arena)
            makeArena();
        return m_arena;
    }
    bool hasArena() const { return m_arena != nullptr; }
    // Texts of a decoder's arena (see amfarena_p.h): n bytes at `at`, inline when short, else
    // kept by `keeper` (the arena), without a reference of their own when weak.
    static void inlineText(AmfText &out, const char *at, qsizetype n, bool mayReadFull) {
        out.setInline(at, n, mayReadFull);
    }
    static void weakText(AmfText &out, detail::AmfKeeper *keeper, const char *at, qsizetype n) {
        out.setSharedWeak(keeper, at, n);
    }
    static void sharedText(AmfText &out, detail::AmfKeeper *keeper, const char *at, qsizetype n) {
        out.setShared(keeper, at, n);
    }

    ~AmfByteReader();
    AmfByteReader(const AmfByteReader &) = delete;
    AmfByteReader &operator=(const AmfByteReader &) = delete;

private:
    bool textFailed(qsizetype n);
    void makeArena();
    template <typename T> bool fixed(T &v) {
        v = 0;
        if (m_end - m_pos < qsizetype(sizeof(T)))
            return truncated();
        T raw = 0;
        std::memcpy(&raw, m_pos, sizeof(T));
        v = qFromBigEndian(raw);
        m_pos += sizeof(T);
        return true;
    }

    detail::AmfArenaStore *m_arena = nullptr;
    const char *m_begin = nullptr;
    const char *m_pos = nullptr;
    const char *m_end = nullptr;
    AmfLimits m_limits;
    int m_maxDepth = 0;
    int m_depth = 0;
    qsizetype m_totalValues = 0;
    qsizetype m_totalBytes = 0;
    bool m_failed = false;
    QString m_error;
};

} // namespace rtmp
