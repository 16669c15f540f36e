/*
 * Drives RtmpSession over in-memory sockets. Two fixtures carry the tests: Pair runs a real client
 * against a real server, so its tests wait on the event loop, while ScriptedServer has the test
 * write the server's bytes itself and check the client straight after the feed. Signal spies are
 * set up before the traffic that should fire them, because a spy does not see earlier emissions.
 * Tests that need an open session call open() first and stop if it fails.
 */
#include "buffersocket.h"
#include "chunkwriter.h"
#include "controlmessages.h"
#include "rtmpsession.h"

#include <QFile>
#include <QSignalSpy>
#include <QTest>

using namespace rtmp;
using rtmptest::BufferSocket;

namespace {

// A client and a server session joined by two buffer sockets.
struct Pair {
    // The sockets are declared before the sessions, so they are destroyed after them and a session
    // never outlives the socket it was started on.
    BufferSocket clientSocket;
    BufferSocket serverSocket;
    RtmpSession client{RtmpSession::Role::Client};
    RtmpSession server{RtmpSession::Role::Server};

    Pair() {
        // Order matters: starting the client writes its first handshake bytes at once, so the link
        // and the listening server have to be in place by then.
        BufferSocket::link(&clientSocket, &serverSocket);
        server.start(&serverSocket);
        client.start(&clientSocket);
    }
    // Runs the event loop until both ends are open, since they finish the handshake at different
    // moments. Gives false on timeout, which callers turn into a failure.
    bool open() {
        return QTest::qWaitFor([this] { return client.isOpen() && server.isOpen(); });
    }
};

// A client session whose server is played by the test, byte by byte.
struct ScriptedServer {
    BufferSocket socket;
    RtmpSession client{RtmpSession::Role::Client};
    ChunkWriter writer;

    // Plays the server's half of the handshake in one pass without an event loop: the client's
    // opening bytes go through a server-side Handshake, its reply goes back, and the client's last
    // part completes it. The Handshake object is needed no longer than this call.
    bool open() {
        client.start(&socket);
        Handshake server(Handshake::Role::Server);
        QByteArray fromClient = socket.takeWritten();
        const QByteArray reply = server.feed(fromClient);
        socket.feed(reply);
        QByteArray c2 = socket.takeWritten();
        server.feed(c2);
        return client.isOpen() && server.done();
    }
    // One writer serves the whole connection, because RTMP chunk headers may depend on earlier
    // ones of the same chunk stream.
    void send(const RtmpMessage &m) { socket.feed(writer.write(m)); }
};

// The size is that of the payload alone; chunk headers come on top of it in the byte counts.
RtmpMessage media(quint32 ts, int size) {
    RtmpMessage m;
    m.type = 9;
    m.streamId = 1;
    m.timestamp = ts;
    m.payload = QByteArray(size, 'v');
    return m;
}

} // namespace

class TestSession : public QObject {
    Q_OBJECT
private slots:
    void commandsBothWays();
    void pingIsAnswered();
    void acknowledgementsFollowTheWindow();
    void peerBandwidthSetsOurWindow();
    // Qt Test runs the slot ending in _data first and then calls the test once for each row it
    // added.
    void chunkSizeAndLargeMessages_data();
    void chunkSizeAndLargeMessages();
    void faultsEndTheSession_data();
    void faultsEndTheSession();
    void malformedCommandIsDropped();
    void closeReasons();
    void realServerBytes_data();
    void realServerBytes();
};

void TestSession::commandsBothWays() {
    Pair p;
    QSignalSpy clientOpen(&p.client, &RtmpSession::handshakeCompleted);
    QSignalSpy received(&p.server, &RtmpSession::commandReceived);
    QVERIFY(p.open());
    QCOMPARE(clientOpen.size(), 1);
    p.client.sendCommand(
        CommandMessage(QStringLiteral("message"), 0, {}, {AmfValue("<b>ciao</b>")}));
    // wait() counts only emissions made after it starts, so this relies on the linked sockets
    // delivering from the event loop and not inside sendCommand().
    QVERIFY(received.wait());
    const auto command = received.at(0).at(0).value<CommandMessage>();
    QCOMPARE(command.name, QStringLiteral("message"));
    QCOMPARE(command.argument(0).toString(), QStringLiteral("<b>ciao</b>"));
    QSignalSpy back(&p.client, &RtmpSession::commandReceived);
    p.server.sendCommand(CommandMessage(QStringLiteral("welcome"), 0, {}, {AmfValue("hi")}));
    QVERIFY(back.wait());
}

void TestSession::pingIsAnswered() {
    Pair p;
    QVERIFY(p.open());
    QSignalSpy events(&p.server, &RtmpSession::userControlReceived);
    QSignalSpy clientEvents(&p.client, &RtmpSession::userControlReceived);
    p.server.sendUserControl(UserControl::pingRequest(123456));
    QVERIFY(events.wait());
    const auto answer = events.at(0).at(0).value<UserControl>();
    QCOMPARE(answer.event, UserControl::PingResponse);
    QCOMPARE(answer.value, 123456u);
    QCOMPARE(clientEvents.size(), 0); // the client handled the request itself
}

