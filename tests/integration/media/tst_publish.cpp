// Our camera and microphone published on a NetStream, through the development server's relay
// and through nginx-rtmp, recorded by ffmpeg and read back by ffprobe: the codecs, 192 by 162 at
// about 10 frames a second within 32768 bytes a second, and sound only with a microphone.
#include "camera.h"
#include "devserver.h"
#include "microphone.h"
#include "netconnection.h"
#include "netstream.h"
#include "nginxserver.h"
#include "serveroptions.h"
#include "streamcheck.h"
#include "streampublisher.h"
#include "synthetictone.h"
#include "syntheticvideosource.h"
#include "systemclock.h"
#include "toolprocess.h"

#include <QTemporaryDir>
#include <QTest>

using namespace media;

// QTest keeps each column's value in a QVariant, so both enums must be known to the meta-type
// system before addColumn() and QFETCH can carry them. The macro specialises a Qt template and
// therefore stands outside any namespace.
Q_DECLARE_METATYPE(media::VideoCodec)
Q_DECLARE_METATYPE(media::AudioCodec)

class TestPublish : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void ourStreamReadBack_data();
    void ourStreamReadBack();

private:
    QString roomUrl(const QString &server) const;

    // Holds the server's state as well as the recordings. It is declared ahead of m_server, so the
    // directory is removed only after the server is gone.
    QTemporaryDir m_dir;
    std::unique_ptr<devserver::DevServer> m_server;
    rtmptest::NginxServer m_nginx;
    bool m_haveNginx = false;
    // Numbers the published streams, so that no two rows share a stream name or a recording file.
    int m_counter = 0;
};

