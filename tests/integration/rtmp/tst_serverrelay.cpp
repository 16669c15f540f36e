// The live relay of our server, between our own publisher and players: status codes, what a
// late joiner receives first, and how the end of a stream reaches its players.
#include "amf0.h"
#include "flvsamples.h"
#include "livepublisher.h"
#include "liverelay.h"
#include "mediaframe.h"
#include "netconnection.h"
#include "netstream.h"
#include "rtmpserver.h"
#include "serversession.h"

#include <QTest>

#include <memory>

using namespace rtmp;

namespace {

// One client connection with one stream, and what arrived on it.
struct Peer {
    // The stream belongs to the connection and goes with it, so a Peer needs no cleanup. The
    // handlers capture this, so a Peer must not be moved once open.
    NetConnection connection;
    NetStream *stream = nullptr;
    QStringList codes;
    QList<QByteArray> video;
    QList<QByteArray> audio;
    QStringList data;

    // Returns false with stream still null if the connection isn't accepted in time, so callers
    // verify it before touching stream.
    bool open(quint16 port, const QString &path) {
        connection.connect(QStringLiteral("rtmp://127.0.0.1:%1/%2").arg(port).arg(path),
                           {"@tester", ""});
        if (!QTest::qWaitFor([this] { return connection.connected(); }, 15000))
            return false;
        // Created once the connection is up. The handlers are attached before the caller can
        // publish or play, so the first status and the first message are recorded too.
        stream = new NetStream(&connection, &connection);
        QObject::connect(stream, &NetStream::netStatus,
                         [this](const QString &code, const AmfValue &) { codes << code; });
        QObject::connect(stream, &NetStream::videoMessage,
                         [this](quint32, const QByteArray &body) { video << body; });
        QObject::connect(stream, &NetStream::audioMessage,
                         [this](quint32, const QByteArray &body) { audio << body; });
        QObject::connect(stream, &NetStream::dataMessage,
                         [this](const QString &name, const QList<AmfValue> &) { data << name; });
        return true;
    }
};

// Sends tags [from, to) of a sample as a publisher would.
void sendTags(NetStream *stream, const QList<FlvTag> &tags, qsizetype from, qsizetype to) {
    // to is clamped to the list, so asking for 40 tags of a shorter sample sends what there is.
    // Tags go out at once, without waiting for their timestamps.
    for (qsizetype i = from; i < qMin(to, tags.size()); ++i) {
        const FlvTag &tag = tags.at(i);
        if (tag.type == FlvTag::Video) {
            stream->sendVideo(tag.timestamp, tag.data);
        } else if (tag.type == FlvTag::Audio) {
            stream->sendAudio(tag.timestamp, tag.data);
        } else if (tag.type == FlvTag::Script) {
            // A script tag holds a name followed by its value. sendMetaData takes just the value,
            // hence index 1, and a tag with fewer than two values is left out.
            const auto values = Amf0Decoder::decodeAll(tag.data);
            if (values && values->size() >= 2)
                stream->sendMetaData(values->at(1));
        }
    }
}

// Gives the number of messages a player should receive when it was there from the start.
int countOf(const QList<FlvTag> &tags, quint8 type) {
    return int(std::count_if(tags.begin(), tags.end(),
                             [type](const FlvTag &t) { return t.type == type; }));
}

// App and instance in one path, as the client sends it. The relay's lookups take the two parts
// separately.
const QString Room = QStringLiteral("videozorvel/I_3_Zorvel_");

} // namespace

class TestServerRelay : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void playsWhatIsPublished_data();
    void playsWhatIsPublished();
    void lateJoinerStartsWithHeadersAndKeyFrame();
    void playerWaitsForAMissingStream();
    void nameIsTakenWhilePublished();
    void publisherDisconnectStopsPlayers();
    void refusedWhenStreamsAreDisabled();
    void inProcessPublisher();
    void slowPlayerSkipsToTheNextKeyFrame();

private:
    quint16 port() const { return m_server->serverPort(); }
    // Each test and data row gets a new server, so a stream name used in one test is free again in
    // the next.
    RtmpServer *m_server = nullptr;
};

void TestServerRelay::init() {
    m_server = new RtmpServer;
    QVERIFY(m_server->listen());
    connect(m_server, &RtmpServer::connectRequested, this, [](ServerSession *s) {
        // Streams are allowed in the videozorvel app alone. Sessions of the chat app are accepted
        // as well, but their publish and play are refused. The switch is set before accept(), so
        // it holds before the client can ask for a stream.
        s->setStreamsEnabled(s->app() == QLatin1String("videozorvel"));
        s->accept();
    });
}

void TestServerRelay::cleanup() {
    delete m_server;
    m_server = nullptr;
}

