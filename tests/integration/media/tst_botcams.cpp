// The demo bots' live cams: asked to publish, a bot encodes its synthetic camera with its nick
// drawn in and a tone through the media library, and a client plays it through the relay.
#include "bitmapfont.h"
#include "chatdirectory.h"
#include "chatservice.h"
#include "chatuser.h"
#include "devserver.h"
#include "mediatestsupport.h"
#include "moderation.h"
#include "netconnection.h"
#include "netstream.h"
#include "serveroptions.h"
#include "streamplayer.h"

#include <QLoggingCategory>
#include <QTemporaryDir>
#include <QTest>

using namespace media;

class TestBotCams : public QObject {
    Q_OBJECT

private slots:
    void botPublishesItsOwnCamera();
};

void TestBotCams::botPublishesItsOwnCamera() {
    QLoggingCategory::setFilterRules("zorvel.devserver.*.info=false");
    QTemporaryDir dir;
    devserver::ServerOptions options;
    options.stateDir = dir.path();
    options.rtmpPort = 0;
    options.webPort = 0;
    options.adminPort = 0;
    options.botsPerRoom = 1;
    devserver::DevServer server(options);
    QString error;
    QVERIFY2(server.start(&error), qPrintable(error));
    QTRY_VERIFY_WITH_TIMEOUT(!server.chat()->directory().all().isEmpty(), 30000);
    const devserver::ChatUser *bot = server.chat()->directory().all().first();
    const QString nick = bot->nick;
    QVERIFY(nick.startsWith('@'));
    QVERIFY(server.moderation()->askToPublish(bot->id, true));

    rtmp::NetConnection connection;
    connection.connect(
        QStringLiteral("rtmp://127.0.0.1:%1/videozorvel/I_3_Zorvel_").arg(server.rtmpPort()),
        {"@viewer", ""});
    QTRY_VERIFY_WITH_TIMEOUT(connection.connected(), 30000);
    rtmp::NetStream down(&connection);
    down.setBufferTime(1);
    StreamPlayer player(&down);
    player.setSoundEnabled(false);
    QList<AudioBuffer> sound;
    connect(&player, &StreamPlayer::audioDecoded, this, [&](const AudioBuffer &b) { sound << b; });
    down.play("I_3_Zorvel_" + nick);
    QTRY_VERIFY_WITH_TIMEOUT(player.picturesDecoded() >= 15, 30000);
    QTRY_VERIFY_WITH_TIMEOUT(mediatest::joined(sound).frames() >= 44100 * 2, 30000);

    QCOMPARE(player.videoCodec(), 2);  // Sorenson H.263
    QCOMPARE(player.audioFormat(), 6); // Nellymoser
    QCOMPARE(player.failures(), 0);
    QCOMPARE(player.videoSize(), QSize(192, 162));
    // The nick stands in white on a black box at the top left.
    const QImage picture = player.frame();
    const QRect label(3, 2, bitmapfont::textWidth(nick, 2), bitmapfont::glyphHeight * 2);
    int white = 0, dark = 0;
    for (int y = label.top(); y <= label.bottom(); ++y) {
        for (int x = label.left(); x <= label.right(); ++x) {
            const int v = qGray(picture.pixel(x, y));
            white += v > 170;
            dark += v < 70;
        }
    }
    QVERIFY2(white > 40 && dark > 40, qPrintable(QStringLiteral("%1 %2").arg(white).arg(dark)));
    // Its tone is lower than a test tone.
    const double frequency = mediatest::toneFrequency(mediatest::joined(sound));
    QVERIFY2(qAbs(frequency - 330) < 330 * 0.05, qPrintable(QString::number(frequency)));
}

QTEST_GUILESS_MAIN(TestBotCams)
#include "tst_botcams.moc"
