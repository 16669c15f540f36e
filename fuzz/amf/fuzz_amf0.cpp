// AMF0 bytes from a peer: decoding never fails badly, and what decodes survives re-encoding.
#include "amf0.h"
#include "amfjson.h"
#include "fuzzsupport.h"

using namespace rtmp;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    QString error;
    const std::optional<AmfValueList> values = Amf0Decoder::decodeAll(bytes, &error, fuzzLimits());

    // Texts copied from a view, not shared with the buffer: the same values or the same error.
    Amf0Decoder fromView(QByteArrayView(bytes), fuzzLimits());
    const std::optional<AmfValueList> viewed = fromView.readAll();
    if (values.has_value() != viewed.has_value() || (values && *values != *viewed))
        std::abort();
    // The general reader alone (no container may hold as many elements as the input has
    // bytes, which keeps the fast path off and no real input out): the same outcome and values.
    AmfLimits generalOnly = fuzzLimits();
    generalOnly.maxElements = qMin(generalOnly.maxElements, qMax<qsizetype>(0, bytes.size() - 1));
    const std::optional<AmfValueList> general = Amf0Decoder::decodeAll(bytes, nullptr, generalOnly);
    if (values.has_value() != general.has_value() || (values && *values != *general))
        std::abort();

    if (!values) {
        if (error.isEmpty() || fromView.errorString() != error)
            std::abort();
        return 0;
    }

    const AmfValue all = AmfValue::strictArray(*values);
    if (!namesFitAmf0(all))
        return 0;
    const QByteArray encoded = Amf0Encoder::encodeAll(*values);
    const std::optional<AmfValueList> again =
        Amf0Decoder::decodeAll(encoded, &error, reencodedLimits());
    if (!again)
        fuzzFailure(qPrintable(error), all);
    if (*again != *values)
        fuzzFailure("changed by re-encoding", all);
    if (Amf0Encoder::encodeAll(*again) != encoded)
        fuzzFailure("re-encoding not stable", all);

    // The JSON form reads back, and the debug form never breaks.
    if (!amfFromJson(amfToJson(all, AmfJsonFormat::Compact)))
        fuzzFailure("JSON does not read back", all);
    (void)all.toDebugString();
    return 0;
}