void TestServerRelay::playsWhatIsPublished_data() {
    QTest::addColumn<QString>("sample");
    QTest::addColumn<int>("videoCodec");
    QTest::addColumn<int>("audioFormat");
    // The numbers are the codec ids in the first byte of FLV video and audio data: 2 is Sorenson
    // H.263 and 6 Nellymoser, 7 is AVC and 10 AAC in the next row.
    QTest::newRow("h263-nellymoser") << "h263-nellymoser.flv" << 2 << 6;
    QTest::newRow("h264-aac") << "h264-aac.flv" << 7 << 10;
}

void TestServerRelay::playsWhatIsPublished() {
    QFETCH(QString, sample);
    QFETCH(int, videoCodec);
    QFETCH(int, audioFormat);
    const QList<FlvTag> tags = rtmptest::loadFlv(sample);
    // An empty list means that the sample could not be loaded, so the test is skipped and not
    // failed.
    if (tags.isEmpty())
        QSKIP("media fixtures not built (ffmpeg missing)");

    Peer publisher, player;
    QVERIFY(publisher.open(port(), Room));
    publisher.stream->publish("I_3_Zorvel_@abc123");
    QTRY_COMPARE_WITH_TIMEOUT(publisher.codes, QStringList{"NetStream.Publish.Start"}, 15000);
    QVERIFY(m_server->liveRelay()->isPublished("videozorvel", "I_3_Zorvel_", "I_3_Zorvel_@abc123"));

    QVERIFY(player.open(port(), Room));
    player.stream->play("I_3_Zorvel_@abc123");
    QTRY_VERIFY_WITH_TIMEOUT(player.codes.contains("NetStream.Play.Start"), 15000);
    // The player must be attached before the first tag is sent, or the exact counts below would
    // come out short.
    QTRY_COMPARE_WITH_TIMEOUT(
        m_server->liveRelay()->playerCount("videozorvel", "I_3_Zorvel_", "I_3_Zorvel_@abc123"), 1,
        15000);

    sendTags(publisher.stream, tags, 0, tags.size());
    const int videoTags = countOf(tags, FlvTag::Video);
    const int audioTags = countOf(tags, FlvTag::Audio);
    // Exact counts: a player that was there from the start gets each message once, codec headers
    // included.
    QTRY_COMPARE_WITH_TIMEOUT(player.video.size(), videoTags, 15000);
    QTRY_COMPARE_WITH_TIMEOUT(player.audio.size(), audioTags, 15000);
    for (const QByteArray &body : std::as_const(player.video))
        QCOMPARE(mediaframe::videoCodec(body), videoCodec);
    for (const QByteArray &body : std::as_const(player.audio))
        QCOMPARE(mediaframe::audioFormat(body), audioFormat);
    QVERIFY(player.data.contains("onMetaData"));

    // Closing the publisher's stream ends playback for the player and frees the name, while both
    // connections stay open.
    publisher.stream->close();
    QTRY_VERIFY_WITH_TIMEOUT(player.codes.contains("NetStream.Play.Stop"), 15000);
    QVERIFY(
        !m_server->liveRelay()->isPublished("videozorvel", "I_3_Zorvel_", "I_3_Zorvel_@abc123"));
}

void TestServerRelay::lateJoinerStartsWithHeadersAndKeyFrame() {
    // The AAC and H.264 sample is needed here, because these codecs send their decoder setup once,
    // at the start. A late player has missed it.
    const QList<FlvTag> tags = rtmptest::loadFlv("h264-aac.flv");
    if (tags.isEmpty())
        QSKIP("media fixtures not built (ffmpeg missing)");
    Peer publisher, player;
    QVERIFY(publisher.open(port(), Room));
    publisher.stream->publish("I_3_Zorvel_@late");
    QTRY_VERIFY_WITH_TIMEOUT(publisher.stream->live(), 15000);
    // Metadata, both headers and a second and a half of frames go by before the player comes.
    const qsizetype split = tags.size() / 3;
    sendTags(publisher.stream, tags, 0, split);

    QVERIFY(player.open(port(), Room));
    player.stream->play("I_3_Zorvel_@late");
    QTRY_VERIFY_WITH_TIMEOUT(player.codes.contains("NetStream.Play.Start"), 15000);
    QTRY_COMPARE_WITH_TIMEOUT(
        m_server->liveRelay()->playerCount("videozorvel", "I_3_Zorvel_", "I_3_Zorvel_@late"), 1,
        15000);
    sendTags(publisher.stream, tags, split, tags.size());
    // The late player can't get the full count, so the test waits for enough messages to look at.
    // Two audio messages are the least that the checks on index 0 and 1 need.
    QTRY_VERIFY_WITH_TIMEOUT(player.video.size() >= 10 && player.audio.size() >= 2, 15000);

    QVERIFY(player.data.contains("onMetaData"));
    // The relay has to keep the codec header and send it first, then begin at a key frame,
    // wherever in a group the split fell. A decoder can't start with anything else.
    QVERIFY(mediaframe::isVideoHeader(player.video.at(0)));
    QVERIFY(mediaframe::isKeyFrame(player.video.at(1)));
    QVERIFY(mediaframe::isAudioHeader(player.audio.at(0)));
    // The header comes once, and real sound follows it.
    QVERIFY(!mediaframe::isAudioHeader(player.audio.at(1)));
}

