#pragma once

#include <QList>
#include <QString>

namespace mediatest {

// What ffprobe finds in a recorded FLV: its streams and the video packets' rate and size.
struct RecordedStream {
    bool ok = false;
    QString error;
    QString videoCodec;
    int width = 0;
    int height = 0;
    QString audioCodec; // empty without audio
    int sampleRate = 0;
    int videoPackets = 0;
    double videoSeconds = 0; // from the first video packet to the last
    qint64 videoBytes = 0;
    int audioPackets = 0;

    double framesPerSecond() const {
        return videoSeconds > 0 ? (videoPackets - 1) / videoSeconds : 0;
    }
    double videoBytesPerSecond() const {
        return videoSeconds > 0 ? videoBytes / (videoSeconds + 1 / framesPerSecond()) : 0;
    }
};

RecordedStream probeRecording(const QString &file);

} // namespace mediatest
