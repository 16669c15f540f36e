// Our RTMP stack against nginx with its RTMP module as the video server: connect, our publish
// read back by ffprobe, and ffmpeg's publish played by our NetStream, in rooms given as the
// instance part of the URL.
#include "amfvalue.h"
#include "flvsamples.h"
#include "mediaframe.h"
#include "netconnection.h"
#include "netstream.h"
#include "nginxserver.h"
#include "probe.h"
#include "toolprocess.h"

#include <QFile>
#include <QTest>

using namespace rtmp;

// One nginx, started in initTestCase(), serves all tests. The publish test puts our tool on the
// sending side and ffprobe on the receiving side; the play test has ffmpeg send and our NetStream
// receive. Both put the player in place before the publisher.
class TestInteropNginx : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void connectWithChatArguments_data();
    void connectWithChatArguments();
    void ourPublishIsReadByFfprobe_data();
    void ourPublishIsReadByFfprobe();
    void ffmpegPublishIsPlayedByNetStream_data();
    void ffmpegPublishIsPlayedByNetStream();

private:
    rtmptest::NginxServer m_nginx;
    // Makes stream names unique across rows and tests, since they share one server and one log. In
    // a full run the publish rows use @pub1 and @pub2, and the play rows @ff3 and @ff4.
    int m_streamCounter = 0;
};

void TestInteropNginx::initTestCase() {
    if (!rtmptest::NginxServer::available())
        QSKIP("nginx with libnginx-mod-rtmp is not installed");
    if (!QFile::exists(rtmptest::mediaFixture("h263-nellymoser.flv")))
        QSKIP("media fixtures not built (ffmpeg missing)");
    // From here on a problem is a failure and not a skip: nginx is installed, so it has to start.
    QVERIFY2(m_nginx.start(), qPrintable(m_nginx.lastError()));
}

void TestInteropNginx::cleanupTestCase() {
    m_nginx.stop();
}

// The first two rows name an application and an instance, the last an application without an
// instance.
void TestInteropNginx::connectWithChatArguments_data() {
    QTest::addColumn<QString>("path");
    QTest::newRow("chat room") << "videozorvelchat/I_3_Zorvel_";
    QTest::newRow("video room") << "videozorvel/I_3_Zorvel_";
    QTest::newRow("application alone") << "videozorvel";
}

void TestInteropNginx::connectWithChatArguments() {
    QFETCH(QString, path);
    NetConnection connection;
    QStringList codes;
    connect(&connection, &NetConnection::netStatus, this,
            [&codes](const QString &code, const AmfValue &) { codes << code; });
    // Nine extra arguments go along with the connect, some of them empty, and nginx has to accept
    // the connection all the same.
    connection.connect(m_nginx.url(path), {"@abc123", "UomoC", "25", "", "guestAndroid",
                                           "android:4", "", "", "device-key"});
    QTRY_VERIFY_WITH_TIMEOUT(!codes.isEmpty(), 30000);
    // Compares the whole list, so a further status next to the success would fail the test too.
    // The server's log goes into the message to show its side.
    QVERIFY2(codes == QStringList{"NetConnection.Connect.Success"},
             qPrintable(codes.join(' ') + '\n' + m_nginx.errorLog()));
    QVERIFY(connection.connected());
    connection.close();
    // There is no wait after close(), so the Closed status has to be emitted before close()
    // returns.
    QCOMPARE(codes.last(), QString("NetConnection.Connect.Closed"));
}

void TestInteropNginx::ourPublishIsReadByFfprobe_data() {
    QTest::addColumn<QString>("sample");
    QTest::addColumn<QString>("video");
    QTest::addColumn<QString>("audio");
    QTest::addColumn<int>("sampleRate");
    QTest::newRow("h263-nellymoser") << "h263-nellymoser.flv"
                                     << "flv1"
                                     << "nellymoser" << 11025;
    QTest::newRow("h264-aac") << "h264-aac.flv"
                              << "h264"
                              << "aac" << 44100;
}

