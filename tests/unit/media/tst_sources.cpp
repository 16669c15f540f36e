// The synthetic camera and microphone, driven by a manual clock: frames and samples at their
// rate, a picture that moves and carries its label, a tone at its pitch.
#include "bitmapfont.h"
#include "manualclock.h"
#include "mediatestsupport.h"
#include "synthetictone.h"
#include "syntheticvideosource.h"

#include <QSignalSpy>
#include <QTest>

using namespace media;

// Qt Test runs the private slots in the order they are declared. A slot whose name ends in _data
// fills a table, and the slot with the same name but no ending then runs once for each row of it.
class TestSources : public QObject {
    Q_OBJECT

private slots:
    void framesComeAtTheCaptureRate_data();
    void framesComeAtTheCaptureRate();
    void pictureMovesAndCarriesItsLabel();
    void toneHasItsRateAndPitch();
    void fontDrawsInsideThePicture();
};

// The clock starts at 5000 and moves on by 2000 ms. Frames fall a whole number of milliseconds
// apart, with none at the start itself. At 15 fps the interval is 1000 / 15 = 66 ms, so 30 frames
// fit and the last one comes at 5000 + 30 * 66 = 6980, not at 7000.
void TestSources::framesComeAtTheCaptureRate_data() {
    QTest::addColumn<int>("fps");
    QTest::addColumn<int>("framesInTwoSeconds");
    QTest::addColumn<qint64>("lastAt");
    QTest::newRow("10 fps") << 10 << 20 << qint64(7000);
    QTest::newRow("15 fps") << 15 << 30 << qint64(6980);
    QTest::newRow("1 fps") << 1 << 2 << qint64(7000);
}

void TestSources::framesComeAtTheCaptureRate() {
    QFETCH(int, fps);
    ManualClock clock;
    clock.setNowMs(5000);
    SyntheticVideoSource source(&clock, QStringLiteral("@bot"));
    QSignalSpy spy(&source, &VideoSource::captured);
    source.start({192, 162}, fps);
    QVERIFY(source.isActive());
    clock.advance(2000);
    QTEST(int(spy.size()), "framesInTwoSeconds");
    QCOMPARE(spy.first().at(0).value<QImage>().size(), QSize(192, 162));
    QTEST(spy.last().at(1).toLongLong(), "lastAt");
    // After stop() another two seconds must add no frame, so the count is held against the same
    // column again.
    source.stop();
    clock.advance(2000);
    QTEST(int(spy.size()), "framesInTwoSeconds");
}

void TestSources::pictureMovesAndCarriesItsLabel() {
    const QImage first = SyntheticVideoSource::picture({192, 162}, 0, QStringLiteral("@anna"), 0);
    const QImage later = SyntheticVideoSource::picture({192, 162}, 5, QStringLiteral("@anna"), 0);
    const QImage again = SyntheticVideoSource::picture({192, 162}, 5, QStringLiteral("@anna"), 0);
    QCOMPARE(later, again); // only the frame number counts
    QVERIFY(first != later);
    // The label sits on black at the top left, white letters on it.
    const QRect label(0, 0, bitmapfont::textWidth("@anna", 2) + 6, 18);
    // An all black strip would have a mean red of 0 and an all white one 255, so a value well
    // between them needs both the background and the letters.
    const QColor mean = mediatest::meanColor(first, label);
    QVERIFY(mean.red() > 40 && mean.red() < 200);
    QCOMPARE(QColor(first.pixel(1, 1)), QColor(Qt::black));
    const QImage unlabelled = SyntheticVideoSource::picture({192, 162}, 0, QString(), 0);
    QVERIFY(mediatest::meanColor(unlabelled, label) != mean);
    // The second camera's bars run the other way.
    const QImage other = SyntheticVideoSource::picture({192, 162}, 0, QString(), 1);
    // The point (100, 100) lies below the label strip, so the comparison is between the bars
    // alone.
    QVERIFY(QColor(other.pixel(100, 100)) != QColor(unlabelled.pixel(100, 100)));
}

void TestSources::toneHasItsRateAndPitch() {
    ManualClock clock;
    SyntheticTone tone(&clock, 440, 11025);
    QList<AudioBuffer> pieces;
    connect(&tone, &AudioInput::captured, this, [&](const AudioBuffer &b) { pieces.append(b); });
    tone.start();
    clock.advance(1000);
    const AudioBuffer all = mediatest::joined(pieces);
    QCOMPARE(all.sampleRate, 11025);
    QCOMPARE(all.channels, 1);
    QCOMPARE(all.frames(), qsizetype(11025));
    QCOMPARE(pieces.size(), 50);
    // One second at 11025 Hz in 50 pieces makes 220.5 samples a piece, so the pieces cannot all be
    // equally long. 220 samples last 19.95 ms, which is 19 in whole milliseconds.
    QCOMPARE(pieces.at(1).timestampMs - pieces.at(0).timestampMs, qint64(19));
    QVERIFY(qAbs(mediatest::toneFrequency(all) - 440) < 5);
    tone.stop();
    clock.advance(1000);
    QCOMPARE(pieces.size(), 50);
}

void TestSources::fontDrawsInsideThePicture() {
    QImage image(20, 10, QImage::Format_RGB32);
    image.fill(Qt::black);
    // Partly outside: clipped, not written past the edges.
    bitmapfont::draw(&image, -3, 5, QStringLiteral("W@?é"), 0xffffffff, 2);
    int lit = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            lit += image.pixel(x, y) == 0xffffffff;
    // Clipping must still leave the visible part drawn; without this count, a draw() that skipped
    // text reaching past the edge would pass too.
    QVERIFY(lit > 10);
    QCOMPARE(bitmapfont::textWidth("abc", 1), 17);
}

// Painting into a QImage needs no window system, so a core application is enough here.
QTEST_GUILESS_MAIN(TestSources)
#include "tst_sources.moc"
