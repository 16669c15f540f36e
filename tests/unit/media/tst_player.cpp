// Playing tags as a NetStream hands them over: ffmpeg's samples decoded on the worker threads,
// corrupt tags in the middle keeping the last good picture, and the stream starting over.
#include "audiooutput.h"
#include "mediatestsupport.h"
#include "streamplayer.h"

#include <QSignalSpy>
#include <QTest>

using namespace media;

// Feeds tags from sample files to a StreamPlayer and checks its counters, its current picture and
// the sound it emits. Decoding goes on after the take calls return, so the tests wait with the
// QTRY macros, which also run the event loop that delivers results. A picture or counter is taken
// as final once pending() is zero and the events left over have been handled. Sound output is
// switched off throughout, while decoded sound is still emitted.
class TestPlayer : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void playsSamples_data();
    void playsSamples();
    void corruptTagsKeepTheLastGoodPicture();
    void pictureBiggerThanTheLimitsIsRefused();

private:
    void feed(StreamPlayer *player, const QList<FlvTag> &tags, int from = 0, int to = -1);
};

// A skip in initTestCase skips the whole class, so the tests below can count on the files being
// there.
void TestPlayer::initTestCase() {
    if (!mediatest::haveFixtures())
        QSKIP("the sample files were not made (no ffmpeg)");
}

// Feeds the tags from index from up to, but not including, to; a negative to means the end of the
// list. If the wait times out, the failure is recorded but only this function returns, and the
// calling test goes on.
void TestPlayer::feed(StreamPlayer *player, const QList<FlvTag> &tags, int from, int to) {
    if (to < 0)
        to = int(tags.size());
    for (int i = from; i < to; ++i) {
        const FlvTag &tag = tags.at(i);
        if (tag.type == FlvTag::Video)
            player->takeVideo(tag.timestamp, tag.data);
        else if (tag.type == FlvTag::Audio)
            player->takeAudio(tag.timestamp, tag.data);
        // As from the network: no faster than the decoders go.
        QTRY_VERIFY(player->pending() < 8);
    }
}

void TestPlayer::playsSamples_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("videoCodec");
    QTest::addColumn<int>("audioFormat");
    QTest::newRow("h263-nellymoser") << "h263-nellymoser.flv" << 2 << 6;
    QTest::newRow("h264-aac") << "h264-aac.flv" << 7 << 10;
}

void TestPlayer::playsSamples() {
    QFETCH(QString, file);
    const QList<FlvTag> tags = mediatest::fixtureTags(file);
    QVERIFY(!tags.isEmpty());
    StreamPlayer player;
    player.setSoundEnabled(false);
    QList<AudioBuffer> sound;
    // With this object as context the slot runs in the test's own thread, so the list needs no
    // lock.
    connect(&player, &StreamPlayer::audioDecoded, this,
            [&](const AudioBuffer &b) { sound.append(b); });
    QSignalSpy shown(&player, &StreamPlayer::pictureShown);
    feed(&player, tags);
    // Up to seven tags may still be waiting when feed returns, so the totals are waited for.
    QTRY_VERIFY(player.picturesDecoded() >= 50);
    QTRY_VERIFY2(mediatest::joined(sound).frames() > 44100 * 4,
                 qPrintable(QString::number(player.dropped())));
    QCOMPARE(player.failures(), 0);
    QTEST(player.videoCodec(), "videoCodec");
    QTEST(player.audioFormat(), "audioFormat");
    QCOMPARE(player.videoSize(), QSize(192, 162));
    QVERIFY(player.lastPictureTimestamp() >= 4800);
    QCOMPARE(player.dropped(), 0);
    const double frequency = mediatest::toneFrequency(mediatest::joined(sound));
    // 22 Hz is five per cent of the tone's 440.
    QVERIFY2(qAbs(frequency - 440) < 22, qPrintable(QString::number(frequency)));
    QCOMPARE(player.audioOutput()->framesWritten(), 0); // sound off: nothing reached the output
}

void TestPlayer::corruptTagsKeepTheLastGoodPicture() {
    const QList<FlvTag> tags = mediatest::fixtureTags("h263-nellymoser.flv");
    StreamPlayer player;
    player.setSoundEnabled(false);
    feed(&player, tags, 0, int(tags.size() / 2));
    // An empty queue is not enough, as results may still be on their way as events. Both steps
    // must come before the picture and the count are noted, or a late good picture would look like
    // a corrupt one shown.
    QTRY_COMPARE(player.pending(), 0);
    QCoreApplication::processEvents();
    const qint64 before = player.picturesDecoded();
    QVERIFY(before >= 15);
    // QImage shares its data and copies it on writing, so this keeps the picture whatever the
    // player shows next.
    const QImage good = player.frame();

    // The four tags fail at different depths: an unknown codec id, a valid header before nonsense,
    // a header cut short, and an inter frame with nothing good to build on. At least two failures
    // must be reported.
    QSignalSpy failed(&player, &StreamPlayer::decodeFailed);
    player.takeVideo(9000, QByteArray::fromHex("1f00112233"));                // unknown codec
    player.takeVideo(9100, QByteArray::fromHex("12") + QByteArray(300, 'x')); // not H.263 at all
    player.takeAudio(9100, QByteArray::fromHex("af"));                        // cut short
    player.takeVideo(9200,
                     QByteArray::fromHex("22") + QByteArray(300, 'y')); // an inter frame after
    QTRY_VERIFY(failed.size() >= 2);
    QTRY_COMPARE(player.pending(), 0);
    QCoreApplication::processEvents();
    QCOMPARE(player.frame(), good);
    // The count shows that nothing new was decoded, which an equal picture alone would not prove.
    QCOMPARE(player.picturesDecoded(), before);

    // The rest of the stream starts again at its next key frame.
    feed(&player, tags, int(tags.size() / 2));
    QTRY_VERIFY(player.picturesDecoded() >= before + 15);
    QCOMPARE(player.videoSize(), QSize(192, 162));
}

// The samples are 192x162, over both limits. Forty tags are enough to bring a picture, which must
// be reported as a failure and leave the frame null.
void TestPlayer::pictureBiggerThanTheLimitsIsRefused() {
    MediaLimits limits;
    limits.maxWidth = 160;
    limits.maxHeight = 120;
    StreamPlayer player(nullptr, limits);
    player.setSoundEnabled(false);
    QSignalSpy failed(&player, &StreamPlayer::decodeFailed);
    feed(&player, mediatest::fixtureTags("h263-nellymoser.flv"), 0, 40);
    QTRY_VERIFY(failed.size() >= 1);
    QCOMPARE(player.picturesDecoded(), 0);
    QVERIFY(player.frame().isNull());
}

QTEST_GUILESS_MAIN(TestPlayer)
#include "tst_player.moc"
