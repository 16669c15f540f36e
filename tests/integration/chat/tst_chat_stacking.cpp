#include "approot.h"
#include "botcamera.h"
#include "botcrowd.h"
#include "chatrun.h"
#include "cli_cam.h"
#include "demobot.h"
#include "manualclock.h"
#include "netconnection.h"
#include "netstream.h"
#include "panelframe.h"
#include "sfondochat.h"
#include "stackingorder.h"
#include "streamplayer.h"
#include "utility.h"
#include "vars.h"

#include <QLoggingCategory>
#include <QRandomGenerator>
#include <QTest>
#include <functional>

using Layer = StackingOrder::Layer;

// What lies over what on the chat screen while a user zooms the cam of a demo bot, opens and
// closes the panels, the overlay and the smiley picker, and alerts come: the zoomed cam on top
// of the screen, the overlay over the cam it serves, an open panel over the banner, the
// network-loss dialogs and the alert above everything, however long it goes on.
class tst_chat_stacking : public QObject {
    Q_OBJECT

    std::unique_ptr<ChatRun> run;

    sfondochat *chat() const { return run->client->chat(); }
    CamsController *cams() const { return chat()->cams(); }
    StackingOrder *stacking() const { return chat()->stacking(); }
    int z(Layer layer) const { return stacking()->z(layer); }
    QList<ScreenControl *> panelButtons() const {
        return {chat()->panels()._btn_usr, chat()->panels()._btn_msg, chat()->panels()._btn_room,
                chat()->panels()._audio};
    }

    bool pump(const std::function<bool()> &done) {
        return QTest::qWaitFor(
            [&] {
                run->server.advance(100, 100);
                run->client->platform->manualClock->advance(100);
                return done();
            },
            kNetworkWaitMs);
    }
    bool watchBot() {
        devserver::DemoBot *bot = nullptr;
        for (devserver::DemoBot *b : run->server.server()->bots()->bots()) {
            if (b->isPresent() && !bot)
                bot = b;
        }
        if (!bot)
            return false;
        cams()->Selezioneuser(bot->profile().nick, true, QStringLiteral("30"),
                              QString::number(bot->userId()));
        return pump([this] {
            return cams()->streamDownPlayer() &&
                   cams()->streamDownPlayer()->picturesDecoded() > 0 &&
                   cams()->streamDown()->live();
        });
    }
    // A tap on the cam, then on the overlay's zoom control.
    void zoom() {
        cams()->_cli_camFun();
        QVERIFY(cams()->_cli_cam());
        cams()->_cli_cam()->_zoom->click();
        QVERIFY(cams()->zoomed());
    }
    void closePanel() {
        auto *frame = qobject_cast<panelFrame *>(chat()->panel());
        QVERIFY(frame);
        frame->back->click();
        QVERIFY(!chat()->panel());
    }

    // The order the screen must keep, whatever came before.
    void checkOrder() {
        const int top = StackingOrder::count() - 1;
        QList<int> seen;
        for (Layer layer : stacking()->order())
            seen.append(z(layer));
        for (int i = 0; i <= top; ++i)
            QCOMPARE(seen.value(i, -1), i);
        // Alerts and dialogs over the screen.
        QCOMPARE(z(Layer::dialogs), top);
        QCOMPARE(z(Layer::chat), 0);
        if (QObject *dialog = run->client->root->alertScreen()) {
            DisplayList *stage = run->client->root->stack();
            QVERIFY(stage->indexOf(dialog) > stage->indexOf(chat()));
        }
        // The zoomed cam on top of the screen, the own preview over it.
        if (cams()->zoomed()) {
            QCOMPARE(z(Layer::ownCam), top - 1);
            QCOMPARE(z(Layer::watchedCam), top - 2);
        }
        // The overlay over the cam it serves, wherever the keyboard put the cams.
        if (cams()->_cli_cam()) {
            QVERIFY(z(Layer::camOverlay) > z(Layer::watchedCam));
            QVERIFY(z(Layer::camOverlay) > z(Layer::ownCam));
        }
        // An open panel over the banner and the picker, unless a zoomed cam covers it all.
        if (chat()->panel() && !cams()->zoomed()) {
            QVERIFY(z(Layer::panel) > z(Layer::banner));
            QVERIFY(z(Layer::panel) > z(Layer::smileyPicker));
        }
        if (!chat()->panel() && chat()->_info_room->isVisible() && !cams()->zoomed())
            QVERIFY(z(Layer::banner) > z(Layer::panel));
    }

private slots:
    void initTestCase() { QLoggingCategory::setFilterRules("zorvel.*.info=false"); }

    void init() {
        run = std::make_unique<ChatRun>();
        QVERIFY(run->start(1));
        // The bot comes in a few seconds after the server starts.
        run->server.advance(20000);
        run->newClient();
        QVERIFY(run->logIn());
        QVERIFY(pump([] { return vars::videoConnection()->connected(); }));
        QVERIFY(watchBot());
    }
    void cleanup() { run.reset(); }

