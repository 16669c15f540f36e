// Streams that ffmpeg publishes in every codec the client plays, watched by our client through a
// small loopback proxy of the test's own that holds the server's bytes back and lets them go in
// bursts (holds of up to 800 ms), through nginx-rtmp and the development server's relay. The
// sound is measured where it is heard, at the null sink of a sound server the test starts: while
// the one-second buffer covers the bursts, it has no gap longer than 50 ms, and the picture goes
// on.
#include "audiooutput.h"
#include "devserver.h"
#include "netconnection.h"
#include "netstream.h"
#include "nginxserver.h"
#include "pulseserver.h"
#include "serveroptions.h"
#include "streamplayer.h"
#include "toolprocess.h"

#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace media;

namespace {

// Passes connections on to a port; what the server sends waits and goes out in bursts, one per
// hold, the holds taken in turn from a fixed list (none longer than 800 ms).
class BurstProxy : public QObject {
public:
    BurstProxy(quint16 target, QList<int> holdsMs)
        : m_target(target)
        , m_holds(std::move(holdsMs)) {
        connect(&m_server, &QTcpServer::newConnection, this, &BurstProxy::onConnection);
        m_release.setSingleShot(true);
        connect(&m_release, &QTimer::timeout, this, &BurstProxy::release);
    }
    bool listen() { return m_server.listen(QHostAddress::LocalHost, 0); }
    quint16 port() const { return m_server.serverPort(); }
    int bursts() const { return m_bursts; }
    int longestHoldMs() const { return m_longest; }

private:
    struct Pair {
        QPointer<QTcpSocket> client;
        QPointer<QTcpSocket> server;
        QByteArray held;
    };

    void onConnection() {
        while (QTcpSocket *client = m_server.nextPendingConnection()) {
            auto *server = new QTcpSocket(client);
            auto pair = std::make_shared<Pair>();
            pair->client = client;
            pair->server = server;
            m_pairs.append(pair);
            connect(client, &QTcpSocket::readyRead, server, [pair] {
                if (pair->server->state() == QAbstractSocket::ConnectedState)
                    pair->server->write(pair->client->readAll());
            });
            connect(server, &QTcpSocket::connected, client,
                    [pair] { pair->server->write(pair->client->readAll()); });
            connect(server, &QTcpSocket::readyRead, client, [this, pair] {
                pair->held += pair->server->readAll();
                if (!m_release.isActive()) {
                    const int hold = m_holds.at(m_next++ % m_holds.size());
                    m_longest = qMax(m_longest, hold);
                    m_release.start(hold);
                }
            });
            connect(server, &QTcpSocket::disconnected, client, &QTcpSocket::disconnectFromHost);
            connect(client, &QTcpSocket::disconnected, server, &QTcpSocket::disconnectFromHost);
            server->connectToHost(QHostAddress::LocalHost, m_target);
        }
    }
    void release() {
        ++m_bursts;
        for (const std::shared_ptr<Pair> &pair : std::as_const(m_pairs)) {
            if (pair->client && !pair->held.isEmpty()) {
                pair->client->write(pair->held);
                pair->held.clear();
            }
        }
    }

    quint16 m_target;
    QList<int> m_holds;
    QTcpServer m_server;
    QTimer m_release;
    QList<std::shared_ptr<Pair>> m_pairs;
    int m_next = 0;
    int m_bursts = 0;
    int m_longest = 0;
};

// Milliseconds of the longest silence between the first and the last sound, and how long that
// span is, in 16-bit mono samples at rate.
struct Silence {
    double longestGapMs = 0;
    double soundMs = 0;
};

Silence measureSilence(const QByteArray &raw, int rate) {
    const auto *samples = reinterpret_cast<const qint16 *>(raw.constData());
    const qsizetype n = raw.size() / 2;
    // A 440 Hz tone spends microseconds near zero; anything quieter than this for longer is
    // silence.
    constexpr int quiet = 200;
    qsizetype first = -1, last = -1;
    for (qsizetype i = 0; i < n; ++i) {
        if (qAbs(int(samples[i])) > quiet) {
            if (first < 0)
                first = i;
            last = i;
        }
    }
    Silence s;
    if (first < 0)
        return s;
    qsizetype run = 0, longest = 0;
    for (qsizetype i = first; i <= last; ++i) {
        if (qAbs(int(samples[i])) <= quiet) {
            longest = qMax(longest, ++run);
        } else {
            run = 0;
        }
    }
    s.longestGapMs = double(longest) * 1000 / rate;
    s.soundMs = double(last - first) * 1000 / rate;
    return s;
}

} // namespace

class TestUneven : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void burstsCoveredByTheBuffer_data();
    void burstsCoveredByTheBuffer();

private:
    mediatest::PulseServer m_pulse;
    QTemporaryDir m_dir;
    std::unique_ptr<devserver::DevServer> m_server;
    rtmptest::NginxServer m_nginx;
    bool m_haveNginx = false;
    int m_counter = 0;
};

void TestUneven::initTestCase() {
    if (!mediatest::PulseServer::available())
        QSKIP("pulseaudio is not installed (scripts/deps/media.txt)");
    QVERIFY(!rtmptest::ffmpegProgram().isEmpty());
    QVERIFY2(m_pulse.start(), qPrintable(m_pulse.lastError()));
    devserver::ServerOptions options;
    options.stateDir = m_dir.path();
    options.rtmpPort = 0;
    options.webPort = 0;
    options.adminPort = 0;
    m_server = std::make_unique<devserver::DevServer>(options);
    QString error;
    QVERIFY2(m_server->start(&error), qPrintable(error));
    m_haveNginx = rtmptest::NginxServer::available();
    if (m_haveNginx)
        QVERIFY2(m_nginx.start(), qPrintable(m_nginx.lastError()));
}

