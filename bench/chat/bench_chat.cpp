// The chat screen under a flood, in a normal event loop: the development server (a process of its
// own, no bots) relays public lines at 100, 1000 and 5000 a second, each with its writer's status
// icon and three smileys, written by a flooder in a third process that stamps every line with
// the time it sent it (the system's monotonic clock, the same in every process). Each side runs
// in a process of its own that does nothing but show the flood, and the sides take turns, one
// flood each at every rate, the order swapped from one rate to the next, so that a busy spell of
// the machine does not fall on one side only. A side reports the share of a core its process
// used over the flood (every thread, the renderer's too), the delay from a line's send to the
// end of the first frame that shows it in view (median and 99th percentile), how many of the
// lines ever reached a frame, and its memory (resident at the end, and the highest).
//
// Ours is the chat screen as the app shows it (the whole design in an offscreen window, logged
// in over loopback RTMP). The peer is a bounded rich-text TextArea (textareapeer.h) on its own
// chat connection. It is a fair reference: it is what a Qt developer reaches for to show rich
// chat lines, it gets the same lines over the same wire in the same shape, with the same
// pictures at the same size, in an area of the output's size and font, and it is kept to the
// newest 40 lines, so it does not pay for a growing document while ours holds 20 to 39.
// (bench_smiley weighs the view itself against a ListView of Text delegates.)
//
//   bench_chat [--seconds N] [--rates A,B,C]          defaults 20, 100,1000,5000
//   bench_chat --side ours|peer PORT RATE SECONDS     one side's flood (prints one JSON line)
//   bench_chat --flood PORT RATE SECONDS              the flooder process
#include "chatclient.h"
#include "../common/devserverprocess.h"
#include "flooder.h"
#include "sfondochat.h"
#include "textareapeer.h"
#include "textrenderer.h"
#include "uiharness.h"
#include "vars.h"
#include "zorvelsmiley.h"

#include <QCommandLineParser>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutex>
#include <QProcess>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>
#include <QtQml/QQmlExtensionPlugin>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <deque>
#include <functional>
#include <memory>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <unistd.h>
#include <unordered_set>

Q_IMPORT_QML_PLUGIN(Zorvel_ShellPlugin)
Q_IMPORT_QML_PLUGIN(Zorvel_LoginPlugin)
Q_IMPORT_QML_PLUGIN(Zorvel_SmileyPlugin)
Q_IMPORT_QML_PLUGIN(Zorvel_ChatPlugin)

namespace {

using benchprocess::devServerProcess;
using benchprocess::diesWithUs;

// A field of /proc/self/status in MiB ("VmRSS", "VmHWM").
double statusMiB(const char *field) {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray key = QByteArray(field) + ':';
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(key))
            return line.mid(key.size()).trimmed().split(' ').value(0).toDouble() / 1024.0;
    }
    return 0;
}

qint64 cpuUs() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return qint64(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1000000 +
           usage.ru_utime.tv_usec + usage.ru_stime.tv_usec;
}

double quantile(std::vector<double> values, double q) {
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, size_t(q * double(values.size())))];
}

// One side during a flood: at every frame the lines in view, and when that frame is done, the
// delay of each line seen for the first time.
class floodWatch : public QObject {
public:
    floodWatch(QQuickWindow *window, int rate, int seconds, std::function<QString()> visible)
        : m_visible(std::move(visible))
        , m_rate(rate)
        , m_seconds(seconds) {
        // On the GUI thread, once the frame's content is final (after it, polish and sync).
        connect(window, &QQuickWindow::afterAnimating, this, &floodWatch::look);
        // Wherever the frame is rendered: the end of the frame that shows them.
        connect(
            window, &QQuickWindow::frameSwapped, this,
            [this] {
                const qint64 now = flooder::nowUs();
                const QMutexLocker lock(&m_mutex);
                if (m_batches.empty())
                    return;
                for (qint64 sent : m_batches.front())
                    m_delaysMs.push_back(double(now - sent) / 1000.0);
                m_batches.pop_front();
                ++m_frames;
            },
            Qt::DirectConnection);
    }

