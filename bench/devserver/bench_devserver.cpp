// Memory of the development server through a hostile soak on loopback: its resident set before,
// at its height and after each of three rounds of stalled uploads declaring the photo cap,
// TLS handshakes given up, idle RTMP sockets and chat logins. What it should show: the height
// is bounded by the upload budget, and after a round the server is back within a few MB of
// where it started, round after round.
//
// The peer is Qt's own HTTP server on a QSslServer, set up as a web host would be (see
// peer.cpp): what a Qt developer would write instead, with the per-connection cap that keeps
// one client from sending it gigabytes. It gets the same uploads; not the dropped handshakes,
// which stop its QSslServer from accepting at all (30 of them in progress pause it for good),
// nor the RTMP load, which it has no port for. It has the server's allocator tuning as well
// (a fixed mmap threshold, malloc_trim() after closed connections), so that "kept after"
// compares what each server does with memory rather than which of them tuned glibc. Both run
// as child processes and are measured from /proc, so the load generator's own memory is not
// counted.
#include "netconnection.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QTcpSocket>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

namespace {

constexpr int rounds = 3;
constexpr int stalledUploads = 120;
constexpr qint64 declared = 2 * 1024 * 1024;
constexpr qint64 sentBeforeStall = declared - 16 * 1024;
constexpr int droppedHandshakes = 40;
constexpr int idleRtmpSockets = 150;
constexpr int chatLogins = 10;

double rssMb(qint64 pid) {
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    }
    return -1;
}

// Runs the event loop until done() or the time is up; samples the peak on the way.
void spin(const std::function<bool()> &done, int timeoutMs, qint64 pid, double *peak) {
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < timeoutMs) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        if (peak)
            *peak = std::max(*peak, rssMb(pid));
    }
}

void settle(int ms, qint64 pid, double *peak) {
    spin([] { return false; }, ms, pid, peak);
}

QByteArray jpeg() {
    QImage picture(320, 240, QImage::Format_RGB32);
    picture.fill(QColor(200, 80, 40));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "JPG", 85);
    return bytes;
}

struct Target {
    const char *label;
    qint64 pid = 0;
    quint16 webPort = 0;
    quint16 rtmpPort = 0; // 0: no RTMP side
    QSslConfiguration tls;
    bool dropHandshakes = true;
};

QSslSocket *tlsTo(const Target &t, const QHostAddress &from, bool trusted,
                  std::vector<std::unique_ptr<QTcpSocket>> &keep) {
    auto socket = std::make_unique<QSslSocket>();
    if (trusted)
        socket->setSslConfiguration(t.tls);
    socket->bind(from);
    socket->connectToHostEncrypted(QStringLiteral("127.0.0.1"), t.webPort);
    QSslSocket *raw = socket.get();
    keep.push_back(std::move(socket));
    return raw;
}

// Normal use before measuring, so that what is made once (TLS contexts, the photo store, the
// chat's tables) is there in both "before" and "after".
void warmUp(const Target &t, const QByteArray &photo) {
    std::vector<std::unique_ptr<QTcpSocket>> keep;
    for (int i = 0; i < 5; ++i) {
        QSslSocket *s = tlsTo(t, QHostAddress::LocalHost, true, keep);
        QObject::connect(s, &QSslSocket::encrypted, s, [s, &photo, i] {
            s->write("POST /chat_images/index.php?nome=_@warm_" + QByteArray::number(i) +
                     " HTTP/1.1\r\nConnection: close\r\nContent-Length: " +
                     QByteArray::number(photo.size()) + "\r\n\r\n" + photo);
        });
    }
    spin(
        [&] {
            return std::all_of(keep.begin(), keep.end(), [](const auto &s) {
                return s->state() == QAbstractSocket::UnconnectedState;
            });
        },
        20000, t.pid, nullptr);
}

struct Round {
    double peak = 0;
    double after = 0;
};

