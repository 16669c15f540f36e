// Both roles of the handshake fed arbitrary peer bytes in arbitrary slices.
#include "handshake.h"

#include <cstdint>
#include <cstdlib>

using namespace rtmp;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 1)
        return 0;
    // One byte sets everything: 0x0A has bit 0 clear and bit 1 set, so a plain client, with slices
    // of 1 + 2 * 97 = 195 bytes. The largest slice is 6112.
    const Handshake::Role role = data[0] & 1 ? Handshake::Role::Server : Handshake::Role::Client;
    const Handshake::Mode mode = data[0] & 2 ? Handshake::Mode::Plain : Handshake::Mode::Digest;
    const qsizetype slice = 1 + (data[0] >> 2) * 97;
    Handshake h(role, mode);
    // A fixed byte pattern, set before start(), keeps each input reproducible.
    h.setRandomSource([](char *out, qsizetype n) {
        for (qsizetype i = 0; i < n; ++i)
            out[i] = char(i);
    });
    QByteArray sent = h.start();
    QByteArray input;
    const char *bytes = reinterpret_cast<const char *>(data + 1);
    const qsizetype total = qsizetype(size) - 1;
    for (qsizetype pos = 0; pos < total && !h.failed(); pos += slice) {
        input.append(bytes + pos, qMin(slice, total - pos));
        // The buffer is not cleared here, so bytes that feed() leaves in it precede the next
        // slice.
        sent += h.feed(input);
        if (sent.size() > 1 + 2 * Handshake::PacketSize + Handshake::PacketSize)
            abort(); // never more than C0+C1+C2 or S0+S1+S2
    }
    return 0;
}
