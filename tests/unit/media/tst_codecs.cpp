// Our encoders against our decoders and against ffmpeg's sample files: pictures keep their
// colours, sounds their pitch, and Sorenson H.263 holds the bandwidth by letting quality go.
#include "audiodecoder.h"
#include "audioencoder.h"
#include "flvmedia.h"
#include "mediatestsupport.h"
#include "syntheticvideosource.h"
#include "videodecoder.h"
#include "videoencoder.h"

#include <QRandomGenerator>
#include <QTest>

using namespace media;

// Sends generated pictures and tones through the encoders, passes the resulting tags to the
// decoders and measures what comes out: mean colour, byte rate, key frames, tone frequency. The
// slots ending in _data fill tables that the tests read with QFETCH, and the metatype declarations
// here let the codec enums stand in those tables. H.264 and AAC need their configuration body
// decoded before the first real tag, so those tests send it first. The ffmpeg samples go to the
// decoders alone, and the last test checks the H.264 byte layouts without a codec.
Q_DECLARE_METATYPE(media::VideoCodec)
Q_DECLARE_METATYPE(media::AudioCodec)

namespace {

// The seed fixes the picture, so two encoders asked for the same index are given the same noise
// and their rates can be compared.
QImage noise(QSize size, quint32 seed) {
    QRandomGenerator random(seed);
    QImage image(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y) {
        // Format_RGB32 keeps a pixel in one 32-bit word, so a row can be written as an array of
        // QRgb.
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < size.width(); ++x)
            line[x] = 0xff000000 | (random.generate() & 0xffffff);
    }
    return image;
}

// Bytes a second of ten seconds of pictures at 10 frames a second.
qint64 rateOf(VideoEncoder &encoder, const std::function<QImage(int)> &picture) {
    qint64 bytes = 0;
    for (int i = 0; i < 100; ++i) {
        for (const EncodedTag &tag : encoder.encode(picture(i), i * 100))
            bytes += tag.body.size();
    }
    return bytes / 10;
}

} // namespace

class TestCodecs : public QObject {
    Q_OBJECT

private slots:
    // QTest runs the private slots as tests, and calls the slot with the same name plus _data
    // first to get the rows.
    void picturesKeepTheirColour_data();
    void picturesKeepTheirColour();
    void bandwidthHoldsWhateverThePicture_data();
    void bandwidthHoldsWhateverThePicture();
    void keyFrames();
    void soundKeepsItsPitch_data();
    void soundKeepsItsPitch();
    void ffmpegSamplesDecode_data();
    void ffmpegSamplesDecode();
    void annexBToLengthPrefixed();
};

// Makes seven rows for a codec, five colours at 192x162 and two odd sizes, so fourteen in all.
void TestCodecs::picturesKeepTheirColour_data() {
    QTest::addColumn<VideoCodec>("codec");
    QTest::addColumn<QColor>("color");
    QTest::addColumn<QSize>("size");
    for (const auto &[name, codec] :
         {std::pair{"h263", VideoCodec::SorensonH263}, std::pair{"h264", VideoCodec::H264}}) {
        // Qt's "lime" is the full green 00ff00, while its "green" is only half as bright. White
        // and gray have no colour of their own, so a tint added by the conversion shows in them.
        for (const char *color : {"red", "lime", "blue", "white", "gray"})
            QTest::addRow("%s %s", name, color) << codec << QColor(color) << QSize(192, 162);
        // Widths that are no multiple of the converter's blocks.
        QTest::addRow("%s 26x18", name) << codec << QColor("red") << QSize(26, 18);
        QTest::addRow("%s 42x30", name) << codec << QColor("blue") << QSize(42, 30);
    }
}

