/*
 * Runs the RTMP handshake for both roles without a network, passing byte arrays between two state
 * machines. `feed()` takes its input by reference, removes what it has used and returns the bytes
 * to send, so the caller's buffer also shows what is left for the next protocol layer. The tests
 * cover the signed digest form, the plain form that echoes the peer's packet, and the fallback
 * between them when one side sends no valid digest. Fixed random sources make several exchanges
 * repeatable.
 */
#include "handshake.h"
#include "handshakedigest.h"

#include <QFile>
#include <QTest>

using namespace rtmp;
namespace hd = rtmp::handshakedigest;

namespace {

// Stands in for the random source with a predictable sequence: seed 1 gives 1, 8, 15. Different
// seeds keep the two sides' packets distinct.
Handshake::RandomFill counter(quint8 seed) {
    return [seed](char *data, qsizetype size) {
        for (qsizetype i = 0; i < size; ++i)
            data[i] = char(seed + i * 7);
    };
}

// Expects a packet without the leading version byte: the four bytes at offset 4 follow the 4-byte
// time field. A packet shorter than 8 bytes gives false.
bool versionIsZero(const QByteArray &packet) {
    return packet.mid(4, 4) == QByteArray(4, '\0');
}

// Runs both machines against each other in whole steps; returns false if either fails.
bool run(Handshake &client, Handshake &server, QByteArray &toServer, QByteArray &toClient) {
    toServer = client.start();
    // The round limit keeps a stalled exchange from looping forever; it then ends as false.
    for (int round = 0; round < 4 && !(client.done() && server.done()); ++round) {
        // Replies are appended, not assigned, because `feed()` may leave unused bytes in the
        // buffer and those must stay in front.
        toClient += server.feed(toServer);
        toServer += client.feed(toClient);
        if (client.failed() || server.failed())
            return false;
    }
    return client.done() && server.done();
}

} // namespace

class TestHandshake : public QObject {
    Q_OBJECT
private slots:
    void rolesAgree_data();
    void rolesAgree();
    void serverDigestAnswerIsVerifiable();
    void serverEchoesPlainHello();
    void clientEchoesPlainServer();
    void badVersionFails_data();
    void badVersionFails();
    void byteByByteAndTrailingBytes();
    void nginxHelloCarriesDigest();
};

void TestHandshake::rolesAgree_data() {
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("digest");
    QTest::newRow("digest") << int(Handshake::Mode::Digest) << true;
    QTest::newRow("plain") << int(Handshake::Mode::Plain) << false;
}

void TestHandshake::rolesAgree() {
    QFETCH(int, mode);
    QFETCH(bool, digest);
    Handshake client(Handshake::Role::Client, Handshake::Mode(mode));
    Handshake server(Handshake::Role::Server);
    client.setRandomSource(counter(1));
    server.setRandomSource(counter(2));
    QByteArray toServer, toClient;
    const QByteArray c0c1 = client.start();
    QCOMPARE(c0c1.size(), 1 + Handshake::PacketSize);
    QCOMPARE(c0c1[0], char(3));
    // The plain form keeps the version zero; the digest form must not.
    QCOMPARE(versionIsZero(c0c1.mid(1)), !digest);
    QCOMPARE(hd::findDigest(c0c1.mid(1), hd::clientKey(false)) >= 0, digest);

    // A fresh client is needed because `run()` calls `start()` itself and the first one has
    // already started. The same seed gives it the same random input.
    Handshake client2(Handshake::Role::Client, Handshake::Mode(mode));
    client2.setRandomSource(counter(1));
    QVERIFY(run(client2, server, toServer, toClient));
    QCOMPARE(client2.peerUsedDigest(), digest);
    QCOMPARE(server.peerUsedDigest(), digest);
    QVERIFY(toServer.isEmpty());
    QVERIFY(toClient.isEmpty());
}

void TestHandshake::serverDigestAnswerIsVerifiable() {
    Handshake client(Handshake::Role::Client);
    Handshake server(Handshake::Role::Server);
    client.setRandomSource(counter(9));
    QByteArray c0c1 = client.start();
    // Copied before `feed()` consumes `c0c1`; the signature check below still needs the digest
    // inside it.
    const QByteArray c1 = c0c1.mid(1);
    const QByteArray reply = server.feed(c0c1);
    QCOMPARE(reply.size(), 1 + 2 * Handshake::PacketSize);
    const QByteArray s1 = reply.mid(1, Handshake::PacketSize);
    const QByteArray s2 = reply.mid(1 + Handshake::PacketSize);
    QVERIFY(!versionIsZero(s1));
    QVERIFY(hd::findDigest(s1, hd::serverKey(false)) >= 0);
    // S2 is signed with a key made from the client's digest, as players check.
    const int offset = hd::findDigest(c1, hd::clientKey(false));
    QVERIFY(offset >= 0);
    // The signature fills the last `DigestSize` bytes of S2. It is recomputed from the digest
    // found in C1, which ties the answer to this particular client.
    QCOMPARE(s2.right(hd::DigestSize),
             hd::responseSignature(c1.mid(offset, hd::DigestSize), hd::serverKey(true), s2));
}

