// The zorvel-rtmp command-line tool, run as users run it: amf0 conversions, and connect, play
// and publish against our own server.
#include "probe.h"
#include "rtmpserver.h"
#include "serversession.h"
#include "sharedobjecthost.h"
#include "toolprocess.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

using namespace rtmp;

namespace {

// Writes the input to a temporary file and passes its path as the last argument, so the tests
// drive the tool through its file operand. The directory goes away with this function, which works
// because the result is complete once runTool returns. If the file can't be written, a default
// ToolResult comes back and the caller's checks have to catch it.
rtmptest::ToolResult runWithInput(const QStringList &args, const QByteArray &input) {
    QTemporaryDir dir;
    const QString path = dir.filePath("input");
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(input) != input.size())
        return {};
    // QFile buffers its writes, so the file is closed before the tool starts. Otherwise the child
    // process could read a short or empty file.
    file.close();
    return rtmptest::runTool(ZORVEL_TOOL, QStringList(args) << path);
}

} // namespace

// Qt Test calls init() before and cleanup() after each test function and each data row, so no
// server state passes from one test to the next. The amf0 tests get a server too, though they
// don't use it.
class TestInteropTool : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void amf0RoundTrip_data();
    void amf0RoundTrip();
    void amf0RejectsBadInput_data();
    void amf0RejectsBadInput();
    void connectPrintsStatusAndServerCalls();
    void connectReportsRejection();
    void publishAndPlayThroughOurServer();

private:
    // The port is read from the running server, so this is valid between init() and cleanup().
    QString url(const QString &path) const {
        return QStringLiteral("rtmp://127.0.0.1:%1/%2").arg(m_server->serverPort()).arg(path);
    }
    // Owned by hand, without a QObject parent: created in init(), deleted in cleanup().
    RtmpServer *m_server = nullptr;
};

void TestInteropTool::init() {
    m_server = new RtmpServer;
    QVERIFY(m_server->listen());
}

void TestInteropTool::cleanup() {
    // Deleting the sender also removes the connectRequested handlers a test attached. The test
    // object outlives its tests, so it would not end those connections itself.
    delete m_server;
    m_server = nullptr;
}

void TestInteropTool::amf0RoundTrip_data() {
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QByteArray>("hex");
    // The hex is compared as text, so it must be lower case with single spaces. Here 02 00 07
    // opens a 7-byte string, 00 and eight zero bytes are the number 0, 05 is null, and 02 00 0b
    // opens the 11 bytes of "<b>ciao</b>".
    QTest::newRow("call") << QByteArray(R"(["message", 0, null, "<b>ciao</b>"])")
                          << QByteArray("02 00 07 6d 65 73 73 61 67 65 00 00 00 00 00 00 00 00 00 "
                                        "05 02 00 0b 3c 62 3e 63 69 61 6f 3c 2f 62 3e");
    // JSON has no undefined and no ECMA array, so the tool writes them as objects with a $ key. 06
    // is undefined. 08 00 00 00 01 is an ECMA array of one entry, key "n" with 01 01 for true, and
    // 00 00 09 ends it.
    QTest::newRow("tagged forms") << QByteArray(R"([{"$undefined":true}, {"$ecma":{"n":true}}])")
                                  << QByteArray("06 08 00 00 00 01 00 01 6e 01 01 00 00 09");
    // A strict array (0a) carries its count of 3 and has no end marker, while each object (03)
    // ends with 00 00 09. The two nested objects therefore close with that marker twice in a row.
    QTest::newRow("nested") << QByteArray(R"([["@bob", "x", "UomoC"], {"a": {"b": false}}])")
                            << QByteArray(
                                   "0a 00 00 00 03 02 00 04 40 62 6f 62 02 00 01 78 02 00 05 "
                                   "55 6f 6d 6f 43 03 00 01 61 03 00 01 62 01 00 00 00 09 00 "
                                   "00 09");
}

void TestInteropTool::amf0RoundTrip() {
    QFETCH(QByteArray, json);
    QFETCH(QByteArray, hex);
    const rtmptest::ToolResult encoded = runWithInput({"amf0", "encode", "--hex"}, json);
    QVERIFY2(encoded.exitCode == 0, encoded.err.constData());
    QCOMPARE(encoded.out.trimmed(), hex);

    // Decoding is checked by encoding its output again and comparing the hex. The JSON text itself
    // may differ from the row in spacing without failing the test.
    const rtmptest::ToolResult decoded = runWithInput({"amf0", "decode", "--hex"}, hex);
    QVERIFY2(decoded.exitCode == 0, decoded.err.constData());
    const rtmptest::ToolResult again = runWithInput({"amf0", "encode", "--hex"}, decoded.out);
    QCOMPARE(again.out.trimmed(), hex);

    // Raw bytes in and out, as when reading a capture.
    const rtmptest::ToolResult raw = runWithInput({"amf0", "encode"}, json);
    // This output must not be trimmed: an object's end marker finishes with 0x09, which is a tab
    // to trimmed(), so two of the rows would lose their last byte. fromHex() skips the spaces in
    // the expected text.
    QCOMPARE(raw.out, QByteArray::fromHex(hex));
    const rtmptest::ToolResult fromRaw = runWithInput({"amf0", "decode"}, raw.out);
    QCOMPARE(fromRaw.out, decoded.out);
}

