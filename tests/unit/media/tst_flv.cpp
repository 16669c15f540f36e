// What the first bytes of audio and video tag bodies say, for every codec a peer may send, and
// headers too short for what they announce.
#include "flvmedia.h"

#include <QTest>

using namespace media;

// Gives hand-written tag bodies to the FLV parsers and compares the fields they read, then builds
// headers and checks their bytes. The _data slots hold a body and its expected fields, and QTEST
// compares a result with the column it names. In the tables -1 stands for a packet type that the
// codec does not have. A body too short for its header must give no tag, while a complete header
// with nothing after it is accepted.
class TestFlv : public QObject {
    Q_OBJECT

private slots:
    void videoHeaders_data();
    void videoHeaders();
    void audioHeaders_data();
    void audioHeaders();
    void truncatedHeaders_data();
    void truncatedHeaders();
    void headersWeSendReadBack();
};

// The first byte holds the frame type in its upper four bits and the codec in the lower four: 12
// is a key frame of codec 2. The payload column counts the bytes left after the header.
void TestFlv::videoHeaders_data() {
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("codec");
    QTest::addColumn<bool>("key");
    QTest::addColumn<int>("avcType");
    QTest::addColumn<int>("cts");
    QTest::addColumn<int>("payload");
    QTest::newRow("h263 key") << QByteArray::fromHex("12aabb") << 2 << true << -1 << 0 << 2;
    QTest::newRow("h263 inter") << QByteArray::fromHex("22aa") << 2 << false << -1 << 0 << 1;
    // Frame type 3 is an inter frame that may be dropped, so it is no key frame either.
    QTest::newRow("h263 disposable") << QByteArray::fromHex("32aa") << 2 << false << -1 << 0 << 1;
    // VP6 has one more header byte, so of the four bytes here two are payload.
    QTest::newRow("vp6 skips its adjustment byte")
        << QByteArray::fromHex("1400aabb") << 4 << true << -1 << 0 << 2;
    QTest::newRow("vp6 alpha") << QByteArray::fromHex("2511cc") << 5 << false << -1 << 0 << 1;
    // An AVC header takes five bytes: the first byte, the packet type and a three-byte time
    // offset. One of the six is left.
    QTest::newRow("avc configuration")
        << QByteArray::fromHex("170000000001") << 7 << true << 0 << 0 << 1;
    QTest::newRow("avc picture with offset")
        << QByteArray::fromHex("270100002800") << 7 << false << 1 << 40 << 1;
    // The offset is a signed 24-bit number: ffffd8 is 16777176, less 16777216 gives -40. Read as
    // unsigned it would move the picture by hours. The header uses up the body, which is allowed.
    QTest::newRow("avc negative offset")
        << QByteArray::fromHex("2701ffffd8") << 7 << false << 1 << -40 << 0;
    // The parser does not turn down a codec it has no special rule for; it takes one header byte
    // and leaves the rest as payload.
    QTest::newRow("unknown codec keeps its id")
        << QByteArray::fromHex("1f00") << 15 << true << -1 << 0 << 1;
}

void TestFlv::videoHeaders() {
    QFETCH(QByteArray, body);
    const auto tag = flv::parseVideoTag(body);
    // Leaves the test if nothing was parsed, so the lines below can use the tag.
    QVERIFY(tag);
    QTEST(tag->codec, "codec");
    QTEST(tag->keyFrame, "key");
    QTEST(tag->avcPacketType, "avcType");
    // QTEST needs the same type as the column, hence the casts to int.
    QTEST(int(tag->compositionTime), "cts");
    QTEST(int(tag->payload.size()), "payload");
}

