// Playback and delay of the media module, each against ffmpeg measured in the same run.
//
// Playback CPU: the CPU time to play two minutes of a 192 by 162, 10 frames a second stream
// (Sorenson H.263 with Nellymoser, then H.264 with AAC) through StreamPlayer, which decodes a
// cam's small pictures in batches on the thread that hands the tags over (larger ones on its
// decoding thread), turns pictures into RGB and sound into 44.1 kHz stereo as the view and the
// audio output take them, and plays them through its jitter buffer on a manual clock (the timing
// is the same as live, only the waits are skipped), against ffmpeg decoding the same file with
// one thread into the same pixel and sample formats, to a null output (ffmpeg's own -benchmark
// CPU figure: user and system time of the whole run, start-up included, which for a 1-second
// excerpt is only 2 to 3 ms, so it does not flatter ffmpeg). That is the work a skilled
// developer's player built on ffmpeg does before it paints, and ours does no more.
//
// Delay: from a picture entering our encoder (captured by the synthetic camera) to our player
// having it decoded, ready to show, through the development server's relay on loopback, against
// ffmpeg publishing a test picture (timestamped with the wall clock as it enters its encoder) and
// ffmpeg playing it with input buffering and probing turned off, through the same relay; its
// delay is read when its showinfo filter reports the decoded picture. Both at 10 frames a second,
// Sorenson H.263. Ours is timed to the microsecond; ffmpeg's to the millisecond that FLV timestamps
// carry, rounded, so its median is good to a fraction of a millisecond over a hundred pictures.
// That is with our player's jitter buffer set to nothing (ffmpeg's player here has none either); a
// watched cam has a second of it, and what that adds (from the encoder to the picture shown, less
// the delay without it) is reported on its own line.
//
// Each measure runs several times, ours and ffmpeg's interleaved; medians and their spread.
#include "devserver.h"
#include "latencybench.h"
#include "playbench.h"
#include "serveroptions.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QLoggingCategory>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>

namespace {

double median(QList<double> v) {
    if (v.isEmpty())
        return -1;
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v.at(v.size() / 2) : (v.at(v.size() / 2 - 1) + v.at(v.size() / 2)) / 2;
}

double percentile(QList<double> v, double p) {
    if (v.isEmpty())
        return -1;
    std::sort(v.begin(), v.end());
    return v.at(qMin(v.size() - 1, qsizetype(p * double(v.size()))));
}

QString spread(const QList<double> &v) {
    const auto [lo, hi] = std::minmax_element(v.begin(), v.end());
    return QStringLiteral("%1..%2").arg(*lo, 0, 'f', 3).arg(*hi, 0, 'f', 3);
}

} // namespace

int main(int argc, char *argv[]) {
    QCoreApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("zorvel.*.info=false"));
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Playback CPU and delay of the media module, each against ffmpeg."));
    parser.addHelpOption();
    const QCommandLineOption playbackOnly(QStringLiteral("playback"),
                                          QStringLiteral("Measure only the playback CPU."));
    const QCommandLineOption delayOnly(QStringLiteral("delay"),
                                       QStringLiteral("Measure only the delay."));
    parser.addOption(playbackOnly);
    parser.addOption(delayOnly);
    parser.process(app);
    const bool both = parser.isSet(playbackOnly) == parser.isSet(delayOnly);
    constexpr int repetitions = 5;

    for (const char *kind : {"h263-nellymoser", "h264-aac"}) {
        if (!both && !parser.isSet(playbackOnly))
            break;
        const QString file = QStringLiteral(ZORVEL_BENCH_MEDIA_DIR "/play-%1.flv").arg(kind);
        QList<double> ours, theirs, ratios;
        for (int i = 0; i < repetitions; ++i) {
            const double a = mediabench::ourPlaybackCpu(file);
            const double b = mediabench::ffmpegPlaybackCpu(file);
            if (a < 0 || b <= 0) {
                std::fprintf(stderr, "playback %s failed\n", kind);
                return 1;
            }
            ours << a;
            theirs << b;
            ratios << a / b;
        }
        std::printf("playback %-16s 120 s of stream: ours %.3f s CPU (%s), ffmpeg %.3f s (%s), "
                    "ratio %.2f (%s)\n",
                    kind, median(ours), qPrintable(spread(ours)), median(theirs),
                    qPrintable(spread(theirs)), median(ratios), qPrintable(spread(ratios)));
    }

    if (!both && !parser.isSet(delayOnly))
        return 0;
    QTemporaryDir dir;
    devserver::ServerOptions options;
    options.stateDir = dir.path();
    options.rtmpPort = 0;
    options.webPort = 0;
    options.adminPort = 0;
    devserver::DevServer server(options);
    QString error;
    if (!server.start(&error)) {
        std::fprintf(stderr, "relay: %s\n", qPrintable(error));
        return 1;
    }
    QList<double> ourMedians, theirMedians, ourP90, theirP90, waitMedians, waitP90;
    for (int i = 0; i < 3; ++i) {
        // Without a buffer, to the decoded picture, as ffmpeg's player; then with the second
        // of buffer a watched cam has, to the picture shown.
        const QList<double> ours = mediabench::ourLatencies(server.rtmpPort(), 10, 0, nullptr);
        QList<double> shown;
        mediabench::ourLatencies(server.rtmpPort(), 10, 1000, &shown);
        QList<double> waits;
        for (double v : std::as_const(shown))
            waits << v - median(ours);
        const QList<double> theirs = mediabench::ffmpegLatencies(server.rtmpPort(), 10);
        if (ours.size() < 50 || theirs.size() < 50) {
            std::fprintf(stderr, "delay: %lld and %lld pictures\n", qint64(ours.size()),
                         qint64(theirs.size()));
            return 1;
        }
        waitMedians << median(waits);
        waitP90 << percentile(waits, 0.9);
        ourMedians << median(ours);
        theirMedians << median(theirs);
        ourP90 << percentile(ours, 0.9);
        theirP90 << percentile(theirs, 0.9);
    }
    std::printf(
        "delay encoder to screen through the relay: ours median %.2f ms (%s), 90th %.2f ms; "
        "ffmpeg to ffmpeg median %.2f ms (%s), 90th %.2f ms; ratio %.2f\n",
        median(ourMedians), qPrintable(spread(ourMedians)), median(ourP90), median(theirMedians),
        qPrintable(spread(theirMedians)), median(theirP90),
        median(ourMedians) / median(theirMedians));
    std::printf("added by our jitter buffer of 1 s (encoder to shown, less the median above): "
                "median %.1f ms (%s), 90th %.1f ms\n",
                median(waitMedians), qPrintable(spread(waitMedians)), median(waitP90));
    return 0;
}
