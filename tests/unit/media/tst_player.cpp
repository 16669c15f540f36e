// Playing tags as a NetStream hands them over: ffmpeg's samples decoded in batches,
// corrupt tags in the middle keeping the last good picture, and the stream starting over; the
// jitter buffer on the manual clock: uneven delivery played without a gap while the buffer
// covers it, a stall shown when it does not, late pictures dropped, and a stream without sound.
#include "audiooutput.h"
#include "manualclock.h"
#include "mediatestsupport.h"
#include "streamplayer.h"
#include "videoencoder.h"

#include <QSignalSpy>
#include <QTest>
#include <QThread>

#include <algorithm>
#include <functional>

using namespace media;

class TestPlayer : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void playsSamples_data();
    void playsSamples();
    void corruptTagsKeepTheLastGoodPicture();
    void pictureBiggerThanTheLimitsIsRefused();
    void unevenDelivery_data();
    void unevenDelivery();
    void nothingShownBeforeTheBufferIsFull();
    void lateVideoIsDropped();
    void streamWithoutSoundFollowsTheClock();
    void waitDecodedReturnsOnceAllIsDecoded();
    void largePicturesGoToTheDecodingThread();
    void largePicturesInABatchGoToTheThread();
    void streamChangingSize_data();
    void streamChangingSize();
    void largePicturesAreBoundedByTheirBytes();

private:
    // Hands tags over at their arrival times on the clock (by default their own timestamps),
    // letting the decoders finish before the clock moves on.
    void feed(StreamPlayer *player, const QList<FlvTag> &tags, int from = 0, int to = -1,
              const std::function<qint64(qint64)> &arrival = {});
    void advance(StreamPlayer *player, qint64 ms);

    ManualClock m_clock;
};

namespace {

// The sample file played n times in a row, as one stream.
QList<FlvTag> looped(const QList<FlvTag> &tags, int n) {
    QList<FlvTag> out;
    for (int i = 0; i < n; ++i) {
        for (FlvTag tag : tags) {
            tag.timestamp += quint32(i * 5000);
            out.append(tag);
        }
    }
    return out;
}

void drain(StreamPlayer *player) {
    QElapsedTimer waited;
    waited.start();
    while (player->decoding() > 0 && waited.elapsed() < 10000)
        QThread::usleep(200);
}

// One Sorenson H.263 key frame of each size, 100 ms apart from firstMs on, each a colour of its
// own.
QList<FlvTag> picturesOfSizes(const QList<QSize> &sizes, qint64 firstMs = 0) {
    QList<FlvTag> tags;
    for (int i = 0; i < sizes.size(); ++i) {
        VideoEncoder encoder;
        VideoEncoderSettings settings;
        settings.size = sizes.at(i);
        settings.bandwidth = 0;
        if (!encoder.open(settings))
            return {};
        const qint64 at = firstMs + i * 100;
        const QColor colour = QColor::fromHsv((i * 47) % 360, 200, 200);
        for (const EncodedTag &encoded :
             encoder.encode(mediatest::solid(sizes.at(i), colour), at, true)) {
            FlvTag tag;
            tag.type = FlvTag::Video;
            tag.timestamp = quint32(at);
            tag.data = encoded.body;
            tags.append(tag);
        }
    }
    return tags;
}

} // namespace

// A skip in initTestCase skips the whole class, so the tests below can count on the files being
// there.
void TestPlayer::initTestCase() {
    if (!mediatest::haveFixtures())
        QSKIP("the sample files were not made (no ffmpeg)");
}

