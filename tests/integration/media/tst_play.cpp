// Streams that ffmpeg publishes in every codec it can encode for FLV, played by our client
// through nginx-rtmp and the development server's relay: the status codes in order, pictures
// of the colour sent, and sound at the pitch sent reaching the output of a sound server that the
// test starts. Then a stream with corrupt tags in it, through the relay.
#include "audiooutput.h"
#include "devserver.h"
#include "flvmedia.h"
#include "mediatestsupport.h"
#include "netconnection.h"
#include "netstream.h"
#include "nginxserver.h"
#include "pulseserver.h"
#include "serveroptions.h"
#include "streamplayer.h"
#include "toolprocess.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace media;

// Qt Test runs the slots in the order declared here, with initTestCase() first and
// cleanupTestCase() last, and pairs ffmpegStreamsPlayed() with its _data() table by name. The
// servers are shared by all the tests, while each test makes its own connections and player.
class TestPlay : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void ffmpegStreamsPlayed_data();
    void ffmpegStreamsPlayed();
    void corruptTagsThroughTheRelay();

private:
    QString roomUrl(const QString &server) const;

    mediatest::PulseServer m_pulse;
    // Holds the development server's state. Declared before m_server, so that the folder is
    // removed only after the server is gone.
    QTemporaryDir m_dir;
    std::unique_ptr<devserver::DevServer> m_server;
    rtmptest::NginxServer m_nginx;
    bool m_haveNginx = false;
    // Numbers the stream names (@ff1, @ff2 and so on), so that a row cannot meet the stream of the
    // row before it.
    int m_counter = 0;
};

// The sound server comes first because it sets PULSE_SERVER, which must be in place before a
// player opens an output. Skipping here skips the tests of the whole class.
void TestPlay::initTestCase() {
    if (!mediatest::PulseServer::available())
        QSKIP("pulseaudio is not installed (scripts/deps/media.txt)");
    QVERIFY2(m_pulse.start(), qPrintable(m_pulse.lastError()));
    devserver::ServerOptions options;
    options.stateDir = m_dir.path();
    // No fixed ports: roomUrl() asks the running server for its RTMP port.
    options.rtmpPort = 0;
    options.webPort = 0;
    options.adminPort = 0;
    m_server = std::make_unique<devserver::DevServer>(options);
    QString error;
    QVERIFY2(m_server->start(&error), qPrintable(error));
    // nginx is optional. Without it the rows marked "nginx" skip themselves and the relay rows
    // still run.
    m_haveNginx = rtmptest::NginxServer::available();
    if (m_haveNginx)
        QVERIFY2(m_nginx.start(), qPrintable(m_nginx.lastError()));
}

void TestPlay::cleanupTestCase() {
    m_nginx.stop();
    m_server.reset();
    m_pulse.stop();
}

// The same application and room on either server. Any name other than "relay" means nginx.
QString TestPlay::roomUrl(const QString &server) const {
    if (server == "relay")
        return QStringLiteral("rtmp://127.0.0.1:%1/videozorvel/I_3_Zorvel_")
            .arg(m_server->rtmpPort());
    return m_nginx.url("videozorvel/I_3_Zorvel_");
}

// One row per codec pair. The sine is generated at the rate the encoder is given, so ffmpeg need
// not resample it. The two numbers after the rate are what the player must report as video codec
// and audio format.
void TestPlay::ffmpegStreamsPlayed_data() {
    QTest::addColumn<QString>("server");
    QTest::addColumn<QStringList>("codecs");
    QTest::addColumn<int>("sineRate");
    QTest::addColumn<int>("videoCodec");
    QTest::addColumn<int>("audioFormat");
    QTest::addColumn<QColor>("color");
    // A key picture at least every 10 frames, which is once a second at the 10 frames per second
    // sent.
    const QStringList h263{"-c:v", "flv", "-b:v", "200k", "-g", "10"};
    const QStringList h264{"-c:v",     "libx264",  "-preset", "veryfast", "-profile:v",
                           "baseline", "-pix_fmt", "yuv420p", "-g",       "10"};
    const auto audio = [](const char *codec, int rate) {
        return QStringList{"-c:a", codec, "-ac", "1", "-ar", QString::number(rate)};
    };
    QTest::newRow("h263 nellymoser, relay")
        << "relay" << h263 + audio("nellymoser", 11025) << 11025 << 2 << 6 << QColor(Qt::red);
    QTest::newRow("h263 nellymoser")
        << "nginx" << h263 + audio("nellymoser", 22050) << 22050 << 2 << 6 << QColor(Qt::green);
    // Nellymoser is expected under three format numbers, depending on the rate: 5 at 8 kHz, 4 at
    // 16 kHz, and 6 at 11025 and 22050 Hz.
    QTest::newRow("h263 nellymoser 8 kHz")
        << "nginx" << h263 + audio("nellymoser", 8000) << 8000 << 2 << 5 << QColor(Qt::blue);
    QTest::newRow("h263 nellymoser 16 kHz")
        << "nginx" << h263 + audio("nellymoser", 16000) << 16000 << 2 << 4 << QColor(Qt::yellow);
    QTest::newRow("h264 aac") << "nginx" << h264 + audio("aac", 44100) << 44100 << 7 << 10
                              << QColor(Qt::blue);
    QTest::newRow("h264 aac, relay")
        << "relay" << h264 + audio("aac", 22050) << 22050 << 7 << 10 << QColor(Qt::magenta);
    QTest::newRow("h263 mp3") << "nginx" << h263 + audio("libmp3lame", 44100) << 44100 << 2 << 2
                              << QColor(Qt::cyan);
    QTest::newRow("h263 speex") << "nginx" << h263 + audio("libspeex", 16000) << 16000 << 2 << 11
                                << QColor(Qt::white);
    QTest::newRow("h263 g711 a-law")
        << "nginx" << h263 + audio("pcm_alaw", 8000) << 8000 << 2 << 7 << QColor(Qt::red);
    QTest::newRow("h263 g711 mu-law")
        << "nginx" << h263 + audio("pcm_mulaw", 8000) << 8000 << 2 << 8 << QColor(Qt::darkGreen);
}

