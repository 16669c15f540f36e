// AMF3 bytes from a peer: decoding never fails badly, and the encoder is stable on what
// decoded (AMF3 cannot say everything AmfValue holds, so one pass may normalise, not two).
#include "amf3.h"
#include "fuzzsupport.h"

using namespace rtmp;

namespace {

QByteArray encodeAll(const AmfValueList &values) {
    Amf3Encoder encoder; // one set of tables for the whole message, as a peer writes it
    for (const AmfValue &v : values)
        encoder.write(v);
    return encoder.take();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    Amf3Decoder decoder(bytes, fuzzLimits());
    const std::optional<AmfValueList> values = decoder.readAll();
    if (!values) {
        if (decoder.errorString().isEmpty())
            std::abort();
        return 0;
    }

    const AmfValue all = AmfValue::strictArray(*values);
    const QByteArray once = encodeAll(*values);
    Amf3Decoder reread(once, reencodedLimits());
    const std::optional<AmfValueList> normalised = reread.readAll();
    if (!normalised)
        fuzzFailure(qPrintable(reread.errorString()), all);
    const QByteArray twice = encodeAll(*normalised);
    if (twice != once)
        fuzzFailure("AMF3 encoding not stable", all);
    Amf3Decoder third(twice, reencodedLimits());
    const std::optional<AmfValueList> same = third.readAll();
    if (!same || *same != *normalised)
        fuzzFailure("AMF3 decoding not stable", all);
    (void)all.toDebugString();
    return 0;
}
