#include "alert.h"
#include "amfvalue.h"
#include "botcamera.h"
#include "botcrowd.h"
#include "camera.h"
#include "chatrun.h"
#include "chatservice.h"
#include "chatsession.h"
#include "cli_cam.h"
#include "commandmessage.h"
#include "demobot.h"
#include "liverelay.h"
#include "loopbackserver.h"
#include "manualclock.h"
#include "mediadevices.h"
#include "moderation.h"
#include "netconnection.h"
#include "netstream.h"
#include "nginxserver.h"
#include "roomcatalog.h"
#include "rtmpserver.h"
#include "serversession.h"
#include "sfondochat.h"
#include "streamcheck.h"
#include "streamplayer.h"
#include "streampublisher.h"
#include "systemclock.h"
#include "toolprocess.h"
#include "utility.h"
#include "vars.h"

#include <QLoggingCategory>

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <functional>

using rtmp::AmfValue;

namespace {
// The room label followed by the nick; the relay lists our stream under this name.
const QString kOwnStream = QStringLiteral("I_3_Zorvel_@Giulia88");
const QString kCover =
    QStringLiteral("Possono esserci contenuti sensibili.Clicca qui per rimuovere il filtro.");
} // namespace

// The cams of the chat screen against the development server: the own camera published when the
// server asks, the cam of a demo bot watched, the status texts, the restricted mode's cover, the
// zoom, the overlay and abuse reports, and our stream read back from the relay by ffprobe; both
// cams back after the video server restarts, streams the video server never answers given up
// on the manual clock, and publishing while watching through nginx on a second connection.
class tst_chat_cams : public QObject {
    Q_OBJECT

    struct Call {
        QString method;
        rtmp::AmfValueList args;
    };

    // Outlive the run, whose cameras they made and drive.
    SystemClock realTime;
    std::unique_ptr<media::MediaDevices> devices;
    std::unique_ptr<ChatRun> run;
    // What the client called on the chat server.
    QList<Call> calls;
    int ownPublishes = 0;

    sfondochat *chat() const { return run->client->chat(); }
    CamsController *cams() const { return chat()->cams(); }
    ManualClock *clientClock() const { return run->client->platform->manualClock; }
    rtmp::LiveRelay *relay() const { return run->server.server()->rtmp()->liveRelay(); }
    int myId() const { return run->idOf(QStringLiteral("@Giulia88")); }

    // Lets both clocks run (the bots' cams, our camera) until the condition holds.
    bool pump(const std::function<bool()> &done, int timeoutMs = kNetworkWaitMs) {
        return QTest::qWaitFor(
            [&] {
                run->server.advance(100, 100);
                clientClock()->advance(100);
                return done();
            },
            timeoutMs);
    }
    // Everything the server sent before this has been handled by the client.
    bool settle() {
        static int mark = 0;
        const QString text = QStringLiteral("segno %1").arg(++mark);
        return run->moderation().invoke(myId(), QStringLiteral("welcome"), {text}) &&
               run->client->waitForOutput(text);
    }
    QList<Call> callsOf(const QString &method) const {
        QList<Call> out;
        for (const Call &c : calls) {
            if (c.method == method)
                out.append(c);
        }
        return out;
    }
    devserver::DemoBot *bot() const {
        const QList<devserver::DemoBot *> bots = run->server.server()->bots()->bots();
        for (devserver::DemoBot *b : bots) {
            if (b->isPresent())
                return b;
        }
        return nullptr;
    }
    bool logIn() {
        if (!run->logIn())
            return false;
        return QTest::qWaitFor(
            [] { return vars::videoConnection() && vars::videoConnection()->connected(); },
            kNetworkWaitMs);
    }
    // Chooses the bot in the user list, as a tap on its row does, and waits for its picture.
    bool watchBot() {
        devserver::DemoBot *b = bot();
        if (!b)
            return false;
        cams()->Selezioneuser(b->profile().nick, true, QStringLiteral("30"),
                              QString::number(b->userId()));
        return pump([this] {
            return cams()->streamDownPlayer() && cams()->streamDownPlayer()->picturesShown() > 2 &&
                   cams()->streamDown()->live();
        });
    }
    bool ask(bool withMicrophone = false) {
        return run->moderation().askToPublish(myId(), withMicrophone) && settle();
    }

private slots:
    void initTestCase() { QLoggingCategory::setFilterRules("zorvel.devserver.*.info=false"); }