    // Lines reach the side through its own code; the first one starts the clock.
    void lineArrived() {
        if (m_startUs)
            return;
        m_startUs = flooder::nowUs();
        m_startCpuUs = cpuUs();
        // The flood's share of a core is taken over its length; the lines still coming after it
        // have a few more seconds to reach a frame.
        QTimer::singleShot(m_seconds * 1000, this, [this] {
            m_cpuShare = double(cpuUs() - m_startCpuUs) / double(flooder::nowUs() - m_startUs);
        });
        QTimer::singleShot(m_seconds * 1000 + 3000, this, &floodWatch::finish);
    }

private:
    void look() {
        static const QRegularExpression stamp(QStringLiteral("#(\\d+)#(\\d+)#"));
        std::vector<qint64> fresh;
        const QString text = m_visible();
        for (auto it = stamp.globalMatch(text); it.hasNext();) {
            const QRegularExpressionMatch match = it.next();
            if (m_seen.insert(match.captured(1).toInt()).second)
                fresh.push_back(match.captured(2).toLongLong());
        }
        if (!fresh.empty() && !m_startUs)
            lineArrived();
        const QMutexLocker lock(&m_mutex);
        m_batches.push_back(std::move(fresh));
    }

    void finish() {
        const QMutexLocker lock(&m_mutex);
        const QJsonObject result{
            {"cpu", m_cpuShare},
            {"medianMs", quantile(m_delaysMs, 0.5)},
            {"p99Ms", quantile(m_delaysMs, 0.99)},
            {"shown", double(m_seen.size())},
            {"sent", double(m_rate) * m_seconds},
            {"frames", double(m_frames)},
            {"rssMiB", statusMiB("VmRSS")},
            {"peakMiB", statusMiB("VmHWM")}};
        std::printf("%s\n", QJsonDocument(result).toJson(QJsonDocument::Compact).constData());
        std::fflush(stdout);
        QCoreApplication::exit(0);
    }

    std::function<QString()> m_visible;
    int m_rate;
    int m_seconds;
    qint64 m_startUs = 0;
    qint64 m_startCpuUs = 0;
    double m_cpuShare = 0;
    std::unordered_set<int> m_seen;
    QMutex m_mutex;
    std::deque<std::vector<qint64>> m_batches; // per frame made and not yet swapped
    std::vector<double> m_delaysMs;
    int m_frames = 0;
};

void ready() {
    std::printf("ready\n");
    std::fflush(stdout);
}

int failed(const char *why) {
    std::fprintf(stderr, "bench_chat: %s\n", why);
    return 1;
}

// Our chat screen, logged in, watched while the flood runs.
int runOurs(quint16 port, int rate, int seconds) {
    const QString host = QStringLiteral("127.0.0.1:%1").arg(port);
    ChatClient client(QSize(800, 480), false, {{"username", "Bench"}});
    vars::setHosts(host, host, host, host);
    UiHarness ui;
    if (!ui.loadWindow(QUrl("qrc:/qt/qml/Zorvel/Shell/AppRoot.qml"),
                       {{"app", QVariant::fromValue(client.root.get())}}, QSize(800, 480)))
        return failed(qPrintable(ui.lastError()));
    ui.settle();
    client.enter(QStringLiteral("Bench"), QStringLiteral("25 anni"), QStringLiteral("Donna"));
    std::unique_ptr<floodWatch> watch;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        sfondochat *chat = client.chat();
        if (!chat || !chat->isShown())
            return;
        poll.stop();
        smiley::TextRenderer *text = chat->_output->textfield();
        watch = std::make_unique<floodWatch>(ui.window(), rate, seconds, [text] {
            const auto range = text->visibleRange();
            return range ? text->text().mid(range->first, range->second - range->first + 1)
                         : QString();
        });
        ready();
    });
    poll.start(20);
    QTimer::singleShot(30000, [&] {
        if (!watch)
            QCoreApplication::exit(failed("the chat screen did not open"));
    });
    return QCoreApplication::exec();
}

int runPeer(quint16 port, int rate, int seconds) {
    textAreaPeer peer(port);
    std::unique_ptr<floodWatch> watch;
    QObject::connect(&peer, &textAreaPeer::ready, [&](bool ok) {
        if (!ok) {
            QCoreApplication::exit(failed("the peer could not log in"));
            return;
        }
        watch = std::make_unique<floodWatch>(peer.window(), rate, seconds,
                                             [&peer] { return peer.visibleText(); });
        ready();
    });
    peer.start();
    return QCoreApplication::exec();
}