void TestPlayer::feed(StreamPlayer *player, const QList<FlvTag> &tags, int from, int to,
                      const std::function<qint64(qint64)> &arrival) {
    if (to < 0)
        to = int(tags.size());
    QList<std::pair<qint64, int>> order;
    for (int i = from; i < to; ++i)
        order.append({arrival ? arrival(tags.at(i).timestamp) : qint64(tags.at(i).timestamp), i});
    std::stable_sort(order.begin(), order.end(),
                     [](const auto &a, const auto &b) { return a.first < b.first; });
    const qint64 base = m_clock.nowMs() - (order.isEmpty() ? 0 : order.first().first);
    for (const auto &[at, i] : order) {
        if (base + at > m_clock.nowMs())
            advance(player, base + at - m_clock.nowMs());
        const FlvTag &tag = tags.at(i);
        if (tag.type == FlvTag::Video)
            player->takeVideo(tag.timestamp, tag.data);
        else if (tag.type == FlvTag::Audio)
            player->takeAudio(tag.timestamp, tag.data);
    }
    drain(player);
}

void TestPlayer::advance(StreamPlayer *player, qint64 ms) {
    // In small steps, so that the clock never runs ahead of the decoders as real time cannot.
    while (ms > 0) {
        drain(player);
        const qint64 step = qMin<qint64>(ms, 10);
        m_clock.advance(step);
        ms -= step;
    }
    drain(player);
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
    StreamPlayer player(&m_clock);
    player.setSoundEnabled(false);
    QList<AudioBuffer> sound;
    connect(&player, &StreamPlayer::audioDecoded, this,
            [&](const AudioBuffer &b) { sound.append(b); });
    QSignalSpy shown(&player, &StreamPlayer::pictureShown);
    feed(&player, tags);
    advance(&player, 2000);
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
    QVERIFY2(qAbs(frequency - 440) < 22, qPrintable(QString::number(frequency)));
    QCOMPARE(player.audioOutput()->framesWritten(), 0); // sound off: nothing reached the output
}

void TestPlayer::corruptTagsKeepTheLastGoodPicture() {
    const QList<FlvTag> tags = mediatest::fixtureTags("h263-nellymoser.flv");
    StreamPlayer player(&m_clock);
    player.setSoundEnabled(false);
    feed(&player, tags, 0, int(tags.size() / 2));
    advance(&player, 1500);
    const qint64 before = player.picturesDecoded();
    QVERIFY(before >= 15);
    const QImage good = player.frame();

    QSignalSpy failed(&player, &StreamPlayer::decodeFailed);
    player.takeVideo(9000, QByteArray::fromHex("1f00112233"));                // unknown codec
    player.takeVideo(9100, QByteArray::fromHex("12") + QByteArray(300, 'x')); // not H.263 at all
    player.takeAudio(9100, QByteArray::fromHex("af"));                        // cut short
    player.takeVideo(9200,
                     QByteArray::fromHex("22") + QByteArray(300, 'y')); // an inter frame after
    advance(&player, 100);
    QTRY_VERIFY(failed.size() >= 2);
    QCOMPARE(player.frame(), good);
    QCOMPARE(player.picturesDecoded(), before);

    // The rest of the stream starts again at its next key frame.
    feed(&player, tags, int(tags.size() / 2));
    advance(&player, 2000);
    QTRY_VERIFY(player.picturesDecoded() >= before + 15);
    QCOMPARE(player.videoSize(), QSize(192, 162));
}

void TestPlayer::pictureBiggerThanTheLimitsIsRefused() {
    MediaLimits limits;
    limits.maxWidth = 160;
    limits.maxHeight = 120;
    StreamPlayer player(&m_clock, nullptr, limits);
    player.setSoundEnabled(false);
    QSignalSpy failed(&player, &StreamPlayer::decodeFailed);
    feed(&player, mediatest::fixtureTags("h263-nellymoser.flv"), 0, 40);
    advance(&player, 100);
    QTRY_VERIFY(failed.size() >= 1);
    QCOMPARE(player.picturesDecoded(), 0);
    QVERIFY(player.frame().isNull());
}