    void init() {
        calls.clear();
        ownPublishes = 0;
        run = std::make_unique<ChatRun>();
        // One bot is enough: bot() and watchBot() need a single user with a cam.
        QVERIFY(run->start(1));
        connect(run->server.server()->rtmp(), &rtmp::RtmpServer::connectRequested, this,
                [this](rtmp::ServerSession *session) {
                    // Only sessions of the chat application are recorded; calls on the video
                    // connection would spoil the counts.
                    if (session->app() != QLatin1String("videozorvelchat"))
                        return;
                    connect(session, &rtmp::ServerSession::called, this,
                            [this](const QString &method, const QList<AmfValue> &args, double) {
                                calls.append({method, args});
                            });
                });
        // Counts each publish of our own stream, so one that was stopped and started again shows
        // as two, which the final state alone would not tell.
        connect(relay(), &rtmp::LiveRelay::published, this,
                [this](const QString &, const QString &, const QString &name) {
                    if (name == kOwnStream)
                        ++ownPublishes;
                });
        // The bot comes in a few seconds after the server starts.
        run->server.advance(20000);
        QVERIFY(bot());
    }
    void cleanup() {
        // The run goes first, because its cameras were made by the devices. A test that made no
        // devices has nothing to reset here.
        run.reset();
        devices.reset();
    }

    void publishOnlyWhenAsked_data() {
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<int>("publishes");
        QTest::addColumn<bool>("publishedAtEnd");
        QTest::newRow("asked") << QStringList{"ask"} << 1 << true;
        QTest::newRow("asked twice") << QStringList{"ask", "ask"} << 1 << true;
        QTest::newRow("asked with the camera off") << QStringList{"off", "ask"} << 0 << false;
        QTest::newRow("off and on") << QStringList{"ask", "off", "on"} << 1 << false;
        QTest::newRow("off and on, asked again")
            << QStringList{"ask", "off", "on", "ask"} << 2 << true;
    }
    void publishOnlyWhenAsked() {
        QFETCH(QStringList, steps);
        QVERIFY(logIn());
        rtmp::NetStream *first = nullptr;
        for (const QString &step : std::as_const(steps)) {
            if (step == "ask") {
                QVERIFY(ask());
                first = first ? first : cams()->streamUp();
                // Published, when it was, before the next step.
                if (cams()->streamUp())
                    QTRY_VERIFY_WITH_TIMEOUT(cams()->streamUp()->live(), kNetworkWaitMs);
            } else {
                cams()->attaattacacam();
                QVERIFY(settle());
            }
        }
        QFETCH(bool, publishedAtEnd);
        QCOMPARE(cams()->streamUp() != nullptr, publishedAtEnd);
        QCOMPARE(cams()->statoPublisher(), publishedAtEnd ? "Stream Attivo" : "");
        QTRY_COMPARE_WITH_TIMEOUT(relay()->isPublished("videozorvel", "I_3_Zorvel_", kOwnStream),
                                  publishedAtEnd, kNetworkWaitMs);
        if (steps == QStringList{"ask", "ask"})
            QCOMPARE(cams()->streamUp(), first);
        QTEST(ownPublishes, "publishes");
        if (publishedAtEnd) {
            // Our camera's pictures reach the relay.
            QVERIFY(pump([this] { return cams()->streamUpSender()->videoTagsSent() > 5; }));
        }
    }

