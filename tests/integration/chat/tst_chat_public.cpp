#include "chatrun.h"
#include "manualclock.h"
#include "moderation.h"
#include "netconnection.h"
#include "sfondochat.h"
#include "textrenderer.h"
#include "vars.h"
#include "zorvelsmiley.h"

#include <QTest>

using rtmp::AmfValue;

// The public chat against the development server: a typed line through the filters and the
// wrappers to another user and back, the flood notices, and what the screen does with the
// lines the room sends.
class tst_chat_public : public QObject {
    Q_OBJECT

    std::unique_ptr<ChatRun> run;
    // Not deleted here: init() takes a new one from each new run before a test body uses it.
    WireClient *bruno = nullptr;

    // Null until the client has logged in, so a test calls run->logIn() before this or say().
    sfondochat *chat() const { return run->client->chat(); }
    ManualClock *clock() const { return run->client->platform->manualClock; }

    // Types and sends a line, then lets the clock move on so the next one is not too fast.
    void say(const QString &text) {
        chat()->_input->setText(text);
        chat()->sendBTN->click();
        clock()->advance(10000);
    }
    // What bruno's client got with receive_message, as [nick, line, status].
    QStringList lastLine() const {
        // An empty list is a normal answer while nothing has arrived. Callers poll with it, and
        // value(1) on it gives an empty string instead of reading out of range.
        const QList<WireClient::Call> lines = bruno->of("receive_message");
        if (lines.isEmpty())
            return {};
        const AmfValue message = lines.last().args.value(0);
        return {message.item(0).toString(), message.item(1).toString(), message.item(2).toString()};
    }
    int linesTo(WireClient *wire) const { return int(wire->of("receive_message").size()); }
    // Bypasses the client's filters and font wrapper, so the server gets exactly the text given
    // here.
    void brunoSays(const QString &line) { bruno->call("message", {line}); }

private slots:
    void init() {
        run = std::make_unique<ChatRun>();
        QVERIFY(run->start());
        run->newClient();
        bruno = run->peer("@Bruno77");
        QVERIFY(bruno);
    }
    void cleanup() { run.reset(); }

