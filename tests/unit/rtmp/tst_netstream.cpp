/*
 * Tests NetStream over a real connection between a NetConnection and a LoopbackServer in the same
 * process. Each test builds a Connected, calls up() before anything else, then creates streams on
 * its connection and follows them through signals on the client and recorded messages on the
 * server. A stream has no id until the server answers createStream, and several tests depend on
 * that gap: commands given early are held back, and an early close still has to clean up. The rest
 * covers routing by stream id, the live flag, and dropping video when the socket falls behind.
 */
#include "loopbackserver.h"
#include "netconnection.h"
#include "netstream.h"
#include "streamcommands.h"

#include <QSignalSpy>
#include <QTest>

using namespace rtmp;
using rtmptest::LoopbackServer;

namespace {

constexpr int Wait = 10000;

// A server and a connected NetConnection to its video application.
struct Connected {
    // Declared before nc, so the client goes away first when a test ends.
    LoopbackServer server;
    NetConnection nc;

    // Must succeed before streams are used. The first status may also be a refusal, so the signal
    // alone is not enough and connected() is checked as well. The spy exists before connect() and
    // cannot miss it.
    bool up() {
        if (!server.listen())
            return false;
        QSignalSpy status(&nc, &NetConnection::netStatus);
        nc.connect(server.url(QStringLiteral("videozorvel/I_3_Zorvel_")),
                   {AmfValue("@me"), AmfValue("")});
        return status.wait(Wait) && nc.connected();
    }
    // The connect command is not among these: a fresh stream's list starts with createStream.
    QStringList commandNames() const {
        QStringList names;
        for (const CommandMessage &c : server.commands)
            names << c.name;
        return names;
    }
};

// Leaves level and description at their defaults; the code is what the tests look at.
void sendStatus(RtmpSession *session, quint32 streamId, const QString &code) {
    OnStatusCommand status;
    status.streamId = streamId;
    status.code = code;
    session->sendCommand(status.encode());
}

} // namespace

class TestNetStream : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { qRegisterMetaType<rtmp::AmfValue>(); }
    void publishSendsTagsAndMetadata();
    void playReceivesMediaAndFillsTheBuffer();
    void statusCodesAndLiveFlag_data();
    void statusCodesAndLiveFlag();
    void publisherDropsWhileTheNetworkIsBehind();
    void closeBeforeTheStreamExists();
    void otherStreamsAreNotOurs();
};

// Follows a publisher from start to end: createStream, publish, metadata and media, deleteStream,
// then silence.
void TestNetStream::publishSendsTagsAndMetadata() {
    Connected c;
    QVERIFY(c.up());
    NetStream ns(&c.nc);
    QSignalSpy status(&ns, &NetStream::netStatus);
    QSignalSpy live(&ns, &NetStream::liveChanged);
    // Called before the server has answered createStream: sent once it has.
    ns.publish(QStringLiteral("I_3_Zorvel_@me"), QStringLiteral("live"));
    QVERIFY(status.wait(Wait));
    QCOMPARE(status.at(0).at(0).toString(), QStringLiteral("NetStream.Publish.Start"));
    QVERIFY(ns.live());
    QCOMPARE(live.size(), 1);
    // Shows the order: publish has to wait for the stream id that the answer to createStream
    // brings.
    QCOMPARE(c.commandNames(), QStringList({"createStream", "publish"}));
    PublishCommand publish;
    QVERIFY(PublishCommand::decode(c.server.commands[1], publish).ok());
    QCOMPARE(publish.name, QStringLiteral("I_3_Zorvel_@me"));
    QCOMPARE(publish.type, QStringLiteral("live"));
    QCOMPARE(publish.streamId, ns.streamId());

    AmfValue md = AmfValue::ecmaArray();
    md.appendProperty("width", 192);
    md.appendProperty("height", 162);
    ns.sendMetaData(md);
    ns.sendVideo(0, QByteArray::fromHex("12"
                                        "0000"));
    ns.sendAudio(12, QByteArray::fromHex("62"
                                         "aabb"));
    // At 5000 bytes this is far larger than the other payloads; its size is checked below to show
    // it arrives as one message.
    ns.sendVideo(100, QByteArray(5000, '\x22'));
    QTRY_COMPARE_WITH_TIMEOUT(c.server.media.size(), 3, Wait);
    QCOMPARE(c.server.data.size(), 1);
    QCOMPARE(c.server.data[0].metadata().property(u"height").toNumber(), 162.0);
    // Message type 9 is video and 8 is audio. The server must see them in sending order with their
    // own timestamps, even though the two kinds alternate.
    const quint32 ts[] = {0, 12, 100};
    const quint8 types[] = {9, 8, 9};
    for (int i = 0; i < 3; ++i) {
        QCOMPARE(c.server.media[i].timestamp, ts[i]);
        QCOMPARE(c.server.media[i].type, types[i]);
        QCOMPARE(c.server.media[i].streamId, ns.streamId());
    }
    QCOMPARE(c.server.media[2].payload.size(), 5000);

    ns.close();
    // The live flag drops inside close(), before the server has seen deleteStream.
    QVERIFY(!ns.live());
    QTRY_COMPARE_WITH_TIMEOUT(c.server.commands.size(), 3, Wait);
    DeleteStreamCommand del;
    QVERIFY(DeleteStreamCommand::decode(c.server.commands[2], del).ok());
    QCOMPARE(del.deletedStreamId, publish.streamId);
    ns.sendVideo(200, QByteArray(10, 'x')); // after close: nothing
    // Time for a stray frame to arrive; the count must still be three.
    QTest::qWait(50);
    QCOMPARE(c.server.media.size(), 3);
}