    void cameraOffTellsTheRoom() {
        QVERIFY(logIn());
        QVERIFY(ask());
        cams()->attaattacacam();
        QCOMPARE(chat()->txt_Mystatus->text(), "La tua cam è spenta");
        QVERIFY(!chat()->mycam->isVisible());
        QVERIFY(!cams()->mycamSource());
        QVERIFY(settle());
        QCOMPARE(callsOf("UserStreamStop").size(), 1);
        QCOMPARE(callsOf("UserStreamStop").first().args.value(0).toString(), "@Giulia88");
        QCOMPARE(callsOf("new_icon_Iph").last().args.value(0).toString(), "Donna");
        cams()->attaattacacam();
        QCOMPARE(chat()->txt_Mystatus->text(), "Stiamo attivando la tua cam");
        QCOMPARE(cams()->mycamSource(), cams()->personalCam());
        QVERIFY(settle());
        QCOMPARE(callsOf("new_icon_Iph").last().args.value(0).toString(), "DonnaC");
    }

    void cameraVanishesWhilePublished() {
        QVERIFY(logIn());
        QVERIFY(ask());
        QVERIFY(cams()->streamUp());
        emit cams()->personalCam()->failed(QStringLiteral("unplugged"));
        QVERIFY(!cams()->streamUp());
        QVERIFY(!cams()->mycamSource());
        QCOMPARE(chat()->txt_Mystatus->text(), "La tua cam è spenta");
        QTRY_VERIFY_WITH_TIMEOUT(!relay()->isPublished("videozorvel", "I_3_Zorvel_", kOwnStream),
                                 kNetworkWaitMs);
        // Asked again, nothing is published from a camera that is gone.
        QVERIFY(ask());
        QVERIFY(!cams()->streamUp());
    }

    void watchABotAndAUserWithoutCam() {
        QVERIFY(logIn());
        devserver::DemoBot *b = bot();
        QVERIFY(watchBot());
        QCOMPARE(cams()->nickCheGuardo(), b->profile().nick);
        QCOMPARE(chat()->User_selezionato->text(), b->profile().nick + " 30");
        QCOMPARE(chat()->txt_status->text(), "Loading...");
        QCOMPARE(cams()->streamDown()->bufferTime(), 1.0);
        QCOMPARE(cams()->videoSource(), cams()->streamDownPlayer());
        QCOMPARE(cams()->streamDownPlayer()->videoSize(), QSize(192, 162));
        const QList<Call> asked = callsOf("getUserStreamID");
        QCOMPARE(asked.size(), 1);
        QCOMPARE(asked.first().args.value(0).toString(), QString::number(b->userId()));

        QSignalSpy cleared(cams(), &CamsController::videoCleared);
        cams()->Selezioneuser("@Bruno77", false, "40", "99");
        QVERIFY(!cams()->streamDown());
        QVERIFY(!cams()->videoSource());
        QVERIFY(!cleared.isEmpty());
        QCOMPARE(chat()->txt_status->text(), "L'utente è senza cam");
        QCOMPARE(chat()->User_selezionato->text(), "@Bruno77 40");
        // The relay lost its player.
        QVERIFY(pump([&] {
            return relay()->playerCount("videozorvel", "I_3_Zorvel_",
                                        "I_3_Zorvel_" + b->profile().nick) == 0;
        }));
    }

    void streamStatusTexts() {
        QVERIFY(logIn());
        // Nobody publishes under that name.
        cams()->Selezioneuser("@Bruno77", true, "40", "99");
        QTRY_COMPARE_WITH_TIMEOUT(chat()->txt_status->text(), "Video Mancante", kNetworkWaitMs);
        // Without the video connection nothing is played.
        vars::videoConnection()->close();
        cams()->Selezioneuser("@Bruno77", true, "40", "99");
        QCOMPARE(chat()->txt_status->text(), "Video Down ");
        QVERIFY(!cams()->streamDown());
    }

