// The chat screen under a flood: the development server (a process of its own, no bots) relays
// 1000 public lines a second for a minute, each with its writer's status icon and three smileys,
// written by a flooder in a third process. Measured on the chat screen as the app shows it (the
// whole design in an offscreen window, logged in over loopback RTMP): the lines it absorbs per
// second, its frame times, and its memory at the start, after the minute and after one million
// lines (the rest fed to its receive_message at full speed). The peer, in the same run, is a
// bounded rich-text TextArea (textareapeer.h) on its own chat connection, fed the same flood.
// It is a fair reference: it is what a Qt developer reaches for to show rich chat lines, it gets
// the same lines over the same wire in the same shape, with the same pictures at the same size,
// in an area of the output's size and font, and it is kept to the newest 40 lines, so it does not
// pay for a growing document while ours holds 20 to 39. (bench_smiley weighs the view itself
// against a ListView of Text delegates.)
//
//   bench_chat [--seconds N] [--rate N] [--lines N]      defaults 60, 1000, 1000000
//   bench_chat --flood PORT RATE SECONDS                 the flooder process
#include "chatclient.h"
#include "flooder.h"
#include "sfondochat.h"
#include "textareapeer.h"
#include "uiharness.h"
#include "vars.h"

#include <QCommandLineParser>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>
#include <QtQml/QQmlExtensionPlugin>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <sys/prctl.h>
#include <unistd.h>

Q_IMPORT_QML_PLUGIN(Zorvel_ShellPlugin)
Q_IMPORT_QML_PLUGIN(Zorvel_LoginPlugin)
Q_IMPORT_QML_PLUGIN(Zorvel_SmileyPlugin)
Q_IMPORT_QML_PLUGIN(Zorvel_ChatPlugin)

namespace {

// The server and the flooder end with the benchmark, however it ends.
void diesWithUs(QProcess &process) {
    process.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
}

double residentMiB() {
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields[1].toDouble() * double(sysconf(_SC_PAGESIZE)) / 1048576.0 : 0;
}

// Frame times of a window: from the start of a frame's synchronisation to its swap.
class frameClock : public QObject {
public:
    explicit frameClock(QQuickWindow *window) {
        connect(
            window, &QQuickWindow::beforeSynchronizing, this, [this] { m_frame.start(); },
            Qt::DirectConnection);
        connect(
            window, &QQuickWindow::frameSwapped, this,
            [this] {
                if (m_measuring && m_frame.isValid())
                    m_times.append(double(m_frame.nsecsElapsed()) / 1e6);
            },
            Qt::DirectConnection);
    }
    void measure(bool on) { m_measuring = on; }
    double worst() const {
        return m_times.isEmpty() ? 0 : *std::max_element(m_times.begin(), m_times.end());
    }
    double median() const {
        if (m_times.isEmpty())
            return 0;
        QList<double> sorted = m_times;
        std::sort(sorted.begin(), sorted.end());
        return sorted[sorted.size() / 2];
    }
    int frames() const { return int(m_times.size()); }

private:
    QElapsedTimer m_frame;
    QList<double> m_times;
    bool m_measuring = false;
};

struct floodResult {
    double linesPerSecond = 0;
    int lines = 0;
    double worstFrameMs = 0;
    double medianFrameMs = 0;
    int frames = 0;
    double startMiB = 0;
    double minuteMiB = 0;
};

class devServerProcess {
public:
    bool start() {
        const QString program = QStringLiteral(ZORVEL_BINARY_DIR "/server/zorvel-devserver");
        diesWithUs(m_process);
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.setStandardOutputFile(QProcess::nullDevice());
        m_process.start(program, {"--state", m_dir.path(), "--rtmp-port", "0", "--web-port", "0",
                                  "--admin-port", "0", "--bots", "0"});
        const QString ready = QDir(m_dir.path()).filePath(QStringLiteral("ready.json"));
        if (!QTest::qWaitFor([&] { return QFile(ready).size() > 0; }, 20000))
            return false;
        QFile file(ready);
        file.open(QIODevice::ReadOnly);
        port = quint16(QJsonDocument::fromJson(file.readAll()).object().value("rtmpPort").toInt());
        return port != 0;
    }
    ~devServerProcess() {
        m_process.terminate();
        m_process.waitForFinished(5000);
    }
    quint16 port = 0;

private:
    QTemporaryDir m_dir;
    QProcess m_process;
};

// Runs the flooder process and, while it floods, samples the newest line number the screen
// shows; the flood counts as absorbed when its last line is on the screen.
floodResult runFlood(quint16 port, int rate, int seconds, QQuickWindow *window,
                     const std::function<int()> &lastNumber) {
    floodResult result;
    frameClock frames(window);
    result.startMiB = residentMiB();
    QProcess flooderProcess;
    diesWithUs(flooderProcess);
    flooderProcess.setProcessChannelMode(QProcess::ForwardedChannels);
    flooderProcess.start(
        QCoreApplication::applicationFilePath(),
        {"--flood", QString::number(port), QString::number(rate), QString::number(seconds)});
    const int total = rate * seconds;
    QElapsedTimer clock;
    if (!QTest::qWaitFor([&] { return lastNumber() >= 1; }, 20000))
        return result;
    clock.start();
    frames.measure(true);
    // Generous: a screen that cannot keep up is measured at the pace it manages.
    const bool all = QTest::qWaitFor([&] { return lastNumber() >= total; }, (seconds + 120) * 1000);
    frames.measure(false);
    if (!all)
        std::fprintf(stderr, "bench_chat: %d of %d lines arrived\n", lastNumber(), total);
    result.lines = lastNumber();
    result.linesPerSecond = result.lines * 1000.0 / double(qMax<qint64>(1, clock.elapsed()));
    result.worstFrameMs = frames.worst();
    result.medianFrameMs = frames.median();
    result.frames = frames.frames();
    result.minuteMiB = residentMiB();
    flooderProcess.waitForFinished(10000);
    return result;
}

int runFlooder(const QStringList &args) {
    flooder writer(quint16(args.value(0).toUInt()), args.value(1).toInt(), args.value(2).toInt());
    writer.start();
    return QCoreApplication::exec();
}

} // namespace

