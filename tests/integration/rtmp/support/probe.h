#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace rtmptest {

struct ProbeStream {
    QString type;  // "video", "audio", "data"
    QString codec; // ffprobe's codec_name: "flv1", "h264", "nellymoser", "aac"
    int width = 0;
    int height = 0;
    int sampleRate = 0;
    int packets = -1; // with countPackets only
};

struct ProbeResult {
    bool ok = false;
    QString error;
    QList<ProbeStream> streams;

    // The first stream of that type, or an empty one.
    ProbeStream stream(const QString &type) const;
};

// Reads the "streams" array of `ffprobe -of json -show_streams`.
ProbeResult parseProbeJson(const QByteArray &json);

// ffprobe's arguments for a file or an rtmp:// URL, for a caller that runs it in the background.
QStringList probeArguments(const QString &input, bool countPackets = false);

// Runs ffprobe on a file or an rtmp:// URL, spinning the event loop while it runs.
ProbeResult probe(const QString &input, bool countPackets = false, int timeoutMs = 40000);

} // namespace rtmptest