    void reportAndAfter() {
        QVERIFY(logIn());
        devserver::DemoBot *b = bot();
        const QString nick = b->profile().nick;
        QVERIFY(watchBot());
        cams()->_cli_camFun();
        QVERIFY(cams()->_cli_cam());
        cams()->_cli_cam()->_abuse->click();
        QVERIFY(!cams()->_cli_cam());
        QCOMPARE(chat()->txt_status->text(), "Video segnalato");
        QCOMPARE(chat()->User_selezionato->text(), "");
        QVERIFY(!cams()->streamDown());
        QCOMPARE(run->client->alertTitle(), "Connecting");
        QCOMPARE(run->client->alertText(),
                 "L'utente: " + nick +
                     " è stato segnalato. Entro 24 ore lo staff verifica la tua segnalazione. In "
                     "ogni caso la sua cam non sarà più visibile per te!");
        QVERIFY(settle());
        const QList<Call> reports = callsOf("Iabuse");
        QCOMPARE(reports.size(), 1);
        QVERIFY(reports.first().args.value(0).isStrictArray());
        QCOMPARE(reports.first().args.value(0).size(), 2);
        QCOMPARE(reports.first().args.value(0).item(0).toString(), "@Giulia88");
        QCOMPARE(reports.first().args.value(0).item(1).toString(), "Video segnalato");
        QCOMPARE(run->server.server()->chat()->abuseReports().size(), 1);

        // From then on the reported user's cam is not played.
        cams()->Selezioneuser(nick, true, "30", QString::number(b->userId()));
        QCOMPARE(chat()->txt_status->text(), "Utente segnalato");
        QVERIFY(!cams()->streamDown());
        QCOMPARE(chat()->User_selezionato->text(), "");
        QVERIFY(settle());
        QCOMPARE(callsOf("getUserStreamID").size(), 1);
    }

    void restrictedCover() {
        QVERIFY(logIn());
        QVERIFY(run->moderation().setRestricted(myId(), true));
        QTRY_VERIFY_WITH_TIMEOUT(!vars::debug, kNetworkWaitMs);
        QVERIFY(watchBot());
        QVERIFY(!chat()->_video->isVisible());
        QVERIFY(!chat()->txt_status->isVisible());
        QCOMPARE(chat()->txt_sensibile->text(), kCover);
        // The first tap takes the cover away, the second opens the overlay.
        cams()->_cli_camFun();
        QVERIFY(chat()->_video->isVisible());
        QVERIFY(chat()->txt_status->isVisible());
        QCOMPARE(chat()->txt_sensibile->text(), "");
        QVERIFY(!cams()->_cli_cam());
        cams()->_cli_camFun();
        QVERIFY(cams()->_cli_cam());
        QCOMPARE(QPointF(cams()->_cli_cam()->x(), cams()->_cli_cam()->y()), QPointF(6, 35));
        cams()->_cli_cam()->back->click();
        QVERIFY(!cams()->_cli_cam());
        // A cam chosen anew is covered again.
        QVERIFY(watchBot());
        QVERIFY(!chat()->_video->isVisible());
        QCOMPARE(chat()->txt_sensibile->text(), kCover);
    }

