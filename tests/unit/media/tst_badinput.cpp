// A peer's stream is untrusted: truncated and corrupt tags, codecs we do not know, headers that
// lie about the picture's size, sound at 0 Hz or 1 MHz. Nothing crashes, nothing past the limits
// comes out, and the next good key frame or configuration decodes again.
#include "audiodecoder.h"
#include "audioencoder.h"
#include "mediatestsupport.h"
#include "videodecoder.h"
#include "videoencoder.h"

#include <QRandomGenerator>
#include <QTest>

using namespace media;

namespace {

// Packs values into bytes with the highest bit first, for headers whose fields do not fall on byte
// edges.
class BitWriter {
public:
    // A count larger than the value needs writes leading zeros: bits(1, 17) gives sixteen zeros
    // and a one. The count can be at most 64, the width of value.
    void bits(quint64 value, int count) {
        for (int i = count - 1; i >= 0; --i)
            bit(int((value >> i) & 1));
    }
    // Exp-Golomb, as H.264 parameter sets code their numbers.
    void ue(quint32 value) {
        // The value plus one is written in binary, after one zero for each of its bits beyond the
        // first. For 2, v is 3 and length is 1, which gives 011; for 0 it is a single 1. The
        // 64-bit type keeps the largest value from wrapping to 0.
        const quint64 v = quint64(value) + 1;
        int length = 0;
        while ((v >> length) > 1)
            ++length;
        bits(0, length);
        bits(v, length + 1);
    }
    // An H.264 parameter set ends with a single 1 bit before the zero padding; the other headers
    // are only padded to a whole byte.
    QByteArray finish(bool stopBit) {
        if (stopBit)
            bit(1);
        while (m_count % 8)
            bit(0);
        return m_bytes;
    }

private:
    void bit(int b) {
        // Each new byte starts as zero, so a 0 bit only moves the count and a 1 bit is set at 0x80
        // shifted by its position.
        if (m_count % 8 == 0)
            m_bytes.append(char(0));
        if (b)
            m_bytes[m_bytes.size() - 1] = char(quint8(m_bytes.back()) | (0x80 >> (m_count % 8)));
        ++m_count;
    }
    QByteArray m_bytes;
    int m_count = 0;
};

// A fixed seed gives the same noise in every run, so a failure can be repeated.
QByteArray randomBytes(int size, quint32 seed) {
    QRandomGenerator random(seed);
    QByteArray bytes(size, Qt::Uninitialized);
    for (char &c : bytes)
        c = char(random.generate());
    return bytes;
}

// A Sorenson H.263 key frame whose header says 16000 by 16000.
QByteArray hugeH263() {
    BitWriter w;
    w.bits(1, 17); // picture start code
    w.bits(0, 5);  // version
    w.bits(0, 8);  // picture number
    w.bits(1, 3);  // 16-bit width and height follow
    w.bits(16000, 16);
    w.bits(16000, 16);
    w.bits(0, 2); // intra
    w.bits(0, 1);
    w.bits(5, 5); // quantiser
    w.bits(0, 1);
    // The first byte of an FLV video tag holds the frame type and the codec id: 1 for a key frame,
    // 2 for Sorenson H.263. The noise stands where the picture's data would be.
    return QByteArray::fromHex("12") + w.finish(false) + randomBytes(200, 1);
}

// An AVC configuration whose parameter sets say 16000 by 16000, and a key frame for it.
QList<QByteArray> hugeAvc() {
    BitWriter sps;
    sps.bits(0x67, 8);
    sps.bits(66, 8); // baseline
    sps.bits(0xc0, 8);
    sps.bits(30, 8);
    sps.ue(0); // sps id
    sps.ue(0); // log2 max frame num - 4
    sps.ue(2); // picture order count type
    sps.ue(1); // reference frames
    sps.bits(0, 1);
    // H.264 codes the size in macroblocks, less one, and a macroblock is 16 pixels wide: 999 means
    // 1000 * 16 = 16000 pixels.
    sps.ue(999); // 1000 macroblocks wide
    sps.ue(999); // and high
    sps.bits(1, 1);
    sps.bits(1, 1);
    sps.bits(0, 1);
    sps.bits(0, 1);
    const QByteArray spsBytes = sps.finish(true);
    BitWriter pps;
    pps.bits(0x68, 8);
    pps.ue(0);
    pps.ue(0);
    pps.bits(0, 2);
    pps.ue(0);
    pps.ue(0);
    pps.ue(0);
    pps.bits(0, 3);
    pps.bits(1, 1); // se(0)
    pps.bits(1, 1);
    pps.bits(1, 1);
    pps.bits(1, 1);
    pps.bits(0, 2);
    const QByteArray ppsBytes = pps.finish(true);
    // The second byte tells the two tags apart: 0 for a configuration, 1 for picture data. The
    // three bytes after it are the composition time.
    QByteArray config =
        QByteArray::fromHex("1700000000") + avc::configurationRecord(spsBytes, ppsBytes);
    QByteArray slice = QByteArray::fromHex("88840021") + randomBytes(300, 2);
    // The length counts the unit's header byte 0x65 as well as the slice: 1 + 4 + 300 = 305,
    // written below as four bytes, highest first.
    const quint32 n = quint32(slice.size() + 1);
    QByteArray frame = QByteArray::fromHex("1701000000");
    frame.append(char(n >> 24)).append(char(n >> 16)).append(char(n >> 8)).append(char(n));
    frame.append(char(0x65)).append(slice);
    return {config, frame};
}

// Rate index 15 means that the rate itself follows in 24 bits, which lets a test write rates that
// have no index, such as 0 or 1000000. The fields add up to 40 bits, so five bytes follow the two
// of the FLV prefix.
QByteArray aacConfigTag(quint32 rate, int channelConfig) {
    BitWriter w;
    w.bits(2, 5); // AAC LC
    w.bits(15, 4);
    w.bits(rate, 24);
    w.bits(quint64(channelConfig), 4);
    w.bits(0, 3);
    return QByteArray::fromHex("af00") + w.finish(false);
}

// Three frames of one colour, 100 ms apart, with the codec's configuration in front where it has
// one. So first() is the configuration for such a codec and a picture otherwise.
QList<EncodedTag> goodVideo(VideoCodec codec, QColor color) {
    VideoEncoderSettings settings;
    settings.codec = codec;
    VideoEncoder encoder;
    encoder.open(settings);
    QList<EncodedTag> tags;
    if (!encoder.configBody().isEmpty())
        tags.append({encoder.configBody(), 0, true, true});
    for (int i = 0; i < 3; ++i)
        tags.append(encoder.encode(mediatest::solid({192, 162}, color), i * 100));
    return tags;
}

} // namespace