void TestSession::acknowledgementsFollowTheWindow() {
    Pair p;
    QVERIFY(p.open());
    QSignalSpy acks(&p.server, &RtmpSession::acknowledgementReceived);
    p.server.sendWindowAckSize(1000);
    // Ten rounds of ten 100-byte messages: each round passes the window once.
    for (int round = 0; round < 10; ++round) {
        // Waiting for each round keeps the rounds apart; sent in one go, several windows could
        // arrive together and share an acknowledgement. The payloads alone make 1000 bytes, so the
        // headers push every round past the window.
        const qint64 before = p.client.bytesReceived();
        for (int i = 0; i < 10; ++i)
            p.server.send(media(round * 10 + i, 100));
        QVERIFY(QTest::qWaitFor([&] { return p.client.bytesReceived() >= before + 1000; }));
    }
    // One acknowledgement fewer than the rounds is accepted, as the last may not have crossed a
    // full window since the one before.
    QVERIFY(QTest::qWaitFor([&] { return acks.size() >= 9; }));
    quint32 last = 0;
    for (const QList<QVariant> &ack : acks) {
        const quint32 seq = ack.at(0).toUInt();
        // Sequence numbers are running byte totals, not amounts per window: after 1030 the next
        // must be 2030 or more. Starting from 0 also holds the first one to a full window.
        QVERIFY(seq >= last + 1000);
        last = seq;
    }
    QVERIFY(last <= p.client.bytesReceived());
}

void TestSession::peerBandwidthSetsOurWindow() {
    Pair p;
    QVERIFY(p.open());
    p.server.sendPeerBandwidth(2500000);
    // The value is read on the server as its peer's window, so the client has to answer the
    // bandwidth message with a window of the same size.
    QVERIFY(QTest::qWaitFor([&] { return p.server.peerWindowAckSize() == 2500000; }));
}

void TestSession::chunkSizeAndLargeMessages_data() {
    QTest::addColumn<quint32>("chunkSize");
    QTest::newRow("4 KiB") << 4096u;
    // 16777217 is more than the 24-bit length field of a message can express, so here, as in the
    // next row, any message fits in one chunk. With 4096 the 100000-byte message takes 25 chunks.
    QTest::newRow("above 16 MiB") << (1u << 24) + 1;
    QTest::newRow("largest a peer may announce") << 0x7fffffffu;
}

void TestSession::chunkSizeAndLargeMessages() {
    QFETCH(quint32, chunkSize);
    Pair p;
    QVERIFY(p.open());
    QSignalSpy got(&p.client, &RtmpSession::mediaReceived);
    QSignalSpy closed(&p.client, &RtmpSession::closed);
    p.server.setOutgoingChunkSize(chunkSize);
    p.server.sendMedia(MessageType::Video, 1, 40, QByteArray(100000, 'k'));
    // A small message after the large one shows that the reader found the exact end of the first.
    p.server.sendMedia(MessageType::Video, 1, 80, QByteArray(10, 'n'));
    QTRY_COMPARE_WITH_TIMEOUT(got.size(), 2, 10000);
    const auto m = got.at(0).at(0).value<RtmpMessage>();
    QCOMPARE(m.payload.size(), 100000);
    QCOMPARE(m.timestamp, 40u);
    QCOMPARE(got.at(1).at(0).value<RtmpMessage>().payload, QByteArray(10, 'n'));
    QCOMPARE(p.client.incomingChunkSize(), chunkSize);
    QCOMPARE(closed.size(), 0);
}

void TestSession::faultsEndTheSession_data() {
    QTest::addColumn<QByteArray>("wire");
    QTest::addColumn<int>("error");
    // A full header on chunk stream 6 that announces 0x900000, or 9437184, bytes. No payload
    // follows, so the length alone has to end the session.
    QTest::newRow("message above the limit") << QByteArray::fromHex("06"
                                                                    "000000"
                                                                    "900000"
                                                                    "09"
                                                                    "01000000")
                                             << int(RtmpError::MessageTooLong);
    // The top two bits of c7 select the header form that repeats everything from the previous
    // chunk, but chunk stream 7 has had none.
    QTest::newRow("compressed header first") << QByteArray::fromHex("c7"
                                                                    "00")
                                             << int(RtmpError::ChunkHeaderWithoutState);
}

void TestSession::faultsEndTheSession() {
    QFETCH(QByteArray, wire);
    QFETCH(int, error);
    ScriptedServer s;
    QVERIFY(s.open());
    QSignalSpy closed(&s.client, &RtmpSession::closed);
    s.socket.feed(wire);
    // No wait is needed: the fault is found and reported inside feed().
    QCOMPARE(closed.size(), 1);
    QCOMPARE(int(closed.at(0).at(0).value<RtmpStatus>().error()), error);
    QVERIFY(!s.socket.isOpen());
    QCOMPARE(s.client.state(), RtmpSession::State::Closed);
}