// The expected exit code separates two kinds of failure: 1 for input that can't be converted, 2
// for a command line the tool doesn't accept.
void TestInteropTool::amf0RejectsBadInput_data() {
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<int>("exitCode");
    // The string header announces 9 bytes but just one, 61, follows.
    QTest::newRow("truncated string")
        << QStringList{"amf0", "decode", "--hex"} << QByteArray("02 00 09 61") << 1;
    QTest::newRow("not hex") << QStringList{"amf0", "decode", "--hex"} << QByteArray("zz") << 1;
    QTest::newRow("not json") << QStringList{"amf0", "encode"} << QByteArray("[1,") << 1;
    QTest::newRow("json not a list") << QStringList{"amf0", "encode"} << QByteArray("{}") << 1;
    // The path of an empty file is still appended to these arguments, so the error can't come from
    // a missing file operand.
    QTest::newRow("unknown mode") << QStringList{"amf0", "reverse"} << QByteArray() << 2;
    QTest::newRow("unknown option")
        << QStringList{"amf0", "decode", "--bogus"} << QByteArray() << 2;
}

void TestInteropTool::amf0RejectsBadInput() {
    QFETCH(QStringList, args);
    QFETCH(QByteArray, input);
    QFETCH(int, exitCode);
    const rtmptest::ToolResult result = runWithInput(args, input);
    QVERIFY(result.finished);
    QCOMPARE(result.exitCode, exitCode);
    // A failed conversion must leave standard output empty, so that a pipe gets no partial result.
    // The message goes to standard error behind the tool's name.
    QVERIFY(result.out.isEmpty());
    QVERIFY(result.err.startsWith("zorvel-rtmp: "));
}

void TestInteropTool::connectPrintsStatusAndServerCalls() {
    SharedObjectHost *users = m_server->sharedObject("videozorvelchat", "Cantina_", "users");
    // The slot is set before the tool connects, so it has to arrive with the first sync of the
    // shared object.
    users->setValue("7", AmfValue::strictArray({"7", "@bob", "Uomo", "30"}));
    QList<QPair<QString, QList<AmfValue>>> calls;
    QList<AmfValue> connectArgs;
    // This handler runs while runTool waits for the process, and fills the locals that are checked
    // afterwards.
    connect(m_server, &RtmpServer::connectRequested, this, [&](ServerSession *s) {
        connectArgs = s->connectArguments();
        // The connect is answered first, so that the two calls reach a client that is already
        // connected.
        s->accept();
        s->invoke("welcome", {"benvenuto"});
        s->invoke("receive_message", {AmfValue::strictArray({"@bob", "ciao", "Uomo"})});
        connect(s, &ServerSession::called, this,
                [&calls](const QString &m, const QList<AmfValue> &a) {
                    calls.append({m, a});
                });
    });
    // The JSON list after the URL becomes the connect arguments, and --call takes a method name
    // followed by its own JSON list. --seconds 1 bounds the run, leaving time for the server's
    // calls and the sync to be printed.
    const rtmptest::ToolResult run = rtmptest::runTool(
        ZORVEL_TOOL,
        {"connect", url("videozorvelchat/Cantina_"),
         R"(["@abc123","UomoC","25","","guestAndroid","android:4","","","key"])", "--seconds", "1",
         "--call", "message", R"(["<b>ciao</b>"])", "--shared-object", "users"});
    QVERIFY2(run.finished && run.exitCode == 0, run.err.constData());
    const QStringList lines = QString::fromUtf8(run.out).split('\n', Qt::SkipEmptyParts);
    // value(0) gives a null string when nothing was printed, so the check fails with the output
    // shown, where at(0) would assert.
    QVERIFY2(lines.value(0).startsWith("status NetConnection.Connect.Success {"),
             run.out.constData());
    QVERIFY(lines.contains(R"(call welcome ["benvenuto"])"));
    QVERIFY(lines.contains(R"(call receive_message [["@bob","ciao","Uomo"]])"));
    QVERIFY(lines.contains("sync users first 1 slots"));
    QVERIFY(lines.contains(R"(slot users 7 ["7","@bob","Uomo","30"])"));
    // The empty strings count as arguments. If one were dropped, "key" would move from index 8 to
    // 7.
    QCOMPARE(connectArgs.size(), 9);
    QCOMPARE(connectArgs.at(8).toString(), QString("key"));
    // The process may have exited while its call is still waiting to be read from the socket, so
    // the server side gets more time.
    QTRY_COMPARE_WITH_TIMEOUT(calls.size(), 1, 15000);
    QCOMPARE(calls.first().first, QString("message"));
    QCOMPARE(calls.first().second, QList<AmfValue>{"<b>ciao</b>"});
}

