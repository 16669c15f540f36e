#pragma once

#include <QByteArray>

#include <memory>

// librtmp's AMF code on the same bytes: AMF_Decode into its property tree (strings point into
// the input, as our long texts share it) and freed again, and AMFProp_Encode of that tree into a
// buffer.
class AmfPeer {
public:
    virtual ~AmfPeer() = default;
    // Number of top-level values decoded, -1 on failure.
    virtual int decode() const = 0;
    // The same, each string of the tree converted to a QString as the client would (UTF-8 to
    // UTF-16, QString::fromUtf8) before the tree is freed; the UTF-16 characters made, -1 on
    // failure.
    virtual qsizetype decodeConverted() const = 0;
    // Bytes written into the internal buffer, -1 on failure.
    virtual int encode() = 0;
    virtual QByteArray encoded() const = 0;
};

// The tree to encode is librtmp's own decoding of `bytes`. `named`: a sequence of (bare UTF-8
// name, value) pairs, as shared-object changes carry them.
std::unique_ptr<AmfPeer> makeLibrtmpShared(const QByteArray &bytes, bool named);
// The same code compiled from Debian's source package with our compiler and flags, linked into
// the benchmark; only when the build found that source.
std::unique_ptr<AmfPeer> makeLibrtmpStatic(const QByteArray &bytes, bool named);
