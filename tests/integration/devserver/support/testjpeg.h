#pragma once

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageWriter>

// Test pictures for the web host. A picture of noise, which compresses as little as a photo:
// width x height, baseline or progressive (libjpeg's ten scans); flat, it is as small as a
// JPEG gets.
inline QByteArray noiseJpeg(int width, int height, bool progressive = false, int quality = 90,
                            bool flat = false) {
    QImage picture(width, height, QImage::Format_RGB32);
    quint32 seed = 12345;
    for (int y = 0; y < height; ++y) {
        auto *row = reinterpret_cast<quint32 *>(picture.scanLine(y));
        for (int x = 0; x < width; ++x) {
            seed = seed * 1664525u + 1013904223u;
            row[x] = flat ? 0xFF336699u : 0xFF000000u | (seed >> 8);
        }
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(quality);
    writer.setProgressiveScanWrite(progressive);
    writer.write(picture);
    return bytes;
}

// A progressive JPEG whose last scan comes `extra` more times before the end: each costs the
// decoder a pass over the picture.
inline QByteArray withExtraScans(const QByteArray &progressive, int extra) {
    const qsizetype lastScan = progressive.lastIndexOf("\xFF\xDA");
    if (lastScan < 0)
        return {};
    const QByteArray scan = progressive.mid(lastScan, progressive.size() - 2 - lastScan);
    QByteArray bomb = progressive.chopped(2);
    for (int i = 0; i < extra; ++i)
        bomb += scan;
    return bomb + "\xFF\xD9";
}
