#include "audiooutput.h"
#include "botcamera.h"
#include "botcrowd.h"
#include "chatdirectory.h"
#include "clip_opzioni.h"
#include "demobot.h"
#include "directoriesrun.h"
#include "login.h"
#include "manualclock.h"
#include "memorypreferencesstore.h"
#include "moderation.h"
#include "netconnection.h"
#include "netstream.h"
#include "optionsmodule.h"
#include "opzionimedia.h"
#include "pulseserver.h"
#include "sfondochat.h"
#include "smileypictures.h"
#include "soundvolume.h"
#include "streamplayer.h"
#include "vars.h"

#include <QImage>
#include <QProcess>
#include <QTest>

#include <cmath>
#include <functional>

// The options screen against the development server: each switch changes what it says on the
// real objects, as the room and the server see it.
class tst_options_server : public QObject {
    Q_OBJECT

    opzioniMedia media;
    std::unique_ptr<optionsModule> options;
    std::unique_ptr<directoriesRun> d;
    WireClient *bruno = nullptr;

    mediatest::PulseServer pulse;
    bool havePulse = false;

    sfondochat *chat() const { return d->chat(); }
    CamsController *cams() const { return chat()->cams(); }
    // Lets both clocks run (the bots' cams, our camera and microphone) until done holds.
    bool pump(const std::function<bool()> &done) {
        return QTest::qWaitFor(
            [&] {
                d->run->server.advance(100, 100);
                d->run->client->platform->manualClock->advance(100);
                return done();
            },
            kNetworkWaitMs);
    }
    // The root mean square of a second of what the sound server's output plays, recorded from
    // its monitor.
    double outputLevel() {
        QProcess rec;
        rec.start("parec", {"-d", "zorvel_out.monitor", "--raw", "--format=s16le", "--rate=11025",
                            "--channels=1", "--latency-msec=50"});
        if (!rec.waitForStarted(10000))
            return -1;
        QByteArray bytes;
        // Half a second to let the stream settle, then a second to measure.
        const int skip = 11025, want = 11025 * 2;
        pump([&] {
            bytes += rec.readAllStandardOutput();
            return bytes.size() >= skip + want;
        });
        rec.kill();
        rec.waitForFinished(5000);
        if (bytes.size() < skip + want)
            return -1;
        const auto *samples = reinterpret_cast<const qint16 *>(bytes.constData() + skip);
        double sum = 0;
        for (int i = 0; i < want / 2; ++i)
            sum += double(samples[i]) * samples[i];
        return std::sqrt(sum / (want / 2));
    }
    clip_opzioni *open() {
        chat()->panels().create_opzioni_list();
        auto *screen = qobject_cast<clip_opzioni *>(chat()->panel());
        if (screen)
            screen->shown();
        return screen;
    }
    static void flip(ScreenControl *control) { control->toggle(!control->isChecked()); }
    void say(const QString &text) {
        chat()->_input->setText(text);
        chat()->sendBTN->click();
        d->run->client->platform->manualClock->advance(10000);
    }
    QString lastLineTo(WireClient *wire) const {
        const QList<WireClient::Call> lines = wire->of("receive_message");
        return lines.isEmpty() ? QString() : lines.last().args.value(0).item(1).toString();
    }
    QString serverStatus(const QString &nick) const {
        const auto *user = d->run->server.server()->chat()->directory().find(d->run->idOf(nick));
        return user ? user->status : QString();
    }

private slots:
    void initTestCase() {
        // Before anything touches Qt Multimedia.
        havePulse = mediatest::PulseServer::available() && pulse.start();
    }

    void init() {
        options = std::make_unique<optionsModule>(media);
        d = std::make_unique<directoriesRun>();
        QVERIFY(d->start(0, {options.get()}));
        bruno = d->run->peer("@Bruno77");
        QVERIFY(bruno);
        QVERIFY(d->run->logIn());
    }
    void cleanup() {
        d.reset();
        options.reset();
        // The volume is the process's, as on the device.
        media::SoundVolume::instance()->setVolume(1);
    }

    void textStyleReachesTheRoom() {
        clip_opzioni *screen = open();
        flip(screen->group8);
        flip(screen->group9);
        screen->group10->click();
        screen->setValue(100, 300);
        const QString colour =
            clip_opzioni::colorText(QImage(smiley::picturePath("piker")).pixelColor(100, 300));
        QCOMPARE(vars::color, colour);
        screen->back->click();
        say("ciao");
        QTRY_COMPARE(lastLineTo(bruno), "<i><b><font color='" + colour + "'>ciao</font></b></i>");
        // And plain again.
        screen = open();
        flip(screen->group8);
        flip(screen->group9);
        screen->back->click();
        say("di nuovo");
        QTRY_COMPARE(lastLineTo(bruno), "<font color='" + colour + "'>di nuovo</font>");
    }

    void readFilter() {
        WireClient *marta = d->run->peer("@Marta90", "I_3_Zorvel_", "DonnaC");
        QVERIFY(marta);
        clip_opzioni *screen = open();
        flip(screen->group22);
        QCOMPARE(vars::filterRullo, "Donna");
        screen->back->click();
        bruno->call("message", {"<font color='#000000'>sono Bruno</font>"});
        marta->call("message", {"<font color='#000000'>sono Marta</font>"});
        QVERIFY(d->run->client->waitForOutput("@Marta90: sono Marta"));
        // Bruno's line came first: it is not shown.
        QVERIFY(!d->run->client->output().contains("sono Bruno"));
        screen = open();
        flip(screen->group20);
        screen->back->click();
        bruno->call("message", {"<font color='#000000'>di nuovo Bruno</font>"});
        QVERIFY(d->run->client->waitForOutput("@Bruno77: di nuovo Bruno"));
    }