void TestServerRelay::playerWaitsForAMissingStream() {
    const QList<FlvTag> tags = rtmptest::loadFlv("h263-nellymoser.flv");
    if (tags.isEmpty())
        QSKIP("media fixtures not built (ffmpeg missing)");
    Peer player, publisher;
    QVERIFY(player.open(port(), Room));
    player.stream->play("I_3_Zorvel_@nobody");
    // StreamNotFound doesn't end the request. The player stays registered, and the same play()
    // call gets its Start once someone publishes the name.
    QTRY_COMPARE_WITH_TIMEOUT(player.codes, QStringList{"NetStream.Play.StreamNotFound"}, 15000);

    QVERIFY(publisher.open(port(), Room));
    publisher.stream->publish("I_3_Zorvel_@nobody");
    QTRY_VERIFY_WITH_TIMEOUT(player.codes.contains("NetStream.Play.Start"), 15000);
    // A part of the sample is enough, since the test looks at the first video message alone.
    sendTags(publisher.stream, tags, 0, 40);
    QTRY_VERIFY_WITH_TIMEOUT(!player.video.isEmpty(), 15000);
    QVERIFY(mediaframe::isKeyFrame(player.video.first()));
}

void TestServerRelay::nameIsTakenWhilePublished() {
    Peer first, second, elsewhere;
    QVERIFY(first.open(port(), Room));
    QVERIFY(second.open(port(), Room));
    QVERIFY(elsewhere.open(port(), "videozorvel/Cantina_"));
    first.stream->publish("cam");
    QTRY_COMPARE_WITH_TIMEOUT(first.codes, QStringList{"NetStream.Publish.Start"}, 15000);
    second.stream->publish("cam");
    elsewhere.stream->publish("cam"); // another instance, another stream
    // The later publisher of a name loses and the first one keeps it. The name is free in the
    // other instance, as streams are told apart by app, instance and name together.
    QTRY_COMPARE_WITH_TIMEOUT(second.codes, QStringList{"NetStream.Publish.BadName"}, 15000);
    QTRY_COMPARE_WITH_TIMEOUT(elsewhere.codes, QStringList{"NetStream.Publish.Start"}, 15000);
    QCOMPARE(m_server->liveRelay()->publishedNames("videozorvel", "I_3_Zorvel_"), {"cam"});
}

void TestServerRelay::publisherDisconnectStopsPlayers() {
    Peer player;
    // On the heap, so that it can be destroyed in the middle of the test.
    auto *publisher = new Peer;
    QVERIFY(publisher->open(port(), Room));
    publisher->stream->publish("I_3_Zorvel_@gone");
    QTRY_VERIFY_WITH_TIMEOUT(publisher->stream->live(), 15000);
    QVERIFY(player.open(port(), Room));
    player.stream->play("I_3_Zorvel_@gone");
    QTRY_VERIFY_WITH_TIMEOUT(player.codes.contains("NetStream.Play.Start"), 15000);
    delete publisher; // the connection drops without deleteStream
    QTRY_VERIFY_WITH_TIMEOUT(player.codes.contains("NetStream.Play.Stop"), 15000);
    // The end of a stream must not take the player's own connection down.
    QVERIFY(player.connection.connected());
}

void TestServerRelay::refusedWhenStreamsAreDisabled() {
    Peer chat;
    // The chat connection itself is accepted, so open() succeeds. The refusal shows up later, as a
    // status on the stream.
    QVERIFY(chat.open(port(), "videozorvelchat/I_3_Zorvel_"));
    chat.stream->publish("I_3_Zorvel_@abc123");
    QTRY_COMPARE_WITH_TIMEOUT(chat.codes, QStringList{"NetStream.Publish.BadName"}, 15000);
    Peer viewer;
    QVERIFY(viewer.open(port(), "videozorvelchat/I_3_Zorvel_"));
    viewer.stream->play("I_3_Zorvel_@abc123");
    // Play.Failed is a refusal, unlike StreamNotFound, which leaves the player waiting for a
    // publisher.
    QTRY_COMPARE_WITH_TIMEOUT(viewer.codes, QStringList{"NetStream.Play.Failed"}, 15000);
}