    void zoom_data() {
        QTest::addColumn<bool>("keyboardOpen");
        QTest::newRow("keyboard closed") << false;
        QTest::newRow("keyboard open: refused") << true;
    }
    void zoom() {
        QFETCH(bool, keyboardOpen);
        QVERIFY(logIn());
        QVERIFY(watchBot());
        if (keyboardOpen)
            chat()->composer().onDisplayAreaChangeMove();
        QVERIFY(chat()->keyboardOpen() == keyboardOpen);
        cams()->_cli_camFun();
        QVERIFY(cams()->_cli_cam());
        cams()->_cli_cam()->_zoom->click();
        QVERIFY(!cams()->_cli_cam());
        QCOMPARE(cams()->zoomed(), !keyboardOpen);
        if (keyboardOpen) {
            QCOMPARE(chat()->_convideo->y(), 290);
            return;
        }
        QCOMPARE(QRectF(chat()->_convideo->x(), chat()->_convideo->y(), chat()->_convideo->width(),
                        chat()->_convideo->height()),
                 QRectF(0, 0, 800, 482));
        // The watched cam on top of the screen, the own preview above it.
        using Layer = StackingOrder::Layer;
        const QList<Layer> order = chat()->stacking()->order();
        QCOMPARE(order.mid(order.size() - 3),
                 (QList<Layer>{Layer::watchedCam, Layer::ownCam, Layer::dialogs}));
        // A tap on the zoomed cam gives the panel its place back.
        cams()->_cli_camFun();
        QCOMPARE(QRectF(chat()->_convideo->x(), chat()->_convideo->y(), chat()->_convideo->width(),
                        chat()->_convideo->height()),
                 QRectF(7, 31, 199, 166));
        QVERIFY(!cams()->_cli_cam());
    }

    void watchedUserLeavesWhileZoomed() {
        QVERIFY(logIn());
        devserver::DemoBot *b = bot();
        QVERIFY(watchBot());
        cams()->allargacam();
        QVERIFY(cams()->zoomed());
        b->leaveRoom(false);
        QTRY_COMPARE_WITH_TIMEOUT(chat()->txt_status->text(), "Video stop", kNetworkWaitMs);
        QVERIFY(!cams()->zoomed());
        QCOMPARE(chat()->_convideo->x(), 7);
        QCOMPARE(chat()->_convideo->width(), 199);
        QVERIFY(!cams()->streamDown());
        QCOMPARE(chat()->User_selezionato->text(), "");
        QCOMPARE(cams()->nickCheGuardo(), "");
    }

    void switchCameras_data() {
        QTest::addColumn<int>("cameras");
        QTest::newRow("two cameras") << 2;
        QTest::newRow("one camera: the alert") << 1;
    }
    void switchCameras() {
        QFETCH(int, cameras);
        media::MediaChoice choice;
        choice.synthetic = true;
        choice.syntheticCameras = cameras;
        run->newClient();
        devices = std::make_unique<media::MediaDevices>(choice, clientClock());
        run->client->modules.setMediaDevices(devices.get());
        QVERIFY(logIn());
        QCOMPARE(vars::idcam, cameras == 1 ? "0" : "1");
        QCOMPARE(cams()->personalCam()->index(), vars::idcam);
        QVERIFY(ask());
        QVERIFY(cams()->_switchCam() == (cameras == 1));
        if (cameras == 1) {
            QCOMPARE(run->client->alertTitle(), "Avviso");
            QCOMPARE(run->client->alertText(),
                     "Il tuo dispositivo non supporta la camera posteriore.!");
            QCOMPARE(cams()->personalCam()->index(), "0");
        } else {
            QCOMPARE(cams()->personalCam()->index(), "0");
            QCOMPARE(cams()->streamUpSender()->camera(), cams()->personalCam());
            QCOMPARE(cams()->mycamSource(), cams()->personalCam());
            QVERIFY(cams()->_switchCam());
            QCOMPARE(cams()->personalCam()->index(), "1");
        }
    }