// A refusal is a normal answer from the server, so it is printed as a status line on standard
// output. The exit code of 1 is what tells a script that the connect failed.
void TestInteropTool::connectReportsRejection() {
    connect(m_server, &RtmpServer::connectRequested, this,
            [](ServerSession *s) { s->reject("NetConnection.Connect.Rejected", "banned"); });
    const rtmptest::ToolResult run =
        rtmptest::runTool(ZORVEL_TOOL, {"connect", url("videozorvelchat/Cantina_"), "[]"});
    QVERIFY(run.finished);
    QCOMPARE(run.exitCode, 1);
    QVERIFY2(run.out.startsWith("status NetConnection.Connect.Rejected "), run.out.constData());
    QVERIFY(run.out.contains(R"("description":"banned")"));
}

void TestInteropTool::publishAndPlayThroughOurServer() {
    const QString sample = rtmptest::mediaFixture("h263-nellymoser.flv");
    if (!QFile::exists(sample))
        QSKIP("media fixtures not built");
    // Accepting is enough here: the test relies on a session having streams enabled unless the
    // application turns them off.
    connect(m_server, &RtmpServer::connectRequested, this, [](ServerSession *s) { s->accept(); });
    QTemporaryDir dir;
    const QString recorded = dir.filePath("recorded.flv");
    const QString room = url("videozorvel/I_3_Zorvel_");

    // The player has to run beside the publisher, so it is a ToolProcess and not a blocking
    // runTool call. Being declared after dir, it is destroyed first, before the directory it
    // records into is removed.
    rtmptest::ToolProcess player;
    QVERIFY(player.start(
        ZORVEL_TOOL, {"play", room, "I_3_Zorvel_@abc123", "--seconds", "60", "--flv", recorded}));
    // This status shows that the play request has reached the server before the publisher starts.
    // Without the wait the player could join late and miss some of the 50 frames counted below.
    QTRY_VERIFY2_WITH_TIMEOUT(player.standardOutput().contains("NetStream.Play.StreamNotFound"),
                              qPrintable(player.transcript()), 30000);
    const rtmptest::ToolResult publish =
        rtmptest::runTool(ZORVEL_TOOL, {"publish", room, "I_3_Zorvel_@abc123", "--flv", sample});
    QVERIFY2(publish.exitCode == 0, publish.out + publish.err);

    // The player stops by itself when the publisher leaves.
    QVERIFY2(player.waitForExit(30000), qPrintable(player.transcript()));
    QCOMPARE(player.exitCode(), 0);
    const QString out = QString::fromUtf8(player.standardOutput());
    QVERIFY(out.contains("status NetStream.Play.Start"));
    QVERIFY(out.contains("status NetStream.Play.Stop"));
    // MultilineOption lets ^ and $ match at line ends inside the output. Capture 1 is the message
    // count.
    const QRegularExpression video(
        R"(^video (\d+) messages \d+ bytes codec 2 \(Sorenson H\.263\)$)",
        QRegularExpression::MultilineOption);
    const QRegularExpression audio(R"(^audio (\d+) messages \d+ bytes codec 6 \(Nellymoser\)$)",
                                   QRegularExpression::MultilineOption);
    const auto v = video.match(out);
    const auto a = audio.match(out);
    QVERIFY2(v.hasMatch() && a.hasMatch(), qPrintable(out));
    // The video count is exact, and the recorded file must give the same number. The audio count
    // has just a lower bound.
    QCOMPARE(v.captured(1).toInt(), 50);
    QVERIFY(a.captured(1).toInt() > 40);

    // The recording is examined separately from the tool's own summary, so a wrong file can't hide
    // behind right counts. flv1 is FFmpeg's name for Sorenson H.263.
    const rtmptest::ProbeResult probed = rtmptest::probe(recorded, true);
    QVERIFY2(probed.ok, qPrintable(probed.error));
    QCOMPARE(probed.stream("video").codec, QString("flv1"));
    QCOMPARE(probed.stream("video").packets, 50);
    QCOMPARE(probed.stream("audio").codec, QString("nellymoser"));
}

// The guiless main creates a QCoreApplication, which gives the sockets an event loop without
// needing a display.
QTEST_GUILESS_MAIN(TestInteropTool)
#include "tst_interoptool.moc"