// Encodes five pictures of one colour, decodes each tag at once and judges the last picture that
// came out.
void TestCodecs::picturesKeepTheirColour() {
    QFETCH(VideoCodec, codec);
    QFETCH(QColor, color);
    QFETCH(QSize, size);
    VideoEncoderSettings settings;
    settings.codec = codec;
    settings.size = size;
    VideoEncoder encoder;
    QVERIFY(encoder.open(settings));
    VideoDecoder decoder;
    // The decoder must see the configuration before any picture. Its header is 17 for a key frame
    // in AVC, 00 for the packet type and three zero bytes of time offset. It yields no picture, so
    // no image is handed in to receive one.
    if (codec == VideoCodec::H264) {
        QVERIFY(encoder.configBody().startsWith(QByteArray::fromHex("1700000000")));
        QCOMPARE(decoder.decode(encoder.configBody(), nullptr), VideoDecoder::Result::NoPicture);
    } else {
        // Sorenson H.263 describes itself in its picture headers, so there is nothing to send
        // ahead.
        QVERIFY(encoder.configBody().isEmpty());
    }
    QImage shown;
    int pictures = 0;
    for (int i = 0; i < 5; ++i) {
        // Pictures of another size are scaled to the encoder's.
        for (const EncodedTag &tag : encoder.encode(mediatest::solid({320, 240}, color), i * 100)) {
            if (decoder.decode(tag.body, &shown) == VideoDecoder::Result::Picture)
                ++pictures;
        }
    }
    // Five in and five out: an encoder that held pictures back or skipped one would fail here.
    QCOMPARE(pictures, 5);
    QCOMPARE(shown.size(), size);
    const QColor mean = mediatest::meanColor(shown);
    // YUV conversion and lossy coding shift colours a little, hence the tolerance of 12.
    QVERIFY2(mediatest::near(mean, color, 12), qPrintable(mean.name() + " for " + color.name()));
}

void TestCodecs::bandwidthHoldsWhateverThePicture_data() {
    QTest::addColumn<bool>("noisy");
    QTest::newRow("moving test picture") << false;
    QTest::newRow("noise in every frame") << true;
}

// Both kinds of picture must stay within 32768 bytes a second. Noise, which hardly compresses,
// must also use more than half of that, so that the limit is not met by sending next to nothing.
void TestCodecs::bandwidthHoldsWhateverThePicture() {
    QFETCH(bool, noisy);
    // The picture depends on the index alone, so the held and the fine encoder below get the same
    // input.
    const auto picture = [noisy](int i) {
        return noisy ? noise({192, 162}, quint32(i))
                     : SyntheticVideoSource::picture({192, 162}, i, QStringLiteral("@anna"), 0);
    };
    VideoEncoderSettings settings; // 32768 bytes a second, quality 0
    VideoEncoder held;
    QVERIFY(held.open(settings));
    const qint64 rate = rateOf(held, picture);
    QVERIFY2(rate <= 32768, qPrintable(QString::number(rate)));
    if (noisy) {
        // Noise spends the budget, and at a fixed fine quality it would cost far more.
        QVERIFY2(rate > 32768 / 2, qPrintable(QString::number(rate)));
        // Only the quality changes; the bandwidth setting stays as it was. More than 65536 bytes a
        // second shows that the held encoder really gave up quality to stay in its budget.
        settings.quality = 100;
        VideoEncoder fine;
        QVERIFY(fine.open(settings));
        const qint64 fineRate = rateOf(fine, picture);
        QVERIFY2(fineRate > 2 * 32768, qPrintable(QString::number(fineRate)));
    }
}

// With an interval of 20 and a key frame asked for at picture 7, the count depends on whether the
// request restarts the interval: 0, 7, 27 if it does, 0, 7, 20, 40 if not. The range of 3 to 5
// accepts both.
void TestCodecs::keyFrames() {
    VideoEncoderSettings settings;
    settings.keyFrameInterval = 20;
    VideoEncoder encoder;
    QVERIFY(encoder.open(settings));
    QList<int> keys;
    for (int i = 0; i < 45; ++i) {
        const QImage picture = SyntheticVideoSource::picture({192, 162}, i, {}, 0);
        const QList<EncodedTag> tags = encoder.encode(picture, i * 100, i == 7);
        // A failed QCOMPARE leaves the test, so the calls to first() below have a tag to read.
        QCOMPARE(tags.size(), 1);
        QCOMPARE(tags.first().timestampMs, qint64(i * 100));
        const auto tag = flv::parseVideoTag(tags.first().body);
        QVERIFY(tag);
        QCOMPARE(tag->codec, int(flv::SorensonH263));
        // The flag beside the body and the frame type inside it are separate, and must agree.
        QCOMPARE(tag->keyFrame, tags.first().keyFrame);
        if (tag->keyFrame)
            keys.append(i);
    }
    QCOMPARE(keys.first(), 0);
    QVERIFY(keys.contains(7)); // asked for
    QVERIFY(keys.size() >= 3 && keys.size() <= 5);
}