    void ourStreamReadBack_data() {
        QTest::addColumn<bool>("microphone");
        QTest::addColumn<bool>("see");
        QTest::addColumn<QString>("audio");
        QTest::newRow("publishStream, microphone on") << true << false << "nellymoser";
        QTest::newRow("publishStream, microphone off") << false << false << "";
        QTest::newRow("publishStreamSee, microphone off") << false << true << "nellymoser";
    }
    void ourStreamReadBack() {
        QFETCH(bool, microphone);
        QFETCH(bool, see);
        QVERIFY(!rtmptest::ffmpegProgram().isEmpty());
        // The camera and the microphone in real time, as ffmpeg reads them.
        media::MediaChoice choice;
        choice.synthetic = true;
        run->newClient();
        devices = std::make_unique<media::MediaDevices>(choice, &realTime);
        run->client->modules.setMediaDevices(devices.get());
        QVERIFY(logIn());
        vars::gMIC = microphone;
        QVERIFY(ask(see));
        QVERIFY(cams()->streamUp());
        QTRY_VERIFY_WITH_TIMEOUT(cams()->streamUpSender()->videoTagsSent() > 0, kNetworkWaitMs);

        QTemporaryDir dir;
        const QString file = dir.filePath("own.flv");
        const QString url = QStringLiteral("rtmp://127.0.0.1:%1/videozorvel/I_3_Zorvel_/%2")
                                .arg(run->server.server()->rtmpPort())
                                .arg(kOwnStream);
        rtmptest::ToolProcess recorder;
        QVERIFY(recorder.start(rtmptest::ffmpegProgram(),
                               {"-hide_banner", "-loglevel", "error", "-nostdin", "-y", "-i", url,
                                "-t", "5", "-c", "copy", "-f", "flv", file}));
        QVERIFY2(recorder.waitForExit(90000), qPrintable(recorder.transcript()));
        QCOMPARE(recorder.exitCode(), 0);
        const mediatest::RecordedStream r = mediatest::probeRecording(file);
        QVERIFY2(r.ok, qPrintable(r.error));
        QCOMPARE(r.videoCodec, "flv1");
        QCOMPARE(r.width, 192);
        QCOMPARE(r.height, 162);
        QTEST(r.audioCodec, "audio");
        const QString figures = QStringLiteral("%1 frames in %2 s, %3 bytes/s, %4 audio packets")
                                    .arg(r.videoPackets)
                                    .arg(r.videoSeconds)
                                    .arg(r.videoBytesPerSecond())
                                    .arg(r.audioPackets);
        QVERIFY2(r.framesPerSecond() > 8.5 && r.framesPerSecond() < 11, qPrintable(figures));
        QVERIFY2(r.videoBytesPerSecond() <= 32768, qPrintable(figures));
        QVERIFY2((r.audioPackets > 0) == (microphone || see), qPrintable(figures));
    }

    // The watched cam's buffer running dry shows a short wait, not silence under a frozen
    // picture, and the status it replaced once it is full again; other statuses stay.
    void stallShowsAShortWait() {
        QVERIFY(logIn());
        QVERIFY(watchBot());
        QCOMPARE(chat()->txt_status->text(), "Loading...");
        emit cams()->streamDownPlayer()->stalledChanged(true);
        QCOMPARE(chat()->txt_status->text(), "Attendere...");
        emit cams()->streamDownPlayer()->stalledChanged(false);
        QCOMPARE(chat()->txt_status->text(), "Loading...");
        cams()->oStreamStatus("NetStream.Play.Stop");
        emit cams()->streamDownPlayer()->stalledChanged(true);
        QCOMPARE(chat()->txt_status->text(), "Video stop");
    }