void TestPlayer::unevenDelivery_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("hold");     // a burst every hold ms; 0: on time
    QTest::addColumn<int>("holdFrom"); // or one hold from holdFrom to holdTo
    QTest::addColumn<int>("holdTo");
    QTest::addColumn<bool>("stalls");
    QTest::newRow("on time") << "h263-nellymoser.flv" << 0 << 0 << 0 << false;
    QTest::newRow("bursts of 800 ms") << "h263-nellymoser.flv" << 800 << 0 << 0 << false;
    QTest::newRow("bursts of 800 ms, aac") << "h264-aac.flv" << 800 << 0 << 0 << false;
    QTest::newRow("one hold of 800 ms") << "h263-nellymoser.flv" << 0 << 3000 << 3800 << false;
    QTest::newRow("one hold of 1.5 s: a stall")
        << "h263-nellymoser.flv" << 0 << 3000 << 4500 << true;
    QTest::newRow("one hold of 1.5 s, aac: a stall") << "h264-aac.flv" << 0 << 3000 << 4500 << true;
}

void TestPlayer::unevenDelivery() {
    QFETCH(QString, file);
    QFETCH(int, hold);
    QFETCH(int, holdFrom);
    QFETCH(int, holdTo);
    QFETCH(bool, stalls);
    const QList<FlvTag> tags = looped(mediatest::fixtureTags(file), 2);
    QVERIFY(!tags.isEmpty());
    StreamPlayer player(&m_clock);
    player.setSoundEnabled(false);
    QCOMPARE(player.bufferMs(), 1000);
    QSignalSpy stalled(&player, &StreamPlayer::stalledChanged);
    QList<quint32> shown;
    connect(&player, &StreamPlayer::pictureShown, this, [&](quint32 ts) { shown.append(ts); });
    feed(&player, tags, 0, -1, [&](qint64 ts) -> qint64 {
        if (hold > 0)
            return (ts / hold + 1) * hold;
        if (ts >= holdFrom && ts < holdTo)
            return holdTo;
        return ts;
    });
    // The stream's end runs the buffer dry (and the pictures left after the last sound play on
    // their own a while later): what counts is before.
    const int stallsBeforeTheEnd = player.stalls();
    advance(&player, 5000);
    QVERIFY(player.stalls() > stallsBeforeTheEnd);
    QCOMPARE(player.failures(), 0);
    QCOMPARE(player.dropped(), 0);
    // All the sound went by the clock, stalled or not, but for a tail shorter than the buffer
    // that may still wait after the stream's end.
    QVERIFY2(player.audioFramesPlayed() >= player.audioFramesDecoded() - 44100 / 5,
             qPrintable(QStringLiteral("%1 of %2")
                            .arg(player.audioFramesPlayed())
                            .arg(player.audioFramesDecoded())));
    QCOMPARE(stallsBeforeTheEnd > 0, stalls);
    if (stalls) {
        QVERIFY(stalled.size() >= 3);
        QCOMPARE(stalled.first().first().toBool(), true);
        QCOMPARE(stalled.at(1).first().toBool(), false);
        // Played on after the stall.
        QVERIFY(shown.last() > quint32(holdTo));
    } else {
        QCOMPARE(stalled.first().first().toBool(), true);
        QCOMPARE(player.lateDropped(), 0);
        QCOMPARE(player.picturesShown(), player.picturesDecoded());
    }
    QVERIFY(std::is_sorted(shown.begin(), shown.end()));
    QVERIFY(shown.last() >= 9800);
}

void TestPlayer::nothingShownBeforeTheBufferIsFull() {
    const QList<FlvTag> tags = mediatest::fixtureTags("h263-nellymoser.flv");
    StreamPlayer player(&m_clock);
    player.setSoundEnabled(false);
    QList<std::pair<qint64, quint32>> shown;
    connect(&player, &StreamPlayer::pictureShown, this, [&](quint32 ts) {
        shown.append({m_clock.nowMs(), ts});
    });
    const qint64 start = m_clock.nowMs();
    feed(&player, tags, 0, -1);
    advance(&player, 1500);
    QVERIFY(shown.size() > 40);
    // The first picture waits for a second of sound, then each comes at its time behind it
    // (within the timer's beat).
    const qint64 firstAfter = shown.first().first - start;
    QVERIFY2(firstAfter >= 960, qPrintable(QString::number(firstAfter)));
    for (const auto &[at, ts] : std::as_const(shown)) {
        const qint64 behind = (at - start) - qint64(ts);
        QVERIFY2(behind >= 960 && behind <= 1150, qPrintable(QString::number(behind)));
    }
}

