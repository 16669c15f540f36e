/*
 * Runs ffprobe and turns its JSON into ProbeStream records. probe() does it all in one call, while
 * a caller that needs ffprobe in the background combines probeArguments() with its own process and
 * hands the output to parseProbeJson(). Both ways report failure through ok and error.
 */
#include "probe.h"

#include "toolprocess.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace rtmptest {

ProbeStream ProbeResult::stream(const QString &type) const {
    for (const ProbeStream &s : streams) {
        if (s.type == type)
            return s;
    }
    return {};
}

ProbeResult parseProbeJson(const QByteArray &json) {
    ProbeResult result;
    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(json, &parseError);
    if (!doc.isObject()) {
        result.error = QStringLiteral("ffprobe output is not JSON: ") + parseError.errorString();
        return result;
    }
    for (const QJsonValue &value : doc.object().value(QLatin1String("streams")).toArray()) {
        const QJsonObject o = value.toObject();
        ProbeStream s;
        s.type = o.value(QLatin1String("codec_type")).toString();
        s.codec = o.value(QLatin1String("codec_name")).toString();
        s.width = o.value(QLatin1String("width")).toInt();
        s.height = o.value(QLatin1String("height")).toInt();
        // ffprobe writes sample rates and packet counts as strings
        s.sampleRate = o.value(QLatin1String("sample_rate")).toString().toInt();
        // Without the key packets stays -1, which keeps "not counted" apart from a stream with
        // zero packets.
        if (o.contains(QLatin1String("nb_read_packets")))
            s.packets = o.value(QLatin1String("nb_read_packets")).toString().toInt();
        result.streams.append(s);
    }
    // A missing or empty "streams" array still counts as success; stream() then returns an empty
    // record, and the caller's codec comparison fails.
    result.ok = true;
    return result;
}

QStringList probeArguments(const QString &input, bool countPackets) {
    QStringList args{QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-of"),
                     QStringLiteral("json"), QStringLiteral("-show_streams")};
    if (countPackets)
        args << QStringLiteral("-count_packets");
    if (input.startsWith(QLatin1String("rtmp://")))
        args << QStringLiteral("-rw_timeout") << QStringLiteral("15000000");
    return args << input;
}

ProbeResult probe(const QString &input, bool countPackets, int timeoutMs) {
    const ToolResult run =
        runTool(ffprobeProgram(), probeArguments(input, countPackets), timeoutMs);
    // Both conditions are needed: a program stopped at the timeout may still leave an exit code,
    // and one that exits by itself may report an error.
    if (!run.finished || run.exitCode != 0) {
        ProbeResult failed;
        failed.error = QStringLiteral("ffprobe failed (exit %1): %2")
                           .arg(run.exitCode)
                           .arg(QString::fromLocal8Bit(run.err.right(2000)));
        return failed;
    }
    return parseProbeJson(run.out);
}

} // namespace rtmptest