    // The video server goes away under a client that publishes and watches, and comes back:
    // after the 30-second retry the watched cam plays again by itself, and the server's next
    // publishStream publishes the own cam again.
    void videoServerRestartBringsBothCamsBack() {
        QVERIFY(logIn());
        QVERIFY(ask());
        QTRY_VERIFY_WITH_TIMEOUT(cams()->streamUp() && cams()->streamUp()->live(), kNetworkWaitMs);
        devserver::DemoBot *b = bot();
        QVERIFY(watchBot());

        run->video1->close();
        QTRY_COMPARE_WITH_TIMEOUT(chat()->txt_status->text(), "Video Down ", kNetworkWaitMs);
        QCOMPARE(cams()->statoPublisher(), "");
        QVERIFY(!cams()->streamUp());
        QVERIFY(!cams()->streamDown());
        QCOMPARE(cams()->nickCheGuardo(), b->profile().nick);
        QVERIFY(chat()->session().connessione());

        QVERIFY(run->video1->open(run->video1->port()));
        clientClock()->advance(30000);
        QTRY_VERIFY_WITH_TIMEOUT(vars::videoConnection()->connected(), kNetworkWaitMs);
        QVERIFY(pump([this] {
            return cams()->streamDownPlayer() && cams()->streamDownPlayer()->picturesShown() > 2;
        }));
        QCOMPARE(cams()->nickCheGuardo(), b->profile().nick);
        QCOMPARE(callsOf("getUserStreamID").size(), 2);
        QVERIFY(ask());
        QVERIFY(cams()->streamUp());
        QCOMPARE(cams()->statoPublisher(), "Stream Attivo");
        QTRY_VERIFY_WITH_TIMEOUT(relay()->isPublished("videozorvel", "I_3_Zorvel_", kOwnStream),
                                 kNetworkWaitMs);
        QCOMPARE(ownPublishes, 2);
        QVERIFY(pump([this] { return cams()->streamUpSender()->videoTagsSent() > 5; }));
    }

    // A video server that takes the connection and never answers createStream: each stream is
    // given up after ten seconds on the clock, and the next tap or publishStream tries again.
    void streamsTheServerNeverAnswers_data() {
        QTest::addColumn<bool>("publishing");
        QTest::newRow("watching") << false;
        QTest::newRow("publishing") << true;
    }
    void streamsTheServerNeverAnswers() {
        QFETCH(bool, publishing);
        rtmptest::LoopbackServer mute;
        int created = 0;
        mute.onCommand = [&created](rtmp::RtmpSession *, const rtmp::CommandMessage &command) {
            if (command.name != QLatin1String("createStream"))
                return false;
            ++created;
            return true;
        };
        QVERIFY(mute.listen());
        QVERIFY(logIn());
        vars::videoConnection()->close();
        vars::videoConnection()->connect(mute.url("videozorvel/I_3_Zorvel_"),
                                         ChatSession::videoArgs());
        QTRY_VERIFY_WITH_TIMEOUT(vars::videoConnection()->connected(), kNetworkWaitMs);
        const auto start = [&] {
            if (publishing)
                return ask();
            cams()->Selezioneuser("@Bruno77", true, "40", "99");
            return true;
        };
        for (int attempt = 1; attempt <= 2; ++attempt) {
            QVERIFY(start());
            QTRY_COMPARE_WITH_TIMEOUT(created, attempt, kNetworkWaitMs);
            clientClock()->advance(9999);
            if (publishing) {
                QVERIFY(cams()->streamUp());
                QCOMPARE(cams()->statoPublisher(), "Stream Attivo");
            } else {
                QVERIFY(cams()->streamDown());
                QCOMPARE(chat()->txt_status->text(), "Loading...");
            }
            clientClock()->advance(1);
            if (publishing) {
                QVERIFY(!cams()->streamUp());
                QCOMPARE(cams()->statoPublisher(), "");
            } else {
                QVERIFY(!cams()->streamDown());
                QVERIFY(!cams()->videoSource());
                QCOMPARE(chat()->txt_status->text(), "Video Down ");
                QCOMPARE(cams()->nickCheGuardo(), "@Bruno77");
            }
        }
    }

