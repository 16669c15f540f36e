#include "camscontroller.h"
#include "camstream.h"
#include "chatclient.h"
#include "chatsession.h"
#include "cli_cam.h"
#include "commandmessage.h"
#include "loopbackserver.h"
#include "manualclock.h"
#include "netconnection.h"
#include "netstream.h"
#include "placedcontrol.h"
#include "sfondochat.h"
#include "streamplayer.h"
#include "streampublisher.h"
#include "vars.h"

#include <QCoreApplication>
#include <QPointer>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTest>

#include <memory>

namespace {
// Runs the deletes that were left for after the event in progress.
void runDeferredDeletes() {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}
} // namespace

// Who owns what among the cams: a stream goes with its owner, once, with its media at once and
// the stream itself after the event in progress; streams replaced, closed twice, or still open
// when the chat screen goes; the overlay and the zoom tapped over and over. Against a small RTMP
// server of the test's own, which answers or leaves createStream unanswered.
class tst_chatcams : public QObject {
    Q_OBJECT

    std::unique_ptr<ChatClient> client;
    sfondochat *chat = nullptr;
    std::unique_ptr<rtmptest::LoopbackServer> server;
    int createStreams = 0;
    int deleteStreams = 0;

    CamsController *cams() const { return chat->cams(); }
    ManualClock *clock() const { return client->platform->manualClock; }

    // The video connection of the room, on the test's server; answering: whether it answers
    // createStream.
    bool connectVideo(bool answering) {
        server = std::make_unique<rtmptest::LoopbackServer>();
        server->onCommand = [this, answering](rtmp::RtmpSession *, const rtmp::CommandMessage &c) {
            if (c.name == QLatin1String("createStream"))
                ++createStreams;
            if (c.name == QLatin1String("deleteStream"))
                ++deleteStreams;
            return !answering && c.name == QLatin1String("createStream");
        };
        if (!server->listen())
            return false;
        // The session's own video connection, to this room on the test's server.
        vars::document_location1 = server->url(QStringLiteral("videozorvel"));
        vars::loc_room = true;
        vars::roomlabel = QStringLiteral("/I_3_Zorvel_");
        ChatSession::of(*client->root).connectVideo();
        rtmp::NetConnection *video = vars::videoConnection();
        return QTest::qWaitFor([video] { return video->connected(); }, kNetworkWaitMs);
    }
    int streamsAlive() const { return cams()->findChildren<rtmp::NetStream *>().size(); }

private slots:
    void init() {
        createStreams = deleteStreams = 0;
        client = std::make_unique<ChatClient>();
        chat = client->openChat();
        // Without the restricted mode's cover: a tap goes to the overlay.
        vars::debug = true;
    }
    void cleanup() {
        client.reset();
        server.reset();
    }

    // Closed twice, or after its parent took it: one close, no second delete; the media go at
    // once, the stream after the event in progress, and its closing status reaches nobody.
    void streamClosedTwice() {
        rtmp::NetConnection connection;
        QObject listener;
        auto *stream = new rtmp::NetStream(&connection, &listener);
        auto *player = new media::StreamPlayer(stream, clock(), stream);
        int heard = 0;
        connect(stream, &rtmp::NetStream::netStatus, &listener, [&heard] { ++heard; });
        QPointer<rtmp::NetStream> streamAlive(stream);
        QPointer<media::StreamPlayer> playerAlive(player);
        CamStream<media::StreamPlayer> owned(stream, player, &listener);
        QVERIFY(owned);
        owned.reset();
        QVERIFY(!owned);
        QVERIFY(!owned.stream());
        QVERIFY(!playerAlive);
        QVERIFY(streamAlive);
        emit streamAlive->netStatus(QStringLiteral("NetStream.Play.Stop"), {});
        QCOMPARE(heard, 0);
        owned.reset();
        runDeferredDeletes();
        QVERIFY(!streamAlive);
        owned.reset();

        // A stream its parent deleted first is only forgotten.
        auto *parent = new QObject;
        auto *other = new rtmp::NetStream(&connection, parent);
        CamStream<media::StreamPlayer> orphan(other, new media::StreamPlayer(other, clock(), other),
                                              &listener);
        delete parent;
        QVERIFY(!orphan);
        orphan.reset();
    }

