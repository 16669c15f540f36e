/*
 * Gives the tool's commands one way to print: results to standard output, errors to standard
 * error, so that the two can be redirected apart.
 */
#include "tooloutput.h"

#include "amfjson.h"

#include <QHash>

#include <cstdio>

namespace tooloutput {

void line(const QString &text) {
    const QByteArray bytes = text.toUtf8() + '\n';
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
    // Flushed per line, so a reader on a pipe sees events as they happen.
    std::fflush(stdout);
}

void error(const QString &text) {
    const QByteArray bytes = "zorvel-rtmp: " + text.toUtf8() + '\n';
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stderr);
    std::fflush(stderr);
}

QString json(const rtmp::AmfValue &value) {
    return QString::fromUtf8(rtmp::amfToJson(value, rtmp::AmfJsonFormat::Compact));
}

QString json(const QList<rtmp::AmfValue> &values) {
    // Wrapped as one array, so a list prints in the form the JSON options accept.
    return json(rtmp::AmfValue::strictArray(values));
}

// The id is kept beside the name, so an unlisted one still shows: 7 gives "7 (AVC)", 9 gives "9
// (unknown)".
QString videoCodecName(int id) {
    static const QHash<int, QString> names{
        {1, "JPEG"},          {2, "Sorenson H.263"}, {3, "Screen video"}, {4, "On2 VP6"},
        {5, "On2 VP6 alpha"}, {6, "Screen video 2"}, {7, "AVC"},          {12, "HEVC"}};
    return QStringLiteral("%1 (%2)").arg(id).arg(names.value(id, QStringLiteral("unknown")));
}

// Audio ids are numbered separately from video: 7 is G.711 A-law here.
QString audioCodecName(int id) {
    static const QHash<int, QString> names{
        {0, "PCM"},        {1, "ADPCM"},          {2, "MP3"},
        {3, "PCM LE"},     {4, "Nellymoser 16k"}, {5, "Nellymoser 8k"},
        {6, "Nellymoser"}, {7, "G.711 A-law"},    {8, "G.711 mu-law"},
        {10, "AAC"},       {11, "Speex"},         {14, "MP3 8k"}};
    return QStringLiteral("%1 (%2)").arg(id).arg(names.value(id, QStringLiteral("unknown")));
}

} // namespace tooloutput
