/*
 * Makes and measures pictures and 16-bit sound, so that codec tests can compare colour, pitch and
 * loudness instead of exact bytes, which lossy codecs change. solid() and tone() give the input;
 * meanColor(), toneFrequency() and loudness() measure the output, after joined() has made one
 * buffer of a decoder's pieces. Sample FLV files come from the folder that ZORVEL_MEDIA_FIXTURES
 * names at build time.
 */
#include "mediatestsupport.h"

#include "flvreader.h"

#include <QFile>

#include <cmath>
#include <numbers>

namespace mediatest {

QImage solid(QSize size, QColor color) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(color);
    return image;
}

QColor meanColor(const QImage &image, QRect area) {
    if (image.isNull())
        return {};
    // Tested before the clipping, so that an area wholly outside the picture is not taken for the
    // default. Such an area leaves n at 0 and gives an invalid colour.
    if (area.isNull())
        area = image.rect();
    area &= image.rect();
    qint64 r = 0, g = 0, b = 0, n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            const QRgb p = image.pixel(x, y);
            r += qRed(p);
            g += qGreen(p);
            b += qBlue(p);
            ++n;
        }
    }
    return n ? QColor(int(r / n), int(g / n), int(b / n)) : QColor();
}

bool near(QColor a, QColor b, int tolerance) {
    return qAbs(a.red() - b.red()) <= tolerance && qAbs(a.green() - b.green()) <= tolerance &&
           qAbs(a.blue() - b.blue()) <= tolerance;
}

// A wave crosses zero twice in each period, hence the division by 2: 440 crossings in 11025 frames
// at 22050 Hz give 220 * 22050 / 11025 = 440 Hz. A sound that stays within 200 of zero counts no
// crossing.
double toneFrequency(const media::AudioBuffer &samples) {
    const qsizetype frames = samples.frames();
    if (frames < 2 || samples.sampleRate <= 0)
        return 0;
    const qint16 *data = samples.data();
    int crossings = 0;
    bool above = data[0] >= 0;
    for (qsizetype i = 1; i < frames; ++i) {
        const qint16 v = data[i * samples.channels];
        // A little hysteresis so that codec noise around zero does not count.
        if (above && v < -200) {
            above = false;
            ++crossings;
        } else if (!above && v > 200) {
            above = true;
            ++crossings;
        }
    }
    return crossings / 2.0 * samples.sampleRate / double(frames);
}

double loudness(const media::AudioBuffer &samples) {
    const qsizetype frames = samples.frames();
    if (frames == 0)
        return 0;
    double sum = 0;
    for (qsizetype i = 0; i < frames; ++i) {
        const double v = samples.data()[i * samples.channels];
        sum += v * v;
    }
    return std::sqrt(sum / double(frames));
}

// Format and start time come from the first part; later parts are appended without a check, so
// they must match it.
media::AudioBuffer joined(const QList<media::AudioBuffer> &parts) {
    media::AudioBuffer all;
    for (const media::AudioBuffer &part : parts) {
        if (all.channels == 0) {
            all.channels = part.channels;
            all.sampleRate = part.sampleRate;
            all.timestampMs = part.timestampMs;
        }
        all.samples.append(part.samples);
    }
    return all;
}

media::AudioBuffer tone(double frequency, int sampleRate, int milliseconds, qint64 startMs) {
    media::AudioBuffer buffer;
    buffer.sampleRate = sampleRate;
    buffer.channels = 1;
    buffer.timestampMs = startMs;
    const qsizetype count = qsizetype(sampleRate) * milliseconds / 1000;
    // count is in samples but the buffer is sized in bytes: 500 ms at 22050 Hz is 11025 samples,
    // 22050 bytes.
    buffer.samples.resize(count * 2);
    auto *out = reinterpret_cast<qint16 *>(buffer.samples.data());
    for (qsizetype i = 0; i < count; ++i)
        out[i] =
            qint16(10000 * std::sin(2 * std::numbers::pi * frequency * double(i) / sampleRate));
    return buffer;
}

QList<FlvTag> fixtureTags(const QString &name) {
    QFile file(QStringLiteral(ZORVEL_MEDIA_FIXTURES "/") + name);
    QList<FlvTag> tags;
    if (!file.open(QIODevice::ReadOnly))
        return tags;
    FlvReader reader(&file);
    if (!reader.readHeader())
        return tags;
    FlvTag tag;
    // Stops at the first tag that cannot be read and keeps those before it.
    while (reader.readTag(&tag))
        tags.append(tag);
    return tags;
}

bool haveFixtures() {
    return QFile::exists(QStringLiteral(ZORVEL_MEDIA_FIXTURES "/h263-nellymoser.flv")) &&
           QFile::exists(QStringLiteral(ZORVEL_MEDIA_FIXTURES "/h264-aac.flv"));
}

} // namespace mediatest