// The recovery tests give the bad and the good tags to the same decoder, since a fresh one would
// hide any state that the bad input left behind.
class TestBadInput : public QObject {
    Q_OBJECT

private slots:
    void badVideoThenRecovery_data();
    void badVideoThenRecovery();
    void badAudioThenRecovery_data();
    void badAudioThenRecovery();
    void aacConfigurations_data();
    void aacConfigurations();
};

void TestBadInput::badVideoThenRecovery_data() {
    QTest::addColumn<QList<QByteArray>>("bad");
    // Where this is false the result is left open, since noise or half a frame may still decode to
    // some picture. The size limit and the recovery are checked all the same.
    QTest::addColumn<bool>("mustFail");
    const QByteArray key = goodVideo(VideoCodec::SorensonH263, Qt::red).first().body;
    QTest::newRow("empty tag") << QList<QByteArray>{QByteArray()} << true;
    QTest::newRow("avc header cut short") << QList<QByteArray>{QByteArray::fromHex("1701")} << true;
    QTest::newRow("unknown codec id")
        << QList<QByteArray>{QByteArray::fromHex("1f") + randomBytes(50, 3)} << true;
    QTest::newRow("codec id 0") << QList<QByteArray>{QByteArray::fromHex("10") + randomBytes(50, 3)}
                                << true;
    QTest::newRow("h263 16000x16000") << QList<QByteArray>{hugeH263()} << true;
    QTest::newRow("h263 noise") << QList<QByteArray>{QByteArray::fromHex("12") +
                                                     randomBytes(400, 4)}
                                << false;
    QTest::newRow("h263 key frame cut in half")
        << QList<QByteArray>{key.left(key.size() / 2)} << false;
    QTest::newRow("vp6 noise") << QList<QByteArray>{QByteArray::fromHex("1400") +
                                                    randomBytes(400, 5)}
                               << false;
    QTest::newRow("vp6 alpha noise")
        << QList<QByteArray>{QByteArray::fromHex("1500") + randomBytes(400, 6)} << false;
    QTest::newRow("screen video noise")
        << QList<QByteArray>{QByteArray::fromHex("13") + randomBytes(400, 7)} << false;
    QTest::newRow("avc configuration noise")
        << QList<QByteArray>{QByteArray::fromHex("1700000000") + randomBytes(40, 8)} << true;
    QTest::newRow("avc configuration that lies about the size") << hugeAvc() << false;
    // The good configuration comes first so that the second tag is read as picture data. Its unit
    // claims 0xffffff00 bytes, almost 4 GiB, while only 31 follow.
    QTest::newRow("avc unit longer than the tag")
        << QList<QByteArray>{goodVideo(VideoCodec::H264, Qt::blue).first().body,
                             QByteArray::fromHex("1701000000ffffff0065") + randomBytes(30, 9)}
        << false;
    QTest::newRow("tag past the size limit")
        << QList<QByteArray>{QByteArray::fromHex("12") + QByteArray(3 << 20, 'x')} << true;
}

