#include "chatdirectory.h"
#include "audiooutput.h"
#include "clip_opzioni.h"
#include "directoriesrun.h"
#include "login.h"
#include "memorypreferencesstore.h"
#include "optionsmodule.h"
#include "opzionimedia.h"
#include "sfondochat.h"
#include "smileypictures.h"
#include "soundvolume.h"
#include "vars.h"

#include <QImage>
#include <QTest>

// The options screen against the development server: each switch changes what it says on the
// real objects, as the room and the server see it.
class tst_options_server : public QObject {
    Q_OBJECT

    opzioniMedia media;
    std::unique_ptr<optionsModule> options;
    std::unique_ptr<directoriesRun> d;
    WireClient *bruno = nullptr;

    sfondochat *chat() const { return d->chat(); }
    clip_opzioni *open() {
        chat()->create_opzioni_list();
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

    void privateMessagesBlocked() {
        clip_opzioni *screen = open();
        flip(screen->group0);
        QVERIFY(chat()->bloccaPvt);
        screen->back->click();
        QVERIFY(open()->group0->isChecked());
    }
};

QTEST_MAIN(tst_options_server)
#include "tst_options_server.moc"
