/*
 * Runs ffprobe on a recording and condenses its JSON into a RecordedStream. The streams give
 * codecs, picture size and sample rate; the packets are then counted and, for video, timed and
 * summed. A failed run returns early with ffprobe's stderr as the error.
 */
#include "streamcheck.h"

#include "toolprocess.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace mediatest {

RecordedStream probeRecording(const QString &file) {
    RecordedStream r;
    const rtmptest::ToolResult run = rtmptest::runTool(
        rtmptest::ffprobeProgram(),
        {"-v", "error", "-of", "json", "-show_entries",
         "stream=codec_type,codec_name,width,height,sample_rate:packet=codec_type,size,pts_time",
         file});
    if (!run.finished || run.exitCode != 0) {
        r.error = QString::fromUtf8(run.err);
        return r;
    }
    const QJsonObject root = QJsonDocument::fromJson(run.out).object();
    for (const QJsonValue &v : root.value("streams").toArray()) {
        const QJsonObject s = v.toObject();
        if (s.value("codec_type").toString() == "video") {
            r.videoCodec = s.value("codec_name").toString();
            r.width = s.value("width").toInt();
            r.height = s.value("height").toInt();
        } else if (s.value("codec_type").toString() == "audio") {
            r.audioCodec = s.value("codec_name").toString();
            // ffprobe writes sample_rate, pts_time and size as JSON strings, unlike width and
            // height; toInt() straight on the value would give 0.
            r.sampleRate = s.value("sample_rate").toString().toInt();
        }
    }
    // -1 means no video packet seen yet.
    double first = -1, last = -1;
    for (const QJsonValue &v : root.value("packets").toArray()) {
        const QJsonObject p = v.toObject();
        if (p.value("codec_type").toString() == "audio") {
            ++r.audioPackets;
            continue;
        }
        if (p.value("codec_type").toString() != "video")
            continue;
        const double t = p.value("pts_time").toString().toDouble();
        if (first < 0)
            first = t;
        last = t;
        ++r.videoPackets;
        r.videoBytes += p.value("size").toString().toLongLong();
    }
    // Spans the gaps between packets: 11 packets from 0.0 to 1.0 s give 1.0, hence 10 frames per
    // second. Without video it is 0.
    r.videoSeconds = last - first;
    // Missing audio is no error; missing video is.
    r.ok = !r.videoCodec.isEmpty();
    if (!r.ok)
        r.error = QStringLiteral("no video in the recording");
    return r;
}

} // namespace mediatest