void TestBadInput::badVideoThenRecovery() {
    QFETCH(QList<QByteArray>, bad);
    QFETCH(bool, mustFail);
    VideoDecoder decoder;
    QImage picture;
    // A good stream first, then the bad tags.
    for (const EncodedTag &tag : goodVideo(VideoCodec::SorensonH263, Qt::green))
        decoder.decode(tag.body, &picture);
    // Makes sure that the decoder was working before the damage, so the recovery below is from a
    // stream in progress.
    QCOMPARE(picture.size(), QSize(192, 162));
    VideoDecoder::Result last = VideoDecoder::Result::NoPicture;
    for (const QByteArray &body : bad) {
        QImage out;
        // Only the last tag's result is kept for mustFail, so a row may begin with a good tag.
        last = decoder.decode(body, &out);
        if (!out.isNull())
            QVERIFY(out.width() <= 1920 && out.height() <= 1920);
    }
    if (mustFail) {
        QCOMPARE(last, VideoDecoder::Result::Failed);
        // Frames between key frames build on the picture before them, so after a failure the
        // decoder has to wait for a key frame.
        QVERIFY(decoder.waitingForKeyFrame());
        QVERIFY(!decoder.lastError().isEmpty());
    }
    // The next good stream decodes, in either codec.
    for (VideoCodec codec : {VideoCodec::SorensonH263, VideoCodec::H264}) {
        // Counted anew for each codec; the second round also makes the decoder change codec in
        // mid-stream.
        int pictures = 0;
        for (const EncodedTag &tag : goodVideo(codec, Qt::blue)) {
            QImage out;
            if (decoder.decode(tag.body, &out) == VideoDecoder::Result::Picture) {
                ++pictures;
                picture = out;
            }
        }
        // Two of the three frames are enough, which leaves room for a decoder that holds one back.
        QVERIFY(pictures >= 2);
        QCOMPARE(picture.size(), QSize(192, 162));
        QVERIFY(mediatest::near(mediatest::meanColor(picture), Qt::blue, 16));
    }
}

void TestBadInput::badAudioThenRecovery_data() {
    QTest::addColumn<QByteArray>("bad");
    QTest::addColumn<bool>("mustFail");
    QTest::newRow("empty") << QByteArray() << true;
    QTest::newRow("aac header cut short") << QByteArray::fromHex("af") << true;
    // The sound format is the high half of the tag's first byte: for 9 the byte is 0x9e.
    for (int format : {9, 12, 13, 15})
        QTest::addRow("unknown format %d", format)
            << (QByteArray(1, char(format << 4 | 0x0e)) + randomBytes(40, 10)) << true;
    QTest::newRow("aac at 1 MHz") << aacConfigTag(1000000, 1) << true;
    QTest::newRow("aac at 0 Hz") << aacConfigTag(0, 1) << true;
    QTest::newRow("aac with 15 channels") << aacConfigTag(44100, 15) << true;
    QTest::newRow("aac configuration noise")
        << (QByteArray::fromHex("af00") + randomBytes(30, 11)) << false;
    QTest::newRow("nellymoser noise") << (QByteArray::fromHex("66") + randomBytes(64, 12)) << false;
    QTest::newRow("nellymoser odd size")
        << (QByteArray::fromHex("66") + randomBytes(37, 13)) << false;
    QTest::newRow("mp3 noise") << (QByteArray::fromHex("2e") + randomBytes(400, 14)) << false;
    QTest::newRow("speex noise") << (QByteArray::fromHex("b2") + randomBytes(60, 15)) << false;
    QTest::newRow("adpcm noise") << (QByteArray::fromHex("1e") + randomBytes(60, 16)) << false;
    QTest::newRow("tag past the size limit")
        << (QByteArray::fromHex("66") + QByteArray(100000, 'x')) << true;
}

