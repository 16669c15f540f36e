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
#include <QDateTime>
#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>

namespace mediabench {
namespace {

QString roomUrl(quint16 port) {
    return QStringLiteral("rtmp://127.0.0.1:%1/videozorvel/I_3_Zorvel_").arg(port);
}

bool spinUntil(const std::function<bool()> &done, int timeoutMs) {
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    }
    return true;
}

int counter = 0;

} // namespace

QList<double> ourLatencies(quint16 relayPort, int seconds) {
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
    playing.play(name);
    if (!spinUntil([&] { return publishing.live() && playing.streamId() != 0; }, 20000))
        return latencies;

    SystemClock clock;
    media::Camera camera(std::make_unique<media::SyntheticVideoSource>(&clock), &clock, "0");
    camera.setQuality(32768, 0);
    camera.setMode(192, 162, 10);
    const qint64 startMs = clock.nowMs();
    media::StreamPublisher publisher(&publishing, &clock);
    QObject::connect(&player, &media::StreamPlayer::pictureShown, &player,
                     [&](quint32 timestamp) {
                         latencies.append(double(clock.nowMs() - (startMs + timestamp)));
                     });
    publisher.attachCamera(&camera);
    QElapsedTimer run;
    run.start();
    spinUntil([&] { return run.elapsed() > seconds * 1000; }, seconds * 1000 + 5000);
    publisher.attachCamera(nullptr);
    // The first second is the player joining: a key frame and the decoder warming up.
    return latencies.mid(qMin<qsizetype>(10, latencies.size()));
}

QList<double> ffmpegLatencies(quint16 relayPort, int seconds) {
    QList<double> latencies;
    const QString url = roomUrl(relayPort) + QStringLiteral("/I_3_Zorvel_@ffmpeg%1").arg(++counter);
    // Stream timestamps carry the wall clock (microseconds since baseUs) at which each picture
    // left the filter for the encoder; the player's showinfo line names it as it is decoded.
    const qint64 baseUs = QDateTime::currentMSecsSinceEpoch() * 1000;
    QProcess player;
    qint64 decodedLines = 0;
    QByteArray pending;
    static const QRegularExpression ptsTime(QStringLiteral("pts_time:([0-9.]+)"));
    QObject::connect(&player, &QProcess::readyReadStandardError, &player, [&] {
        const qint64 nowMs = QDateTime::currentMSecsSinceEpoch();
        pending += player.readAllStandardError();
        qsizetype end;
        while ((end = pending.indexOf('\n')) >= 0) {
            const QString line = QString::fromUtf8(pending.left(end));
            pending.remove(0, end + 1);
            const QRegularExpressionMatch m = ptsTime.match(line);
            if (!line.contains(QLatin1String("Parsed_showinfo")) || !m.hasMatch())
                continue;
            if (++decodedLines > 10)
                latencies.append(double(nowMs) - (baseUs / 1000.0 + m.captured(1).toDouble() * 1000));
        }
    });
    // Set up for low delay as its documentation advises: no input buffering or probing.
    player.start(QStringLiteral(ZORVEL_FFMPEG),
                 {"-hide_banner", "-nostdin", "-fflags", "nobuffer", "-flags", "low_delay",
                  "-probesize", "32", "-analyzeduration", "0", "-threads", "1", "-copyts", "-i", url,
                  "-vf", "showinfo", "-vsync", "passthrough", "-f", "null", "-"});
    QProcess publisher;
    publisher.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    publisher.start(QStringLiteral(ZORVEL_FFMPEG),
                    {"-hide_banner", "-loglevel", "error", "-nostdin", "-re", "-f", "lavfi", "-i",
                     "testsrc2=size=192x162:rate=10", "-t", QString::number(seconds + 2), "-vf",
                     QStringLiteral("settb=1/1000,setpts=(RTCTIME-%1)/1000").arg(baseUs), "-c:v",
                     "flv", "-b:v", "250k", "-g", "20", "-flush_packets", "1", "-f", "flv", url});
    publisher.waitForFinished(seconds * 1000 + 30000);
    spinUntil([&] { return false; }, 1000);
    player.kill();
    player.waitForFinished(5000);
    return latencies;
}

} // namespace mediabench
