/*
 * Builds a text from Qt strings or raw UTF-8 and picks its storage: up to inlineCapacity bytes go
 * into the object, longer ones hold a counted reference to a QByteArray's block. UTF-16 input that
 * is long or not ASCII is converted first and then goes through fromShared().
 */
#include "amftext.h"

#include <type_traits>

namespace rtmp {

AmfText::AmfText(const QString &text)
    : AmfText(QStringView(text)) {}

AmfText::AmfText(QStringView text)
    : AmfText() {
    // Plain ASCII that fits inline needs no UTF-8 conversion buffer.
    if (text.size() <= inlineCapacity) {
        // m_size stays 0 until the whole text has proved to be ASCII, so a stop at the third
        // character leaves an empty text for the conversion below to replace.
        qsizetype i = 0;
        for (; i < text.size() && text[i].unicode() < 0x80; ++i)
            m_raw[i] = char(text[i].unicode());
        if (i == text.size()) {
            m_size = quint32(i);
            return;
        }
    }
    *this = fromUtf8(text.toUtf8());
}

AmfText::AmfText(const char *utf8)
    : AmfText(QUtf8StringView(utf8)) {}

AmfText::AmfText(QUtf8StringView utf8)
    : AmfText() {
    if (utf8.size() <= inlineCapacity) {
        if (!utf8.isEmpty())
            std::memcpy(m_raw, utf8.data(), size_t(utf8.size()));
        m_size = quint32(utf8.size());
        return;
    }
    // The array's own reference ends on return; the one setShared() takes keeps the block alive.
    QByteArray bytes(utf8.data(), utf8.size());
    setShared(blockOf(bytes), bytes.constData(), bytes.size());
}

AmfText AmfText::fromShared(const QByteArray &buffer, qsizetype offset, qsizetype size) {
    // Subtracting avoids the overflow that offset + size could cause.
    if (offset < 0 || size <= 0 || offset > buffer.size() || size > buffer.size() - offset)
        return AmfText();
    // Raw data (QByteArray::fromRawData) does not own its bytes: those are copied.
    if (size <= inlineCapacity || buffer.capacity() == 0)
        return AmfText(QUtf8StringView(buffer.constData() + offset, size));
    // A second handle on the same block, needed because blockOf() takes a non-const array.
    QByteArray owner = buffer;
    AmfText text;
    text.setShared(blockOf(owner), owner.constData() + offset, size);
    return text;
}

void AmfText::freeBlock(QArrayData *block) {
    QTypedArrayData<char>::deallocate(block);
}

bool AmfText::equals(QAnyStringView other) const {
    const QByteArrayView mine = utf8();
    return other.visit([mine](auto view) {
        if constexpr (std::is_same_v<decltype(view), QUtf8StringView>)
            return mine == QByteArrayView(view.data(), view.size());
        else
            return QAnyStringView::equal(QUtf8StringView(mine.data(), mine.size()), view);
    });
}

} // namespace rtmp