void TestSession::malformedCommandIsDropped() {
    ScriptedServer s;
    QVERIFY(s.open());
    QSignalSpy commands(&s.client, &RtmpSession::commandReceived);
    RtmpMessage bad;
    bad.type = 20;
    bad.payload = QByteArray::fromHex("0200"); // a truncated name
    // The chunk framing of this message is valid and only its AMF content is broken, which is why
    // the session can go on to the next message.
    s.send(bad);
    s.send(CommandMessage(QStringLiteral("ok"), 0).encode());
    QCOMPARE(commands.size(), 1);
    QCOMPARE(commands.at(0).at(0).value<CommandMessage>().name, QStringLiteral("ok"));
    QVERIFY(s.client.isOpen());
}

void TestSession::closeReasons() {
    {
        BufferSocket socket;
        RtmpSession client(RtmpSession::Role::Client);
        QSignalSpy closed(&client, &RtmpSession::closed);
        client.start(&socket);
        // The first byte passes as the RTMP version and the other 99 are only part of the block
        // after it, so the handshake is unfinished, not refused, when the input ends.
        socket.feed(QByteArray(100, '\3'));
        socket.finishReading();
        QCOMPARE(closed.size(), 1);
        QCOMPARE(closed.at(0).at(0).value<RtmpStatus>().error(), RtmpError::HandshakeClosed);
    }
    {
        ScriptedServer s;
        QVERIFY(s.open());
        QSignalSpy closed(&s.client, &RtmpSession::closed);
        s.socket.finishReading();
        QCOMPARE(closed.at(0).at(0).value<RtmpStatus>().error(), RtmpError::PeerClosed);
        s.client.close(); // nothing more after the end
        QCOMPARE(closed.size(), 1);
    }
    {
        Pair p;
        QVERIFY(p.open());
        QSignalSpy local(&p.client, &RtmpSession::closed);
        QSignalSpy remote(&p.server, &RtmpSession::closed);
        p.client.close();
        // The closing side reports within close() itself, while the other side learns of it
        // through the event loop and needs the wait below.
        QCOMPARE(local.at(0).at(0).value<RtmpStatus>().error(), RtmpError::LocalClose);
        QVERIFY(remote.wait());
        QCOMPARE(remote.at(0).at(0).value<RtmpStatus>().error(), RtmpError::PeerClosed);
    }
}

void TestSession::realServerBytes_data() {
    QTest::addColumn<QString>("capture");
    QTest::addColumn<QString>("playStart");
    QTest::addColumn<quint32>("mediaStream");
    // What nginx-rtmp and ffmpeg's listen mode sent a player of this stack.
    QTest::newRow("nginx") << "nginx-play.s2c.bin"
                           << "Start live" << 1u;
    QTest::newRow("ffmpeg") << "ffmpeg-listen-play.s2c.bin"
                            << "playing stream" << 0u;
}

void TestSession::realServerBytes() {
    QFETCH(QString, capture);
    QFETCH(QString, playStart);
    QFETCH(quint32, mediaStream);
    QFile f(QStringLiteral(RTMP_FIXTURES "/") + capture);
    QVERIFY(f.open(QIODevice::ReadOnly));
    BufferSocket socket;
    RtmpSession client(RtmpSession::Role::Client);
    QSignalSpy commands(&client, &RtmpSession::commandReceived);
    // This spy hides the media() helper for the rest of the function.
    QSignalSpy media(&client, &RtmpSession::mediaReceived);
    client.start(&socket);
    // Drops the client's own handshake bytes. The file holds only the server's side, so its reply
    // cannot depend on what was written here.
    socket.takeWritten();
    // Handshake, commands and media arrive in one block, so the session must carry on with the
    // bytes left over after the handshake.
    socket.feed(f.readAll());
    QVERIFY(client.isOpen());
    QStringList seen;
    for (const QList<QVariant> &c : commands) {
        const auto command = c.at(0).value<CommandMessage>();
        const AmfValue info = command.argument(0);
        // Joins name and code so that one lookup checks both, and a failure can print the whole
        // list.
        seen << command.name + ":" + info.property(u"code").toString();
        if (command.name == QLatin1String("onStatus"))
            QCOMPARE(info.property(u"description").toString(), playStart);
    }
    QVERIFY2(seen.contains("_result:NetConnection.Connect.Success"), qPrintable(seen.join(' ')));
    QVERIFY(seen.contains("onStatus:NetStream.Play.Start"));
    QVERIFY(media.size() > 20);
    QCOMPARE(media.at(0).at(0).value<RtmpMessage>().streamId, mediaStream);
    // The capture was cut mid-stream: what is left is one partial message at most.
    QVERIFY(client.isOpen());
    // RTMP starts at 128, so this value shows that the server's own chunk size message was
    // applied.
    QCOMPARE(client.incomingChunkSize(), 4096u);
}

// The application object made here supplies the event loop that the waits depend on.
QTEST_MAIN(TestSession)
#include "tst_session.moc"
