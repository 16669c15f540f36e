#pragma once

#include "amflimits.h"
#include "amfvalue.h"

#include <QString>

#include <cstddef>
#include <new>
#include <optional>

namespace rtmp {

// What the AMF0 and AMF3 decoders share: values read one after the other from a byte range,
// never past its end. After the first error the decoder stays failed: reads return nothing and
// errorString() says what was wrong and at which byte. The decoder keeps its own reference to the
// QByteArray it reads; a view must stay valid while the decoder is used.
class AmfDecoder {
public:
    virtual ~AmfDecoder();
    AmfDecoder(const AmfDecoder &) = delete;
    AmfDecoder &operator=(const AmfDecoder &) = delete;

    std::optional<AmfValue> read();
    // Every value up to the end of the range.
    std::optional<AmfValueList> readAll();

    bool atEnd() const;
    qsizetype position() const; // relative to the start of the range
    qsizetype remaining() const;
    bool hasError() const;
    QString errorString() const;

    struct Private;

protected:
    AmfDecoder() = default;
    // The decoder's state lives inside the object: a decoder is made per message, and a heap
    // allocation for it would cost as much as decoding a short one.
    template <typename P, typename... Args> void emplace(Args &&...args) {
        static_assert(sizeof(P) <= sizeof(m_storage) && alignof(P) <= alignof(std::max_align_t));
        d = new (m_storage) P(std::forward<Args>(args)...);
    }
    Private *d = nullptr;

private:
    alignas(std::max_align_t) unsigned char m_storage[1536];
};

} // namespace rtmp