void TestPublish::initTestCase() {
    // Without ffmpeg nothing can be recorded, so the whole run fails here. A missing nginx is
    // milder: its rows are skipped one by one.
    QVERIFY(!rtmptest::ffmpegProgram().isEmpty());
    devserver::ServerOptions options;
    options.stateDir = m_dir.path();
    // With port 0 the number is not known in advance; roomUrl() asks the running server for it.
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

void TestPublish::cleanupTestCase() {
    m_nginx.stop();
    m_server.reset();
}

// Both servers get the same application and room path, so the rows of a pair differ only in the
// server that carries them. Needs the servers of initTestCase() to be running.
QString TestPublish::roomUrl(const QString &server) const {
    if (server == "relay")
        return QStringLiteral("rtmp://127.0.0.1:%1/videozorvel/I_3_Zorvel_")
            .arg(m_server->rtmpPort());
    return m_nginx.url("videozorvel/I_3_Zorvel_");
}

void TestPublish::ourStreamReadBack_data() {
    QTest::addColumn<QString>("server");
    QTest::addColumn<VideoCodec>("video");
    QTest::addColumn<AudioCodec>("audio");
    QTest::addColumn<bool>("microphone");
    QTest::addColumn<QString>("videoName");
    QTest::addColumn<QString>("audioName");
    QTest::addColumn<int>("sampleRate");
    // Three rows for each of the two servers. The last three columns are what ffprobe has to
    // report, not what the publisher is told.
    for (const char *server : {"relay", "nginx"}) {
        QTest::addRow("%s h263 with microphone", server)
            << server << VideoCodec::SorensonH263 << AudioCodec::Nellymoser << true << "flv1"
            << "nellymoser" << 11025;
        // The audio codec is still filled in, because the test builds a Microphone in every row
        // and merely leaves it unattached. The empty name and the rate of 0 stand for a recording
        // with no sound stream.
        QTest::addRow("%s h263 without microphone", server)
            << server << VideoCodec::SorensonH263 << AudioCodec::Nellymoser << false << "flv1"
            << "" << 0;
        QTest::addRow("%s h264-aac", server)
            << server << VideoCodec::H264 << AudioCodec::Aac << true << "h264"
            << "aac" << 44100;
    }
}

void TestPublish::ourStreamReadBack() {
    QFETCH(QString, server);
    QFETCH(VideoCodec, video);
    QFETCH(AudioCodec, audio);
    QFETCH(bool, microphone);
    // Skips before anything connects, and before the counter moves.
    if (server == "nginx" && !m_haveNginx)
        QSKIP("nginx with libnginx-mod-rtmp is not installed");
    const QString url = roomUrl(server);
    // The first row to get here publishes I_3_Zorvel_@pub1, the next I_3_Zorvel_@pub2.
    const QString name = QStringLiteral("I_3_Zorvel_@pub%1").arg(++m_counter);

    rtmp::NetConnection connection;
    connection.connect(url, {"@pub", ""});
    QTRY_VERIFY_WITH_TIMEOUT(connection.connected(), 30000);
    rtmp::NetStream up(&connection);
    up.publish(name, "live");
    QTRY_VERIFY_WITH_TIMEOUT(up.live(), 30000);

    // One clock times the picture, the sound and the publisher. Locals are destroyed in reverse
    // order, so the publisher goes before the devices, stream and clock it points to.
    SystemClock clock;
    Camera camera(std::make_unique<SyntheticVideoSource>(&clock, QStringLiteral("@pub")), &clock,
                  QStringLiteral("0"), video);
    camera.setQuality(32768, 0);
    camera.setMode(192, 162, 10);
    camera.setLoopback(true);
    Microphone mic(std::make_unique<SyntheticTone>(&clock), &clock, audio);
    StreamPublisher publisher(&up, &clock);
    publisher.attachCamera(&camera);
    publisher.attachMicrophone(microphone ? &mic : nullptr);
    // Waits until a video tag has really gone out, so that ffmpeg does not join a stream that has
    // carried no picture yet.
    QTRY_VERIFY_WITH_TIMEOUT(publisher.videoTagsSent() > 0, 20000);

    // ffmpeg joins the live stream and records six seconds of it as it is.
    const QString file = m_dir.filePath(name + ".flv");
    rtmptest::ToolProcess recorder;
    // Copying the streams instead of encoding them again keeps our codecs, frame size and byte
    // rate in the file; otherwise the checks below would measure ffmpeg's encoder. The -t limit
    // lets the recorder end by itself.
    QVERIFY(recorder.start(rtmptest::ffmpegProgram(),
                           {"-hide_banner", "-loglevel", "error", "-nostdin", "-y", "-i",
                            url + '/' + name, "-t", "6", "-c", "copy", "-f", "flv", file}));
    QVERIFY2(recorder.waitForExit(90000), qPrintable(recorder.transcript()));
    QCOMPARE(recorder.exitCode(), 0);

    const mediatest::RecordedStream r = mediatest::probeRecording(file);
    QVERIFY2(r.ok, qPrintable(r.error));
    QTEST(r.videoCodec, "videoName");
    QCOMPARE(r.width, 192);
    QCOMPARE(r.height, 162);
    QTEST(r.audioCodec, "audioName");
    QTEST(r.sampleRate, "sampleRate");
    // Comparing the two booleans catches both errors: silence with a microphone and sound without
    // one.
    QVERIFY2(microphone == (r.audioPackets > 0), qPrintable(QString::number(r.audioPackets)));
    const QString figures = QStringLiteral("%1 frames in %2 s, %3 bytes/s")
                                .arg(r.videoPackets)
                                .arg(r.videoSeconds)
                                .arg(r.videoBytesPerSecond());
    // Six seconds are asked for; anything above four is enough to judge the rates by.
    QVERIFY2(r.videoSeconds > 4, qPrintable(figures));
    // Ten frames a second were asked for; 1.5 less or 1 more is already a failure.
    QVERIFY2(r.framesPerSecond() > 8.5 && r.framesPerSecond() < 11, qPrintable(figures));
    QVERIFY2(r.videoBytesPerSecond() <= 32768, qPrintable(figures));
    qInfo().noquote() << server << figures;
    up.close();
}

QTEST_GUILESS_MAIN(TestPublish)
#include "tst_publish.moc"