    // nginx keeps one live stream per connection: with the setting on, the watched cam plays on
    // a connection of its own, so the client publishes and watches at once, and ffmpeg reads
    // its stream back.
    void publishAndWatchAtOnceThroughNginx() {
        if (!rtmptest::NginxServer::available())
            QSKIP("nginx with libnginx-mod-rtmp is not installed");
        QVERIFY(!rtmptest::ffmpegProgram().isEmpty());
        rtmptest::NginxServer nginx;
        QVERIFY2(nginx.start(), qPrintable(nginx.lastError()));
        media::MediaChoice choice;
        choice.synthetic = true;
        run->newClient();
        devices = std::make_unique<media::MediaDevices>(choice, &realTime);
        run->client->modules.setMediaDevices(devices.get());
        run->client->platform->settings.setPlayOnOwnConnection(true);
        vars::setHosts(QStringLiteral("127.0.0.1:%1").arg(run->server.server()->rtmpPort()),
                       QStringLiteral("127.0.0.1:%1").arg(nginx.port()), run->chat2->host(),
                       run->video2->host());
        QVERIFY(logIn());
        QVERIFY(vars::videoConnection()->uri().contains(QString::number(nginx.port())));

        // Another user's cam, published by ffmpeg.
        rtmptest::ToolProcess peer;
        QVERIFY(peer.start(rtmptest::ffmpegProgram(),
                           {"-hide_banner", "-loglevel", "error", "-nostdin", "-re", "-f", "lavfi",
                            "-i", "color=c=red:size=192x162:rate=10", "-t", "30", "-c:v", "flv",
                            "-g", "10", "-f", "flv",
                            nginx.url("videozorvel/I_3_Zorvel_/I_3_Zorvel_@Bruno77")}));
        QVERIFY(ask());
        QTRY_VERIFY_WITH_TIMEOUT(cams()->streamUp() && cams()->streamUp()->live(), kNetworkWaitMs);
        cams()->Selezioneuser("@Bruno77", true, "40", "99");
        QVERIFY(pump([this] {
            return cams()->streamDownPlayer() && cams()->streamDownPlayer()->picturesShown() > 2;
        }));

        QTemporaryDir dir;
        const QString file = dir.filePath("own.flv");
        rtmptest::ToolProcess recorder;
        QVERIFY(recorder.start(rtmptest::ffmpegProgram(),
                               {"-hide_banner", "-loglevel", "error", "-nostdin", "-y", "-i",
                                nginx.url("videozorvel/I_3_Zorvel_/" + kOwnStream), "-t", "3", "-c",
                                "copy", "-f", "flv", file}));
        QVERIFY2(recorder.waitForExit(90000), qPrintable(recorder.transcript()));
        QCOMPARE(recorder.exitCode(), 0);
        const mediatest::RecordedStream r = mediatest::probeRecording(file);
        QVERIFY2(r.ok, qPrintable(r.error));
        QCOMPARE(r.videoCodec, "flv1");
        QCOMPARE(r.width, 192);
        QVERIFY2(r.videoPackets >= 10, qPrintable(QString::number(r.videoPackets)));
        // And the watched cam went on meanwhile.
        const qint64 shown = cams()->streamDownPlayer()->picturesShown();
        QVERIFY(pump([&] { return cams()->streamDownPlayer()->picturesShown() > shown + 5; }));
        peer.stop();
    }

    // The private room panel's request, while the room list shows public rooms: the banner
    // shows the asked name, the label is the server's room.
    void privateRoomKeepsItsAskedName() {
        QVERIFY(logIn());
        // The test only makes sense while the list shows public rooms, so this is checked before
        // the request.
        QVERIFY(vars::statolocation);
        // The key is a space, a 1 and the name; the name alone is passed separately for display.
        const QString key = QStringLiteral(" 1Casa Nuova");
        chat()->cambiostanzapvt(key, "Casa Nuova");
        QTRY_VERIFY_WITH_TIMEOUT(chat()->labelstanza->text().startsWith("Sei nella stanza: "),
                                 kNetworkWaitMs);
        QCOMPARE(chat()->labelstanza->text(), "Sei nella stanza: Casa Nuova");
        QCOMPARE(vars::room, "Casa Nuova");
        QVERIFY(!vars::loc_room);
        // The expected label is built from the server's own text for this key, so it differs from
        // the asked name kept in vars::room.
        QCOMPARE(vars::roomlabel, utility::newroom(devserver::roomcatalog::privateRoomText(key)));
    }
};

QTEST_MAIN(tst_chat_cams)
#include "tst_chat_cams.moc"