// The viewer subscribes first and ffmpeg publishes afterwards, so the status codes cover the
// stream from before its start to its end. Pictures and sound are checked while or after it plays,
// the order of the codes last.
void TestPlay::ffmpegStreamsPlayed() {
    QFETCH(QString, server);
    QFETCH(QStringList, codecs);
    QFETCH(int, sineRate);
    QFETCH(int, videoCodec);
    QFETCH(int, audioFormat);
    QFETCH(QColor, color);
    if (server == "nginx" && !m_haveNginx)
        QSKIP("nginx with libnginx-mod-rtmp is not installed");
    const QString url = roomUrl(server);
    const QString name = QStringLiteral("I_3_Zorvel_@ff%1").arg(++m_counter);

    rtmp::NetConnection connection;
    connection.connect(url, {"@viewer", ""});
    QTRY_VERIFY_WITH_TIMEOUT(connection.connected(), 30000);
    rtmp::NetStream down(&connection);
    down.setBufferTime(1);
    StreamPlayer player(&down);
    QStringList codes;
    connect(&down, &rtmp::NetStream::netStatus, this,
            [&codes](const QString &code) { codes << code; });
    // Keeps the decoded sound, since pitch and loudness are measured over all of it joined
    // together.
    QList<AudioBuffer> sound;
    connect(&player, &StreamPlayer::audioDecoded, this, [&](const AudioBuffer &b) { sound << b; });
    // Both servers keep a player of a stream nobody publishes yet, and start it when it comes.
    down.play(name);
    // Waits until the server has given the stream its id, so that ffmpeg does not start ahead of
    // the viewer's stream.
    QTRY_VERIFY_WITH_TIMEOUT(down.streamId() != 0, 30000);

    rtmptest::ToolProcess ffmpeg;
    // -re feeds the input at its natural speed, like a live source. Six seconds at 10 frames per
    // second make about 60 pictures, well above the 20 awaited below.
    QStringList args{"-hide_banner",
                     "-loglevel",
                     "error",
                     "-nostdin",
                     "-re",
                     "-f",
                     "lavfi",
                     "-i",
                     "color=c=" + color.name() + ":size=192x162:rate=10",
                     "-f",
                     "lavfi",
                     "-i",
                     QStringLiteral("sine=frequency=440:sample_rate=%1").arg(sineRate),
                     "-t",
                     "6"};
    args << codecs << "-f"
         << "flv" << url + '/' + name;
    QVERIFY(ffmpeg.start(rtmptest::ffmpegProgram(), args));

    QTRY_VERIFY2_WITH_TIMEOUT(player.picturesDecoded() >= 20,
                              qPrintable(codes.join(' ') + ffmpeg.transcript()), 60000);
    QTRY_VERIFY2_WITH_TIMEOUT(player.audioOutput()->framesWritten() >= 44100,
                              qPrintable(QString::number(player.audioOutput()->framesWritten())),
                              30000);
    QCOMPARE(player.videoCodec(), videoCodec);
    QCOMPARE(player.audioFormat(), audioFormat);
    QCOMPARE(player.failures(), 0);
    QCOMPARE(player.videoSize(), QSize(192, 162));
    // The middle of the 192x162 picture, half its width and about half its height, keeps clear of
    // the edges. The tolerance of 24 leaves room for lossy coding and colour conversion.
    const QColor mean = mediatest::meanColor(player.frame(), QRect(48, 40, 96, 82));
    QVERIFY2(mediatest::near(mean, color, 24), qPrintable(mean.name() + " for " + color.name()));
    const AudioBuffer all = mediatest::joined(sound);
    const double frequency = mediatest::toneFrequency(all);
    // Five percent of 440 is 22, so 418 to 462 Hz passes.
    QVERIFY2(qAbs(frequency - 440) < 440 * 0.05, qPrintable(QString::number(frequency)));
    // A faint signal could still have the right pitch, so the level is checked as well.
    QVERIFY(mediatest::loudness(all) > 1000);
    // The sound server played it.
    QTRY_VERIFY_WITH_TIMEOUT(player.audioOutput()->processedUSecs() > 500000, 30000);

    QVERIFY2(ffmpeg.waitForExit(60000), qPrintable(ffmpeg.transcript()));
    QCOMPARE(ffmpeg.exitCode(), 0);
    // Either code counts as the end of the stream.
    QTRY_VERIFY_WITH_TIMEOUT(codes.contains("NetStream.Play.Stop") ||
                                 codes.contains("NetStream.Play.UnpublishNotify"),
                             30000);
    // lastIndexOf() gives -1 for a missing code, so qMax() picks whichever ending came. With
    // StreamNotFound, Start, UnpublishNotify, start is 1 and stop is qMax(-1, 2) = 2.
    const qsizetype start = codes.lastIndexOf("NetStream.Play.Start");
    QVERIFY2(start >= 0, qPrintable(codes.join(' ')));
    const qsizetype stop = qMax(codes.lastIndexOf("NetStream.Play.Stop"),
                                codes.lastIndexOf("NetStream.Play.UnpublishNotify"));
    QVERIFY2(start < stop, qPrintable(codes.join(' ')));
    if (server == "relay")
        QCOMPARE(codes.first(), QString("NetStream.Play.StreamNotFound"));
}

