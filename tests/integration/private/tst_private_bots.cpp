#include "botcamera.h"
#include "botcrowd.h"
#include "clip_pvt.h"
#include "demobot.h"
#include "devserver.h"
#include "fotodown.h"
#include "manualclock.h"
#include "pvtclient.h"

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QTemporaryDir>
#include <QTest>

// A demo bot of the development server talks back privately and, with its third answer, sends a
// photo that opens in our viewer over HTTPS.
class tst_private_bots : public QObject {
    Q_OBJECT

    ManualClock serverClock;

    // Moves the bots' time on, letting the network deliver in between.
    void advance(qint64 ms) {
        // Moves in steps of 500 ms, so 20000 takes 40 rounds of events; a remainder is rounded up
        // to a whole step.
        for (qint64 done = 0; done < ms; done += 500) {
            serverClock.advance(500);
            QCoreApplication::processEvents();
        }
    }

private slots:
    void botAnswersAndSendsAPhoto() {
        QLoggingCategory::setFilterRules(QStringLiteral("zorvel.devserver.*.info=false"));
        QTemporaryDir state;
        devserver::ServerOptions options;
        options.stateDir = state.path();
        options.rtmpPort = options.webPort = options.adminPort = 0;
        options.botsPerRoom = 1;
        options.botVideo = QStringLiteral(ZORVEL_BINARY_DIR "/server/bot-camera.flv");
        devserver::DevServer server(options, &serverClock);
        QString error;
        QVERIFY2(server.start(&error), qPrintable(error));
        advance(20000);
        QCOMPARE(server.bots()->bots().size(), 1);
        const QString bot = server.bots()->bots().first()->profile().nick;
        QVERIFY(server.bots()->bots().first()->isPresent());

        PvtClient client(server.clientIniPath());
        QVERIFY(client.logIn(QStringLiteral("Anna")));
        QVERIFY(client.open(bot));
        client.send(QStringLiteral("ciao!"));
        QTRY_VERIFY_WITH_TIMEOUT(
            (advance(1000), PvtClient::plain(client.window()->_output()).contains(bot + ": ")),
            30000);
        for (const char *line : {"di dove sei?", "io di Roma"}) {
            advance(6000);
            client.send(QString::fromLatin1(line));
        }
        QTRY_VERIFY_WITH_TIMEOUT(
            (advance(1000),
             PvtClient::plain(client.window()->_output()).contains(" foto ricevuta da " + bot)),
            30000);
        QVERIFY(client.tapLastPhotoLink());
        fotoDown *viewer = client.window()->_fotoDown();
        QTRY_VERIFY_WITH_TIMEOUT(!viewer->picture().isNull(), 20000);
        QCOMPARE(viewer->titile->text(),
                 "Foto inviata da: " + clip_pvt::photoSender("_" + bot + "_1"));
        QCOMPARE(viewer->shownRect(), QRectF(70, 77, 450, 360));
    }
};

QTEST_MAIN(tst_private_bots)
#include "tst_private_bots.moc"