void TestPlayer::lateVideoIsDropped() {
    const QList<FlvTag> tags = looped(mediatest::fixtureTags("h263-nellymoser.flv"), 2);
    StreamPlayer player(&m_clock);
    player.setSoundEnabled(false);
    QList<quint32> shown;
    connect(&player, &StreamPlayer::pictureShown, this, [&](quint32 ts) { shown.append(ts); });
    // The pictures of 1.5 s come together, 1.5 s after the first of them, while the sound
    // comes on time: those whose time has passed by then are not shown, but the newest of them
    // is, and the rest at their time.
    QSet<qint64> held;
    for (const FlvTag &tag : tags) {
        if (tag.type == FlvTag::Video && tag.timestamp >= 2000 && tag.timestamp < 3500)
            held.insert(tag.timestamp);
    }
    feed(&player, tags, 0, -1, [&](qint64 ts) -> qint64 { return held.contains(ts) ? 3500 : ts; });
    advance(&player, 5000);
    QVERIFY2(player.lateDropped() >= 3 && player.lateDropped() <= 6,
             qPrintable(QString::number(player.lateDropped())));
    QCOMPARE(player.picturesShown() + player.lateDropped(), player.picturesDecoded());
    // Only the stream's end ran the buffer dry.
    QVERIFY(player.stalls() >= 1);
    QVERIFY(std::is_sorted(shown.begin(), shown.end()));
    // Shown from about 2500 (the clock when they came) on, each after the other.
    const auto first =
        std::find_if(shown.begin(), shown.end(), [](quint32 ts) { return ts >= 2000; });
    QVERIFY(first != shown.end() && *first >= 2400 && *first <= 2700);
    QVERIFY(*(first + 1) - *first <= 100);
}

void TestPlayer::streamWithoutSoundFollowsTheClock() {
    QList<FlvTag> tags;
    for (const FlvTag &tag : mediatest::fixtureTags("h263-nellymoser.flv")) {
        if (tag.type == FlvTag::Video)
            tags.append(tag);
    }
    StreamPlayer player(&m_clock);
    player.setSoundEnabled(false);
    QList<std::pair<qint64, quint32>> shown;
    connect(&player, &StreamPlayer::pictureShown, this, [&](quint32 ts) {
        shown.append({m_clock.nowMs(), ts});
    });
    feed(&player, tags);
    advance(&player, 3000);
    QVERIFY(shown.size() >= 45);
    QCOMPARE(player.lateDropped(), 0);
    const qint64 lag = shown.first().first - qint64(shown.first().second);
    for (const auto &[at, ts] : std::as_const(shown))
        QVERIFY(qAbs(at - qint64(ts) - lag) <= 25);
    // The buffer runs dry after the last picture: a stall, and the timer rests.
    QCOMPARE(player.stalls(), 1);
    QVERIFY(player.stalled());
    QCOMPARE(m_clock.activeTimerCount(), 0);
}