// The first byte holds the format in four bits, the rate in two, the sample size in one and stereo
// in the last. 66 is 0110 01 1 0: format 6, 11025 Hz, 16 bits, mono.
void TestFlv::audioHeaders_data() {
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("format");
    QTest::addColumn<int>("rate");
    QTest::addColumn<int>("channels");
    QTest::addColumn<int>("aacType");
    QTest::newRow("nellymoser 11 kHz") << QByteArray::fromHex("66aa") << 6 << 11025 << 1 << -1;
    QTest::newRow("nellymoser is mono whatever it says")
        << QByteArray::fromHex("6faa") << 6 << 44100 << 1 << -1;
    // Some formats fix their own rate. The rate bits of 52 are 00, which would mean 5512 Hz, but
    // format 5 is 8000 Hz.
    QTest::newRow("nellymoser 8 kHz") << QByteArray::fromHex("52aa") << 5 << 8000 << 1 << -1;
    QTest::newRow("nellymoser 16 kHz") << QByteArray::fromHex("42aa") << 4 << 16000 << 1 << -1;
    QTest::newRow("speex is 16 kHz mono") << QByteArray::fromHex("b2aa") << 11 << 16000 << 1 << -1;
    QTest::newRow("mp3 stereo 44 kHz") << QByteArray::fromHex("2fff") << 2 << 44100 << 2 << -1;
    QTest::newRow("mp3 8 kHz") << QByteArray::fromHex("e2ff") << 14 << 8000 << 1 << -1;
    // The rate bits here say 44100 Hz and must be ignored.
    QTest::newRow("a-law is 8 kHz") << QByteArray::fromHex("7eaa") << 7 << 8000 << 1 << -1;
    QTest::newRow("mu-law is 8 kHz") << QByteArray::fromHex("82aa") << 8 << 8000 << 1 << -1;
    // AAC has a second header byte, 0 for a configuration and 1 for a frame.
    QTest::newRow("aac configuration") << QByteArray::fromHex("af001208") << 10 << 44100 << 2 << 0;
    QTest::newRow("aac frame") << QByteArray::fromHex("af01aa") << 10 << 44100 << 2 << 1;
    QTest::newRow("pcm 5.5 kHz") << QByteArray::fromHex("32aa") << 3 << 5512 << 1 << -1;
}

void TestFlv::audioHeaders() {
    QFETCH(QByteArray, body);
    const auto tag = flv::parseAudioTag(body);
    QVERIFY(tag);
    QTEST(tag->format, "format");
    QTEST(tag->sampleRate, "rate");
    QTEST(tag->channels, "channels");
    QTEST(tag->aacPacketType, "aacType");
}

void TestFlv::truncatedHeaders_data() {
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("video");
    QTest::newRow("empty video") << QByteArray() << true;
    QTest::newRow("vp6 without its adjustment") << QByteArray::fromHex("14") << true;
    QTest::newRow("avc without its offset") << QByteArray::fromHex("170100") << true;
    // Four bytes of the five that AVC needs. The five-byte body in the video table is the shortest
    // that passes.
    QTest::newRow("avc one byte short") << QByteArray::fromHex("17010000") << true;
    QTest::newRow("empty audio") << QByteArray() << false;
    QTest::newRow("aac without its packet type") << QByteArray::fromHex("af") << false;
}

void TestFlv::truncatedHeaders() {
    QFETCH(QByteArray, body);
    QFETCH(bool, video);
    // The flag picks the parser, as an empty body by itself does not tell audio from video.
    if (video)
        QVERIFY(!flv::parseVideoTag(body));
    else
        QVERIFY(!flv::parseAudioTag(body));
}

void TestFlv::headersWeSendReadBack() {
    QCOMPARE(flv::videoHeader(flv::SorensonH263, true), QByteArray::fromHex("12"));
    QCOMPARE(flv::videoHeader(flv::SorensonH263, false), QByteArray::fromHex("22"));
    // The offset is written in three bytes, so -2 becomes fffffe.
    QCOMPARE(flv::avcHeader(false, 1, -2), QByteArray::fromHex("2701fffffe"));
    QCOMPARE(quint8(flv::audioHeader(flv::Nellymoser, 11025, 1)), quint8(0x66));
    // An AAC header says 44100 Hz stereo by convention, even for one channel; the true layout is
    // in the configuration.
    QCOMPARE(quint8(flv::audioHeader(flv::Aac, 44100, 1)), quint8(0xaf));
    const auto tag = flv::parseVideoTag(flv::avcHeader(true, 1, 1000) + "x");
    QVERIFY(tag);
    QCOMPARE(tag->compositionTime, 1000);
    QCOMPARE(tag->payload, QByteArrayView("x"));
}

QTEST_GUILESS_MAIN(TestFlv)
#include "tst_flv.moc"
