// The chat screen at rest: logged in over loopback RTMP to the development server (a process of
// its own, no bots), alone in the room, nobody writing, for a fixed time (a minute by default),
// once with the own preview showing the camera (the synthetic camera: a moving test picture of
// 192 by 162 at 10 frames a second, the size and rate the client publishes) and once with no
// camera at all. Each run is a process of its own; it reports the frames its window drew a
// second and the share of a core it used (every thread).
//
// The peer is the least a Qt developer can write to show the same thing: a bare QML scene with
// an Image of 192 by 162 whose picture a timer replaces ten times a second, through an image
// provider, with a picture drawn anew for each frame (a moving pattern, as the synthetic camera
// draws one), and the same scene with the picture standing still. It is a fair floor: it draws
// the same number of new pictures of the same size in a window of the same size, and nothing
// else, so what ours costs above it is what ours redraws or runs besides.
//
//   bench_idle [--seconds N]                          default 60
//   bench_idle --side ours|peer PREVIEW PORT SECONDS  one run (prints one JSON line)
#include "chatclient.h"
#include "../common/devserverprocess.h"
#include "fakepermissions.h"
#include "sfondochat.h"
#include "systemclock.h"
#include "uiharness.h"
#include "vars.h"

#include <QCommandLineParser>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <QProcess>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickImageProvider>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTimer>
#include <QtQml/QQmlExtensionPlugin>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <memory>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <time.h>

Q_IMPORT_QML_PLUGIN(Zorvel_ShellPlugin)
Q_IMPORT_QML_PLUGIN(Zorvel_LoginPlugin)
Q_IMPORT_QML_PLUGIN(Zorvel_SmileyPlugin)
Q_IMPORT_QML_PLUGIN(Zorvel_ChatPlugin)

namespace {

using benchprocess::devServerProcess;
using benchprocess::diesWithUs;

qint64 nowUs() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return qint64(now.tv_sec) * 1000000 + now.tv_nsec / 1000;
}

qint64 cpuUs() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return qint64(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1000000 +
           usage.ru_utime.tv_usec + usage.ru_stime.tv_usec;
}

// Counts a window's frames and the process's CPU over `seconds`, after a few seconds to
// settle, then prints them and quits.
void measure(QQuickWindow *window, int seconds) {
    static std::atomic<int> frames{0};
    static bool counting = false;
    QObject::connect(
        window, &QQuickWindow::frameSwapped, window,
        [] {
            if (counting)
                ++frames;
        },
        Qt::DirectConnection);
    QTimer::singleShot(3000, window, [window, seconds] {
        const qint64 startUs = nowUs();
        const qint64 startCpu = cpuUs();
        frames = 0;
        counting = true;
        QTimer::singleShot(seconds * 1000, window, [startUs, startCpu] {
            counting = false;
            const double wall = double(nowUs() - startUs);
            const QJsonObject result{{"fps", frames * 1e6 / wall},
                                     {"cpu", double(cpuUs() - startCpu) / wall}};
            std::printf("%s\n", QJsonDocument(result).toJson(QJsonDocument::Compact).constData());
            std::fflush(stdout);
            QCoreApplication::exit(0);
        });
    });
}

int failed(const char *why) {
    std::fprintf(stderr, "bench_idle: %s\n", why);
    return 1;
}

int runOurs(bool preview, quint16 port, int seconds) {
    const QString host = QStringLiteral("127.0.0.1:%1").arg(port);
    ChatClient client(QSize(800, 480), false, {{"username", "Bench"}});
    // The synthetic camera draws its pictures on the platform's clock: the real one here.
    SystemClock clock;
    client.platform->clock = &clock;
    client.platform->fakePermissions->setHas(Permissions::Kind::Camera, preview);
    vars::setHosts(host, host, host, host);
    UiHarness ui;
    if (!ui.loadWindow(QUrl("qrc:/qt/qml/Zorvel/Shell/AppRoot.qml"),
                       {{"app", QVariant::fromValue(client.root.get())}}, QSize(800, 480)))
        return failed(qPrintable(ui.lastError()));
    ui.settle();
    client.enter(QStringLiteral("Bench"), QStringLiteral("25 anni"), QStringLiteral("Donna"));
    bool started = false;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        sfondochat *chat = client.chat();
        if (!chat || !chat->isShown())
            return;
        poll.stop();
        started = true;
        measure(ui.window(), seconds);
    });
    poll.start(20);
    QTimer::singleShot(30000, [&] {
        if (!started)
            QCoreApplication::exit(failed("the chat screen did not open"));
    });
    return QCoreApplication::exec();
}

