#include "amftext.h"

#include <cstdlib>
#include <new>
#include <type_traits>

namespace rtmp {

namespace {

// A copy of bytes, right behind its keeper, in one allocation.
detail::AmfKeeper *keepCopy(const char *bytes, qsizetype n, const char **data) {
    void *memory = std::malloc(sizeof(detail::AmfKeeper) + size_t(n));
    if (!memory)
        qBadAlloc();
    auto *keeper = new (memory) detail::AmfKeeper;
    keeper->free = [](detail::AmfKeeper *k) noexcept {
        k->~AmfKeeper();
        std::free(k);
    };
    char *copy = reinterpret_cast<char *>(keeper + 1);
    std::memcpy(copy, bytes, size_t(n));
    *data = copy;
    return keeper;
}

// A QByteArray's bytes, held as a copy of the array holds them.
struct ArrayKeeper : detail::AmfKeeper {
    explicit ArrayKeeper(const QByteArray &array)
        : bytes(array) {
        free = [](detail::AmfKeeper *k) noexcept { delete static_cast<ArrayKeeper *>(k); };
    }
    QByteArray bytes;
};

} // namespace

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
    const char *copy = nullptr;
    detail::AmfKeeper *keeper = keepCopy(utf8.data(), utf8.size(), &copy);
    setShared(keeper, copy, utf8.size());
}

AmfText AmfText::fromShared(const QByteArray &buffer, qsizetype offset, qsizetype size) {
    if (offset < 0 || size <= 0 || offset > buffer.size() || size > buffer.size() - offset)
        return AmfText();
    // Raw data (QByteArray::fromRawData) does not own its bytes: those are copied.
    if (size <= inlineCapacity || buffer.capacity() == 0)
        return AmfText(QUtf8StringView(buffer.constData() + offset, size));
    auto *keeper = new ArrayKeeper(buffer);
    AmfText text;
    text.setShared(keeper, keeper->bytes.constData() + offset, size);
    return text;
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
