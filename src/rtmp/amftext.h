#pragma once

#include <QAnyStringView>
#include <QArrayData>
#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QtGlobal>

#include <cstring>

namespace rtmp {

// UTF-8 text as it travels on the wire. Short texts (up to 20 bytes: names, nicks, codes) are
// kept inline, so copying them touches no reference count. Longer ones made by a decoder point
// into the message they came in, which they keep alive, so a long string costs a reference
// count and no copy: they hold the QByteArray's own data block as a copy of it would, so sharing
// costs no block of its own. No text is converted to UTF-16 until someone asks for a QString.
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
    // A text that lives inside `buffer` at [offset, offset + size); shares the buffer when the
    // text is long and the buffer owns its bytes (not QByteArray::fromRawData).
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
    // Makes this the n bytes at data, inside the bytes of `block` (a QByteArray's data block).
    void setShared(QArrayData *block, const char *data, qsizetype n) noexcept {
        release();
        block->ref();
        setSharedWeak(block, data, n);
    }
    // The same without a reference of its own, on an empty text: for the texts inside a
    // decoder's arena, which holds one reference to the block for all of them and never
    // destroys them one by one. A copy of such a text takes its own reference as usual.
    void setSharedWeak(QArrayData *block, const char *data, qsizetype n) noexcept {
        std::memcpy(m_raw, &block, sizeof(block));
        std::memcpy(m_raw + sizeof(block), &data, sizeof(data));
        m_size = quint32(n) | sharedFlag;
    }
    bool isShared() const { return m_size & sharedFlag; }
    QArrayData *sharedBlock() const {
        QArrayData *b;
        std::memcpy(&b, m_raw, sizeof(b));
        return b;
    }
    const char *sharedData() const {
        const char *d;
        std::memcpy(&d, m_raw + sizeof(QArrayData *), sizeof(d));
        return d;
    }
    void copyFrom(const AmfText &other) noexcept {
        std::memcpy(m_raw, other.m_raw, sizeof(m_raw));
        m_size = other.m_size;
        if (isShared())
            sharedBlock()->ref();
    }
    // Takes other's bytes; other is left empty.
    void moveFrom(AmfText &other) noexcept {
        std::memcpy(m_raw, other.m_raw, sizeof(m_raw));
        m_size = other.m_size;
        other.m_size = 0;
    }
    void release() noexcept {
        if (isShared() && !sharedBlock()->deref())
            freeBlock(sharedBlock());
    }
    static void freeBlock(QArrayData *block);
    // The data block of `bytes`, which must own its bytes.
    static QArrayData *blockOf(QByteArray &bytes) { return bytes.data_ptr().d_ptr(); }

    // Inline: the bytes. Shared: the data block, then the pointer to the first byte.
    alignas(void *) char m_raw[inlineCapacity];
    quint32 m_size; // byte count; sharedFlag set when shared
};
static_assert(2 * sizeof(void *) <= AmfText::inlineCapacity);

} // namespace rtmp

// Lists move texts by memcpy when they grow.
Q_DECLARE_TYPEINFO(rtmp::AmfText, Q_RELOCATABLE_TYPE);