// Plays half of a good recording, then the corrupt tags, then the other half. The player must
// report failures and still go on decoding pictures of the same size.
void TestPlay::corruptTagsThroughTheRelay() {
    const QList<FlvTag> tags = mediatest::fixtureTags("h263-nellymoser.flv");
    QVERIFY(!tags.isEmpty());
    const QString url = roomUrl("relay");
    rtmp::NetConnection publisherConnection, viewerConnection;
    publisherConnection.connect(url, {"@bad", ""});
    viewerConnection.connect(url, {"@viewer", ""});
    QTRY_VERIFY_WITH_TIMEOUT(publisherConnection.connected() && viewerConnection.connected(),
                             30000);
    rtmp::NetStream up(&publisherConnection);
    up.publish("I_3_Zorvel_@bad", "live");
    QTRY_VERIFY_WITH_TIMEOUT(up.live(), 30000);
    rtmp::NetStream down(&viewerConnection);
    down.setBufferTime(1);
    StreamPlayer player(&down);
    player.setSoundEnabled(false);
    QSignalSpy failed(&player, &StreamPlayer::decodeFailed);
    down.play("I_3_Zorvel_@bad");
    QTRY_VERIFY_WITH_TIMEOUT(down.live(), 30000);

    // Sends the tags from `from` up to but not including `to`, and passes over those that are
    // neither video nor audio.
    const auto send = [&](int from, int to) {
        for (int i = from; i < to; ++i) {
            const FlvTag &tag = tags.at(i);
            if (tag.type == FlvTag::Video)
                up.sendVideo(tag.timestamp, tag.data);
            else if (tag.type == FlvTag::Audio)
                up.sendAudio(tag.timestamp, tag.data);
        }
    };
    // With an odd count the second part is the longer: 101 tags split into 0 to 49 and 50 to 100.
    const int half = int(tags.size() / 2);
    send(0, half);
    QTRY_VERIFY_WITH_TIMEOUT(player.picturesDecoded() >= 10, 30000);
    // Corrupt tags as a broken or hostile peer sends them.
    up.sendVideo(3000, QByteArray::fromHex("1f") + QByteArray(100, 'z'));
    // The low half of the first byte is the codec number: 2 is H.263 as in the table above, here
    // followed by filler. The next tag names H.264 (7) and ends right there.
    up.sendVideo(3000, QByteArray::fromHex("12") + QByteArray(5000, '\xff'));
    up.sendVideo(3000, QByteArray::fromHex("17"));
    // For sound the high half of the first byte is the format: 0xaf names AAC (10), and 0xd2 names
    // 13, which no row above uses.
    up.sendAudio(3000, QByteArray::fromHex("af00f8"));
    up.sendAudio(3000, QByteArray::fromHex("d2") + QByteArray(64, 'q'));
    QTRY_VERIFY_WITH_TIMEOUT(failed.size() >= 3, 30000);
    // Counted after the failures, so the ten pictures awaited below come on top of those already
    // decoded.
    const qint64 before = player.picturesDecoded();
    QCOMPARE(player.videoSize(), QSize(192, 162));
    send(half, int(tags.size()));
    QTRY_VERIFY_WITH_TIMEOUT(player.picturesDecoded() >= before + 10, 30000);
    QCOMPARE(player.videoSize(), QSize(192, 162));
}

// Without a GUI application the test needs no display.
QTEST_GUILESS_MAIN(TestPlay)
#include "tst_play.moc"