void TestInteropNginx::ourPublishIsReadByFfprobe() {
    QFETCH(QString, sample);
    QFETCH(QString, video);
    QFETCH(QString, audio);
    QFETCH(int, sampleRate);
    const QString name = QStringLiteral("I_3_Zorvel_@pub%1").arg(++m_streamCounter);
    // ffprobe waits for the stream first, so it sees it whole however slow the machine is.
    rtmptest::ToolProcess prober;
    // Started as a background process instead of through probe(), which would not return before
    // the publisher below could start. Its arguments include the 15-second network timeout.
    QVERIFY(prober.start(rtmptest::ffprobeProgram(),
                         rtmptest::probeArguments(m_nginx.url("videozorvel/I_3_Zorvel_/" + name))));
    // nginx logs the play request, which is the sign that ffprobe is subscribed and the publisher
    // may start. The unique name keeps a line from an earlier row from matching.
    QTRY_VERIFY2_WITH_TIMEOUT(m_nginx.errorLog().contains("play: name='" + name + "'"),
                              qPrintable(prober.transcript() + m_nginx.errorLog()), 30000);

    rtmptest::ToolProcess publisher;
    QVERIFY(publisher.start(ZORVEL_TOOL, {"publish", m_nginx.url("videozorvel/I_3_Zorvel_"), name,
                                          "--flv", rtmptest::mediaFixture(sample)}));
    // The JSON is parsed only after ffprobe has exited, when its output is complete. The message
    // holds both transcripts, since either side can be the cause.
    QVERIFY2(prober.waitForExit(60000), qPrintable(prober.transcript() + publisher.transcript()));
    QCOMPARE(prober.exitCode(), 0);
    const rtmptest::ProbeResult probed = rtmptest::parseProbeJson(prober.standardOutput());
    QVERIFY2(probed.ok, qPrintable(probed.error + '\n' + publisher.transcript()));
    // A missing stream gives an empty record here, so the codec comparison below fails with a
    // readable difference.
    const rtmptest::ProbeStream v = probed.stream("video");
    const rtmptest::ProbeStream a = probed.stream("audio");
    QCOMPARE(v.codec, video);
    QCOMPARE(v.width, 192);
    QCOMPARE(v.height, 162);
    QCOMPARE(a.codec, audio);
    QCOMPARE(a.sampleRate, sampleRate);

    QVERIFY2(publisher.waitForExit(60000), qPrintable(publisher.transcript()));
    QCOMPARE(publisher.exitCode(), 0);
    // Loads the same sample again to get the expected counts independently of the tool. If loading
    // failed, both counts would be 0 and the text below would not match.
    const QList<FlvTag> tags = rtmptest::loadFlv(sample);
    // Counts every tag of a type, AVC and AAC configuration tags included, so the numbers can be
    // higher than ffprobe's packet counts.
    const auto count = [&tags](quint8 type) {
        return std::count_if(tags.begin(), tags.end(),
                             [type](const FlvTag &t) { return t.type == type; });
    };
    // The tool's own summary must report as many video and audio messages as the file has tags,
    // plus one data message.
    QVERIFY2(publisher.standardOutput().contains(QStringLiteral("sent video %1 audio %2 data 1")
                                                     .arg(count(FlvTag::Video))
                                                     .arg(count(FlvTag::Audio))
                                                     .toUtf8()),
             qPrintable(publisher.transcript()));
}

// The columns hold FLV codec numbers and not ffprobe's names, because the test looks at the raw
// message bodies.
void TestInteropNginx::ffmpegPublishIsPlayedByNetStream_data() {
    QTest::addColumn<QString>("sample");
    QTest::addColumn<int>("videoCodec");
    QTest::addColumn<int>("audioFormat");
    QTest::newRow("h263-nellymoser") << "h263-nellymoser.flv" << 2 << 6;
    QTest::newRow("h264-aac") << "h264-aac.flv" << 7 << 10;
}

