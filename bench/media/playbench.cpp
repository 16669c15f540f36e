#include "playbench.h"

#include "flvreader.h"
#include "manualclock.h"
#include "streamplayer.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>

#include <cstdio>
#include <ctime>

namespace mediabench {
namespace {

double processCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

QList<FlvTag> readTags(const QString &path) {
    QList<FlvTag> tags;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return tags;
    FlvReader reader(&file);
    if (!reader.readHeader())
        return tags;
    FlvTag tag;
    while (reader.readTag(&tag))
        tags.append(tag);
    return tags;
}

// Waits (asleep) for the decoders to finish what they were given, as the network would before
// more comes: one wake-up, as a socket's would be.
void drain(const media::StreamPlayer &player) {
    if (player.decoding() > 0)
        player.waitDecoded();
}

} // namespace

double ourPlaybackCpu(const QString &file) {
    const QList<FlvTag> tags = readTags(file);
    if (tags.isEmpty())
        return -1;
    // Reading the file is not playing: it is done before the clock starts.
    const double start = processCpuSeconds();
    {
        // The stream's own time on a manual clock: tags come at their timestamps and the player
        // plays them through its buffer on its timer, as live, without the waiting.
        ManualClock clock;
        media::StreamPlayer player(&clock);
        player.setSoundEnabled(false);
        qint64 streamTime = tags.first().timestamp;
        for (const FlvTag &tag : tags) {
            if (tag.timestamp > streamTime) {
                drain(player);
                clock.advance(tag.timestamp - streamTime);
                streamTime = tag.timestamp;
            }
            if (tag.type == FlvTag::Video)
                player.takeVideo(tag.timestamp, tag.data);
            else if (tag.type == FlvTag::Audio)
                player.takeAudio(tag.timestamp, tag.data);
        }
        // The buffer plays out (a tail shorter than the buffer waits a little longer).
        for (int waited = 0; waited < player.bufferMs() + 4000; waited += 10) {
            drain(player);
            clock.advance(10);
        }
        QCoreApplication::processEvents();
        if (player.dropped() > 0 || player.failures() > 0 || player.picturesShown() == 0 ||
            player.picturesShown() + player.lateDropped() + player.picturesWaiting() !=
                player.picturesDecoded()) {
            std::fprintf(stderr,
                         "%lld dropped, %lld failures, %lld decoded, %lld shown, %lld late\n",
                         player.dropped(), player.failures(), player.picturesDecoded(),
                         player.picturesShown(), player.lateDropped());
            return -1;
        }
    }
    return processCpuSeconds() - start;
}

double ffmpegPlaybackCpu(const QString &file) {
    QProcess ffmpeg;
    // The same work as our player: one decoding thread each, pictures to 32-bit RGB, sound to
    // 44.1 kHz stereo 16-bit, nothing shown or played.
    ffmpeg.start(QStringLiteral(ZORVEL_FFMPEG), {"-hide_banner",
                                                 "-nostdin",
                                                 "-benchmark",
                                                 "-threads",
                                                 "1",
                                                 "-i",
                                                 file,
                                                 "-filter_threads",
                                                 "1",
                                                 "-pix_fmt",
                                                 "bgra",
                                                 "-ar",
                                                 "44100",
                                                 "-ac",
                                                 "2",
                                                 "-sample_fmt",
                                                 "s16",
                                                 "-f",
                                                 "null",
                                                 "-"});
    if (!ffmpeg.waitForFinished(300000) || ffmpeg.exitCode() != 0)
        return -1;
    const QString log = QString::fromUtf8(ffmpeg.readAllStandardError());
    static const QRegularExpression bench(QStringLiteral("utime=([0-9.]+)s stime=([0-9.]+)s"));
    const QRegularExpressionMatch m = bench.match(log);
    return m.hasMatch() ? m.captured(1).toDouble() + m.captured(2).toDouble() : -1;
}

} // namespace mediabench
