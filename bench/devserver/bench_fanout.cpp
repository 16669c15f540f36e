// The development server's fan-out: one client floods a room of 500 users with public lines at
// 100 and 400 lines a second, and the server's CPU time is read from /proc over five seconds
// of each. It reports the share of a core, the CPU time per delivered line and what follows
// from it: how many lines a second one core could carry to a room of 500.
//
// The 500 listeners log in with our RTMP stack and then only read and drop bytes, so that the
// load generator stays light; the server runs as a child process, measured on its own. There
// is no peer program: what is compared is the server against its own earlier build, whose
// binary ZORVEL_FANOUT_BASELINE may name (it is run the same way, after the current one).
#include "callbacktarget.h"
#include "netconnection.h"
#include "rtmpsession.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QIODevice>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

#include <unistd.h>

namespace {

constexpr int roomSize = 500;
constexpr int measureMs = 5000;
const int rates[] = {100, 400};

double cpuSeconds(qint64 pid) {
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray text = stat.readAll();
    // Fields after the command name, which is in parentheses and may hold spaces.
    const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
    const double ticks = fields.value(11).toDouble() + fields.value(12).toDouble();
    return ticks / double(sysconf(_SC_CLK_TCK));
}

void spin(const std::function<bool()> &done, int timeoutMs) {
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < timeoutMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

rtmp::AmfValueList loginArgs(const QString &nick) {
    return {nick, "Uomo", "30", "", "guestAndroid", "android:4", "", "", "fan-" + nick.mid(1)};
}

struct Result {
    int rate = 0;
    int lines = 0;
    double cpu = 0;
    double wall = 0;
    qint64 bytes = 0;
};

bool run(const QString &binary, const char *label) {
    QTemporaryDir state;
    QProcess server;
    server.setStandardOutputFile(QProcess::nullDevice());
    server.setStandardErrorFile(QProcess::nullDevice());
    server.start(binary, {"--state", state.path(), "--rtmp-port", "0", "--web-port", "0",
                          "--admin-port", "0", "--bots", "0", "--max-per-address", "2000"});
    QJsonObject ready;
    spin(
        [&] {
            QFile file(state.filePath("ready.json"));
            if (file.open(QIODevice::ReadOnly))
                ready = QJsonDocument::fromJson(file.readAll()).object();
            return !ready.isEmpty();
        },
        30000);
    if (ready.isEmpty()) {
        std::fprintf(stderr, "bench_fanout: %s did not start\n", qPrintable(binary));
        return false;
    }
    const QString url = QStringLiteral("rtmp://127.0.0.1:%1/videozorvelchat/I_3_Zorvel_")
                            .arg(ready.value("rtmpPort").toInt());

    // The room: listeners that take every byte and look at none.
    std::vector<std::unique_ptr<rtmp::NetConnection>> room;
    int inRoom = 0;
    qint64 received = 0;
    for (int i = 0; i < roomSize; ++i) {
        room.push_back(std::make_unique<rtmp::NetConnection>());
        rtmp::NetConnection *nc = room.back().get();
        QObject::connect(
            nc, &rtmp::NetConnection::netStatus, nc, [nc, &inRoom, &received](const QString &code) {
                if (code != QLatin1String("NetConnection.Connect.Success"))
                    return;
                ++inRoom;
                QIODevice *device = nc->session()->device();
                QObject::disconnect(device, &QIODevice::readyRead, nc->session(), nullptr);
                QObject::connect(device, &QIODevice::readyRead, device,
                                 [device, &received] { received += device->readAll().size(); });
            });
        nc->connect(url, loginArgs(QStringLiteral("@fan%1").arg(i)));
        if (i % 50 == 49)
            spin([&] { return inRoom == i + 1; }, 20000);
    }
    spin([&] { return inRoom == roomSize; }, 30000);
    if (inRoom != roomSize) {
        std::fprintf(stderr, "bench_fanout: only %d of %d listeners got in\n", inRoom, roomSize);
        return false;
    }

    rtmp::NetConnection sender;
    rtmp::CallbackTarget callbacks;
    int echoes = 0;
    callbacks.setHandler("receive_message", [&echoes](const rtmp::CallArgs &) { ++echoes; });
    sender.setClient(&callbacks);
    bool senderIn = false;
    QObject::connect(&sender, &rtmp::NetConnection::netStatus, &sender,
                     [&senderIn](const QString &code) {
                         senderIn = code == QLatin1String("NetConnection.Connect.Success");
                     });
    sender.connect(url, loginArgs(QStringLiteral("@flooder")));
    spin([&] { return senderIn; }, 20000);
    if (!senderIn)
        return false;
    spin([] { return false; }, 1000); // the room's own news has gone out

    const QString text = QStringLiteral("<FONT COLOR='#000000'>una riga di prova per tutta la "
                                        "stanza, con qualche parola in piu' :sorriso:</FONT>");
    std::vector<Result> results;
    int sent = 0;
    for (int rate : rates) {
        Result r;
        r.rate = rate;
        const int lines = rate * measureMs / 1000;
        const int echoesBefore = echoes;
        const qint64 bytesBefore = received;
        const double cpuBefore = cpuSeconds(server.processId());
        QElapsedTimer wall;
        wall.start();
        QTimer pace;
        int due = 0;
        QObject::connect(&pace, &QTimer::timeout, [&] {
            const int target = qMin<qint64>(lines, wall.elapsed() * rate / 1000 + 1);
            for (; due < target; ++due)
                sender.call(QStringLiteral("message"), {text + QString::number(sent++)});
        });
        pace.start(5);
        spin([&] { return echoes - echoesBefore >= lines; }, measureMs + 30000);
        pace.stop();
        r.lines = echoes - echoesBefore;
        r.wall = wall.elapsed() / 1000.0;
        // Every listener has had its copy when the server has no CPU left to spend.
        spin([&] { return received - bytesBefore >= qint64(lines) * roomSize * 100; }, 10000);
        r.cpu = cpuSeconds(server.processId()) - cpuBefore;
        r.bytes = received - bytesBefore;
        results.push_back(r);
    }
    for (const Result &r : results) {
        const double deliveries = double(r.lines) * roomSize;
        std::printf("%-20s %3d lines/s into %d users: %5.1f%% of a core, %.2f us per delivered "
                    "line, %4.0f lines/s per core (%d lines in %.1f s, %.0f MB out)\n",
                    label, r.rate, roomSize, 100.0 * r.cpu / r.wall, 1e6 * r.cpu / deliveries,
                    r.lines / r.cpu, r.lines, r.wall, r.bytes / 1e6);
    }
    std::fflush(stdout);
    server.terminate();
    server.waitForFinished(10000);
    return true;
}

} // namespace

int main(int argc, char *argv[]) {
    QCoreApplication app(argc, argv);
    bool ok = run(QStringLiteral(ZORVEL_DEVSERVER), "development server");
    const QByteArray baseline = qgetenv("ZORVEL_FANOUT_BASELINE");
    if (!baseline.isEmpty())
        ok = run(QString::fromLocal8Bit(baseline), "baseline build") && ok;
    return ok ? 0 : 1;
}