void TestUneven::cleanupTestCase() {
    m_nginx.stop();
    m_server.reset();
    m_pulse.stop();
}

void TestUneven::burstsCoveredByTheBuffer_data() {
    QTest::addColumn<QString>("server");
    QTest::addColumn<QStringList>("codecs");
    QTest::addColumn<int>("sineRate");
    const QStringList h263{"-c:v", "flv", "-b:v", "200k", "-g", "10"};
    const QStringList h264{"-c:v",     "libx264",  "-preset", "veryfast", "-profile:v",
                           "baseline", "-pix_fmt", "yuv420p", "-g",       "10"};
    const auto audio = [](const char *codec, int rate) {
        return QStringList{"-c:a", codec, "-ac", "1", "-ar", QString::number(rate)};
    };
    for (const char *server : {"nginx", "relay"}) {
        const auto row = [&](const char *name, const QStringList &codecs, int rate) {
            QTest::addRow("%s, %s", name, server) << QString::fromLatin1(server) << codecs << rate;
        };
        row("adpcm", h263 + audio("adpcm_swf", 22050), 22050);
        row("nellymoser", h263 + audio("nellymoser", 11025), 11025);
        row("nellymoser 8 kHz", h263 + audio("nellymoser", 8000), 8000);
        row("nellymoser 16 kHz", h263 + audio("nellymoser", 16000), 16000);
        row("aac", h264 + audio("aac", 44100), 44100);
        row("mp3", h263 + audio("libmp3lame", 22050), 22050);
        row("speex", h263 + audio("libspeex", 16000), 16000);
        row("g711 a-law", h263 + audio("pcm_alaw", 8000), 8000);
        row("g711 mu-law", h263 + audio("pcm_mulaw", 8000), 8000);
        row("linear pcm", h263 + audio("pcm_s16le", 22050), 22050);
    }
}

void TestUneven::burstsCoveredByTheBuffer() {
    QFETCH(QString, server);
    QFETCH(QStringList, codecs);
    QFETCH(int, sineRate);
    if (server == "nginx" && !m_haveNginx)
        QSKIP("nginx with libnginx-mod-rtmp is not installed");
    const quint16 port = server == "nginx" ? m_nginx.port() : m_server->rtmpPort();
    const QString app = QStringLiteral("videozorvel/I_3_Zorvel_");
    const QString name = QStringLiteral("I_3_Zorvel_@uneven%1").arg(++m_counter);
    BurstProxy proxy(port, {800, 300, 800, 550, 800, 150});
    QVERIFY(proxy.listen());

    rtmp::NetConnection connection;
    connection.connect(QStringLiteral("rtmp://127.0.0.1:%1/%2").arg(proxy.port()).arg(app),
                       {"@viewer", ""});
    QTRY_VERIFY_WITH_TIMEOUT(connection.connected(), 30000);
    rtmp::NetStream down(&connection);
    down.setBufferTime(1);
    StreamPlayer player(&down);
    QCOMPARE(player.bufferMs(), 1000);
    down.play(name);
    QTRY_VERIFY_WITH_TIMEOUT(down.streamId() != 0, 30000);
    QVERIFY2(m_pulse.startRecording(), qPrintable(m_pulse.lastError()));

    rtmptest::ToolProcess ffmpeg;
    QStringList args{"-hide_banner",
                     "-loglevel",
                     "error",
                     "-nostdin",
                     "-re",
                     "-f",
                     "lavfi",
                     "-i",
                     "testsrc2=size=192x162:rate=10",
                     "-f",
                     "lavfi",
                     "-i",
                     QStringLiteral("sine=frequency=440:sample_rate=%1").arg(sineRate),
                     "-t",
                     "8"};
    args << codecs << "-f"
         << "flv" << QStringLiteral("rtmp://127.0.0.1:%1/%2/%3").arg(port).arg(app, name);
    QVERIFY(ffmpeg.start(rtmptest::ffmpegProgram(), args));
    QVERIFY2(ffmpeg.waitForExit(60000), qPrintable(ffmpeg.transcript()));
    QCOMPARE(ffmpeg.exitCode(), 0);
    // What is still in the buffer and the proxy plays out: the buffer runs dry at the end.
    QTRY_VERIFY_WITH_TIMEOUT(player.stalled() && player.soundWaitingMs() == 0, 20000);
    QTest::qWait(500);
    const QByteArray heard = m_pulse.stopRecording();

    const Silence silence = measureSilence(heard, 8000);
    const QString figures = QStringLiteral("%1 ms of sound, longest gap %2 ms, %3 bursts, %4 "
                                           "stalls, %5 pictures shown, %6 late, %7 frames written")
                                .arg(silence.soundMs)
                                .arg(silence.longestGapMs)
                                .arg(proxy.bursts())
                                .arg(player.stalls())
                                .arg(player.picturesShown())
                                .arg(player.lateDropped())
                                .arg(player.audioOutput()->framesWritten());
    QVERIFY2(proxy.longestHoldMs() == 800 && proxy.bursts() >= 8, qPrintable(figures));
    QVERIFY2(silence.soundMs > 6500, qPrintable(figures));
    QVERIFY2(silence.longestGapMs <= 50, qPrintable(figures));
    QCOMPARE(player.failures(), 0);
    // The picture went on: about ten a second, none held back for long.
    QVERIFY2(player.picturesShown() >= 60, qPrintable(figures));
    QVERIFY2(player.lateDropped() <= 3, qPrintable(figures));
}

QTEST_GUILESS_MAIN(TestUneven)
#include "tst_uneven.moc"