void TestNetStream::playReceivesMediaAndFillsTheBuffer() {
    Connected c;
    QVERIFY(c.up());
    NetStream ns(&c.nc);
    // Given in seconds, but sent to the server in milliseconds, hence the bufferLength of 1000
    // below.
    ns.setBufferTime(1);
    QSignalSpy status(&ns, &NetStream::netStatus);
    QSignalSpy video(&ns, &NetStream::videoMessage);
    QSignalSpy audio(&ns, &NetStream::audioMessage);
    QSignalSpy data(&ns, &NetStream::dataMessage);
    ns.play(QStringLiteral("I_3_Zorvel_@abc123"));
    QVERIFY(status.wait(Wait));
    QCOMPARE(status.at(0).at(0).toString(), QStringLiteral("NetStream.Play.Start"));
    PlayCommand play;
    QVERIFY(PlayCommand::decode(c.server.commands.at(1), play).ok());
    QCOMPARE(play.name, QStringLiteral("I_3_Zorvel_@abc123"));
    QTRY_VERIFY_WITH_TIMEOUT(!c.server.userControls.isEmpty(), Wait);
    QCOMPARE(c.server.userControls[0].event, UserControl::SetBufferLength);
    QCOMPARE(c.server.userControls[0].value, ns.streamId());
    QCOMPARE(c.server.userControls[0].bufferLength, 1000u);

    RtmpSession *s = c.server.session();
    DataMessage meta;
    meta.name = QStringLiteral("onMetaData");
    meta.streamId = ns.streamId();
    meta.arguments = {AmfValue::ecmaArray()};
    s->sendData(meta);
    // A second of media starting at 5000 ms fills the one-second buffer exactly once.
    for (quint32 t = 5000; t <= 7000; t += 100) {
        s->sendMedia(MessageType::Video, ns.streamId(), t,
                     QByteArray::fromHex("22"
                                         "00"));
        s->sendMedia(MessageType::Audio, ns.streamId(), t + 5,
                     QByteArray::fromHex("62"
                                         "00"));
    }
    QTRY_COMPARE_WITH_TIMEOUT(video.size(), 21, Wait);
    QCOMPARE(audio.size(), 21);
    // Index 3 is the fourth frame, 5000 + 3 * 100. Timestamps are passed on as sent, not moved to
    // start at zero.
    QCOMPARE(video.at(3).at(0).toUInt(), 5300u);
    QCOMPARE(video.at(3).at(1).toByteArray(), QByteArray::fromHex("2200"));
    QCOMPARE(data.size(), 1);
    QCOMPARE(data.at(0).at(0).toString(), QStringLiteral("onMetaData"));
    QStringList codes;
    for (const QList<QVariant> &e : status)
        codes << e.at(0).toString();
    QCOMPARE(codes, QStringList({"NetStream.Play.Start", "NetStream.Buffer.Full"}));
}

// The three codes that end playback clear the live flag. Reset and a code the client does not know
// leave it set.
void TestNetStream::statusCodesAndLiveFlag_data() {
    QTest::addColumn<QString>("code");
    QTest::addColumn<bool>("liveAfter");
    QTest::newRow("stop") << "NetStream.Play.Stop" << false;
    QTest::newRow("not found") << "NetStream.Play.StreamNotFound" << false;
    QTest::newRow("unpublished") << "NetStream.Play.UnpublishNotify" << false;
    QTest::newRow("reset") << "NetStream.Play.Reset" << true;
    QTest::newRow("unknown") << "Custom.Code" << true;
}

void TestNetStream::statusCodesAndLiveFlag() {
    QFETCH(QString, code);
    QFETCH(bool, liveAfter);
    Connected c;
    QVERIFY(c.up());
    NetStream ns(&c.nc);
    QSignalSpy status(&ns, &NetStream::netStatus);
    ns.play(QStringLiteral("I_3_Zorvel_@x"));
    QVERIFY(status.wait(Wait));
    QVERIFY(ns.live());
    sendStatus(c.server.session(), ns.streamId(), code);
    QVERIFY(status.wait(Wait));
    // Index 0 is the Play.Start from the beginning of the test.
    QCOMPARE(status.at(1).at(0).toString(), code); // passed through as it came
    QCOMPARE(ns.live(), liveAfter);
}