    // Thirteen zooms used to lift the cam over the overlay's fixed level: the overlay opened
    // under it and "Segnala" reported nobody.
    void overlayOverTheCamAfterManyZooms() {
        for (int i = 0; i < 16; ++i) {
            zoom();
            cams()->_cli_camFun();
            QVERIFY(!cams()->zoomed());
        }
        cams()->_cli_camFun();
        QVERIFY(cams()->_cli_cam());
        QVERIFY(z(Layer::camOverlay) > z(Layer::watchedCam));
        QVERIFY(z(Layer::camOverlay) > z(Layer::ownCam));
        // And a zoomed cam stays under the network-loss dialogs.
        cams()->_cli_cam()->_zoom->click();
        chat()->netStatusLose();
        QVERIFY(z(Layer::dialogs) > z(Layer::ownCam));
        QVERIFY(z(Layer::ownCam) > z(Layer::watchedCam));
    }

    // Every close used to lift the banner by one over the panel's fixed level.
    void panelOverTheBannerAfterManyCloses() {
        for (int i = 0; i < 30; ++i) {
            panelButtons().at(i % 4)->click();
            QVERIFY(z(Layer::panel) > z(Layer::banner));
            closePanel();
            QVERIFY(z(Layer::banner) > z(Layer::panel));
        }
        chat()->panels()._btn_room->click();
        QVERIFY(z(Layer::panel) > z(Layer::banner));
        QCOMPARE(z(Layer::panel), StackingOrder::count() - 2);
    }

    // The zoom puts the cam on top of the screen, over a panel that is open.
    void zoomedCamOverAnOpenPanel() {
        chat()->panels()._btn_usr->click();
        QVERIFY(chat()->panel());
        zoom();
        QVERIFY(z(Layer::watchedCam) > z(Layer::panel));
        QVERIFY(z(Layer::ownCam) > z(Layer::watchedCam));
        checkOrder();
        // Back in its place the cam stays where it was raised; the panel works on.
        cams()->_cli_camFun();
        closePanel();
        checkOrder();
    }

    void randomUse_data() {
        QTest::addColumn<quint32>("seed");
        for (quint32 seed : {3u, 1913u, 280728u})
            QTest::addRow("seed %u", seed) << seed;
    }
    void randomUse() {
        QFETCH(quint32, seed);
        QRandomGenerator random(seed);
        int zooms = 0, panels = 0, alerts = 0;
        for (int step = 0; step < 1000; ++step) {
            const bool zoomed = cams()->zoomed();
            switch (random.bounded(9)) {
            case 0: // a tap on the cam: the overlay, or back from the zoom
                cams()->_cli_camFun();
                break;
            case 1: // the overlay's zoom, or a zoom straight away
                if (!zoomed && !chat()->keyboardOpen()) {
                    if (!cams()->_cli_cam())
                        cams()->_cli_camFun();
                    if (cams()->_cli_cam()) {
                        cams()->_cli_cam()->_zoom->click();
                        zooms += cams()->zoomed() ? 1 : 0;
                    }
                }
                break;
            case 2: // the overlay's back control
                if (cams()->_cli_cam())
                    cams()->_cli_cam()->back->click();
                break;
            case 3: // a menu button; the zoomed cam covers the rail
                if (!zoomed) {
                    panels += chat()->panel() ? 0 : 1;
                    panelButtons().at(random.bounded(4))->click();
                }
                break;
            case 4: // the open panel's back control
                if (!zoomed && chat()->panel())
                    closePanel();
                break;
            case 5: // the smiley button, or the picker closing
                if (!zoomed) {
                    if (chat()->composer().smileyBox() && random.bounded(2))
                        chat()->composer().removeboxsmile();
                    else
                        chat()->btn_add_smi->click();
                }
                break;
            case 6: // the device's network changed
                if (random.bounded(4) == 0) {
                    chat()->netStatusLose();
                    ++alerts;
                }
                break;
            case 7: // an alert over the screen, or its close control
                if (run->client->root->alertScreen() && random.bounded(2)) {
                    run->client->root->newalert()->myclose();
                } else {
                    run->client->root->newalert()->alertWindow(
                        QStringLiteral("Il tuo dispositivo non supporta la camera posteriore.!"),
                        QStringLiteral("Avviso"), true);
                    ++alerts;
                }
                break;
            case 8: // the soft keyboard over the input, or closing
                if (!zoomed) {
                    if (chat()->keyboardOpen())
                        chat()->composer().onDisplayAreaChange();
                    else if (chat()->_input->isVisible())
                        chat()->composer().onDisplayAreaChangeMove();
                }
                break;
            }
            checkOrder();
            if (QTest::currentTestFailed()) {
                qWarning() << "at step" << step;
                return;
            }
        }
        // The mix went through every kind of step.
        QVERIFY(zooms > 10);
        QVERIFY(panels > 10);
        QVERIFY(alerts > 10);
    }
};

QTEST_MAIN(tst_chat_stacking)
#include "tst_chat_stacking.moc"
