// The incoming chunk stream with tight limits, and every message decoder on what it yields.
#include "chunkreader.h"
#include "commandmessage.h"
#include "controlmessages.h"
#include "datamessage.h"
#include "sharedobjectmessage.h"
#include "usercontrol.h"

#include <cstdint>

using namespace rtmp;

// Each slice is appended and the reader drained before the next one, so headers and payloads get
// cut at arbitrary points. Decoders may refuse what they are given, and a refusal does not end the
// run.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    RtmpLimits limits;
    limits.maxChunkSize = 1 << 16;
    limits.maxMessageLength = 1 << 16;
    limits.maxBufferedBytes = 1 << 18;
    limits.maxChunkStreams = 8;
    limits.amf.maxTotalValues = 1 << 14;
    ChunkReader reader(limits);
    const char *bytes = reinterpret_cast<const char *>(data);
    // The first byte picks the slice size, so splits fall everywhere.
    const qsizetype slice = size > 0 ? 1 + data[0] % 64 : 1;
    // A first byte of 130 gives slices of 1 + 130 % 64 = 3 bytes, so 8 bytes of input are read at
    // 1, 4 and 7, the last slice cut to one byte. Empty input never enters the loop.
    for (qsizetype pos = size > 0 ? 1 : 0; pos < qsizetype(size); pos += slice) {
        reader.append(QByteArrayView(bytes + pos, qMin<qsizetype>(slice, size - pos)));
        RtmpMessage m;
        ChunkReader::Result result;
        while ((result = reader.next(&m)) == ChunkReader::Result::Message) {
            if (m.type == 1) {
                SetChunkSize s;
                // A decoded size is applied before the next message is read, so the rest of the
                // input is parsed under it.
                if (SetChunkSize::decode(m, s).ok())
                    reader.setChunkSize(s.size);
            } else if (m.type == 2) {
                AbortMessage a;
                if (AbortMessage::decode(m, a).ok())
                    reader.abort(a.chunkStreamId);
            } else if (m.type == 4) {
                UserControl u;
                UserControl::decode(m, u);
            } else if (m.type == 6) {
                SetPeerBandwidth b;
                SetPeerBandwidth::decode(m, b);
            } else if (m.isCommand()) {
                CommandMessage c;
                // Only a command that decoded is encoded again; the bytes produced are not
                // compared.
                if (CommandMessage::decode(m, c, limits.amf).ok())
                    c.encode();
            } else if (m.isData()) {
                DataMessage d;
                DataMessage::decode(m, d, limits.amf);
            } else if (m.isSharedObject()) {
                SharedObjectMessage so;
                SharedObjectMessage::decode(m, so, limits.amf);
            }
        }
        // An error ends the input. Other results that stop the inner loop let the next slice in.
        if (result == ChunkReader::Result::Error)
            break;
    }
    return 0;
}