void TestPlayer::waitDecodedReturnsOnceAllIsDecoded() {
    StreamPlayer player(&m_clock);
    player.setSoundEnabled(false);
    player.setBufferMs(0); // every tag goes to the decoder as it comes
    player.waitDecoded();  // nothing handed over: returns at once
    QCOMPARE(player.decoding(), 0);
    // One pass of the sample: its pictures all fit the buffer while the clock stands still.
    const QList<FlvTag> tags = mediatest::fixtureTags("h264-aac.flv");
    QVERIFY(!tags.isEmpty());
    qint64 videoTags = 0;
    // A wait per tag over a whole stream, each woken by the decoder once.
    for (const FlvTag &tag : tags) {
        if (tag.type == FlvTag::Video) {
            player.takeVideo(tag.timestamp, tag.data);
            ++videoTags;
        } else if (tag.type == FlvTag::Audio) {
            player.takeAudio(tag.timestamp, tag.data);
        }
        player.waitDecoded();
        QCOMPARE(player.decoding(), 0);
    }
    // (Sound past the buffer's bound goes, the clock standing still; pictures all fit.)
    QCOMPARE(player.failures(), 0);
    // Every picture decoded, the packets' reused buffer notwithstanding (the
    // configuration tag and a few non-picture tags give none).
    QVERIFY2(player.picturesDecoded() >= videoTags - 6, qPrintable(QString::number(videoTags)));
}

void TestPlayer::largePicturesGoToTheDecodingThread() {
    // A cam's pictures decode as they are handed over, with no thread in between; pictures too
    // big to decode without holding up the event loop go to the decoding thread, in order, and
    // small ones come back only after a run of them.
    StreamPlayer player(&m_clock);
    player.setSoundEnabled(false);
    player.setBufferMs(0); // every tag goes to the decoder as it comes
    QList<QSize> sizes = {{192, 162}, {640, 480}, {640, 480}};
    for (int i = 0; i < 21; ++i)
        sizes << (i % 2 ? QSize(320, 240) : QSize(192, 162));
    const QList<FlvTag> tags = picturesOfSizes(sizes);
    QCOMPARE(tags.size(), sizes.size());
    QVERIFY(player.decodesInline());
    QList<QSize> shown;
    connect(&player, &StreamPlayer::pictureShown, this, [&] { shown << player.frame().size(); });

    player.takeVideo(tags.at(0).timestamp, tags.at(0).data);
    QCOMPARE(player.picturesDecoded(), 1); // decoded before takeVideo returns
    QVERIFY(player.decodesInline());
    // The first large one is decoded where it comes (its size is not known before), the next
    // on the thread.
    player.takeVideo(tags.at(1).timestamp, tags.at(1).data);
    QCOMPARE(player.picturesDecoded(), 2);
    QVERIFY(!player.decodesInline());
    for (int i = 2; i < 23; ++i) {
        m_clock.advance(100);
        player.takeVideo(tags.at(i).timestamp, tags.at(i).data);
        player.waitDecoded();
        QCOMPARE(player.picturesDecoded(), i + 1);
        // Twenty small pictures in a row bring the decoding back.
        QCOMPARE(player.decodesInline(), i == 22);
    }
    m_clock.advance(100);
    player.takeVideo(tags.at(23).timestamp, tags.at(23).data);
    QCOMPARE(player.picturesDecoded(), 24);
    QCOMPARE(player.decoding(), 0);
    advance(&player, 2000);
    QCOMPARE(player.failures(), 0);
    QVERIFY(!shown.isEmpty());
    for (const QSize &size : std::as_const(shown))
        QVERIFY(sizes.contains(size));
    QCOMPARE(player.frame().size(), QSize(192, 162));
    QCOMPARE(player.frame().format(), QImage::Format_RGB32);
}

