/*
 * Exercises the RTMP chunk layer in both directions: messages are cut into chunks by a writer,
 * joined into a byte stream, and rebuilt by a reader that is fed in pieces. Both ends keep state
 * per chunk stream, since short headers inherit fields from earlier ones, and both must switch
 * chunk size at the same point in the stream. Most tests therefore write in sending order, append,
 * drain the reader and then compare messages and leftover bytes. Others feed handmade bytes,
 * recorded server output or input that breaks a limit, where the reader has to stop with a
 * specific error.
 */
#include "chunkreader.h"
#include "chunkwriter.h"
#include "controlmessages.h"
#include "handshake.h"

#include <QFile>
#include <QTest>

using namespace rtmp;

namespace {

// 65536 bytes. `limits_data()` and `limits()` both rely on it: a row asking for exactly one byte
// more, 65537, is the signal to build the reader with this lower maximum.
constexpr quint32 TightChunkLimit = 1 << 16;

// Fills the payload with a pattern that depends on position and timestamp: at `ts` 40 it starts
// 40, 71, 102. Since 31 is odd, the bytes repeat only after 256, so a lost, doubled or swapped
// piece shows up in a comparison. The default `csid` of 0 names no particular chunk stream; tests
// that abort or reset one pass their own.
RtmpMessage makeMessage(quint8 type, quint32 ts, quint32 streamId, int size, quint32 csid = 0) {
    RtmpMessage m;
    m.type = type;
    m.timestamp = ts;
    m.streamId = streamId;
    m.chunkStreamId = csid;
    m.payload.resize(size);
    for (int i = 0; i < size; ++i)
        m.payload[i] = char(i * 31 + ts);
    return m;
}

// Drains the complete messages and stops on anything else, so needing more bytes and having failed
// look the same here. Callers that care check `reader.error()` or the message count afterwards.
QList<RtmpMessage> readAll(ChunkReader &reader, bool applyControl = true) {
    QList<RtmpMessage> out;
    RtmpMessage m;
    while (reader.next(&m) == ChunkReader::Result::Message) {
        // Type 1 is Set Chunk Size. It has to be applied before the next `next()` call, because
        // the chunks behind it are already cut to the new size; collecting first and applying
        // later would misplace the following headers.
        if (applyControl && m.type == 1) {
            SetChunkSize size;
            SetChunkSize::decode(m, size);
            reader.setChunkSize(size.size);
        }
        out.append(m);
    }
    return out;
}

// An unreadable file gives an empty array instead of a failure here; the size check in
// `realCaptures()` turns that into a failed test.
QByteArray fixture(const char *name) {
    QFile f(QStringLiteral(RTMP_FIXTURES "/") + QLatin1String(name));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

class TestChunkStream : public QObject {
    Q_OBJECT
private slots:
    void roundTrip_data();
    void roundTrip();
    void headerTypesFromBytes();
    void appendToBufferAcrossChunkStreamRanges();
    void extendedTimestampOnTypeThree_data();
    void extendedTimestampOnTypeThree();
    void chunkSizeChangeAppliesToNextChunk();
    void abortDropsPartialMessage();
    void abortInsideChunkSkipsItsRest();
    void sharedBuffers_data();
    void sharedBuffers();
    void largestChunkSize();
    void limits_data();
    void limits();
    void realCaptures_data();
    void realCaptures();
};

void TestChunkStream::roundTrip_data() {
    QTest::addColumn<quint32>("chunkSize");
    QTest::addColumn<QList<quint32>>("timestamps");
    QTest::addColumn<QList<int>>("sizes");
    QTest::newRow("small, default chunk")
        << 128u << QList<quint32>{0, 20, 40, 40, 100} << QList<int>{10, 10, 10, 300, 0};
    // Sizes sit around the chunk boundary: 20000 bytes take five chunks, 4096 exactly one, and
    // 4097 a second chunk with a single byte.
    QTest::newRow("multi-chunk video")
        << 4096u << QList<quint32>{0, 100, 200} << QList<int>{20000, 4096, 4097};
    // A 24-bit header field holds 0xfffffe, but 0xffffff is the marker for a 32-bit extended
    // field, so the rows straddle that edge. `roundTrip()` adds 1 for the audio message, which
    // takes the last timestamp from 0xffffffff round to 0.
    QTest::newRow("extended timestamps")
        << 128u << QList<quint32>{0xfffffe, 0xffffff, 0x1000000, 0x7fffffff, 0xffffffff}
        << QList<int>{300, 1, 129, 0, 500};
    // With a chunk size of 1 every payload byte is its own chunk. The timestamps also run
    // backwards, which an unsigned forward delta can't express as a small number.
    QTest::newRow("backwards") << 1u << QList<quint32>{500, 100, 100, 0} << QList<int>{3, 3, 2, 1};
    // The step of 0x2000000 is wider than 24 bits, so even a header that carries a delta would
    // need the extended field. The 600-byte payloads then add two continuation chunks at size 256.
    QTest::newRow("huge delta") << 256u << QList<quint32>{0, 0x2000000, 0x2000001}
                                << QList<int>{600, 600, 600};
}

void TestChunkStream::roundTrip() {
    QFETCH(quint32, chunkSize);
    QFETCH(QList<quint32>, timestamps);
    QFETCH(QList<int>, sizes);
    ChunkWriter writer;
    writer.setChunkSize(chunkSize);
    ChunkReader reader;
    reader.setChunkSize(chunkSize);
    QList<RtmpMessage> sent;
    QByteArray wire;
    for (int i = 0; i < timestamps.size(); ++i) {
        // Two streams interleaved on their own chunk streams, plus a change of stream id.
        sent.append(makeMessage(9, timestamps[i], 1, sizes[i]));
        // Half the size plus one keeps the audio payload non-empty when the video one is 0 bytes.
        // From the third round the stream id changes from 1 to 3; only a full type-0 header
        // carries that id, so a shortened header would leave the old one in place.
        sent.append(makeMessage(8, timestamps[i] + 1, i < 2 ? 1 : 3, sizes[i] / 2 + 1));
    }
    for (const RtmpMessage &m : std::as_const(sent))
        wire += writer.write(m);
    // Fed in odd slices, so every header and payload boundary gets split somewhere.
    for (qsizetype pos = 0; pos < wire.size(); pos += 7)
        reader.append(QByteArrayView(wire).sliced(pos, qMin<qsizetype>(7, wire.size() - pos)));
    const QList<RtmpMessage> got = readAll(reader);
    QCOMPARE(got.size(), sent.size());
    for (int i = 0; i < sent.size(); ++i) {
        QCOMPARE(got[i].type, sent[i].type);
        QCOMPARE(got[i].timestamp, sent[i].timestamp);
        QCOMPARE(got[i].streamId, sent[i].streamId);
        QCOMPARE(got[i].payload, sent[i].payload);
    }
    // Nothing may be left over: a remainder would mean the reader lost track of a chunk boundary
    // even though the messages matched.
    QCOMPARE(reader.bufferedBytes(), 0);
}

// Pins the reader to literal bytes, independent of the writer, so that a mistake shared by both
// ends cannot cancel itself out as it could in a round trip.
void TestChunkStream::headerTypesFromBytes() {
    // Type 0 on chunk stream 4 (ts 1000, 3 bytes, type 8, stream 1), then type 1 (delta 20,
    // 2 bytes), type 2 (delta 30), type 3 (delta 30 again), and a 2-byte basic header (csid 70).
    const QByteArray wire = QByteArray::fromHex("04"
                                                "0003e8"
                                                "000003"
                                                "08"
                                                "01000000"
                                                "aabbcc"
                                                "44"
                                                "000014"
                                                "000002"
                                                "08"
                                                "dddd"
                                                "84"
                                                "00001e"
                                                "eeee"
                                                "c4"
                                                "ffff"
                                                "00"
                                                "06"
                                                "000005"
                                                "000001"
                                                "14"
                                                "00000000"
                                                "99");
    ChunkReader reader;
    reader.append(wire);
    const QList<RtmpMessage> got = readAll(reader);
    QCOMPARE(got.size(), 5);
    // The deltas add up on chunk stream 4: 1000 + 20 = 1020, + 30 = 1050, and the type-3 header
    // repeats the last delta to give 1080. The 5 comes from chunk stream 70, which has its own
    // clock.
    const quint32 ts[] = {1000, 1020, 1050, 1080, 5};
    const char *payloads[] = {"aabbcc", "dddd", "eeee", "ffff", "99"};
    for (int i = 0; i < 5; ++i) {
        QCOMPARE(got[i].timestamp, ts[i]);
        QCOMPARE(got[i].payload.toHex(), QByteArray(payloads[i]));
    }
    // The fourth message has no header fields at all; its stream id is inherited from the type-0
    // header three messages earlier.
    QCOMPARE(got[3].streamId, 1u);
    // In the two-byte form the second byte is the id minus 64, so 0x06 means 70.
    QCOMPARE(got[4].chunkStreamId, 70u);
    QCOMPARE(got[4].type, quint8(20));
}

void TestChunkStream::appendToBufferAcrossChunkStreamRanges() {
    // One-, two- and three-byte basic headers, each stream written twice so the second message
    // takes the short header, all appended after bytes the caller already holds.
    ChunkWriter writer;
    QByteArray wire("pre");
    QList<RtmpMessage> sent;
    // One id per header width: up to 63 fits one byte, up to 319 fits two, and 400 needs three. At
    // the default size of 128, a 300-byte payload also repeats the basic header on two
    // continuation chunks.
    for (quint32 csid : {3u, 70u, 400u}) {
        for (quint32 ts : {0u, 40u, 0x1000000u}) {
            sent.append(makeMessage(9, ts, 1, 300, csid));
            writer.write(sent.last(), &wire);
        }
    }
    QVERIFY(wire.startsWith("pre"));
    ChunkReader reader;
    // Skips the three caller bytes; given to the reader, "pre" would be parsed as a chunk header.
    reader.append(QByteArrayView(wire).sliced(3));
    const QList<RtmpMessage> got = readAll(reader);
    QCOMPARE(got.size(), sent.size());
    for (int i = 0; i < sent.size(); ++i) {
        QCOMPARE(got[i].chunkStreamId, sent[i].chunkStreamId);
        QCOMPARE(got[i].timestamp, sent[i].timestamp);
        QCOMPARE(got[i].payload, sent[i].payload);
    }

    // A forgotten chunk stream starts over with a type-0 header, whatever its range.
    for (quint32 csid : {3u, 70u, 400u}) {
        writer.reset(csid);
        // Same type, length, stream id and timestamp as the last message on this chunk stream, so
        // a shortened header would be possible if the writer still remembered it.
        const QByteArray again = writer.write(makeMessage(9, 0x1000000, 1, 300, csid));
        // The top two bits of the first byte are the header type; the low six hold the chunk
        // stream id or its width marker.
        QCOMPARE(quint8(again[0]) >> 6, 0);
    }
}

void TestChunkStream::extendedTimestampOnTypeThree_data() {
    QTest::addColumn<QByteArray>("continuation");
    QTest::addColumn<QByteArray>("expectedTail");
    // A 130-byte message at 0x01000000: its second chunk is a type-3 header, with or without
    // the repeated extended timestamp. Without it, the next bytes are payload.
    QTest::newRow("repeated") << QByteArray::fromHex("c3"
                                                     "01000000"
                                                     "5152")
                              << QByteArray("QR");
    QTest::newRow("not repeated") << QByteArray::fromHex("c3"
                                                         "5152")
                                  << QByteArray("QR");
    // The two payload bytes 01 00 match the start of the timestamp 01 00 00 00. The next bytes on
    // the wire are 04 00 from the following message, so the four bytes read 01 00 04 00 and
    // differ. The reader has to compare the full four bytes; deciding after two would swallow
    // payload.
    QTest::newRow("payload starts like the timestamp") << QByteArray::fromHex("c3"
                                                                              "0100")
                                                       << QByteArray::fromHex("0100");
}

void TestChunkStream::extendedTimestampOnTypeThree() {
    QFETCH(QByteArray, continuation);
    QFETCH(QByteArray, expectedTail);
    QByteArray wire = QByteArray::fromHex("03"
                                          "ffffff"
                                          "000082"
                                          "09"
                                          "01000000"
                                          "01000000");
    // The length field 0x82 is 130, so after one full 128-byte chunk exactly two bytes remain for
    // the continuation.
    wire += QByteArray(128, 'P') + continuation;
    // The next message on another chunk stream: the reader needs 4 bytes to decide.
    wire += QByteArray::fromHex("04"
                                "000000"
                                "000001"
                                "08"
                                "01000000"
                                "aa");
    ChunkReader reader;
    reader.append(wire);
    const QList<RtmpMessage> got = readAll(reader);
    QCOMPARE(got.size(), 2);
    QCOMPARE(got[0].timestamp, 0x01000000u);
    QCOMPARE(got[0].payload.size(), 130);
    QCOMPARE(got[0].payload.right(2), expectedTail);
    // The second message proves that the reader ended the first at the right byte. Taking four
    // bytes too many or too few would have shifted this header.
    QCOMPARE(got[1].payload, QByteArray("\xaa"));
}

void TestChunkStream::chunkSizeChangeAppliesToNextChunk() {
    ChunkWriter writer;
    // The order matters: the announcement itself is still cut at the old size, and the writer
    // switches only after it. `readAll()` does the same on the receiving side. The 3000 bytes then
    // fit one chunk, whereas a reader still at 128 would look for a header inside the payload.
    QByteArray wire = writer.write(SetChunkSize{4096}.encode());
    writer.setChunkSize(4096);
    wire += writer.write(makeMessage(9, 0, 1, 3000));
    ChunkReader reader;
    reader.append(wire);
    const QList<RtmpMessage> got = readAll(reader);
    QCOMPARE(got.size(), 2);
    QCOMPARE(reader.chunkSize(), 4096u);
    QCOMPARE(got[1].payload.size(), 3000);
}

void TestChunkStream::abortDropsPartialMessage() {
    ChunkWriter writer;
    // Chunk stream 6 is set explicitly, because the abort below addresses a partial message by
    // that id.
    const QByteArray big = writer.write(makeMessage(9, 0, 1, 300, 6));
    ChunkReader reader;
    reader.append(big.left(140)); // first chunk and part of the second
    RtmpMessage m;
    QCOMPARE(reader.next(&m), ChunkReader::Result::NeedMore);
    QVERIFY(reader.bufferedBytes() >= 128);
    reader.abort(6);
    // The 12-byte type-0 header and the 128 payload bytes account for all 140 bytes, so once the
    // partial message is dropped the expected count is 0.
    QCOMPARE(reader.bufferedBytes(), 140 - 12 - 128);
}

void TestChunkStream::abortInsideChunkSkipsItsRest() {
    // A one-chunk message whose payload is only partly here when the peer's Abort is applied:
    // the rest of its chunk is skipped, and the chunk streams carry on.
    ChunkWriter writer;
    writer.setChunkSize(4096);
    const QByteArray wire = writer.write(makeMessage(9, 0, 1, 3000, 6));
    ChunkReader reader;
    reader.setChunkSize(4096);
    reader.append(wire.left(12 + 1000));
    RtmpMessage m;
    QCOMPARE(reader.next(&m), ChunkReader::Result::NeedMore);
    QCOMPARE(reader.bufferedBytes(), 1000); // held once, in the message
    reader.abort(6);
    // The count falls to 0, but the reader still has to remember that 2000 of the chunk's 3000
    // bytes are to come. Without that, the rest of the payload would be parsed as headers.
    QCOMPARE(reader.bufferedBytes(), 0);
    reader.append(wire.mid(12 + 1000));
    const RtmpMessage after = makeMessage(9, 40, 1, 500, 6);
    const RtmpMessage audio = makeMessage(8, 41, 1, 20, 4);
    // The writer knows nothing of the abort and may shorten the header for `after` against the
    // aborted message. The timestamp of 40 comes out right only if the reader drops the payload
    // but keeps the header state of chunk stream 6.
    reader.append(writer.write(audio) + writer.write(after));
    const QList<RtmpMessage> got = readAll(reader);
    QCOMPARE(got.size(), 2);
    QCOMPARE(got[0].payload, audio.payload);
    QCOMPARE(got[1].timestamp, 40u);
    QCOMPARE(got[1].payload, after.payload);
    QCOMPARE(reader.bufferedBytes(), 0);
}

void TestChunkStream::sharedBuffers_data() {
    QTest::addColumn<int>("piece");
    QTest::addColumn<bool>("rawData");
    // Pieces that split headers, chunks and messages everywhere, or hold several of them.
    for (int piece : {1, 5, 131, 4099, 16384}) {
        QTest::addRow("%d bytes", piece) << piece << false;
        QTest::addRow("%d bytes of raw data", piece) << piece << true;
    }
}

void TestChunkStream::sharedBuffers() {
    // The reader may parse the caller's QByteArray in place; whatever the caller does with its
    // buffer afterwards must not change a message.
    QFETCH(int, piece);
    QFETCH(bool, rawData);
    ChunkWriter writer;
    writer.setChunkSize(4096);
    QList<RtmpMessage> sent;
    QByteArray wire;
    for (quint32 i = 0; i < 12; ++i) {
        // At chunk size 4096, 9000 bytes span three chunks and 3000 fit in one. Every fourth round
        // thus tests reassembly and the others a payload lying whole in one chunk, the case where
        // parsing in place is most tempting. The third message of a round has no payload at all.
        sent.append(makeMessage(9, i * 100, 1, i % 4 == 0 ? 9000 : 3000, 6));
        sent.append(makeMessage(8, i * 100 + 10, 1, 180, 4));
        sent.append(makeMessage(9, i * 100 + 20, 1, 0, 5));
    }
    for (const RtmpMessage &m : std::as_const(sent))
        writer.write(m, &wire);
    ChunkReader reader;
    reader.setChunkSize(4096);
    QList<RtmpMessage> got;
    for (qsizetype pos = 0; pos < wire.size(); pos += piece) {
        QByteArray bytes = wire.mid(pos, piece);
        // `fromRawData()` wraps the memory of `bytes` without owning it, whereas the plain
        // assignment shares a reference-counted buffer. The reader sees the same bytes either way
        // but may hold on to them only in the second case.
        QByteArray raw = rawData ? QByteArray::fromRawData(bytes.constData(), bytes.size()) : bytes;
        reader.append(raw);
        // Overwritten before the reader parses it: a copy the reader shares is detached
        // from, and raw data the reader must have copied.
        raw.fill('x');
        // In the raw case the fill above only makes `raw` detach into its own storage; this one
        // overwrites the memory the reader was actually shown. In the shared case, a reader still
        // holding the buffer makes this fill detach instead.
        bytes.fill('y');
        got += readAll(reader);
    }
    QVERIFY(reader.error().ok());
    QCOMPARE(got.size(), sent.size());
    for (int i = 0; i < sent.size(); ++i) {
        QCOMPARE(got[i].timestamp, sent[i].timestamp);
        QCOMPARE(got[i].payload, sent[i].payload);
    }
    QCOMPARE(reader.bufferedBytes(), 0);
}

void TestChunkStream::largestChunkSize() {
    // A peer may announce any size up to 2^31 - 1; what the reader holds still grows only with
    // the bytes that arrive.
    ChunkWriter writer;
    // Sent at the default size, with the writer switched on the next line. From then on the
    // 300000-byte message is a single chunk, which arrives here over more than seventy appends.
    QByteArray wire = writer.write(SetChunkSize{0x7fffffff}.encode());
    writer.setChunkSize(0x7fffffff);
    const RtmpMessage big = makeMessage(9, 40, 1, 300000, 6);
    wire += writer.write(big);
    wire += writer.write(makeMessage(8, 41, 1, 20, 4));
    ChunkReader reader;
    QList<RtmpMessage> got;
    for (qsizetype at = 0; at < wire.size(); at += 4096) {
        reader.append(wire.mid(at, 4096));
        got += readAll(reader);
        QVERIFY(reader.error().ok());
    }
    QCOMPARE(reader.chunkSize(), 0x7fffffffu);
    // The control message is counted too, so the video is at index 1 and the audio at index 2.
    QCOMPARE(got.size(), 3);
    QCOMPARE(got[1].payload, big.payload);
    QCOMPARE(got[2].payload.size(), 20);
    QCOMPARE(reader.bufferedBytes(), 0);
}

void TestChunkStream::limits_data() {
    QTest::addColumn<QByteArray>("wire");
    QTest::addColumn<quint32>("chunkSize");
    QTest::addColumn<int>("error");
    // The wire is empty in the chunk size rows: `setChunkSize()` has to record the error itself,
    // and `next()` reports it without needing input.
    QTest::newRow("chunk size above a tighter limit")
        << QByteArray() << (TightChunkLimit + 1) << int(RtmpError::ChunkSizeTooLarge);
    QTest::newRow("zero chunk size") << QByteArray() << 0u << int(RtmpError::ChunkSizeInvalid);
    QTest::newRow("reserved top bit")
        << QByteArray() << 0x80000000u << int(RtmpError::ChunkSizeInvalid);
    // Only the header is present, announcing 16777215 bytes. The refusal must come from the
    // declared length, before any payload is stored.
    QTest::newRow("message length") << QByteArray::fromHex("03"
                                                           "000000"
                                                           "ffffff"
                                                           "09"
                                                           "01000000")
                                    << 128u << int(RtmpError::MessageTooLong);
    // A type-2 header carries only a delta. With nothing received on chunk stream 5 before, there
    // is no length or type to inherit.
    QTest::newRow("type 2 on a new chunk stream")
        << QByteArray::fromHex("85"
                               "000000")
        << 128u << int(RtmpError::ChunkHeaderWithoutState);
    QByteArray many;
    // Ids 3 to 67, with the two-byte form from 64 on. Each message is complete, so what counts
    // against the cap is the remembered header state, not unfinished payload.
    for (int csid = 3; csid < 3 + 65; ++csid)
        many += char(csid < 64 ? csid : 0) +
                (csid < 64 ? QByteArray() : QByteArray(1, char(csid - 64))) +
                QByteArray::fromHex("000000"
                                    "000001"
                                    "09"
                                    "01000000"
                                    "aa");
    QTest::newRow("too many chunk streams") << many << 128u << int(RtmpError::TooManyChunkStreams);
    // 40 chunk streams each holding 1 MiB of a 2 MiB message: past the 16 MiB cap.
    QByteArray hoard;
    for (int csid = 3; csid < 43; ++csid) {
        hoard += char(csid) + QByteArray::fromHex("000000"
                                                  "200000"
                                                  "09"
                                                  "01000000");
        hoard += QByteArray(1 << 20, 'h');
    }
    QTest::newRow("buffered bytes") << hoard << quint32(1 << 20) << int(RtmpError::BufferLimit);
}

void TestChunkStream::limits() {
    QFETCH(QByteArray, wire);
    QFETCH(quint32, chunkSize);
    QFETCH(int, error);
    RtmpLimits limits;
    // The other rows keep the default limits, so their errors come from the values in the row
    // alone.
    if (chunkSize == TightChunkLimit + 1)
        limits.maxChunkSize = TightChunkLimit;
    ChunkReader reader(limits);
    reader.setChunkSize(chunkSize);
    reader.append(wire);
    RtmpMessage m;
    ChunkReader::Result result;
    // Rows such as the one with many chunk streams deliver valid messages before the offending
    // header; they are discarded to reach the final result.
    while ((result = reader.next(&m)) == ChunkReader::Result::Message) {
    }
    QCOMPARE(result, ChunkReader::Result::Error);
    QCOMPARE(int(reader.error().error()), error);
    // The reader stays failed.
    reader.append(QByteArray(100, '\0'));
    QCOMPARE(reader.next(&m), ChunkReader::Result::Error);
}

void TestChunkStream::realCaptures_data() {
    QTest::addColumn<QByteArray>("capture");
    // Server-to-client bytes of a player joining a live stream whose timestamps are past
    // 0xffffff: nginx-rtmp and ffmpeg's listen mode each send extended timestamps on the first
    // audio and video headers and repeat them on the keyframe's type-3 continuation chunk;
    // ffmpeg also starts new messages with type-3 headers.
    QTest::newRow("nginx") << fixture("nginx-play.s2c.bin");
    QTest::newRow("ffmpeg") << fixture("ffmpeg-listen-play.s2c.bin");
}

void TestChunkStream::realCaptures() {
    QFETCH(QByteArray, capture);
    // Also catches a missing fixture, whose empty array would otherwise run through the test as an
    // empty stream.
    QVERIFY(capture.size() > 3 * Handshake::PacketSize);
    ChunkReader reader;
    // Skips the server's half of the handshake, one version byte and two packets, since the reader
    // expects its first byte to be a chunk header.
    reader.append(capture.mid(1 + 2 * Handshake::PacketSize));
    const QList<RtmpMessage> got = readAll(reader);
    QVERIFY(reader.error().ok());
    // The reader starts at the default and reaches 4096 only through the server's own Set Chunk
    // Size message, applied in `readAll()`.
    QCOMPARE(reader.chunkSize(), 4096u);
    QList<RtmpMessage> video;
    quint32 lastAudio = 0;
    for (const RtmpMessage &m : got) {
        if (m.type == 9)
            video.append(m);
        if (m.type == 8) {
            // 17000000 is above 0xffffff (16777215), so these values can't be reached without the
            // extended field. Taking its repeated copy for payload would disturb both this range
            // and the packet size below.
            QVERIFY(m.timestamp >= 17000000 && m.timestamp < 17005000);
            QVERIFY(m.timestamp >= lastAudio);
            lastAudio = m.timestamp;
            QCOMPARE(m.payload.size(), 65); // every Nellymoser packet of the sample
        }
    }
    QVERIFY(video.size() >= 3);
    // The first frame is the sample's 6407-byte keyframe (two chunks), at 17000006 ms.
    QCOMPARE(video[0].payload.size(), 6407);
    QCOMPARE(video[0].timestamp, 17000006u);
    QCOMPARE(quint8(video[0].payload[0]) >> 4, 1); // keyframe
    // Frames are exactly 100 ms apart, so the second is due at 17000106. Counting from the first
    // frame also exposes an error that builds up over the deltas.
    for (int i = 1; i < video.size(); ++i)
        QCOMPARE(video[i].timestamp, video[0].timestamp + 100u * i);
}

QTEST_APPLESS_MAIN(TestChunkStream)
#include "tst_chunkstream.moc"
