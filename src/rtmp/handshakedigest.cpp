/*
 * Computes where a handshake digest sits, what it contains and how an answer to it is signed.
 * imprint() and findDigest() are the two ends of one calculation: both take the offset from the
 * packet's own bytes and hash everything around the digest, so what one writes the other
 * recognises under the same key. The short keys serve the hellos, the full ones the answers, as
 * the callers choose them. The functions keep no state.
 */
#include "handshakedigest.h"

#include <QMessageAuthenticationCode>

namespace rtmp::handshakedigest {

namespace {

constexpr int PacketSize = 1536;

// The well-known texts both sides key their digests with, and their shared 32-byte tail.
const char ClientText[] = "Genuine Adobe Flash Player 001";
const char ServerText[] = "Genuine Adobe Flash Media Server 001";
const unsigned char KeyTail[32] = {0xF0, 0xEE, 0xC2, 0x4A, 0x80, 0x68, 0xBE, 0xE8, 0x2E, 0x00, 0xD0,
                                   0xD1, 0x02, 0x9E, 0x7E, 0x57, 0x6E, 0xEC, 0x5D, 0x2D, 0x29, 0x80,
                                   0x6F, 0xAB, 0x93, 0xB8, 0xE6, 0x36, 0xCF, 0xEB, 0x31, 0xAE};

QByteArray makeKey(const char *text, qsizetype textSize, bool full) {
    QByteArray key(text, textSize);
    if (full)
        key.append(reinterpret_cast<const char *>(KeyTail), sizeof KeyTail);
    return key;
}

} // namespace

int digestOffset(QByteArrayView packet, Scheme scheme) {
    const int base = int(scheme);
    if (packet.size() < PacketSize)
        return -1;
    // Four bytes add up to at most 1020, hence the modulo. With 200 in each, the sum is 800, the
    // remainder 72, and the first scheme gives 8 + 4 + 72 = 84.
    int sum = 0;
    for (int i = 0; i < 4; ++i)
        sum += quint8(packet[base + i]);
    // 728 = 764-byte half minus the 4 offset bytes and the digest itself.
    return base + 4 + sum % 728;
}

QByteArray clientKey(bool full) {
    // The subtraction leaves out the terminating zero, which must not become part of the key.
    return makeKey(ClientText, sizeof ClientText - 1, full);
}

QByteArray serverKey(bool full) {
    return makeKey(ServerText, sizeof ServerText - 1, full);
}

QByteArray hmacSha256(QByteArrayView key, QByteArrayView data) {
    QMessageAuthenticationCode mac(QCryptographicHash::Sha256, key.toByteArray());
    mac.addData(data.data(), data.size());
    return mac.result();
}

QByteArray packetDigest(QByteArrayView packet, int offset, QByteArrayView key) {
    QMessageAuthenticationCode mac(QCryptographicHash::Sha256, key.toByteArray());
    // Hashing the parts before and after the gap makes the result independent of what the 32 bytes
    // hold, so it is the same before and after the digest is written.
    mac.addData(packet.data(), offset);
    mac.addData(packet.data() + offset + DigestSize, packet.size() - offset - DigestSize);
    return mac.result();
}

int imprint(QByteArray &packet, Scheme scheme, QByteArrayView key) {
    const int offset = digestOffset(packet, scheme);
    if (offset < 0)
        return -1;
    const QByteArray digest = packetDigest(packet, offset, key);
    packet.replace(offset, DigestSize, digest);
    return offset;
}

int findDigest(QByteArrayView packet, QByteArrayView key) {
    if (packet.size() != PacketSize)
        return -1;
    // A digest under the first scheme wins; the second is tried only when that does not match.
    for (Scheme scheme : {Scheme::First, Scheme::Second}) {
        const int offset = digestOffset(packet, scheme);
        if (packetDigest(packet, offset, key) == packet.sliced(offset, DigestSize))
            return offset;
    }
    return -1;
}

QByteArray responseSignature(QByteArrayView peerDigest, QByteArrayView fullKey,
                             QByteArrayView packet) {
    // The peer's digest is hashed with the full key first, and the result is the key for the
    // packet, which ties the answer to that one hello.
    const QByteArray key = hmacSha256(fullKey, peerDigest);
    return hmacSha256(key, packet.first(PacketSize - DigestSize));
}

} // namespace rtmp::handshakedigest