// The format column is the sound format id expected in the tag's first byte, 6 for Nellymoser and
// 10 for AAC.
void TestCodecs::soundKeepsItsPitch_data() {
    QTest::addColumn<AudioCodec>("codec");
    QTest::addColumn<int>("inputRate");
    QTest::addColumn<int>("format");
    QTest::newRow("nellymoser from 22050 Hz") << AudioCodec::Nellymoser << 22050 << 6;
    QTest::newRow("nellymoser from 44100 Hz") << AudioCodec::Nellymoser << 44100 << 6;
    QTest::newRow("aac from 11025 Hz") << AudioCodec::Aac << 11025 << 10;
    QTest::newRow("aac from 48000 Hz") << AudioCodec::Aac << 48000 << 10;
}

void TestCodecs::soundKeepsItsPitch() {
    QFETCH(AudioCodec, codec);
    QFETCH(int, inputRate);
    QFETCH(int, format);
    AudioEncoder encoder;
    QVERIFY(encoder.open(codec));
    // The output is fixed at 44100 Hz stereo whatever rate went in, which is checked at the end.
    AudioDecoder decoder(44100, 2);
    QList<AudioBuffer> decoded;
    if (codec == AudioCodec::Aac) {
        AudioBuffer none;
        QCOMPARE(decoder.decode(encoder.configBody(), &none), AudioDecoder::Result::NoSound);
    }
    qint64 lastTimestamp = -1;
    int tags = 0;
    // Two seconds in 20 ms pieces, as a microphone delivers them.
    const AudioBuffer whole = mediatest::tone(440, inputRate, 2000);
    // Two bytes a sample: 48000 Hz gives 1920 bytes. At 11025 Hz the division rounds 220.5 down to
    // 220, so a piece is slightly under 20 ms. Multiplying last keeps the size even, so no sample
    // is cut in two.
    const qsizetype pieceBytes = qsizetype(inputRate) / 50 * 2;
    for (qsizetype offset = 0, i = 0; offset < whole.samples.size(); offset += pieceBytes, ++i) {
        AudioBuffer piece = whole;
        piece.samples = whole.samples.mid(offset, pieceBytes);
        piece.timestampMs = 1000 + i * 20;
        // Codec frames do not line up with the 20 ms pieces, so one call may return no tag or
        // several.
        for (const EncodedTag &tag : encoder.encode(piece)) {
            ++tags;
            // The format is in the upper four bits. Without the cast a signed char such as 0xaf
            // would shift as a negative number instead of giving 10.
            QCOMPARE(quint8(tag.body.at(0)) >> 4, format);
            QVERIFY(tag.timestampMs >= 1000 && tag.timestampMs > lastTimestamp);
            lastTimestamp = tag.timestampMs;
            AudioBuffer out;
            if (decoder.decode(tag.body, &out) == AudioDecoder::Result::Sound)
                decoded.append(out);
        }
    }
    QVERIFY(tags > 10);
    // The sound runs from 1000 to about 3000 ms, so less than 200 ms may be missing at its end.
    QVERIFY(lastTimestamp > 2800);
    const AudioBuffer all = mediatest::joined(decoded);
    QCOMPARE(all.sampleRate, 44100);
    QCOMPARE(all.channels, 2);
    // One and a half of the two seconds is enough, as the encoder is not flushed and may still
    // hold the tail.
    QVERIFY2(all.frames() > 44100 * 3 / 2, qPrintable(QString::number(all.frames())));
    const double frequency = mediatest::toneFrequency(all);
    // Five per cent is 22 Hz, so a rate mistaken by a factor of two, giving 220 or 880 Hz, fails
    // clearly.
    QVERIFY2(qAbs(frequency - 440) < 440 * 0.05, qPrintable(QString::number(frequency)));
    QVERIFY(mediatest::loudness(all) > 2000);
}

