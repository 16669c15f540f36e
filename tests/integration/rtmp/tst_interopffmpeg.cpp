// Our stack against ffmpeg and ffprobe as independent peers: ffmpeg as an RTMP server
// receiving our publish, and ffmpeg publishing through our own server's relay to ffprobe.
#include "liverelay.h"
#include "ports.h"
#include "probe.h"
#include "rtmpserver.h"
#include "serversession.h"
#include "toolprocess.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace rtmp;

// Each test runs once per sample. In the first, ffmpeg and the command-line tool talk to each
// other as separate processes; in the second, the RtmpServer lives in this process, so each wait
// there has to keep the event loop running.
class TestInteropFfmpeg : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void ffmpegServerReceivesOurPublish_data();
    void ffmpegServerReceivesOurPublish();
    void ourRelayCarriesFfmpegToFfprobe_data();
    void ourRelayCarriesFfmpegToFfprobe();

private:
    void samples();
};

void TestInteropFfmpeg::initTestCase() {
    // A skip in initTestCase() skips the test functions too, so they can rely on both programs and
    // the fixtures being there.
    if (rtmptest::ffmpegProgram().isEmpty() || rtmptest::ffprobeProgram().isEmpty())
        QSKIP("ffmpeg and ffprobe are not installed");
    if (!QFile::exists(rtmptest::mediaFixture("h263-nellymoser.flv")))
        QSKIP("media fixtures not built");
}

// Not a slot, so QtTest does not take it for a test; both _data functions share it. The video and
// audio columns hold ffprobe's codec names.
void TestInteropFfmpeg::samples() {
    QTest::addColumn<QString>("sample");
    QTest::addColumn<QString>("video");
    QTest::addColumn<QString>("audio");
    QTest::newRow("h263-nellymoser") << "h263-nellymoser.flv"
                                     << "flv1"
                                     << "nellymoser";
    QTest::newRow("h264-aac") << "h264-aac.flv"
                              << "h264"
                              << "aac";
}

void TestInteropFfmpeg::ffmpegServerReceivesOurPublish_data() {
    samples();
}

void TestInteropFfmpeg::ffmpegServerReceivesOurPublish() {
    QFETCH(QString, sample);
    QFETCH(QString, video);
    QFETCH(QString, audio);
    QTemporaryDir dir;
    const QString received = dir.filePath("received.flv");

    // ffmpeg listens for one publisher and writes what it gets to a file.
    rtmptest::ToolProcess server;
    // Stays 0 until a candidate port really listens, which is both the loop's end condition and
    // the check after it.
    quint16 port = 0;
    for (int attempt = 0; attempt < 5 && !port; ++attempt) {
        const quint16 candidate = rtmptest::freePort();
        QVERIFY(server.start(
            rtmptest::ffmpegProgram(),
            {"-hide_banner", "-loglevel", "error", "-nostdin", "-y", "-listen", "1", "-i",
             QStringLiteral("rtmp://127.0.0.1:%1/videozorvel/I_3_Zorvel_/cam").arg(candidate), "-c",
             "copy", "-f", "flv", received}));
        // The tool may connect only after ffmpeg listens. When a candidate fails, ffmpeg is
        // stopped so that the same ToolProcess can be started on another port.
        if (rtmptest::waitForListening(candidate, 15000))
            port = candidate;
        else
            server.stop();
    }
    QVERIFY2(port, qPrintable(server.transcript()));

    // The tool publishes under a name other than the "cam" in ffmpeg's own URL, so the test also
    // depends on ffmpeg accepting a different stream name.
    const rtmptest::ToolResult publish = rtmptest::runTool(
        ZORVEL_TOOL,
        {"publish", QStringLiteral("rtmp://127.0.0.1:%1/videozorvel/I_3_Zorvel_").arg(port),
         "I_3_Zorvel_@abc123", "--flv", rtmptest::mediaFixture(sample)});
    QVERIFY2(publish.finished && publish.exitCode == 0,
             qPrintable(publish.out + publish.err + server.transcript()));
    // The exit code alone does not show that the server confirmed the publish, so the printed
    // status is checked as well.
    QVERIFY(publish.out.contains("status NetStream.Publish.Start"));
    // ffmpeg has to finish by itself once the publisher is gone. Only then is the received file
    // complete, so probing it must come after this wait.
    QVERIFY2(server.waitForExit(30000), qPrintable(server.transcript()));
    QCOMPARE(server.exitCode(), 0);

    const rtmptest::ProbeResult probed = rtmptest::probe(received, true);
    QVERIFY2(probed.ok, qPrintable(probed.error));
    // The fixture is counted by ffprobe in the same way, so the packet counts below compare like
    // with like and any lost or extra packet shows up.
    const rtmptest::ProbeResult original = rtmptest::probe(rtmptest::mediaFixture(sample), true);
    QVERIFY(original.ok);
    QCOMPARE(probed.stream("video").codec, video);
    QCOMPARE(probed.stream("audio").codec, audio);
    QCOMPARE(probed.stream("video").width, 192);
    QCOMPARE(probed.stream("video").packets, original.stream("video").packets);
    QCOMPARE(probed.stream("audio").packets, original.stream("audio").packets);

    // It decodes from end to end without a single complaint.
    const rtmptest::ToolResult decode = rtmptest::runTool(
        rtmptest::ffmpegProgram(),
        {"-hide_banner", "-v", "error", "-xerror", "-nostdin", "-i", received, "-f", "null", "-"});
    // At this log level ffmpeg prints errors only, so stderr must stay empty. That also catches
    // complaints which do not change the exit code.
    QVERIFY2(decode.finished && decode.exitCode == 0 && decode.err.isEmpty(),
             decode.err.constData());
}

