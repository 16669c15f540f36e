#pragma once

#include <QByteArray>
#include <QMetaType>

namespace media {

// Interleaved signed 16-bit samples.
struct AudioBuffer {
    QByteArray samples;
    int sampleRate = 0;
    int channels = 0;
    // Of the first sample, in the clock's milliseconds (capture) or the stream's (playback).
    qint64 timestampMs = 0;

    qsizetype frames() const { return channels > 0 ? samples.size() / qsizetype(2 * channels) : 0; }
    const qint16 *data() const { return reinterpret_cast<const qint16 *>(samples.constData()); }
};

} // namespace media

Q_DECLARE_METATYPE(media::AudioBuffer)