int main(int argc, char *argv[]) {
    // The server's and the stack's logs would cost the run more than the lines do.
    if (!qEnvironmentVariableIsSet("QT_LOGGING_RULES"))
        qputenv("QT_LOGGING_RULES", "zorvel.*.info=false");
    QGuiApplication app(argc, argv);
    QCommandLineParser parser;
    const QCommandLineOption floodMode("flood", "Flooder process.");
    const QCommandLineOption secondsOption("seconds", "Flood length.", "N", "60");
    const QCommandLineOption rateOption("rate", "Lines a second.", "N", "1000");
    const QCommandLineOption linesOption("lines", "Lines in all.", "N", "1000000");
    parser.addOptions({floodMode, secondsOption, rateOption, linesOption});
    parser.process(app);
    if (parser.isSet(floodMode))
        return runFlooder(parser.positionalArguments());
    const int seconds = parser.value(secondsOption).toInt();
    const int rate = parser.value(rateOption).toInt();
    const int lines = parser.value(linesOption).toInt();
    QQuickStyle::setStyle(QStringLiteral("Material"));
    QGuiApplication::setFont(QFont(QStringLiteral("DejaVu Sans")));

    devServerProcess server;
    if (!server.start()) {
        std::fprintf(stderr, "bench_chat: the development server did not start\n");
        return 1;
    }
    const QString host = QStringLiteral("127.0.0.1:%1").arg(server.port);

    floodResult ours;
    double millionMiB = 0;
    double directPerSecond = 0;
    {
        ChatClient client(QSize(800, 480), false, {{"username", "Bench"}});
        vars::setHosts(host, host, host, host);
        UiHarness ui;
        if (!ui.loadWindow(QUrl("qrc:/qt/qml/Zorvel/Shell/AppRoot.qml"),
                           {{"app", QVariant::fromValue(client.root.get())}}, QSize(800, 480))) {
            std::fprintf(stderr, "bench_chat: %s\n", qPrintable(ui.lastError()));
            return 1;
        }
        ui.settle();
        client.enter(QStringLiteral("Bench"), QStringLiteral("25 anni"), QStringLiteral("Donna"));
        if (!QTest::qWaitFor([&] { return client.chat() && client.chat()->isShown(); }, 20000)) {
            std::fprintf(stderr, "bench_chat: the chat screen did not open\n");
            return 1;
        }
        sfondochat *chat = client.chat();
        ui.settle();
        // The highest number among the lines kept, as the peer keeps the highest it received:
        // the two writers' lines reach the server through two sockets and come out in runs of
        // one and of the other, so the flood's last line need not be the last one shown.
        const auto shown = [chat] {
            int newest = -1;
            for (const smiley::RichLine &line : std::as_const(chat->bufferAll))
                newest = qMax(newest, flooder::numberOf(line.mess));
            return newest;
        };
        ours = runFlood(server.port, rate, seconds, ui.window(), shown);

        // The rest of a million lines straight into the screen, as fast as it takes them.
        QElapsedTimer direct;
        direct.start();
        const int first = ours.lines + 1;
        for (int n = first; n <= lines; ++n) {
            chat->receive_message(
                {n % 2 ? QStringLiteral("@FloodUomo") : QStringLiteral("@FloodDonna"),
                 flooder::line(n), n % 2 ? QStringLiteral("UomoC") : QStringLiteral("DonnaC")});
            if (n % 500 == 0)
                QCoreApplication::processEvents();
        }
        directPerSecond = (lines - first + 1) * 1000.0 / double(qMax<qint64>(1, direct.elapsed()));
        QCoreApplication::processEvents();
        millionMiB = residentMiB();
    }

    floodResult peer;
    {
        textAreaPeer textArea(server.port);
        if (!textArea.start()) {
            std::fprintf(stderr, "bench_chat: the peer could not log in\n");
            return 1;
        }
        peer = runFlood(server.port, rate, seconds, textArea.window(),
                        [&textArea] { return textArea.lastNumber(); });
    }

    std::printf("bench_chat: %d lines a second offered for %d s (status icon, 3 smileys each)\n",
                rate, seconds);
    std::printf("%-28s %14s %14s\n", "", "chat screen", "TextArea peer");
    std::printf("%-28s %14.0f %14.0f\n", "lines absorbed per second", ours.linesPerSecond,
                peer.linesPerSecond);
    std::printf("%-28s %14.1f %14.1f\n", "worst frame (ms)", ours.worstFrameMs, peer.worstFrameMs);
    std::printf("%-28s %14.1f %14.1f\n", "median frame (ms)", ours.medianFrameMs,
                peer.medianFrameMs);
    std::printf("%-28s %14d %14d\n", "frames", ours.frames, peer.frames);
    std::printf("%-28s %14.1f %14.1f\n", "memory at start (MiB)", ours.startMiB, peer.startMiB);
    std::printf("%-28s %14.1f %14.1f\n", "memory after the flood (MiB)", ours.minuteMiB,
                peer.minuteMiB);
    std::printf("%-28s %14.1f %14s\n", "memory after 1e6 lines (MiB)", millionMiB, "-");
    std::printf("chat screen: %.0f lines a second fed directly up to %d lines; growth from the "
                "start %.1f MiB after the flood, %.1f MiB after %d lines\n",
                directPerSecond, lines, ours.minuteMiB - ours.startMiB, millionMiB - ours.startMiB,
                lines);
    std::printf("ratios (ours / peer): absorbed %.2f, worst frame %.2f\n",
                ours.linesPerSecond / qMax(1.0, peer.linesPerSecond),
                ours.worstFrameMs / qMax(0.001, peer.worstFrameMs));
    const bool flat = millionMiB - ours.startMiB < 5.0;
    std::printf("bounded buffers keep the chat screen flat (growth under 5 MiB): %s\n",
                flat ? "yes" : "NO");
    return 0;
}
