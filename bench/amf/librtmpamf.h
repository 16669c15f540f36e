#pragma once

#include <QByteArray>

#include <memory>

// librtmp's AMF code on the same bytes: AMF_Decode into its property tree (strings point into
// the input, as ours share it), and AMFProp_Encode of that tree into a buffer.
class LibrtmpAmf {
public:
    // The tree to encode is librtmp's own decoding of `bytes`.
    LibrtmpAmf(const QByteArray &bytes, bool named);
    ~LibrtmpAmf();
    LibrtmpAmf(const LibrtmpAmf &) = delete;
    LibrtmpAmf &operator=(const LibrtmpAmf &) = delete;

    // Number of top-level values decoded, -1 on failure; the tree is freed again.
    int decode() const;
    // Bytes written into the internal buffer, -1 on failure.
    int encode();
    QByteArray encoded() const;

private:
    struct State;
    std::unique_ptr<State> d;
};