void TestBadInput::badAudioThenRecovery() {
    QFETCH(QByteArray, bad);
    QFETCH(bool, mustFail);
    // Unlike the video test, the bad tag is the first thing this decoder sees.
    AudioDecoder decoder;
    AudioBuffer out;
    const AudioDecoder::Result result = decoder.decode(bad, &out);
    if (mustFail)
        QCOMPARE(result, AudioDecoder::Result::Failed);
    // Holds for every row, also where decoding may succeed: a few hundred bytes of noise must not
    // grow into a huge sound.
    QVERIFY(out.frames() < 100000);
    for (AudioCodec codec : {AudioCodec::Nellymoser, AudioCodec::Aac}) {
        AudioEncoder encoder;
        QVERIFY(encoder.open(codec));
        QList<AudioBuffer> sound;
        QList<EncodedTag> tags = encoder.encode(mediatest::tone(440, 22050, 500));
        // Where a codec has a configuration, the decoder needs it before the first sound tag.
        if (!encoder.configBody().isEmpty())
            tags.prepend({encoder.configBody(), 0, true, true});
        for (const EncodedTag &tag : tags) {
            AudioBuffer piece;
            if (decoder.decode(tag.body, &piece) == AudioDecoder::Result::Sound)
                sound.append(piece);
        }
        // 44100 / 4 is 11025, the number of samples that tone() made, and more frames than that
        // must come out in total.
        QVERIFY(mediatest::joined(sound).frames() > 44100 / 4);
    }
}

void TestBadInput::aacConfigurations_data() {
    QTest::addColumn<QByteArray>("config");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<int>("rate");
    QTest::addColumn<int>("channels");
    // After five bits of object type come four of rate index and four of channels: 0x1210 holds 2,
    // 4 and 2, and index 4 is 44100 Hz.
    QTest::newRow("44.1 kHz stereo") << QByteArray::fromHex("1210") << true << 44100 << 2;
    QTest::newRow("11025 Hz mono") << QByteArray::fromHex("1508") << true << 11025 << 1;
    // The parser reports what the bits say. It accepts 1 MHz here, while the decoder refuses the
    // same configuration in badAudioThenRecovery(). mid(2) drops the FLV prefix.
    QTest::newRow("explicit 1 MHz") << aacConfigTag(1000000, 1).mid(2) << true << 1000000 << 1;
    // Rate index 13 has no rate assigned. Parsing still succeeds, with a rate of 0, so a caller
    // has to check the rate as well as the return value.
    QTest::newRow("reserved rate index") << QByteArray::fromHex("1690") << true << 0 << 2;
    QTest::newRow("one byte") << QByteArray::fromHex("12") << false << 0 << 0;
    // Object type 31 says that the type continues in further bits, and the data ends before them.
    QTest::newRow("escaped object type, cut") << QByteArray::fromHex("f8") << false << 0 << 0;
}

void TestBadInput::aacConfigurations() {
    QFETCH(QByteArray, config);
    int rate = -1, channels = -1;
    QTEST(parseAacConfig(config, &rate, &channels), "ok");
    // On failure only the return value is checked, so the zeros in these two rows are never
    // compared.
    if (QTest::currentDataTag() != QLatin1String("one byte") &&
        QTest::currentDataTag() != QLatin1String("escaped object type, cut")) {
        QTEST(rate, "rate");
        QTEST(channels, "channels");
    }
}

QTEST_GUILESS_MAIN(TestBadInput)
#include "tst_badinput.moc"
