// JSON typed by hand into the command-line tool: reading never fails badly, and what reads
// back writes out to JSON that reads to the same value.
#include "amf0.h"
#include "amfjson.h"
#include "fuzzsupport.h"

using namespace rtmp;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    QString error;
    const std::optional<AmfValue> value =
        amfFromJson(QByteArrayView(reinterpret_cast<const char *>(data), qsizetype(size)), &error);
    if (!value) {
        if (error.isEmpty())
            std::abort();
        return 0;
    }
    for (const AmfJsonFormat format : {AmfJsonFormat::Compact, AmfJsonFormat::Indented}) {
        const std::optional<AmfValue> back = amfFromJson(amfToJson(*value, format));
        if (!back || *back != *value || back->countHint() != value->countHint())
            fuzzFailure("JSON round trip", *value);
    }
    (void)Amf0Encoder::encode(*value);
    return 0;
}
