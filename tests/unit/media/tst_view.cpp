// The video view as the chat screen uses it: shows what its source shows, keeps the picture's
// shape, keeps the last picture when detached, forgets it on clear(), and counts as a viewer.
#include "audiooutput.h"
#include "camera.h"
#include "manualclock.h"
#include "soundvolume.h"
#include "syntheticvideosource.h"
#include "videoframesource.h"
#include "videoview.h"

#include <QPainter>
#include <QSignalSpy>
#include <QTest>

using namespace media;

namespace {

class StillSource : public VideoFrameSource {
public:
    void show(QColor color, QSize size = {192, 162}) {
        QImage image(size, QImage::Format_RGB32);
        image.fill(color);
        setFrame(image);
    }
};

QImage painted(VideoView &view) {
    QImage canvas(view.size().toSize(), QImage::Format_RGB32);
    canvas.fill(Qt::black);
    QPainter painter(&canvas);
    view.paint(&painter);
    return canvas;
}

} // namespace

class TestView : public QObject {
    Q_OBJECT

private slots:
    void showsItsSourceAndClears();
    void keepsThePictureShape_data();
    void keepsThePictureShape();
    void volumeReachesEveryOutput();
    void previewRedrawsOnlyForANewPicture_data();
    void previewRedrawsOnlyForANewPicture();
};

void TestView::showsItsSourceAndClears() {
    auto source = std::make_unique<StillSource>();
    VideoView view;
    view.setSize({199, 166});
    QSignalSpy pictureChanged(&view, &VideoView::hasPictureChanged);
    view.setSource(source.get());
    QCOMPARE(source->viewers(), 1);
    QVERIFY(!view.hasPicture());
    source->show(Qt::red);
    QVERIFY(view.hasPicture());
    QCOMPARE(QColor(painted(view).pixel(100, 83)), QColor(Qt::red));
    source->show(Qt::blue);
    QCOMPARE(QColor(painted(view).pixel(100, 83)), QColor(Qt::blue));

    // Detached: the last picture stays until cleared.
    view.setSource(static_cast<QObject *>(nullptr));
    QCOMPARE(source->viewers(), 0);
    source->show(Qt::green);
    QCOMPARE(QColor(painted(view).pixel(100, 83)), QColor(Qt::blue));
    view.clear();
    QVERIFY(!view.hasPicture());
    QCOMPARE(QColor(painted(view).pixel(100, 83)), QColor(Qt::black));
    QCOMPARE(pictureChanged.size(), 2);

    // A source that goes away while shown leaves the view without one.
    view.setSource(source.get());
    QVERIFY(view.hasPicture()); // takes the source's current picture at once
    source.reset();
    QCOMPARE(view.source(), nullptr);
}

void TestView::keepsThePictureShape_data() {
    QTest::addColumn<QSize>("picture");
    QTest::addColumn<QSize>("view");
    QTest::addColumn<QPoint>("bar");
    QTest::addColumn<QPoint>("inside");
    QTest::newRow("wide picture in a square")
        << QSize(200, 100) << QSize(100, 100) << QPoint(50, 10) << QPoint(50, 50);
    QTest::newRow("tall picture in a wide view")
        << QSize(100, 200) << QSize(200, 100) << QPoint(10, 50) << QPoint(100, 50);
    QTest::newRow("camera in the zoomed panel")
        << QSize(192, 162) << QSize(800, 482) << QPoint(100, 240) << QPoint(400, 240);
}

void TestView::keepsThePictureShape() {
    QFETCH(QSize, picture);
    QFETCH(QSize, view);
    QFETCH(QPoint, bar);
    QFETCH(QPoint, inside);
    StillSource source;
    VideoView item;
    item.setSize(view);
    item.setSource(&source);
    source.show(Qt::yellow, picture);
    const QImage canvas = painted(item);
    QCOMPARE(QColor(canvas.pixel(bar)), QColor(Qt::black));
    QCOMPARE(QColor(canvas.pixel(inside)), QColor(Qt::yellow));
}

void TestView::volumeReachesEveryOutput() {
    // Without a sound server the outputs stay silent, but follow the app's volume all the same.
    AudioOutput first, second;
    SoundVolume::instance()->setVolume(0);
    QCOMPARE(first.volume(), 0.0);
    QCOMPARE(second.volume(), 0.0);
    SoundVolume::instance()->setVolume(3);
    QCOMPARE(SoundVolume::instance()->volume(), 1.0);
    QCOMPARE(first.volume(), 1.0);
    QCOMPARE(second.volume(), 1.0);
}

void TestView::previewRedrawsOnlyForANewPicture_data() {
    QTest::addColumn<int>("fps");
    QTest::newRow("10 fps") << 10;
    QTest::newRow("1 fps") << 1;
}

void TestView::previewRedrawsOnlyForANewPicture() {
    // The own cam's preview: one redraw per captured picture, none in between, none once the
    // camera has stopped (the view detached), however long the clock runs.
    QFETCH(int, fps);
    ManualClock clock;
    Camera camera(std::make_unique<SyntheticVideoSource>(&clock, QStringLiteral("@me")), &clock,
                  QStringLiteral("0"));
    camera.setMode(192, 162, fps);
    VideoView view;
    view.setSize({160, 120});
    view.setSource(&camera);
    QVERIFY(camera.isCapturing());
    for (int step = 0; step < 40; ++step) {
        clock.advance(50);
        QCOMPARE(view.picturesShown(), camera.frameCount());
    }
    QCOMPARE(view.picturesShown(), qint64(2 * fps));
    QCOMPARE(view.picture().size(), QSize(192, 162));
    view.setSource(static_cast<QObject *>(nullptr));
    QVERIFY(!camera.isCapturing());
    clock.advance(5000);
    QCOMPARE(view.picturesShown(), qint64(2 * fps));
}

QTEST_MAIN(TestView)
#include "tst_view.moc"
