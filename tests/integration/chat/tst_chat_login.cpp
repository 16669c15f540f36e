#include "alert.h"
#include "allertcon.h"
#include "chatrun.h"
#include "fakedeviceservices.h"
#include "login.h"
#include "memorypreferencesstore.h"
#include "moderation.h"
#include "netconnection.h"
#include "sfondochat.h"
#include "testplatform.h"
#include "vars.h"

#include <QTest>

using rtmp::AmfValue;
using rtmp::AmfValueList;

// Logging in against the development server: what the server receives, the refusals, and the
// ways back to the login screen, each closing what the chat screen had open.
class tst_chat_login : public QObject {
    Q_OBJECT

    std::unique_ptr<ChatRun> run;

    // A negative id means the server no longer knows the nick. qWaitFor keeps the event loop
    // running between checks, so the disconnect can still be processed while this waits; the
    // result is false only when the time runs out.
    bool gone(const QString &nick) const {
        return QTest::qWaitFor([&] { return run->idOf(nick) < 0; }, kNetworkWaitMs);
    }

private slots:
    // QVERIFY returns from init() on failure, so no client is created on a server that did not
    // start, and Qt Test then skips the test body.
    void init() {
        run = std::make_unique<ChatRun>();
        QVERIFY(run->start());
        run->newClient();
    }
    void cleanup() { run.reset(); }

    void connectArguments() {
        // The value has to be on the device before the preferences restart and initCookie() runs.
        // It then travels as the fourth connect argument, "ban-1".
        run->client->platform->deviceContents("zorvel").insert("banned", "ban-1");
        run->client->platform->restartPreferences();
        run->client->root->initCookie();
        QVERIFY(run->logIn());
        const QList<ConnectRecord> chats = run->connectsTo("videozorvelchat");
        QCOMPARE(chats.size(), 1);
        QCOMPARE(chats[0].instance, "I_3_Zorvel_");
        QCOMPARE(ChatRun::portOf(chats[0].tcUrl), int(run->server.server()->rtmpPort()));
        // The nick gains an @ and the age loses its unit: "Giulia88" and "25 anni" are stored on
        // the device, "@Giulia88" and "25" are sent.
        QCOMPARE(chats[0].args, (AmfValueList{"@Giulia88", "DonnaC", "25", "ban-1", "guestAndroid",
                                              "android:4", "", "", "m4q8z2k7-v1.0"}));
        // The video connect may reach the server after logIn() has returned, so it is polled,
        // unlike the chat connect above.
        QTRY_COMPARE_WITH_TIMEOUT(run->connectsTo("videozorvel").size(), 1, kNetworkWaitMs);
        const ConnectRecord video = run->connectsTo("videozorvel")[0];
        QCOMPARE(video.instance, "I_3_Zorvel_");
        QCOMPARE(ChatRun::portOf(video.tcUrl), int(run->video1->port()));
        QCOMPARE(video.args, (AmfValueList{"@Giulia88", ""}));

        // The login is kept, the login screen gone, the wait alert closed.
        const QVariantMap stored = run->client->platform->memoryStore("zorvel")->deviceContents();
        QCOMPARE(stored.value("username"), "Giulia88");
        QCOMPARE(stored.value("eta"), "25 anni");
        QCOMPARE(stored.value("sesso"), "Donna");
        QVERIFY(!run->client->loginScreen());
        QVERIFY(!run->client->root->alertScreen());
        QCOMPARE(vars::register_, "guestAndroid");
        QVERIFY(run->client->waitForOutput("CONNESSIONE RIUSCITA AL  SERVER VIDEO"));
        // The label shows the instance I_3_Zorvel_ in readable form, without its underscores.
        QCOMPARE(run->client->chat()->labelstanza->text(), "Stanza: I 3 Zorvel");
    }

    void refused_data() {
        QTest::addColumn<bool>("ban");
        QTest::addColumn<QString>("alert");
        QTest::newRow("nick in the room") << false
                                          << "Errore di connessione al server chat\nUsa un altro "
                                             "username o prova tra qualche minuto";
        QTest::newRow("banned") << true
                                << "Errore di connessione al server chat\nSei stato bannato "
                                   "riprova tra qualche minuto";
    }
    void refused() {
        QFETCH(bool, ban);
        QFETCH(QString, alert);
        // The obstacle must exist before the client enters: either a ban on the identity, or
        // another user who already holds the nick.
        if (ban)
            run->moderation().banIdentity("@Giulia88", QString(), 10, "spam");
        else
            QVERIFY(run->peer("@Giulia88"));
        // enter() only submits the form, which suits a login that is expected to fail. The alert
        // title is then the signal that the refusal has arrived, and the checks after it need no
        // waiting.
        run->client->enter("Giulia88");
        QTRY_COMPARE_WITH_TIMEOUT(run->client->alertTitle(), "Errore", kNetworkWaitMs);
        QCOMPARE(run->client->alertText(), alert);
        QVERIFY(run->client->loginScreen());
        QCOMPARE(run->client->loginScreen()->inputName->text(), "");
        QVERIFY(!run->client->chat());
    }

