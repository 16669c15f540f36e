#pragma once

#include <QAnyStringView>
#include <QAtomicInt>
#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QtGlobal>

#include <cstring>

namespace rtmp {

namespace detail {
// What keeps the bytes of long texts alive: a count of references, and how to free it when the
// last one goes. A decoder's arena is one (it keeps its message's bytes); a text made from other
// bytes gets one of its own.
struct AmfKeeper {
    QAtomicInt ref;
    void (*free)(AmfKeeper *) noexcept = nullptr;
};
} // namespace detail

// UTF-8 text as it travels on the wire. Short texts (up to 20 bytes: names, nicks, codes) are
// kept inline, so copying them touches no reference count. Longer ones made by a decoder point
// into the message they came in, which they keep alive through the decoder's arena (the keeper
// of the message's bytes), so a long string costs a reference count and no copy. No text is
// converted to UTF-16 until someone asks for a QString.
class AmfText {
public:
    constexpr AmfText() noexcept
        : m_raw{}
        , m_size(0) {}
    AmfText(const QString &text);
    AmfText(QStringView text);
    AmfText(const char *utf8);
    AmfText(QUtf8StringView utf8);
    AmfText(const AmfText &other) noexcept { copyFrom(other); }
    AmfText(AmfText &&other) noexcept { moveFrom(other); }
    AmfText &operator=(const AmfText &other) noexcept {
        AmfText copy(other); // `other` may live in what this text keeps alive
        release();
        moveFrom(copy);
        return *this;
    }
    AmfText &operator=(AmfText &&other) noexcept {
        AmfText moved(std::move(other));
        release();
        moveFrom(moved);
        return *this;
    }
    ~AmfText() { release(); }

    static AmfText fromUtf8(const QByteArray &utf8) { return fromShared(utf8, 0, utf8.size()); }
    // A text that lives inside `buffer` at [offset, offset + size); shares the buffer (as a copy
    // of the QByteArray does) when the text is long and the buffer owns its bytes (not
    // QByteArray::fromRawData).
    static AmfText fromShared(const QByteArray &buffer, qsizetype offset, qsizetype size);

    QByteArrayView utf8() const {
        return isShared() ? QByteArrayView(sharedData(), size()) : QByteArrayView(m_raw, size());
    }
    QString toString() const { return QString::fromUtf8(utf8()); }
    qsizetype size() const { return qsizetype(m_size & ~sharedFlag); }
    bool isEmpty() const { return size() == 0; }
    // Compares with text in any encoding (QString, u"..", "utf-8", QLatin1StringView).
    bool equals(QAnyStringView other) const;

    friend bool operator==(const AmfText &a, const AmfText &b) { return a.utf8() == b.utf8(); }

    // Texts up to this size are inline, and utf8().data() of such a text points at
    // inlineCapacity readable bytes (past size() they hold anything): copies may move them in
    // one fixed-size piece.
    static constexpr qsizetype inlineCapacity = 20;

private:
    friend class AmfByteReader;
    static constexpr quint32 sharedFlag = 0x80000000;

    // Makes this an inline copy of n <= inlineCapacity bytes at src. When inlineCapacity bytes
    // may be read at src, they are copied in one fixed-size move: later moves of this text read
    // it back in the same widths, which keeps the CPU's store forwarding working.
    void setInline(const char *src, qsizetype n, bool mayReadFull) noexcept {
        release();
        if (mayReadFull)
            std::memcpy(m_raw, src, inlineCapacity);
        else
            copyShort(m_raw, src, n);
        m_size = quint32(n);
    }
    // n <= inlineCapacity bytes in a few fixed-size moves that may overlap (no call to memcpy).
    static void copyShort(char *to, const char *from, qsizetype n) noexcept {
        if (n >= 8) {
            std::memcpy(to, from, 8);
            if (n > 16)
                std::memcpy(to + 8, from + 8, 8);
            std::memcpy(to + n - 8, from + n - 8, 8);
        } else if (n >= 4) {
            std::memcpy(to, from, 4);
            std::memcpy(to + n - 4, from + n - 4, 4);
        } else {
            for (qsizetype i = 0; i < n; ++i)
                to[i] = from[i];
        }
    }
    // Makes this the n bytes at data, which `keeper` keeps alive.
    void setShared(detail::AmfKeeper *keeper, const char *data, qsizetype n) noexcept {
        release();
        keeper->ref.ref();
        setSharedWeak(keeper, data, n);
    }
    // The same without a reference of its own, on an empty text: for the texts inside a
    // decoder's arena, which is their keeper and never destroys them one by one. A copy of such
    // a text takes its own reference as usual.
    void setSharedWeak(detail::AmfKeeper *keeper, const char *data, qsizetype n) noexcept {
        std::memcpy(m_raw, &keeper, sizeof(keeper));
        std::memcpy(m_raw + sizeof(keeper), &data, sizeof(data));
        m_size = quint32(n) | sharedFlag;
    }
    bool isShared() const { return m_size & sharedFlag; }
    detail::AmfKeeper *keeper() const {
        detail::AmfKeeper *k;
        std::memcpy(&k, m_raw, sizeof(k));
        return k;
    }
    const char *sharedData() const {
        const char *d;
        std::memcpy(&d, m_raw + sizeof(detail::AmfKeeper *), sizeof(d));
        return d;
    }
    void copyFrom(const AmfText &other) noexcept {
        std::memcpy(m_raw, other.m_raw, sizeof(m_raw));
        m_size = other.m_size;
        if (isShared())
            keeper()->ref.ref();
    }
    // Takes other's bytes; other is left empty.
    void moveFrom(AmfText &other) noexcept {
        std::memcpy(m_raw, other.m_raw, sizeof(m_raw));
        m_size = other.m_size;
        other.m_size = 0;
    }
    void release() noexcept {
        if (isShared() && !keeper()->ref.deref())
            keeper()->free(keeper());
    }

    // Inline: the bytes. Shared: the keeper, then the pointer to the first byte.
    alignas(void *) char m_raw[inlineCapacity];
    quint32 m_size; // byte count; sharedFlag set when shared
};
static_assert(2 * sizeof(void *) <= AmfText::inlineCapacity);

} // namespace rtmp

// Lists move texts by memcpy when they grow.
Q_DECLARE_TYPEINFO(rtmp::AmfText, Q_RELOCATABLE_TYPE);
