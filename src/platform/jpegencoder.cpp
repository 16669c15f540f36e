/*
 * Compresses an image into JPEG bytes held in memory, with out-of-range qualities clamped; a null
 * image and a failed write both give an empty array.
 */
#include "jpegencoder.h"

#include "platformlog.h"

#include <QBuffer>
#include <QImageWriter>

QByteArray JpegEncoder::encode(const QImage &image, int quality) const {
    if (image.isNull())
        return QByteArray();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(qBound(0, quality, 100));
    // JPEG has no alpha: whatever is transparent would turn black.
    const QImage opaque =
        image.hasAlphaChannel() ? image.convertToFormat(QImage::Format_RGB32) : image;
    // A failed write may leave part of a file in the buffer, so those bytes are dropped.
    if (!writer.write(opaque)) {
        qCWarning(lcPlatform) << "JPEG encoding failed:" << writer.errorString();
        return QByteArray();
    }
    return bytes;
}
