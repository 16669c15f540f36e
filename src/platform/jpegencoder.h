#pragma once

#include <QByteArray>
#include <QImage>

// Encodes pixels as a baseline JPEG file.
class JpegEncoder {
public:
    virtual ~JpegEncoder() = default;

    // The JPEG bytes of image at quality 0 to 100; empty when it cannot be encoded.
    virtual QByteArray encode(const QImage &image, int quality) const;
};