    void roundTrip_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("bold");
        QTest::addColumn<bool>("italic");
        QTest::addColumn<QString>("color");
        QTest::addColumn<QString>("sent");
        QTest::newRow("plain") << "ciao :smile:" << false << false << "0x000000"
                               << "<font color='0x000000'>ciao :smile:</font>";
        QTest::newRow("bold, italic and a colour")
            << "ciao" << true << true << "#CC0066"
            << "<i><b><font color='#CC0066'>ciao</font></b></i>";
        QTest::newRow("trimmed, ampersand spaced") << "  tu&io  " << false << false << "0x000000"
                                                   << "<font color='0x000000'>tu & io</font>";
        QTest::newRow("markup escaped") << "<b>forte</b>" << false << false << "0x000000"
                                        << "<font color='0x000000'>&lt;b&gt;forte&lt;/b&gt;</font>";
        QTest::newRow("icon codes renamed")
            << "bright :warning: left FoToSend" << false << false << "0x000000"
            << "<font color='0x000000'>bRight :Warning: Left FoToSenD</font>";
        QTest::newRow("control characters removed")
            << QString("a\rb\bc") + QChar(12288) + "d" << false << false << "0x000000"
            << "<font color='0x000000'>abcd</font>";
        QTest::newRow("blocklist") << "scrivimi su skype" << false << false << "0x000000"
                                   << "<font color='0x000000'>Zorvel - diffondete il verbo</font>";
        QTest::newRow("301 characters")
            << QString(301, 'x') << false << false << "0x000000"
            << "<font color='0x000000'>" + QString(300, 'x') + "...</font>";
    }
    void roundTrip() {
        QFETCH(QString, typed);
        QFETCH(bool, bold);
        QFETCH(bool, italic);
        QFETCH(QString, color);
        QFETCH(QString, sent);
        vars::bold = bold;
        vars::italic = italic;
        vars::color = color;
        QVERIFY(run->logIn());
        say(typed);
        QTRY_COMPARE_WITH_TIMEOUT(lastLine(), (QStringList{"@Giulia88", sent, "DonnaC"}),
                                  kNetworkWaitMs);
        QCOMPARE(chat()->_input->text(), "");
        // Shown only when it comes back from the server, with the sender's icon.
        QVERIFY(run->client->waitForOutput("@Giulia88: "));
        // The video server's notice may land after the line: look for the line itself.
        const QString expected =
            smiley::converStringToRich(":DonnaC: <FONT COLOR='#000000'><B>@Giulia88: </B>" + sent +
                                       "</FONT>")
                .mess;
        QStringList shown;
        for (const smiley::RichLine &line : chat()->outputBuffer().bufferAll())
            if (line.mess.contains("@Giulia88: "))
                shown << line.mess;
        QCOMPARE(shown, QStringList{expected});
    }

    void floodNotices() {
        QVERIFY(run->logIn());
        // send_msg() is called directly because say() would move the clock by 10000 and the second
        // line would no longer be too fast.
        chat()->_input->setText("primo");
        chat()->send_msg();
        clock()->advance(300);
        chat()->_input->setText("secondo");
        chat()->send_msg();
        QVERIFY(run->client->waitForOutput("@Giulia88 non scrivere cosi veloce riposati.!!"));
        // Moves past the speed limit, so that from here on only the repetition rule can refuse a
        // line.
        clock()->advance(10000);
        // Two equal lines in a row are still accepted; the third, sent after the loop, draws the
        // notice.
        for (int i = 0; i < 2; ++i)
            say("sempre uguale");
        say("sempre uguale");
        QVERIFY(run->client->waitForOutput(
            "@Giulia88 non scrivere sempre le stesse cose mettici un po' di fantasia"));
        // Bruno saw "primo" and the line twice, nothing refused: a last line closes the count.
        say("fine");
        QTRY_COMPARE_WITH_TIMEOUT(lastLine().value(1), "<font color='0x000000'>fine</font>",
                                  kNetworkWaitMs);
        // "primo", "sempre uguale" twice and "fine" make 4; "secondo" and the third repetition
        // never left the client.
        QCOMPARE(linesTo(bruno), 4);
    }

    void ignoreAndSexFilter_data() {
        QTest::addColumn<QStringList>("ignored");
        QTest::addColumn<QString>("filter");
        QTest::addColumn<bool>("shown");
        QTest::newRow("everyone") << QStringList{} << "Tutti" << true;
        QTest::newRow("ignored") << QStringList{"@Bruno77"} << "Tutti" << false;
        QTest::newRow("men only") << QStringList{} << "Uomo" << true;
        // Bruno counts as a man, so this filter hides him. Her own line must still appear under
        // every filter, since the test waits for it.
        QTest::newRow("women only") << QStringList{} << "Donna" << false;
    }
    void ignoreAndSexFilter() {
        QFETCH(QStringList, ignored);
        QFETCH(QString, filter);
        QFETCH(bool, shown);
        QVERIFY(run->logIn());
        // Both are set before Bruno speaks, so that his line meets them when it arrives.
        vars::ignorautente = ignored;
        vars::filterRullo = filter;
        brunoSays("<font color='#000000'>ciao Giulia</font>");
        // A line of her own afterwards shows that everything before it has arrived.
        say("eccomi");
        QVERIFY(run->client->waitForOutput("@Giulia88: eccomi"));
        QCOMPARE(run->client->output().contains("@Bruno77: ciao Giulia"), shown);
    }

    void fortiethLineAndReplay() {
        QVERIFY(run->logIn());
        // The video server's notice comes when it will: let it come before the lines counted.
        QVERIFY(run->client->waitForOutput("SERVER VIDEO"));
        chat()->user_clear();
        for (int i = 1; i <= 45; ++i)
            brunoSays(QStringLiteral("riga %1").arg(i));
        QVERIFY(run->client->waitForOutput("riga 45"));
        QCOMPARE(run->client->output().count("@Bruno77"), 25);
        QVERIFY(run->client->output().contains("riga 21"));
        QVERIFY(!run->client->output().contains("riga 20"));

        chat()->panels()._btn_msg->click();
        for (int i = 46; i <= 70; ++i)
            brunoSays(QStringLiteral("riga %1").arg(i));
        QTRY_COMPARE_WITH_TIMEOUT(chat()->outputBuffer().bufferAll().size(), 21, kNetworkWaitMs);
        QTRY_VERIFY_WITH_TIMEOUT(chat()->outputBuffer().bufferAll().last().mess.contains("riga 70"),
                                 kNetworkWaitMs);
        QCOMPARE(run->client->output(), "");
        chat()->panels().delete_msg_list();
        QCOMPARE(run->client->output().count("@Bruno77"), 21);
        QVERIFY(run->client->output().contains("riga 50"));
        QVERIFY(!run->client->output().contains("riga 49"));
    }

    void mutedByTheServer() {
        QVERIFY(run->logIn());
        QVERIFY(run->moderation().mute(run->idOf("@Giulia88")));
        QTRY_VERIFY_WITH_TIMEOUT(chat()->muto(), kNetworkWaitMs);
        chat()->_input->setText("mi sentite?");
        chat()->send_msg();
        QCOMPARE(chat()->_input->text(), "mi sentite?");
        QVERIFY(run->moderation().unmute(run->idOf("@Giulia88")));
        QTRY_VERIFY_WITH_TIMEOUT(!chat()->muto(), kNetworkWaitMs);
        chat()->send_msg();
        QTRY_COMPARE_WITH_TIMEOUT(lastLine().value(1), "<font color='0x000000'>mi sentite?</font>",
                                  kNetworkWaitMs);
    }

    void clearAndTopic() {
        QVERIFY(run->logIn());
        run->moderation().sendTopic("videozorvelchat", "I_3_Zorvel_", "Stasera quiz alle 21!");
        // The topic has to be on the screen before the room is cleared, otherwise the empty output
        // would not show that the clearing removed it.
        QVERIFY(run->client->waitForOutput("avviso: Stasera quiz alle 21!"));
        run->moderation().clearRoom("videozorvelchat", "I_3_Zorvel_");
        QTRY_COMPARE_WITH_TIMEOUT(run->client->output(), "", kNetworkWaitMs);
    }
};

QTEST_MAIN(tst_chat_public)
#include "tst_chat_public.moc"