    // Assigning over an open stream closes the old one; a moved one leaves nothing behind.
    void streamReplacedAndMoved() {
        rtmp::NetConnection connection;
        QObject listener;
        auto *first = new rtmp::NetStream(&connection, &listener);
        QPointer<media::StreamPublisher> firstMedia =
            new media::StreamPublisher(first, clock(), first);
        QPointer<rtmp::NetStream> firstAlive(first);
        CamStream<media::StreamPublisher> owned(first, firstMedia, &listener);
        auto *second = new rtmp::NetStream(&connection, &listener);
        owned = CamStream<media::StreamPublisher>(
            second, new media::StreamPublisher(second, clock(), second), &listener);
        QVERIFY(!firstMedia);
        QCOMPARE(owned.stream(), second);
        CamStream<media::StreamPublisher> moved(std::move(owned));
        QVERIFY(!owned);
        QCOMPARE(moved.stream(), second);
        runDeferredDeletes();
        QVERIFY(!firstAlive);
        QCOMPARE(listener.findChildren<rtmp::NetStream *>().size(), 1);
    }

    // Another user chosen while the server has not yet answered the watched stream: the old
    // stream and its player go, the new one is what the view shows, and the timeout is the new
    // stream's.
    void streamReplacedWhilePlayPending() {
        QVERIFY(connectVideo(false));
        cams()->Selezioneuser(QStringLiteral("@Anna"), true, QStringLiteral("30"),
                              QStringLiteral("1"));
        QTRY_COMPARE_WITH_TIMEOUT(createStreams, 1, kNetworkWaitMs);
        QPointer<rtmp::NetStream> first = cams()->streamDown();
        QPointer<media::StreamPlayer> firstPlayer = cams()->streamDownPlayer();
        QVERIFY(first && firstPlayer);
        QCOMPARE(cams()->videoSource(), firstPlayer.data());
        clock()->advance(6000);

        QSignalSpy shown(cams(), &CamsController::videoSourceChanged);
        cams()->Selezioneuser(QStringLiteral("@Bruno"), true, QStringLiteral("40"),
                              QStringLiteral("2"));
        QVERIFY(!firstPlayer);
        QVERIFY(cams()->streamDown() && cams()->streamDown() != first);
        QCOMPARE(cams()->videoSource(), cams()->streamDownPlayer());
        QVERIFY(!shown.isEmpty());
        runDeferredDeletes();
        QVERIFY(!first);
        QCOMPARE(streamsAlive(), 1);
        QCOMPARE(chat->txt_status->text(), "Loading...");
        // Ten seconds from the second choice, not from the first.
        clock()->advance(9999);
        QVERIFY(cams()->streamDown());
        clock()->advance(1);
        QVERIFY(!cams()->streamDown());
        QCOMPARE(chat->txt_status->text(), "Video Down ");
        runDeferredDeletes();
        QCOMPARE(streamsAlive(), 0);
    }

    // The chat screen goes while it publishes and watches, with nothing closed first (a new
    // chat screen shown over it): both streams and their media go with it, and the server
    // hears both closed.
    void destroyedWithBothStreamsOpen() {
        QVERIFY(connectVideo(true));
        QVERIFY(cams()->personalCam());
        cams()->publishStream();
        cams()->Selezioneuser(QStringLiteral("@Anna"), true, QStringLiteral("30"),
                              QStringLiteral("1"));
        QTRY_VERIFY_WITH_TIMEOUT(cams()->streamUp() && cams()->streamUp()->live() &&
                                     cams()->streamDown() && cams()->streamDown()->live(),
                                 kNetworkWaitMs);
        QPointer<rtmp::NetStream> up = cams()->streamUp();
        QPointer<rtmp::NetStream> down = cams()->streamDown();
        QPointer<media::StreamPublisher> sender = cams()->streamUpSender();
        QPointer<media::StreamPlayer> player = cams()->streamDownPlayer();
        QPointer<CamsController> controller = cams();
        client->root->showChat(client->screens.newChat(*client->root));
        runDeferredDeletes();
        QTRY_VERIFY_WITH_TIMEOUT(!controller, kNetworkWaitMs);
        QVERIFY(!up && !down && !sender && !player);
        QTRY_COMPARE_WITH_TIMEOUT(deleteStreams, 2, kNetworkWaitMs);
    }

