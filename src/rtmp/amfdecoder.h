#pragma once

#include "amflimits.h"
#include "amfvalue.h"

#include <QString>

#include <memory>
#include <optional>

namespace rtmp {

// What the AMF0 and AMF3 decoders share: values read one after the other from a byte range,
// never past its end. After the first error the decoder stays failed: reads return nothing and
// errorString() says what was wrong and at which byte.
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
    explicit AmfDecoder(std::unique_ptr<Private> d);
    std::unique_ptr<Private> d;
};

} // namespace rtmp
