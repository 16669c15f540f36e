#pragma once

#include <QByteArray>
#include <QString>

namespace devserver {

// Whether bytes are one whole JPEG picture as a phone writes it, checked by decoding it in
// full (at a reduced output size, which costs the same checks): every row the header declares
// must decode from data that is there, with no corrupt or missing data made up by the decoder.
// Pictures with more scans than any camera or encoder writes are refused before decoding,
// since each scan costs a pass over the whole picture. Safe to call from any thread.
struct JpegCheck {
    int maxSide = 4096;
    int maxScans = 64;

    // Why the bytes are no such picture, or empty when they are one.
    QString problem(const QByteArray &bytes) const;
    // Scans (start-of-scan segments) in the bytes, read from the markers alone; -1 when the
    // marker structure is broken.
    static int countScans(const QByteArray &bytes);
};

} // namespace devserver