Round soak(const Target &t, int round) {
    Round out;
    out.peak = rssMb(t.pid);
    std::vector<std::unique_ptr<QTcpSocket>> keep;
    const QByteArray body(sentBeforeStall, 'x');
    for (int i = 0; i < stalledUploads; ++i) {
        const QHostAddress from(QStringLiteral("127.0.1.%1").arg(1 + i % 8));
        QSslSocket *s = tlsTo(t, from, true, keep);
        QObject::connect(s, &QSslSocket::encrypted, s, [s, &body, round, i] {
            s->write("POST /chat_images/index.php?nome=_@stall_" +
                     QByteArray::number(round * 1000 + i) +
                     " HTTP/1.1\r\nContent-Length: " + QByteArray::number(declared) + "\r\n\r\n");
            s->write(body);
        });
    }
    for (int i = 0; t.dropHandshakes && i < droppedHandshakes; ++i)
        tlsTo(t, QHostAddress(QStringLiteral("127.0.3.%1").arg(1 + i % 4)), false, keep);
    std::vector<std::unique_ptr<rtmp::NetConnection>> chats;
    int chatted = 0;
    if (t.rtmpPort) {
        for (int i = 0; i < idleRtmpSockets; ++i) {
            auto socket = std::make_unique<QTcpSocket>();
            socket->bind(QHostAddress(QStringLiteral("127.0.2.%1").arg(1 + i % 10)));
            socket->connectToHost(QHostAddress::LocalHost, t.rtmpPort);
            keep.push_back(std::move(socket));
        }
        for (int i = 0; i < chatLogins; ++i) {
            auto nc = std::make_unique<rtmp::NetConnection>();
            rtmp::NetConnection *raw = nc.get();
            QObject::connect(raw, &rtmp::NetConnection::netStatus, raw,
                             [raw, &chatted](const QString &code) {
                                 if (code == QLatin1String("NetConnection.Connect.Success")) {
                                     raw->call(QStringLiteral("message"), {QStringLiteral("ciao")});
                                     ++chatted;
                                 }
                             });
            const QString nick = QStringLiteral("@bench%1x%2").arg(round).arg(i);
            raw->connect(
                QStringLiteral("rtmp://127.0.0.1:%1/videozorvelchat/I_3_Zorvel_").arg(t.rtmpPort),
                {nick, "Uomo", "30", "", "guestAndroid", "android:4", "", "",
                 "bench-" + nick.mid(1)});
            chats.push_back(std::move(nc));
        }
    }
    // Until every upload has sent what it will send (or was refused and closed).
    spin(
        [&] {
            return std::all_of(keep.begin(), keep.end(),
                               [](const auto &s) {
                                   auto *ssl = qobject_cast<QSslSocket *>(s.get());
                                   return s->state() == QAbstractSocket::UnconnectedState ||
                                          (ssl && ssl->isEncrypted() && ssl->bytesToWrite() == 0 &&
                                           ssl->encryptedBytesToWrite() == 0) ||
                                          (!ssl && s->state() == QAbstractSocket::ConnectedState);
                               }) &&
                   (!t.rtmpPort || chatted == chatLogins);
        },
        30000, t.pid, &out.peak);
    settle(500, t.pid, &out.peak);
    for (auto &s : keep)
        s->abort();
    chats.clear();
    keep.clear();
    settle(3000, t.pid, &out.peak);
    out.after = rssMb(t.pid);
    return out;
}

bool readyFile(const QString &path, QJsonObject *out) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    *out = QJsonDocument::fromJson(file.readAll()).object();
    return !out->isEmpty();
}

void report(const Target &t, double before, const std::vector<Round> &results, double seconds) {
    std::printf("%-22s before %6.1f MB", t.label, before);
    for (std::size_t i = 0; i < results.size(); ++i)
        std::printf(" | round %zu: peak %6.1f, after %6.1f", i + 1, results[i].peak,
                    results[i].after);
    std::printf(" | after - before %+.1f MB (%.0f s)\n", results.back().after - before, seconds);
}

} // namespace

int main(int argc, char *argv[]) {
    QCoreApplication app(argc, argv);
    QTemporaryDir state;
    const QByteArray photo = jpeg();

    QProcess server;
    server.setStandardOutputFile(QProcess::nullDevice());
    server.setStandardErrorFile(QProcess::nullDevice());
    server.start(QStringLiteral(ZORVEL_DEVSERVER),
                 {"--state", state.path(), "--rtmp-port", "0", "--web-port", "0",
                  "--max-per-address", "64", "--bots", "3", "--bot-pace", "0.3"});
    QJsonObject ready;
    spin([&] { return readyFile(state.filePath("ready.json"), &ready); }, 30000, 0, nullptr);
    if (ready.isEmpty()) {
        std::fprintf(stderr, "bench_devserver: the development server did not start\n");
        return 1;
    }
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.setCaCertificates(QSslCertificate::fromPath(state.filePath("web-ca.pem")));
    Target ours{"development server", qint64(server.processId()),
                quint16(ready.value("webPort").toInt()), quint16(ready.value("rtmpPort").toInt()),
                tls};

    QProcess peerProcess;
    peerProcess.setStandardErrorFile(QProcess::nullDevice());
    peerProcess.start(QStringLiteral(ZORVEL_PEER), {state.path()});
    spin([&] { return peerProcess.canReadLine(); }, 30000, 0, nullptr);
    Target peer{"QHttpServer peer",
                qint64(peerProcess.processId()),
                quint16(peerProcess.readLine().trimmed().toInt()),
                0,
                tls,
                false};
    if (!peer.webPort) {
        std::fprintf(stderr, "bench_devserver: the peer did not start\n");
        return 1;
    }

    std::printf("RSS of each server through %d rounds of %d stalled uploads declaring %lld bytes "
                "each; the development server also gets %d dropped TLS handshakes, %d idle RTMP "
                "sockets and %d chat logins a round\n",
                rounds, stalledUploads, static_cast<long long>(declared), droppedHandshakes,
                idleRtmpSockets, chatLogins);
    double highest[2] = {0, 0};
    double kept[2] = {0, 0};
    int index = 0;
    for (Target *t : {&ours, &peer}) {
        warmUp(*t, photo);
        settle(1000, t->pid, nullptr);
        const double before = rssMb(t->pid);
        QElapsedTimer took;
        took.start();
        std::vector<Round> results;
        for (int r = 0; r < rounds; ++r) {
            results.push_back(soak(*t, r));
            highest[index] = std::max(highest[index], results.back().peak);
        }
        kept[index++] = results.back().after - before;
        report(*t, before, results, took.elapsed() / 1000.0);
        std::fflush(stdout);
    }
    std::printf("peer / development server: highest RSS %.1fx, RSS kept after the soak %.0fx\n",
                highest[1] / highest[0], kept[1] / std::max(0.1, kept[0]));
    server.terminate();
    peerProcess.terminate();
    server.waitForFinished(10000);
    peerProcess.waitForFinished(10000);
    return 0;
}