void TestInteropNginx::ffmpegPublishIsPlayedByNetStream() {
    QFETCH(QString, sample);
    QFETCH(int, videoCodec);
    QFETCH(int, audioFormat);
    const QString name = QStringLiteral("I_3_Zorvel_@ff%1").arg(++m_streamCounter);
    const QString room = m_nginx.url("videozorvel/I_3_Zorvel_");

    NetConnection connection;
    connection.connect(room, {"@viewer", ""});
    QTRY_VERIFY_WITH_TIMEOUT(connection.connected(), 30000);
    // Declared after the connection it uses, so it is destroyed before it.
    NetStream stream(&connection);
    stream.setBufferTime(1);
    QStringList codes;
    QList<QByteArray> videoBodies, audioBodies;
    // The handlers are connected before play(), so that no early status or message is missed; the
    // check of the first video body below depends on that.
    connect(&stream, &NetStream::netStatus, this,
            [&codes](const QString &code, const AmfValue &) { codes << code; });
    connect(&stream, &NetStream::videoMessage, this,
            [&videoBodies](quint32, const QByteArray &body) { videoBodies << body; });
    connect(&stream, &NetStream::audioMessage, this,
            [&audioBodies](quint32, const QByteArray &body) { audioBodies << body; });
    // nginx lets a player wait for a stream that nobody publishes yet, and starts it when
    // the publisher comes.
    stream.play(name);
    // ffmpeg starts only once the stream has its id, which keeps the order of player first and
    // publisher second.
    QTRY_VERIFY_WITH_TIMEOUT(stream.streamId() != 0, 30000);

    rtmptest::ToolProcess ffmpeg;
    // With -re the sample arrives at its own speed, like a live source, while the waits below let
    // the event loop deliver the messages.
    QVERIFY(
        ffmpeg.start(rtmptest::ffmpegProgram(), {"-hide_banner", "-loglevel", "error", "-nostdin",
                                                 "-re", "-i", rtmptest::mediaFixture(sample), "-c",
                                                 "copy", "-f", "flv", room + '/' + name}));
    QTRY_VERIFY2_WITH_TIMEOUT(codes.contains("NetStream.Play.Start"),
                              qPrintable(codes.join(' ') + ffmpeg.transcript()), 30000);
    // Both kinds have to arrive in some number, so a stream that stalls after its first messages
    // fails here, with ffmpeg's output and the server's log in the message.
    QTRY_VERIFY2_WITH_TIMEOUT(videoBodies.size() >= 20 && audioBodies.size() >= 10,
                              qPrintable(ffmpeg.transcript() + m_nginx.errorLog()), 30000);
    // Runs over what has arrived so far; no event loop runs inside the loop, so the list cannot
    // grow meanwhile. as_const keeps the loop from detaching the list.
    for (const QByteArray &body : std::as_const(videoBodies))
        QCOMPARE(mediaframe::videoCodec(body), videoCodec);
    for (const QByteArray &body : std::as_const(audioBodies))
        QCOMPARE(mediaframe::audioFormat(body), audioFormat);
    // An AVC decoder needs its configuration before the first frame, so that has to be the very
    // first video body. The H.263 sample has no such message.
    if (videoCodec == mediaframe::Avc)
        QVERIFY(mediaframe::isVideoHeader(videoBodies.first()));
    QVERIFY2(ffmpeg.waitForExit(60000), qPrintable(ffmpeg.transcript()));
    QCOMPARE(ffmpeg.exitCode(), 0);
    // The stop reaches the player over the network after ffmpeg has left, so it is polled for.
    QTRY_VERIFY_WITH_TIMEOUT(codes.contains("NetStream.Play.Stop"), 30000);
}

QTEST_GUILESS_MAIN(TestInteropNginx)
#include "tst_interopnginx.moc"