void TestServerRelay::inProcessPublisher() {
    LiveRelay *relay = m_server->liveRelay();
    // Publishes from inside the server, without a connection. The returned object holds the name
    // until it is deleted, and opening the same name in the meantime gives null.
    LivePublisher *cam = relay->openPublisher("videozorvel", "I_3_Zorvel_", "I_3_Zorvel_@bot");
    QVERIFY(cam);
    QVERIFY(!relay->openPublisher("videozorvel", "I_3_Zorvel_", "I_3_Zorvel_@bot"));
    Peer player;
    QVERIFY(player.open(port(), Room));
    player.stream->play("I_3_Zorvel_@bot");
    QTRY_VERIFY_WITH_TIMEOUT(player.codes.contains("NetStream.Play.Start"), 15000);
    QTRY_COMPARE_WITH_TIMEOUT(relay->playerCount("videozorvel", "I_3_Zorvel_", "I_3_Zorvel_@bot"),
                              1, 15000);
    cam->sendMetaData(AmfValue::ecmaArray({{"width", 192}, {"height", 162}}));
    // The high half of the first byte is the frame type and the low half the codec: 0x22 is an
    // inter frame in codec 2, 0x12 a key frame in the same codec. The lengths are given because
    // the data contains zero bytes, where a plain C string would end.
    cam->sendVideo(0, QByteArray("\x22\x00", 2)); // an inter frame: skipped before a key frame
    cam->sendVideo(100, QByteArray("\x12\x00\x01", 3));
    cam->sendAudio(100, QByteArray("\x62\x01", 2));
    // Three media messages were sent after the metadata, but one video and one audio arrive: the
    // inter frame has no key frame before it.
    QTRY_COMPARE_WITH_TIMEOUT(player.video.size(), 1, 15000);
    QTRY_COMPARE_WITH_TIMEOUT(player.audio.size(), 1, 15000);
    QCOMPARE(player.video.first(), QByteArray("\x12\x00\x01", 3));
    QVERIFY(player.data.contains("onMetaData"));
    // Deleting the publisher ends the stream, just as a remote publisher's close does.
    delete cam;
    QTRY_VERIFY_WITH_TIMEOUT(player.codes.contains("NetStream.Play.Stop"), 15000);
}

void TestServerRelay::slowPlayerSkipsToTheNextKeyFrame() {
    LiveRelay *relay = m_server->liveRelay();
    // A local owner releases the publisher at the end of the test, before cleanup() deletes the
    // server with its relay.
    std::unique_ptr<LivePublisher> cam(
        relay->openPublisher("videozorvel", "I_3_Zorvel_", "I_3_Zorvel_@slow"));
    Peer player;
    QVERIFY(player.open(port(), Room));
    player.stream->play("I_3_Zorvel_@slow");
    QTRY_COMPARE_WITH_TIMEOUT(relay->playerCount("videozorvel", "I_3_Zorvel_", "I_3_Zorvel_@slow"),
                              1, 15000);
    const QByteArray avcHeader("\x17\x00\x00\x00\x00\x01\x42", 7);
    const QByteArray key("\x17\x01\x00\x00\x00K", 6);
    const QByteArray inter("\x27\x01\x00\x00\x00I", 6);
    cam->sendVideo(0, avcHeader);
    cam->sendVideo(0, key);
    cam->sendVideo(100, inter);
    // These three must arrive before the limit changes, so that the later messages begin at index
    // 3.
    QTRY_COMPARE_WITH_TIMEOUT(player.video.size(), 3, 15000);

    // Every player counts as far behind: only configuration gets through.
    relay->setMaxBacklog(-1);
    cam->sendVideo(200, inter);
    cam->sendAudio(200, QByteArray("\xaf\x01\x21", 3));
    // Even a key frame is dropped while the player is behind. The header after it gets through,
    // because later frames can't be decoded without it.
    cam->sendVideo(300, key);
    cam->sendVideo(300, avcHeader);
    // 4 << 20 is 4194304, far more than these few bytes can reach.
    relay->setMaxBacklog(4 << 20);
    // Caught up again, the player resumes at a key frame, never in the middle of a group.
    cam->sendVideo(400, inter);
    // The inter frame at 400 is dropped too, since the key frame at 300 it would build on was
    // never delivered. This key frame lets the video start again.
    cam->sendVideo(500, key);
    cam->sendVideo(600, inter);
    // 3 from before, then the header at 300, the key frame at 500 and the inter frame at 600 make
    // 6.
    QTRY_COMPARE_WITH_TIMEOUT(player.video.size(), 6, 15000);
    // Gives a surplus message time to arrive, which the wait for exactly 6 could otherwise miss.
    QTest::qWait(50);
    QCOMPARE(player.video.mid(3), (QList<QByteArray>{avcHeader, key, inter}));
    // The one audio message was sent while the player counted as behind, and it is not made up for
    // later.
    QVERIFY(player.audio.isEmpty());
}

QTEST_GUILESS_MAIN(TestServerRelay)
#include "tst_serverrelay.moc"