void TestPlayer::largePicturesInABatchGoToTheThread() {
    // A batch handed over at once, large and small pictures mixed: the first large one is
    // decoded in place, everything after it on the thread, all of it in order.
    StreamPlayer player(&m_clock);
    player.setSoundEnabled(false);
    QList<QSize> sizes(15, QSize(192, 162));
    sizes << QSize(192, 162) << QSize(640, 480) << QSize(192, 162) << QSize(640, 480)
          << QSize(192, 162);
    const QList<FlvTag> tags = picturesOfSizes(sizes, 1000);
    QCOMPARE(tags.size(), sizes.size());
    QList<quint32> decodedOn;
    QThread *const here = QThread::currentThread();
    connect(
        &player, &StreamPlayer::pictureDecoded, this,
        [&](quint32 timestamp) { decodedOn << (QThread::currentThread() == here ? timestamp : 0); },
        Qt::DirectConnection);
    feed(&player, tags, 0, 15);
    QVERIFY(player.playing());
    // The last five come in one burst and are held for one hand-over.
    feed(&player, tags, 15, -1, [](qint64) { return 0; });
    QVERIFY(player.picturesDecoded() <= 15);
    advance(&player, 300);
    player.waitDecoded();
    QCOMPARE(player.picturesDecoded(), 20);
    QCOMPARE(decodedOn.sliced(15), (QList<quint32>{2500, 2600, 0, 0, 0}));
    QVERIFY(!player.decodesInline());
    advance(&player, 2000);
    QCOMPARE(player.failures(), 0);
    QCOMPARE(player.lastPictureTimestamp(), 2900u);
}

void TestPlayer::streamChangingSize_data() {
    QTest::addColumn<QList<QSize>>("cycle");
    QTest::addColumn<int>("minPooled");
    QTest::addColumn<int>("maxPooled");
    // Some of them past the size decoded on the event thread, so that both ways take turns.
    QTest::newRow("a new size every picture")
        << QList<QSize>{{160, 120}, {176, 144}, {192, 162}, {320, 240}, {352, 288}, {240, 180}} << 1
        << 1;
    QTest::newRow("one size") << QList<QSize>{{192, 162}} << 2 << 72;
}

void TestPlayer::streamChangingSize() {
    // A peer's stream that changes its picture size every frame: each picture is shown at its
    // own size and in the view's format, and the decoder keeps no pool of every size it saw.
    QFETCH(QList<QSize>, cycle);
    QFETCH(int, minPooled);
    QFETCH(int, maxPooled);
    QList<QSize> sizes;
    for (int i = 0; i < 60; ++i)
        sizes << cycle.at(i % cycle.size());
    const QList<FlvTag> tags = picturesOfSizes(sizes, 1000);
    QCOMPARE(tags.size(), sizes.size());
    StreamPlayer player(&m_clock);
    player.setSoundEnabled(false);
    int shown = 0;
    connect(&player, &StreamPlayer::pictureShown, this, [&](quint32 timestamp) {
        ++shown;
        const QImage frame = player.frame();
        QCOMPARE(frame.size(), sizes.at((qint64(timestamp) - 1000) / 100));
        QCOMPARE(frame.format(), QImage::Format_RGB32);
    });
    feed(&player, tags);
    advance(&player, 3000);
    QCOMPARE(player.failures(), 0);
    QCOMPARE(player.picturesDecoded(), qint64(sizes.size()));
    QVERIFY2(shown >= sizes.size() - 2, qPrintable(QString::number(shown)));
    QVERIFY2(player.picturesPooled() >= minPooled && player.picturesPooled() <= maxPooled,
             qPrintable(QString::number(player.picturesPooled())));
}

void TestPlayer::largePicturesAreBoundedByTheirBytes() {
    // Pictures at the largest size a peer may send, faster than they play: the buffer keeps a
    // few of them, not 64 (close to a gigabyte), and says it let the others go.
    const QList<FlvTag> tags = picturesOfSizes(QList<QSize>(12, QSize(1920, 1920)), 1000);
    QCOMPARE(tags.size(), 12);
    StreamPlayer player(&m_clock);
    player.setSoundEnabled(false);
    for (const FlvTag &tag : tags)
        player.takeVideo(tag.timestamp, tag.data);
    drain(&player);
    QCOMPARE(player.failures(), 0);
    QCOMPARE(player.picturesDecoded(), qint64(12));
    // 14.7 MB each: four fit in the bound.
    QCOMPARE(player.dropped(), qint64(8));
    QVERIFY2(player.picturesPooled() <= 4, qPrintable(QString::number(player.picturesPooled())));
}

QTEST_GUILESS_MAIN(TestPlayer)
#include "tst_player.moc"