    void restrictedMode() {
        // Must be set before entering. redRooms() makes the same enter() call without this line
        // and lands in Zorvel_Prive_, while here the same choice leads to I_3_Zorvel_.
        vars::debug = false;
        run->client->enter("Giulia88", "25 anni", "Donna", true);
        QTRY_VERIFY_WITH_TIMEOUT(run->client->chat(), kNetworkWaitMs);
        QCOMPARE(run->connectsTo("videozorvelchat").last().instance, "I_3_Zorvel_");
        QCOMPARE(vars::roomWhere, "donna");
    }

    void redRooms() {
        run->client->enter("Giulia88", "25 anni", "Donna", true);
        QTRY_VERIFY_WITH_TIMEOUT(run->client->chat(), kNetworkWaitMs);
        QCOMPARE(run->connectsTo("videozorvelchat").last().instance, "Zorvel_Prive_");
        // Its video comes from the second video host.
        QTRY_COMPARE_WITH_TIMEOUT(run->connectsTo("videozorvel").size(), 1, kNetworkWaitMs);
        QCOMPARE(ChatRun::portOf(run->connectsTo("videozorvel")[0].tcUrl),
                 int(run->video2->port()));
    }

    // Every way back to the login screen leaves nothing connected on the server.
    void waysBack_data() {
        QTest::addColumn<QString>("way");
        QTest::addColumn<QString>("alert");
        QTest::newRow("back key") << "back"
                                  << "";
        QTest::newRow("network-loss dialog") << "network"
                                             << "";
        QTest::newRow("privacy switch in the background")
            << "privacy"
            << "Hai messo il dispositivo in standby, per privacy sei stato riportato alla pagina "
               "iniziale!";
    }
    void waysBack() {
        QFETCH(QString, way);
        QFETCH(QString, alert);
        QVERIFY(run->logIn());
        QTRY_VERIFY_WITH_TIMEOUT(vars::videoConnection() && vars::videoConnection()->connected(),
                                 kNetworkWaitMs);
        const QPointer<rtmp::NetConnection> chatLink = vars::chatConnection();
        const QPointer<rtmp::NetConnection> videoLink = vars::videoConnection();
        if (way == "back") {
            run->client->platform->fakeDevice->pressBack();
        } else if (way == "network") {
            run->client->chat()->netStatusLose();
            run->client->chat()->alertDialogs().first()->back->click();
        } else {
            vars::gPRIVACY = true;
            run->client->root->onSuspend();
        }
        QVERIFY(run->client->loginScreen());
        QVERIFY(!run->client->chat());
        QCOMPARE(run->client->alertText(), alert);
        // The session went with the chat screen, its connections closed.
        QVERIFY(!vars::session() && !vars::chatConnection() && !vars::videoConnection());
        QVERIFY(!chatLink || !chatLink->connected());
        QVERIFY(!videoLink || !videoLink->connected());
        QVERIFY(gone("@Giulia88"));
        // The next login works as the first.
        QVERIFY(run->client->logIn("Giulia88"));
        QCOMPARE(vars::register_, "guestAndroid");
        if (way == "network")
            QCOMPARE(run->connectsTo("videozorvelchat").last().args.value(4), "user");
    }

    void banWhileChatting() {
        QVERIFY(run->logIn());
        QVERIFY(run->moderation().ban(run->idOf("@Giulia88"), 5, "linguaggio offensivo"));
        QTRY_COMPARE_WITH_TIMEOUT(run->client->alertTitle(), "Abuso", kNetworkWaitMs);
        QVERIFY(run->client->alertText().startsWith("Attenzione: linguaggio offensivo alle ore: "));
        auto *dialog = qobject_cast<alert *>(run->client->root->alertScreen());
        QVERIFY(!dialog->bnt_chiudi->isEnabled());
        QVERIFY(!vars::chatConnection()->connected());
        QVERIFY(!vars::videoConnection()->connected());
        // The screen stays with its notice until the back key.
        QVERIFY(run->client->chat());
        run->client->platform->fakeDevice->pressBack();
        QVERIFY(run->client->loginScreen());
    }
};

// The class is declared in a .cpp file, so the moc output included below has to follow it; without
// it the Q_OBJECT code would be missing at link time.
QTEST_MAIN(tst_chat_login)
#include "tst_chat_login.moc"
