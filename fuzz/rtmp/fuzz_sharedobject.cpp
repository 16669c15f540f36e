// The shared object message decoder, in both framings; what decodes must encode and decode
// again to the same events.
#include "sharedobjectmessage.h"

#include <cstdint>
#include <cstdlib>

using namespace rtmp;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    AmfLimits limits;
    limits.maxTotalValues = 1 << 14;
    limits.maxTotalBytes = 1 << 20;
    // The same bytes are tried under both types; a refusal under 19 still leaves 16 to be tried.
    for (quint8 type : {quint8(19), quint8(16)}) {
        RtmpMessage m;
        m.type = type;
        m.payload = QByteArray(reinterpret_cast<const char *>(data), qsizetype(size));
        SharedObjectMessage so;
        if (!SharedObjectMessage::decode(m, so, limits).ok())
            continue;
        SharedObjectMessage again;
        // The decode must succeed before its events are looked at, and equal counts keep the
        // indexing below in range. Names over 65535 bytes of UTF-8 are exempt, being too long for
        // a 16-bit length.
        if (!SharedObjectMessage::decode(so.encode(), again, limits).ok() ||
            again.events.size() != so.events.size() ||
            (so.name.toUtf8().size() <= 65535 && again.name != so.name))
            abort();
        for (qsizetype i = 0; i < so.events.size(); ++i) {
            if (again.events[i].type != so.events[i].type)
                abort();
        }
    }
    return 0;
}