void TestCodecs::ffmpegSamplesDecode_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("videoCodec");
    QTest::addColumn<int>("inputRate");
    QTest::newRow("h263-nellymoser") << "h263-nellymoser.flv" << 2 << 11025;
    QTest::newRow("h264-aac") << "h264-aac.flv" << 7 << 44100;
}

void TestCodecs::ffmpegSamplesDecode() {
    if (!mediatest::haveFixtures())
        QSKIP("the sample files were not made (no ffmpeg)");
    QFETCH(QString, file);
    QFETCH(int, videoCodec);
    QFETCH(int, inputRate);
    VideoDecoder video;
    AudioDecoder audio;
    int pictures = 0;
    QList<AudioBuffer> sound;
    QImage last;
    // Tags go in file order, so configurations reach the decoders before the frames that need
    // them. They give no picture or sound and are not counted, and tags of other types are passed
    // over.
    for (const FlvTag &tag : mediatest::fixtureTags(file)) {
        if (tag.type == FlvTag::Video) {
            if (video.decode(tag.data, &last) == VideoDecoder::Result::Picture)
                ++pictures;
        } else if (tag.type == FlvTag::Audio) {
            AudioBuffer out;
            if (audio.decode(tag.data, &out) == AudioDecoder::Result::Sound)
                sound.append(out);
        }
    }
    QCOMPARE(video.codec(), videoCodec);
    // A tag that gives no picture is not in itself an error, so failures are checked apart from
    // the picture count.
    QCOMPARE(video.failures(), 0);
    QCOMPARE(audio.failures(), 0);
    QVERIFY2(pictures >= 48, qPrintable(QString::number(pictures)));
    QCOMPARE(last.size(), QSize(192, 162));
    QCOMPARE(audio.inputRate(), inputRate);
    const AudioBuffer all = mediatest::joined(sound);
    QVERIFY(all.frames() > 44100 * 4);
    const double frequency = mediatest::toneFrequency(all);
    QVERIFY2(qAbs(frequency - 440) < 440 * 0.05, qPrintable(QString::number(frequency)));
}

// The middle start code has three bytes and the others four. The extra zero of a four-byte code
// must not end up on the unit before it.
void TestCodecs::annexBToLengthPrefixed() {
    const QByteArray annexB = QByteArray::fromHex("00000001"
                                                  "6742"
                                                  "000001"
                                                  "68ce"
                                                  "00000001"
                                                  "65aabb");
    // A QByteArrayView does not own its bytes, so annexB has to outlive the list.
    const QList<QByteArrayView> units = avc::splitAnnexB(annexB);
    QCOMPARE(units.size(), 3);
    QCOMPARE(units.at(0), QByteArrayView(QByteArray::fromHex("6742")));
    QCOMPARE(units.at(2), QByteArrayView(QByteArray::fromHex("65aabb")));
    // Start codes become four-byte big-endian lengths: 6742 is preceded by 00000002 and 65aabb by
    // 00000003.
    QCOMPARE(avc::toLengthPrefixed(annexB), QByteArray::fromHex("000000026742"
                                                                "0000000268ce"
                                                                "0000000365aabb"));
    // After the version 01 come the bytes 42c01e copied from the first unit, then ff for four-byte
    // lengths and e1 for one such unit. Both units follow with two-byte lengths, 0004 and 0002.
    QCOMPARE(avc::configurationRecord(QByteArray::fromHex("6742c01e"), QByteArray::fromHex("68ce")),
             QByteArray::fromHex("0142c01effe100046742c01e01000268ce"));
}

QTEST_GUILESS_MAIN(TestCodecs)
#include "tst_codecs.moc"
