// The video view in a real QML scene under the software renderer: the own camera's loopback
// preview and a played stream show their pictures, in place and zoomed.
#include "camera.h"
#include "manualclock.h"
#include "mediatestsupport.h"
#include "streamplayer.h"
#include "syntheticvideosource.h"
#include "uiharness.h"
#include "videoview.h"

#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(Zorvel_MediaPlugin)

using namespace media;

class TestMediaUi : public QObject {
    Q_OBJECT

private slots:
    void viewsShowRealPictures();
};

void TestMediaUi::viewsShowRealPictures() {
    if (!mediatest::haveFixtures())
        QSKIP("the sample files were not made (no ffmpeg)");
    ManualClock clock;
    Camera camera(std::make_unique<SyntheticVideoSource>(&clock, QStringLiteral("@io")), &clock,
                  QStringLiteral("1"));
    camera.setQuality(32768, 0);
    camera.setMode(192, 162, 10);
    camera.setLoopback(true);
    StreamPlayer player;
    player.setSoundEnabled(false);

    UiHarness ui;
    QQuickWindow *window = ui.loadItem(
        QUrl::fromLocalFile(QStringLiteral(ZORVEL_SOURCE_DIR "/tests/ui/media/CamViews.qml")),
        {{"watched", QVariant::fromValue<QObject *>(&player)},
         {"own", QVariant::fromValue<QObject *>(&camera)}},
        QSize(800, 480));
    QVERIFY2(window, qPrintable(ui.lastError()));
    auto *own = qobject_cast<VideoView *>(ui.find("mycam"));
    auto *watched = qobject_cast<VideoView *>(ui.find("_video"));
    QVERIFY(own && watched);
    QVERIFY(camera.isCapturing()); // the view counts as a viewer

    for (int i = 0; i < 12; ++i) {
        clock.advance(100);
        QTRY_COMPARE(camera.pendingPictures(), 0);
    }
    QTRY_VERIFY(own->hasPicture());
    const QList<FlvTag> tags = mediatest::fixtureTags("h264-aac.flv");
    for (const FlvTag &tag : tags) {
        if (tag.type == FlvTag::Video && tag.timestamp < 2500) {
            player.takeVideo(tag.timestamp, tag.data);
            QTRY_VERIFY(player.pending() < 4);
        }
    }
    QTRY_COMPARE(player.pending(), 0);
    QTRY_VERIFY(watched->hasPicture());
    ui.settle();

    const QImage shot = ui.grab();
    QVERIFY(!ui.screenshot("media_cams_800x480").isEmpty());
    // Both views show their source's picture, not black: the preview's label box sits at its
    // top left, the played test pattern fills the panel.
    const QColor preview = mediatest::meanColor(shot, QRect(20, 260, 170, 120));
    const QColor stream = mediatest::meanColor(shot, QRect(20, 45, 170, 120));
    QVERIFY2(preview.lightness() > 60, qPrintable(preview.name()));
    QVERIFY2(stream.lightness() > 60, qPrintable(stream.name()));
    QVERIFY(mediatest::near(mediatest::meanColor(own->picture()),
                            mediatest::meanColor(shot, QRect(7 + 3, 240 + 3, 193, 160)), 30));

    window->contentItem()->childItems().first()->setProperty("zoomed", true);
    ui.settle();
    const QImage zoomed = ui.grab();
    QVERIFY(!ui.screenshot("media_cams_zoomed_800x480").isEmpty());
    QVERIFY(mediatest::meanColor(zoomed, QRect(250, 40, 300, 300)).lightness() > 60);
    // The own preview stays on top of the zoomed panel.
    QVERIFY(mediatest::near(mediatest::meanColor(zoomed, QRect(10, 243, 193, 160)),
                            mediatest::meanColor(shot, QRect(10, 243, 193, 160)), 30));
}

QTEST_MAIN(TestMediaUi)
#include "tst_media_ui.moc"
