#include "latencybench.h"

#include "camera.h"
#include "microphone.h"
#include "netconnection.h"
#include "netstream.h"
#include "streamplayer.h"
#include "streampublisher.h"
#include "syntheticvideosource.h"
#include "systemclock.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHash>
#include <QMutex>
#include <QProcess>
#include <QRegularExpression>
#include <QTimer>

#include <chrono>

namespace mediabench {
namespace {

QString roomUrl(quint16 port) {
    return QStringLiteral("rtmp://127.0.0.1:%1/videozorvel/I_3_Zorvel_").arg(port);
}

// Runs the event loop until done() holds, waking at least every 10 ms to ask.
bool spinUntil(const std::function<bool()> &done, int timeoutMs) {
    QElapsedTimer timer;
    timer.start();
    QTimer tick;
    tick.start(10);
    while (!done()) {
        if (timer.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return true;
}

int counter = 0;

qint64 wallMicroseconds() {
    using namespace std::chrono;
    return duration_cast<microseconds>(system_clock::now().time_since_epoch()).count();
}

} // namespace

QList<double> ourLatencies(quint16 relayPort, int seconds, int bufferMs, QList<double> *shown) {
    QList<double> latencies;
    const QString name = QStringLiteral("I_3_Zorvel_@ours%1").arg(++counter);
    rtmp::NetConnection up, down;
    up.connect(roomUrl(relayPort), {"@ours", ""});
    down.connect(roomUrl(relayPort), {"@viewer", ""});
    if (!spinUntil([&] { return up.connected() && down.connected(); }, 20000))
        return latencies;
    rtmp::NetStream publishing(&up);
    publishing.publish(name, "live");
    rtmp::NetStream playing(&down);
    playing.setBufferTime(1);
    media::StreamPlayer player(&playing);
    player.setSoundEnabled(false);
    player.setBufferMs(bufferMs);
    playing.play(name);
    if (!spinUntil([&] { return publishing.live() && playing.streamId() != 0; }, 20000))
        return latencies;

    SystemClock clock;
    // Capture times to the microsecond, by the capture timestamp the stream carries (in ms).
    QElapsedTimer precise;
    precise.start();
    QHash<qint64, qint64> capturedNs;
    auto source = std::make_unique<media::SyntheticVideoSource>(&clock);
    QObject::connect(source.get(), &media::VideoSource::captured, source.get(),
                     [&](const QImage &, qint64 timestampMs) {
                         capturedNs.insert(timestampMs, precise.nsecsElapsed());
                     });
    media::Camera camera(std::move(source), &clock, "0");
    camera.setQuality(32768, 0);
    camera.setMode(192, 162, 10);
    const qint64 startMs = clock.nowMs();
    media::StreamPublisher publisher(&publishing, &clock);
    // Decoded is told on the decoder's thread, as it happens.
    QMutex decodedLock;
    QHash<quint32, qint64> decodedNs;
    QObject::connect(
        &player, &media::StreamPlayer::pictureDecoded, &player,
        [&](quint32 timestamp) {
            const qint64 now = precise.nsecsElapsed();
            QMutexLocker locker(&decodedLock);
            decodedNs.insert(timestamp, now);
        },
        Qt::DirectConnection);
    QList<double> waits;
    QObject::connect(&player, &media::StreamPlayer::pictureShown, &player, [&](quint32 timestamp) {
        const qint64 now = precise.nsecsElapsed();
        const auto it = capturedNs.constFind(startMs + timestamp);
        QMutexLocker locker(&decodedLock);
        const auto decoded = decodedNs.constFind(timestamp);
        if (it != capturedNs.cend() && decoded != decodedNs.cend()) {
            latencies.append(double(*decoded - *it) / 1e6);
            waits.append(double(now - *it) / 1e6);
        }
    });
    publisher.attachCamera(&camera);
    QElapsedTimer run;
    run.start();
    spinUntil([&] { return run.elapsed() > seconds * 1000; }, seconds * 1000 + 5000);
    publisher.attachCamera(nullptr);
    // The first second is the player joining: a key frame and the decoder warming up.
    if (shown)
        *shown << waits.mid(qMin<qsizetype>(10, waits.size()));
    return latencies.mid(qMin<qsizetype>(10, latencies.size()));
}

QList<double> ffmpegLatencies(quint16 relayPort, int seconds) {
    QList<double> latencies;
    const QString url = roomUrl(relayPort) + QStringLiteral("/I_3_Zorvel_@ffmpeg%1").arg(++counter);
    // Stream timestamps carry the wall clock (milliseconds since baseUs) at which each picture
    // left the filter for the encoder, rounded to the millisecond the stream can carry and kept
    // so (by default the encoder would round them to its 100 ms frame grid); the player's
    // showinfo line names it as it is decoded.
    const qint64 baseUs = wallMicroseconds();
    QProcess player;
    qint64 decodedLines = 0;
    QByteArray pending;
    static const QRegularExpression ptsTime(QStringLiteral("pts_time:([0-9.]+)"));
    QObject::connect(&player, &QProcess::readyReadStandardError, &player, [&] {
        const double nowMs = double(wallMicroseconds()) / 1000;
        pending += player.readAllStandardError();
        qsizetype end;
        while ((end = pending.indexOf('\n')) >= 0) {
            const QString line = QString::fromUtf8(pending.left(end));
            pending.remove(0, end + 1);
            const QRegularExpressionMatch m = ptsTime.match(line);
            if (!line.contains(QLatin1String("Parsed_showinfo")) || !m.hasMatch())
                continue;
            if (++decodedLines > 10)
                latencies.append(nowMs - (double(baseUs) / 1000 + m.captured(1).toDouble() * 1000));
        }
    });
    QProcess publisher;
    publisher.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    publisher.start(
        QStringLiteral(ZORVEL_FFMPEG),
        QStringLiteral(
            "-hide_banner -loglevel error -nostdin -re -f lavfi -i "
            "testsrc2=size=192x162:rate=10 -enc_time_base:v 1/1000 -fps_mode passthrough "
            "-c:v flv -b:v 250k -g 20 -flush_packets 1 -f flv")
                .split(' ') +
            QStringList{"-t", QString::number(seconds + 4), "-vf",
                        QStringLiteral("settb=1/1000,setpts=(RTCTIME-%1)/1000+0.5").arg(baseUs),
                        url});
    // ffmpeg gives up on a stream that is not published yet: it joins once the publisher runs.
    QElapsedTimer sincePublish;
    sincePublish.start();
    spinUntil([&] { return sincePublish.elapsed() > 1500; }, 5000);
    // Set up for low delay as its documentation advises: no input buffering or probing.
    player.start(
        QStringLiteral(ZORVEL_FFMPEG),
        QStringLiteral("-hide_banner -nostdin -fflags nobuffer -flags low_delay -probesize 32 "
                       "-analyzeduration 0 -threads 1 -copyts -i %1 -vf showinfo -fps_mode "
                       "passthrough -f null -")
            .arg(url)
            .split(' '));
    // The relay runs in this process: the event loop keeps turning while ffmpeg streams.
    spinUntil([&] { return publisher.state() == QProcess::NotRunning; }, seconds * 1000 + 30000);
    QElapsedTimer drain;
    drain.start();
    spinUntil([&] { return drain.elapsed() > 1000; }, 2000);
    player.kill();
    player.waitForFinished(5000);
    return latencies;
}

} // namespace mediabench
