#pragma once

#include <QByteArray>
#include <QByteArrayView>

// The digest arithmetic of the handshake, shared by both roles and by the fuzz target.
namespace rtmp::handshakedigest {

constexpr int DigestSize = 32;

// The two places a digest may sit in a 1536-byte hello: the offset is read from four bytes at
// base 8 (scheme 0) or at base 772 (scheme 1).
enum class Scheme { First = 8, Second = 772 };

// Position of the digest inside `packet` (1536 bytes) for `scheme`.
int digestOffset(QByteArrayView packet, Scheme scheme);

// The 30-byte client key and 36-byte server key, each followed by the common 32-byte tail.
QByteArray clientKey(bool full);
QByteArray serverKey(bool full);

QByteArray hmacSha256(QByteArrayView key, QByteArrayView data);

// Digest of `packet` with the 32 bytes at `offset` left out.
QByteArray packetDigest(QByteArrayView packet, int offset, QByteArrayView key);
// Writes the digest into `packet` at the scheme's place and returns that offset.
int imprint(QByteArray &packet, Scheme scheme, QByteArrayView key);
// Offset of a valid digest (trying both schemes), or -1.
int findDigest(QByteArrayView packet, QByteArrayView key);

// The answering packet's last 32 bytes: HMAC over its first 1504 bytes with a key made from
// the peer's digest.
QByteArray responseSignature(QByteArrayView peerDigest, QByteArrayView fullKey,
                             QByteArrayView packet);

} // namespace rtmp::handshakedigest