// One side's flood: the side's process logs in, the flooder floods, the side reports.
QJsonObject runSide(const QString &side, quint16 port, int rate, int seconds) {
    const QStringList args{QString::number(port), QString::number(rate), QString::number(seconds)};
    QProcess viewer;
    diesWithUs(viewer);
    viewer.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    viewer.start(QCoreApplication::applicationFilePath(), QStringList{"--side", side} + args);
    QByteArray out;
    while (!out.contains("ready\n")) {
        if (!viewer.waitForReadyRead(40000))
            return {};
        out += viewer.readAllStandardOutput();
    }
    QProcess writer;
    diesWithUs(writer);
    writer.setProcessChannelMode(QProcess::ForwardedChannels);
    writer.start(QCoreApplication::applicationFilePath(), QStringList{"--flood"} + args);
    viewer.waitForFinished((seconds + 60) * 1000);
    writer.waitForFinished(10000);
    out += viewer.readAllStandardOutput();
    const QList<QByteArray> lines = out.trimmed().split('\n');
    return QJsonDocument::fromJson(lines.last()).object();
}

} // namespace

int main(int argc, char *argv[]) {
    // The server's and the stack's logs would cost the run more than the lines do.
    if (!qEnvironmentVariableIsSet("QT_LOGGING_RULES"))
        qputenv("QT_LOGGING_RULES", "zorvel.*.info=false");
    QGuiApplication app(argc, argv);
    QCommandLineParser parser;
    const QCommandLineOption floodMode("flood", "Flooder process.");
    const QCommandLineOption sideOption("side", "One side's process: ours or peer.", "SIDE");
    const QCommandLineOption secondsOption("seconds", "Flood length.", "N", "20");
    const QCommandLineOption ratesOption("rates", "Lines a second, one flood each.", "LIST",
                                         "100,1000,5000");
    parser.addOptions({floodMode, sideOption, secondsOption, ratesOption});
    parser.process(app);
    const QStringList positional = parser.positionalArguments();
    if (parser.isSet(floodMode)) {
        flooder writer(quint16(positional.value(0).toUInt()), positional.value(1).toInt(),
                       positional.value(2).toInt());
        writer.start();
        return QCoreApplication::exec();
    }
    if (parser.isSet(sideOption)) {
        QQuickStyle::setStyle(QStringLiteral("Material"));
        QGuiApplication::setFont(QFont(QStringLiteral("DejaVu Sans")));
        const quint16 port = quint16(positional.value(0).toUInt());
        const int rate = positional.value(1).toInt();
        const int seconds = positional.value(2).toInt();
        return parser.value(sideOption) == QLatin1String("ours") ? runOurs(port, rate, seconds)
                                                                 : runPeer(port, rate, seconds);
    }

    const int seconds = parser.value(secondsOption).toInt();
    QList<int> rates;
    for (const QString &rate : parser.value(ratesOption).split(u','))
        rates.append(rate.toInt());
    devServerProcess server;
    if (!server.start())
        return failed("the development server did not start");

    std::printf("bench_chat: floods of %d s (status icon, 3 smileys a line), one process a side, "
                "sides in turn\n",
                seconds);
    std::printf("%-6s %-9s %7s %10s %10s %15s %8s %9s\n", "rate", "side", "core %",
                "median ms", "p99 ms", "lines in a frame", "RSS MiB", "peak MiB");
    bool ok = true;
    for (qsizetype r = 0; r < rates.size(); ++r) {
        const QStringList order = r % 2 ? QStringList{"peer", "ours"} : QStringList{"ours", "peer"};
        QJsonObject results[2];
        for (const QString &side : order)
            results[side == QLatin1String("peer")] = runSide(side, server.port, rates[r], seconds);
        for (int s = 0; s < 2; ++s) {
            const QJsonObject &res = results[s];
            if (res.isEmpty()) {
                std::printf("%-6d %-9s did not finish\n", rates[r], s ? "TextArea" : "ours");
                ok = false;
                continue;
            }
            std::printf("%-6d %-9s %7.1f %10.1f %10.1f %7.0f / %-6.0f %8.1f %9.1f\n", rates[r],
                        s ? "TextArea" : "ours", 100 * res["cpu"].toDouble(),
                        res["medianMs"].toDouble(), res["p99Ms"].toDouble(),
                        res["shown"].toDouble(), res["sent"].toDouble(), res["rssMiB"].toDouble(),
                        res["peakMiB"].toDouble());
        }
        if (!results[0].isEmpty() && !results[1].isEmpty()) {
            const auto ratio = [&results](const char *key) {
                return results[1][key].toDouble() / qMax(1e-6, results[0][key].toDouble());
            };
            std::printf("%-6d ratios TextArea / ours: core %.2f, median delay %.2f, p99 delay "
                        "%.2f\n",
                        rates[r], ratio("cpu"), ratio("medianMs"), ratio("p99Ms"));
        }
        std::fflush(stdout);
    }
    return ok ? 0 : 1;
}