    void cameraSwitch() {
        QCOMPARE(serverStatus("@Giulia88"), "DonnaC");
        clip_opzioni *screen = open();
        flip(screen->group3);
        QVERIFY(!screen->group3->isChecked());
        QTRY_COMPARE(serverStatus("@Giulia88"), "Donna");
        // Without the camera the microphone and the front camera spring back.
        flip(screen->group5);
        QVERIFY(screen->group5->isChecked());
        QVERIFY(vars::gMIC);
        flip(screen->group3);
        QTRY_COMPARE(serverStatus("@Giulia88"), "DonnaC");
        QVERIFY(screen->group3->isChecked());
    }

    void nickNotKept() {
        clip_opzioni *screen = open();
        flip(screen->group1);
        QCOMPARE(
            d->run->client->platform->memoryStore("zorvel")->deviceContents().value("nick_privacy"),
            true);
        screen->back->click();
        // Back at the login screen, the stored nick is not filled in.
        d->run->client->root->onBackKey();
        QTRY_VERIFY(d->run->client->loginScreen());
        QVERIFY(d->run->client->loginScreen()->inputName->text() != "Giulia88");
        QCOMPARE(d->run->client->loginScreen()->inputName->text(), "Il tuo nome");
    }

    void soundOfTheWholeApp() {
        // An output as the watched cam plays through, made before the switch moves.
        media::AudioOutput output;
        QCOMPARE(output.volume(), 1.0);
        clip_opzioni *screen = open();
        flip(screen->group6);
        QVERIFY(!vars::gAUDIO);
        QCOMPARE(media::SoundVolume::instance()->volume(), 0.0);
        QCOMPARE(output.volume(), 0.0);
        // It outlives a return to the login screen.
        screen->back->click();
        d->run->client->root->onBackKey();
        QTRY_VERIFY(d->run->client->loginScreen());
        QVERIFY(!vars::gAUDIO);
        QCOMPARE(media::AudioOutput().volume(), 0.0);
    }

    // The microphone switch on a live outgoing stream: its sound stops and comes back, as a
    // player of the stream on the relay receives it.
    void microphoneOnTheWire() {
        QVERIFY(d->run->moderation().askToPublish(d->run->idOf("@Giulia88")));
        QVERIFY(pump([this] { return cams()->streamUp() && cams()->streamUp()->live(); }));
        rtmp::NetConnection viewer;
        viewer.connect(QStringLiteral("rtmp://127.0.0.1:%1/videozorvel/I_3_Zorvel_")
                           .arg(d->run->server.server()->rtmpPort()),
                       {"@viewer", ""});
        QTRY_VERIFY_WITH_TIMEOUT(viewer.connected(), kNetworkWaitMs);
        rtmp::NetStream down(&viewer);
        int audio = 0, video = 0;
        connect(&down, &rtmp::NetStream::audioMessage, this, [&] { ++audio; });
        connect(&down, &rtmp::NetStream::videoMessage, this, [&] { ++video; });
        down.play("I_3_Zorvel_@Giulia88");
        QVERIFY(pump([&] { return audio > 10 && video > 10; }));

        clip_opzioni *screen = open();
        flip(screen->group5);
        QVERIFY(!vars::gMIC);
        // What was on its way has come after a second of pictures; then no sound at all.
        int mark = video;
        QVERIFY(pump([&] { return video > mark + 10; }));
        const int silentFrom = audio;
        mark = video;
        QVERIFY(pump([&] { return video > mark + 30; }));
        QCOMPARE(audio, silentFrom);

        flip(screen->group5);
        QVERIFY(vars::gMIC);
        QVERIFY(pump([&] { return audio > silentFrom + 10; }));
    }

    // "Attiva Audio" off: the watched cam's sound no longer reaches the speaker.
    void soundOffSilencesTheWatchedCam() {
        if (!havePulse)
            QSKIP("pulseaudio is not installed (scripts/deps/media.txt)");
        d.reset();
        d = std::make_unique<directoriesRun>();
        QVERIFY(d->start(1, {options.get()}));
        d->run->server.advance(20000);
        QVERIFY(d->run->logIn());
        devserver::DemoBot *bot = nullptr;
        for (devserver::DemoBot *b : d->run->server.server()->bots()->bots())
            bot = b->isPresent() ? b : bot;
        QVERIFY(bot);
        cams()->Selezioneuser(bot->profile().nick, true, bot->profile().age,
                              QString::number(bot->userId()));
        QVERIFY(pump([this] {
            return cams()->streamDownPlayer() &&
                   cams()->streamDownPlayer()->audioOutput()->framesWritten() > 11025;
        }));
        const double on = outputLevel();
        QVERIFY2(on > 500, qPrintable(QString::number(on)));

        clip_opzioni *screen = open();
        flip(screen->group6);
        QVERIFY(!vars::gAUDIO);
        const qint64 written = cams()->streamDownPlayer()->audioOutput()->framesWritten();
        const double off = outputLevel();
        // The samples still flow to the device, silenced.
        QVERIFY(cams()->streamDownPlayer()->audioOutput()->framesWritten() > written);
        QVERIFY2(off < 20, qPrintable(QString::number(off)));

        flip(screen->group6);
        const double back = outputLevel();
        QVERIFY2(back > 500, qPrintable(QString::number(back)));
    }

    void privateMessagesBlocked() {
        clip_opzioni *screen = open();
        flip(screen->group0);
        QVERIFY(chat()->bloccaPvt());
        screen->back->click();
        QVERIFY(open()->group0->isChecked());
    }
};

QTEST_MAIN(tst_options_server)
#include "tst_options_server.moc"