// Fills the socket, lets it drain, and then checks that video resumes at a keyframe. An inter
// frame builds on the frames before it, so after a gap it cannot be decoded properly.
void TestNetStream::publisherDropsWhileTheNetworkIsBehind() {
    Connected c;
    QVERIFY(c.up());
    NetStream ns(&c.nc);
    QSignalSpy status(&ns, &NetStream::netStatus);
    ns.publish(QStringLiteral("I_3_Zorvel_@me"));
    QVERIFY(status.wait(Wait));
    const QByteArray inter = QByteArray(5000, '\x22'); // Sorenson inter frame
    const QByteArray key = QByteArray(5000, '\x12');   // keyframe
    // Without the event loop nothing leaves the socket: 10 MB of frames pile up in front of it.
    for (int i = 0; i < 2000; ++i)
        ns.sendVideo(i * 100, inter);
    RtmpSession *session = c.nc.session();
    // The queue may reach 1 MiB; the extra 6000 bytes leave room for one last 5000-byte frame and
    // its headers.
    QVERIFY(session->bytesToWrite() <= (1 << 20) + 6000);
    QTRY_COMPARE_WITH_TIMEOUT(session->bytesToWrite(), 0, Wait);
    ns.sendAudio(299999, QByteArray("\x62marker")); // audio goes on while video waits
    // The audio message doubles as an end mark. Once it is the last one received, the video queued
    // before it has arrived and the count is final.
    QTRY_VERIFY_WITH_TIMEOUT(!c.server.media.isEmpty() && c.server.media.last().type == 8, Wait);
    const int sent = int(c.server.media.size());
    // 1048576 / 5000 is about 210 frames, plus the audio message. The bounds are wide because
    // headers and socket buffering shift the exact number.
    QVERIFY2(sent > 150 && sent < 260, qPrintable(QString::number(sent))); // about 1 MiB
    ns.sendVideo(300000, inter); // still waiting for a keyframe
    ns.sendVideo(300100, key);
    ns.sendVideo(300200, inter);
    // Two of the three frames arrive. The first of them has timestamp 300100, so the inter frame
    // at 300000 was dropped although the queue was already empty.
    QTRY_COMPARE_WITH_TIMEOUT(int(c.server.media.size()), sent + 2, Wait);
    QCOMPARE(c.server.media[sent].timestamp, 300100u);
}

// The stream object is destroyed before the server answers createStream, so the clean-up cannot
// rely on it still being there.
void TestNetStream::closeBeforeTheStreamExists() {
    Connected c;
    QVERIFY(c.up());
    {
        NetStream ns(&c.nc);
        ns.play(QStringLiteral("gone"));
        ns.close();
    }
    // The stream the server makes anyway is deleted, and play never goes out.
    QTRY_COMPARE_WITH_TIMEOUT(c.commandNames(), QStringList({"createStream", "deleteStream"}),
                              Wait);
}

// Two streams share one connection, and media must reach the one whose id it carries.
void TestNetStream::otherStreamsAreNotOurs() {
    Connected c;
    QVERIFY(c.up());
    NetStream mine(&c.nc);
    NetStream other(&c.nc);
    QSignalSpy mineStatus(&mine, &NetStream::netStatus);
    QSignalSpy otherVideo(&other, &NetStream::videoMessage);
    QSignalSpy mineVideo(&mine, &NetStream::videoMessage);
    mine.play(QStringLiteral("a"));
    other.play(QStringLiteral("b"));
    QVERIFY(mineStatus.wait(Wait));
    // The id is 0 until the server has answered, and comparing before that would prove nothing.
    QTRY_VERIFY_WITH_TIMEOUT(other.streamId() != 0, Wait);
    QVERIFY(mine.streamId() != other.streamId());
    c.server.session()->sendMedia(MessageType::Video, mine.streamId(), 10, QByteArray("x"));
    // Waiting for delivery to the right stream first gives the zero count below its meaning: the
    // message has been handled by then.
    QVERIFY(mineVideo.wait(Wait));
    QCOMPARE(otherVideo.size(), 0);
    // A stream made on a connection that is not connected does nothing and fails nothing.
    NetConnection idle;
    NetStream orphan(&idle);
    orphan.play(QStringLiteral("x"));
    QVERIFY(!orphan.live());
}

// Provides the application object and event loop that the sockets and signal waits rely on.
QTEST_MAIN(TestNetStream)
#include "tst_netstream.moc"