void TestInteropFfmpeg::ourRelayCarriesFfmpegToFfprobe_data() {
    samples();
}

void TestInteropFfmpeg::ourRelayCarriesFfmpegToFfprobe() {
    QFETCH(QString, sample);
    QFETCH(QString, video);
    QFETCH(QString, audio);
    RtmpServer server;
    QVERIFY(server.listen());
    // Both ffmpeg and ffprobe come through this handler, which accepts every connection without
    // looking at its arguments.
    connect(&server, &RtmpServer::connectRequested, this, [](ServerSession *s) { s->accept(); });
    const QString room =
        QStringLiteral("rtmp://127.0.0.1:%1/videozorvel/I_3_Zorvel_").arg(server.serverPort());

    rtmptest::ToolProcess publisher;
    // The -re option sends the sample at its own speed. Without it ffmpeg could be finished before
    // ffprobe has joined.
    QVERIFY(publisher.start(rtmptest::ffmpegProgram(),
                            {"-hide_banner", "-loglevel", "error", "-nostdin", "-re", "-i",
                             rtmptest::mediaFixture(sample), "-c", "copy", "-f", "flv",
                             room + "/I_3_Zorvel_@ff"}));
    // ffprobe is started only after the relay knows the stream. The three arguments are the parts
    // of the publish URL: application, instance and stream name.
    QTRY_VERIFY2_WITH_TIMEOUT(
        server.liveRelay()->isPublished("videozorvel", "I_3_Zorvel_", "I_3_Zorvel_@ff"),
        qPrintable(publisher.transcript()), 30000);

    // ffprobe joins late: it needs the cached configuration and a key frame to decode.
    const rtmptest::ProbeResult probed = rtmptest::probe(room + "/I_3_Zorvel_@ff");
    QVERIFY2(probed.ok, qPrintable(probed.error + publisher.transcript()));
    // Packets are not compared here, because a player that joins late has missed part of the
    // stream.
    QCOMPARE(probed.stream("video").codec, video);
    QCOMPARE(probed.stream("video").width, 192);
    QCOMPARE(probed.stream("video").height, 162);
    QCOMPARE(probed.stream("audio").codec, audio);
    // ffprobe coming and going must not disturb the publisher, which still has to send the sample
    // to its end and exit with 0.
    QVERIFY2(publisher.waitForExit(60000), qPrintable(publisher.transcript()));
    QCOMPARE(publisher.exitCode(), 0);
    // The server learns of the publisher's departure through the event loop, some time after the
    // process exits, so the condition is polled instead of checked once.
    QTRY_VERIFY_WITH_TIMEOUT(
        !server.liveRelay()->isPublished("videozorvel", "I_3_Zorvel_", "I_3_Zorvel_@ff"), 15000);
}

QTEST_GUILESS_MAIN(TestInteropFfmpeg)
#include "tst_interopffmpeg.moc"