// The peer's pictures: a moving pattern drawn anew for each frame asked for.
class framesProvider : public QQuickImageProvider {
public:
    framesProvider()
        : QQuickImageProvider(QQuickImageProvider::Image) {}
    QImage requestImage(const QString &id, QSize *size, const QSize &) override {
        const int n = id.toInt();
        QImage image(192, 162, QImage::Format_RGB32);
        QPainter painter(&image);
        QLinearGradient gradient(0, 0, 192, 162);
        gradient.setColorAt(0, QColor::fromHsv((n * 7) % 360, 200, 220));
        gradient.setColorAt(1, QColor::fromHsv((n * 7 + 120) % 360, 200, 120));
        painter.fillRect(image.rect(), gradient);
        painter.fillRect(QRect((n * 6) % 172, 60, 20, 40), Qt::white);
        painter.end();
        if (size)
            *size = image.size();
        return image;
    }
};

const char *const kPeerScene = R"(
import QtQuick
Rectangle {
    width: 800
    height: 480
    color: "#1A237E"
    property bool moving: true
    property int frame: 0
    Image {
        x: 8; y: 8; width: 192; height: 162
        cache: false
        source: "image://frames/" + parent.frame
    }
    Timer {
        interval: 100
        repeat: true
        running: parent.moving
        onTriggered: parent.frame += 1
    }
}
)";

int runPeer(bool moving, int seconds) {
    QQmlEngine engine;
    engine.addImageProvider(QStringLiteral("frames"), new framesProvider);
    QQmlComponent component(&engine);
    component.setData(kPeerScene, QUrl(QStringLiteral("qrc:/bench/IdlePeer.qml")));
    std::unique_ptr<QObject> root(component.createWithInitialProperties({{"moving", moving}}));
    auto *item = qobject_cast<QQuickItem *>(root.get());
    if (!item)
        return failed(qPrintable(component.errorString()));
    QQuickWindow window;
    window.resize(800, 480);
    item->setParentItem(window.contentItem());
    window.show();
    measure(&window, seconds);
    return QCoreApplication::exec();
}


QJsonObject runSide(const QString &side, bool preview, quint16 port, int seconds) {
    QProcess run;
    diesWithUs(run);
    run.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    run.start(QCoreApplication::applicationFilePath(),
              {"--side", side, preview ? "1" : "0", QString::number(port),
               QString::number(seconds)});
    run.waitForFinished((seconds + 60) * 1000);
    const QList<QByteArray> lines = run.readAllStandardOutput().trimmed().split('\n');
    return QJsonDocument::fromJson(lines.last()).object();
}

} // namespace

int main(int argc, char *argv[]) {
    if (!qEnvironmentVariableIsSet("QT_LOGGING_RULES"))
        qputenv("QT_LOGGING_RULES", "zorvel.*.info=false");
    QGuiApplication app(argc, argv);
    QCommandLineParser parser;
    const QCommandLineOption sideOption("side", "One run: ours or peer.", "SIDE");
    const QCommandLineOption secondsOption("seconds", "Time measured.", "N", "60");
    parser.addOptions({sideOption, secondsOption});
    parser.process(app);
    const QStringList positional = parser.positionalArguments();
    if (parser.isSet(sideOption)) {
        QQuickStyle::setStyle(QStringLiteral("Material"));
        QGuiApplication::setFont(QFont(QStringLiteral("DejaVu Sans")));
        const bool preview = positional.value(0) == QLatin1String("1");
        const int seconds = positional.value(2).toInt();
        return parser.value(sideOption) == QLatin1String("ours")
                   ? runOurs(preview, quint16(positional.value(1).toUInt()), seconds)
                   : runPeer(preview, seconds);
    }
    const int seconds = parser.value(secondsOption).toInt();
    devServerProcess server;
    if (!server.start())
        return failed("the development server did not start");
    std::printf("bench_idle: the chat screen alone in a room for %d s, one process a run\n",
                seconds);
    std::printf("%-22s %14s %14s %16s %16s\n", "", "ours frames/s", "peer frames/s", "ours core %",
                "peer core %");
    bool ok = true;
    for (const bool preview : {true, false}) {
        // In turn, so that a busy spell of the machine does not fall on one side only.
        const QJsonObject peer = runSide(QStringLiteral("peer"), preview, server.port, seconds);
        const QJsonObject ours = runSide(QStringLiteral("ours"), preview, server.port, seconds);
        if (ours.isEmpty() || peer.isEmpty()) {
            std::printf("%s: did not finish\n", preview ? "preview" : "no preview");
            ok = false;
            continue;
        }
        std::printf("%-22s %14.1f %14.1f %16.2f %16.2f\n",
                    preview ? "own preview (10 fps)" : "no camera", ours["fps"].toDouble(),
                    peer["fps"].toDouble(), 100 * ours["cpu"].toDouble(),
                    100 * peer["cpu"].toDouble());
        // A ratio of two shares near nothing says nothing.
        if (peer["cpu"].toDouble() >= 0.001)
            std::printf("%-22s core ours / peer %.2f (goal: at most 1.20)\n", "",
                        ours["cpu"].toDouble() / peer["cpu"].toDouble());
    }
    return ok ? 0 : 1;
}