void TestHandshake::serverEchoesPlainHello() {
    Handshake server(Handshake::Role::Server);
    QByteArray c1(Handshake::PacketSize, 'x');
    c1.replace(4, 4, QByteArray(4, '\0'));
    QByteArray input = QByteArray(1, 3) + c1;
    const QByteArray reply = server.feed(input);
    QVERIFY(versionIsZero(reply.mid(1, 8)));
    QCOMPARE(reply.mid(1 + Handshake::PacketSize), c1);
    QVERIFY(!server.peerUsedDigest());
    // A version without a valid digest is answered plainly too.
    Handshake other(Handshake::Role::Server);
    // A nonzero version alone suggests the digest form, but the filler holds no matching digest.
    // Falling back to an echo lets such a client connect anyway.
    c1.replace(4, 4, QByteArray("\x09\x00\x7c\x02", 4));
    input = QByteArray(1, 3) + c1;
    QCOMPARE(other.feed(input).mid(1 + Handshake::PacketSize), c1);
    QVERIFY(!other.peerUsedDigest());
}

void TestHandshake::clientEchoesPlainServer() {
    // A server without digest support: the digest client falls back within the exchange.
    Handshake client(Handshake::Role::Client, Handshake::Mode::Digest);
    client.start();
    QByteArray s1(Handshake::PacketSize, 's');
    s1.replace(4, 4, QByteArray(4, '\0'));
    QByteArray input = QByteArray(1, 3) + s1;
    // The returned C2 is the server's S1 unchanged, which is the plain form's answer even though
    // the client opened in digest mode.
    QCOMPARE(client.feed(input), s1);
    QVERIFY(!client.peerUsedDigest());
    // This S2 is not an echo of what the client sent, and the handshake still completes: a plain
    // answer is not compared.
    input = QByteArray(Handshake::PacketSize, 'e');
    client.feed(input);
    QVERIFY(client.done());
}

void TestHandshake::badVersionFails_data() {
    QTest::addColumn<int>("role");
    QTest::newRow("client") << int(Handshake::Role::Client);
    QTest::newRow("server") << int(Handshake::Role::Server);
}

void TestHandshake::badVersionFails() {
    QFETCH(int, role);
    Handshake h{Handshake::Role(role)};
    h.start();
    // Version 6 instead of 3, followed by two full packets, so a lack of input can't be the reason
    // for the empty reply.
    QByteArray input = QByteArray(1, 6) + QByteArray(2 * Handshake::PacketSize, 'z');
    QVERIFY(h.feed(input).isEmpty());
    QVERIFY(h.failed());
    QCOMPARE(h.error().error(), RtmpError::HandshakeVersion);
    QVERIFY(h.error().text().startsWith(QLatin1String("handshake: ")));
}

void TestHandshake::byteByByteAndTrailingBytes() {
    Handshake client(Handshake::Role::Client);
    Handshake server(Handshake::Role::Server);
    QByteArray fromClient = client.start();
    QByteArray serverIn, clientIn, toClient;
    for (char c : std::as_const(fromClient)) {
        // The buffer grows by one byte per call, so each stage must wait for a whole packet
        // without dropping the part it has seen.
        serverIn.append(c);
        toClient += server.feed(serverIn);
    }
    QCOMPARE(toClient.size(), 1 + 2 * Handshake::PacketSize);
    QByteArray c2;
    for (char c : std::as_const(toClient)) {
        clientIn.append(c);
        c2 += client.feed(clientIn);
    }
    QVERIFY(client.done());
    // The client's first message right behind C2 stays for the chunk reader.
    c2 += "connect";
    server.feed(c2);
    QVERIFY(server.done());
    // Only the handshake bytes may be taken; if the trailing ones went too, the first message
    // would be lost.
    QCOMPARE(c2, QByteArray("connect"));
}

void TestHandshake::nginxHelloCarriesDigest() {
    QFile f(QStringLiteral(RTMP_FIXTURES "/nginx-play.s2c.bin"));
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray s1 = f.read(1 + Handshake::PacketSize).mid(1);
    QVERIFY(hd::findDigest(s1, hd::serverKey(false)) >= 0);
    Handshake client(Handshake::Role::Client);
    client.start();
    QFile again(f.fileName());
    QVERIFY(again.open(QIODevice::ReadOnly));
    // The recorded S2 answers a different client's hello, so its signature cannot match this one.
    // The client still finishes, and the digest in S1 is enough for `peerUsedDigest()`.
    QByteArray input = again.read(1 + 2 * Handshake::PacketSize);
    client.feed(input);
    QVERIFY(client.done());
    QVERIFY(client.peerUsedDigest());
}

QTEST_APPLESS_MAIN(TestHandshake)
#include "tst_handshake.moc"