    // A stream closed twice over, by the server's stop and by the user: one deleteStream.
    void closedByServerThenByUser() {
        QVERIFY(connectVideo(true));
        cams()->Selezioneuser(QStringLiteral("@Anna"), true, QStringLiteral("30"),
                              QStringLiteral("1"));
        QTRY_VERIFY_WITH_TIMEOUT(cams()->streamDown() && cams()->streamDown()->live(),
                                 kNetworkWaitMs);
        cams()->publishStreamStop(QStringLiteral("@Anna"));
        QVERIFY(!cams()->streamDown());
        cams()->WebcamStato();
        cams()->WebcamStatus(QStringLiteral("@Anna"));
        chat->CloseConnection();
        QTRY_COMPARE_WITH_TIMEOUT(deleteStreams, 1, kNetworkWaitMs);
        QTest::qWait(50);
        QCOMPARE(deleteStreams, 1);
    }

    // A thousand taps: the overlay opened and closed by each of its controls, the zoom on and
    // off, users chosen and left. At most one overlay and one watched stream ever live, and the
    // zoom is what the panel's place says.
    void repeatedTapsAndCloses() {
        QVERIFY(connectVideo(true));
        const auto watch = [this] {
            cams()->Selezioneuser(QStringLiteral("@Anna"), true, QStringLiteral("30"),
                                  QStringLiteral("1"));
            return QTest::qWaitFor(
                [this] { return cams()->streamDown() && cams()->streamDown()->live(); },
                kNetworkWaitMs);
        };
        QVERIFY(watch());
        QSignalSpy zoomChanges(cams(), &CamsController::zoomedChanged);
        int zooms = 0;
        // The same sequence every run.
        QRandomGenerator taps(19);
        for (int i = 0; i < 1000; ++i) {
            switch (taps.bounded(6)) {
            case 0:
            case 1:
                // A tap on the panel: the overlay, or the zoom undone.
                cams()->_cli_camFun();
                break;
            case 2:
                if (cli_cam *overlay = cams()->_cli_cam()) {
                    overlay->_zoom->click();
                    // A second tap before the overlay goes does nothing.
                    overlay->_zoom->click();
                    ++zooms;
                }
                break;
            case 3:
                if (cli_cam *overlay = cams()->_cli_cam())
                    overlay->back->click();
                break;
            case 4:
                cams()->allargacam();
                break;
            case 5:
                if (taps.bounded(10) == 0) {
                    cams()->WebcamStato();
                    QVERIFY(watch());
                }
                break;
            }
            runDeferredDeletes();
            QVERIFY(cams()->findChildren<cli_cam *>().size() <= 1);
            QVERIFY(streamsAlive() <= 1);
            const bool wholeCanvas = chat->_convideo->x() == 0 && chat->_convideo->width() == 800;
            QCOMPARE(cams()->zoomed(), wholeCanvas);
        }
        QVERIFY(zooms > 50);
        QVERIFY(zoomChanges.count() > 100);
        // The report ends it: nothing is watched, nothing is zoomed, no overlay stays.
        if (!cams()->_cli_cam())
            cams()->_cli_camFun();
        if (!cams()->_cli_cam())
            cams()->_cli_camFun();
        QVERIFY(cams()->_cli_cam());
        cams()->_cli_cam()->_abuse->click();
        runDeferredDeletes();
        QVERIFY(!cams()->_cli_cam());
        QVERIFY(!cams()->zoomed());
        QVERIFY(!cams()->streamDown());
        QCOMPARE(streamsAlive(), 0);
        QCOMPARE(cams()->findChildren<cli_cam *>().size(), 0);
    }
};

QTEST_MAIN(tst_chatcams)
#include "tst_chatcams.moc"
