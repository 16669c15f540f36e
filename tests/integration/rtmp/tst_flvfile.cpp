// The FLV reader and writer of the command-line tool, checked against files that ffmpeg made
// and against ffprobe's own count of their packets.
#include "flvreader.h"
#include "flvwriter.h"
#include "probe.h"
#include "toolprocess.h"

#include <QBuffer>
#include <QFile>
#include <QTest>

// Reads fixtures with FlvReader and compares the packet counts with ffprobe's, copies one through
// FlvWriter byte for byte, and feeds the reader broken input built in memory by header() and
// tagHead().
class TestFlvFile : public QObject {
    Q_OBJECT

private slots:
    void readsWhatFfprobeSees_data();
    void readsWhatFfprobeSees();
    void rewritesTheSameBytes();
    void rejectsMalformedFiles_data();
    void rejectsMalformedFiles();
};

void TestFlvFile::readsWhatFfprobeSees_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("videoCodecId");
    QTest::addColumn<int>("audioCodecId");
    // The numbers are FLV codec ids: video 2 is Sorenson H.263 and 7 is AVC, audio 6 is Nellymoser
    // and 10 is AAC.
    QTest::newRow("h263-nellymoser") << "h263-nellymoser.flv" << 2 << 6;
    QTest::newRow("h264-aac") << "h264-aac.flv" << 7 << 10;
}

void TestFlvFile::readsWhatFfprobeSees() {
    QFETCH(QString, file);
    QFETCH(int, videoCodecId);
    QFETCH(int, audioCodecId);
    const QString path = rtmptest::mediaFixture(file);
    if (!QFile::exists(path))
        QSKIP("media fixtures not built (ffmpeg missing)");

    QFile in(path);
    QVERIFY(in.open(QIODevice::ReadOnly));
    FlvReader reader(&in);
    QVERIFY2(reader.readHeader(), qPrintable(reader.error()));
    QVERIFY(reader.hasAudio());
    QVERIFY(reader.hasVideo());
    int audio = 0;
    int video = 0;
    quint32 lastVideoTime = 0;
    FlvTag tag;
    // readTag() returns false both at the end of the file and on an error, so the check of error()
    // after the loop is what tells them apart.
    while (reader.readTag(&tag)) {
        QVERIFY(!tag.data.isEmpty());
        if (tag.type == FlvTag::Video) {
            // The low four bits hold the codec and the high four the frame type: 0x17, an AVC key
            // frame, gives 7.
            QCOMPARE(tag.data.at(0) & 0x0f, videoCodecId);
            // Equal timestamps are allowed, but time must not run backwards.
            QVERIFY(tag.timestamp >= lastVideoTime);
            lastVideoTime = tag.timestamp;
            // ffprobe counts no AVC configuration or end-of-sequence tags as packets
            if (videoCodecId != 7 || tag.data.at(1) == 1)
                ++video;
        } else if (tag.type == FlvTag::Audio) {
            // The codec sits in the high four bits here: 0xAF gives 10. Without the cast a signed
            // char would be negative and shift to -6.
            QCOMPARE((quint8(tag.data.at(0)) >> 4), audioCodecId);
            // AAC has a configuration tag too, with 0 in its second byte; only raw frames, marked
            // 1, are counted.
            if (audioCodecId != 10 || tag.data.at(1) == 1)
                ++audio;
        }
    }
    QVERIFY2(reader.error().isEmpty(), qPrintable(reader.error()));
    // Guards against a reader that stops early without an error: the last video tag must lie at 4
    // seconds or later.
    QVERIFY(lastVideoTime >= 4000);

    const rtmptest::ProbeResult probed = rtmptest::probe(path, true);
    QVERIFY2(probed.ok, qPrintable(probed.error));
    QCOMPARE(video, probed.stream("video").packets);
    QCOMPARE(audio, probed.stream("audio").packets);
}

void TestFlvFile::rewritesTheSameBytes() {
    const QString path = rtmptest::mediaFixture("h263-nellymoser.flv");
    QFile in(path);
    if (!in.open(QIODevice::ReadOnly))
        QSKIP("media fixtures not built (ffmpeg missing)");
    const QByteArray original = in.readAll();
    QBuffer source;
    source.setData(original);
    source.open(QIODevice::ReadOnly);
    QBuffer copy;
    copy.open(QIODevice::WriteOnly);

    FlvReader reader(&source);
    FlvWriter writer(&copy);
    QVERIFY(reader.readHeader());
    QVERIFY(writer.writeHeader(reader.hasAudio(), reader.hasVideo()));
    FlvTag tag;
    while (reader.readTag(&tag))
        QVERIFY(writer.writeTag(tag));
    QVERIFY(reader.error().isEmpty());
    // The size check prints both lengths on a mismatch; the comparison below then covers the
    // content.
    QCOMPARE(copy.data().size(), original.size());
    QVERIFY(copy.data() == original);
}

// Builds 13 bytes: signature, version 1, flags 5 for audio and video, a big-endian header size and
// the zero size field before the first tag. Another size changes only the announced value, not the
// number of bytes.
static QByteArray header(quint32 size = 9) {
    QByteArray h("FLV\x01\x05", 5);
    h.append(char(size >> 24)).append(char(size >> 16)).append(char(size >> 8)).append(char(size));
    return h.append(QByteArray(4, '\0'));
}

// Builds the 11-byte tag header alone: type, 24-bit big-endian body size, then zero timestamp and
// stream id. A size of 1000 is written as 00 03 E8.
static QByteArray tagHead(quint32 bodySize) {
    QByteArray t(1, char(FlvTag::Video));
    t.append(char(bodySize >> 16)).append(char(bodySize >> 8)).append(char(bodySize));
    return t.append(QByteArray(7, '\0'));
}

void TestFlvFile::rejectsMalformedFiles_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("headerOk");
    QTest::newRow("empty") << QByteArray() << false;
    // The explicit length is needed because the literal contains zero bytes, at which QByteArray
    // would otherwise stop.
    QTest::newRow("not flv") << QByteArray("FLX\x01\x05\0\0\0\x09\0\0\0\0", 13) << false;
    QTest::newRow("header size too small") << header(3) << false;
    QTest::newRow("header size huge") << header(0x7fffffff) << false;
    QTest::newRow("cut in tag header") << header() + tagHead(10).left(6) << true;
    QTest::newRow("body shorter than announced") << header() + tagHead(1000) + "abc" << true;
    // 0xffffff is the most a 24-bit size can announce, 16777215 bytes, and none of them follow.
    QTest::newRow("largest body, nothing behind") << header() + tagHead(0xffffff) << true;
}

void TestFlvFile::rejectsMalformedFiles() {
    QFETCH(QByteArray, bytes);
    QFETCH(bool, headerOk);
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    FlvReader reader(&buffer);
    QCOMPARE(reader.readHeader(), headerOk);
    if (headerOk) {
        FlvTag tag;
        QVERIFY(!reader.readTag(&tag));
    }
    // The error text is required in every row, so a cut file cannot pass for a normal end, where
    // readTag() returns false as well.
    QVERIFY(!reader.error().isEmpty());
}

QTEST_GUILESS_MAIN(TestFlvFile)
#include "tst_flvfile.moc"
