#include "alert.h"
#include "chatrun.h"
#include "chatsession.h"
#include "login.h"
#include "manualclock.h"
#include "moderation.h"
#include "netconnection.h"
#include "sfondochat.h"
#include "vars.h"

#include <QTest>

using rtmp::AmfValueList;

// Room changes against the development server: the full reconnect on the right endpoints,
// the server's moves, restricted mode and a room that refuses the nick.
class tst_chat_rooms : public QObject {
    Q_OBJECT

    std::unique_ptr<ChatRun> run;

    sfondochat *chat() const { return run->client->chat(); }
    // Waits for the count-th connect to app and gives it.
    ConnectRecord connectTo(const QString &app, int count) const {
        if (!QTest::qWaitFor([&] { return run->connectsTo(app).size() >= count; }, kNetworkWaitMs))
            return {};
        return run->connectsTo(app).at(count - 1);
    }
    bool videoUp() const {
        return QTest::qWaitFor(
            [] { return vars::videoConnection() && vars::videoConnection()->connected(); },
            kNetworkWaitMs);
    }

private slots:
    // The client is created before the login, and a failed step here makes Qt Test skip the test
    // function itself.
    void init() {
        run = std::make_unique<ChatRun>();
        QVERIFY(run->start());
        run->newClient();
        QVERIFY(run->logIn());
        QVERIFY(videoUp());
    }
    // Ends the old run before init builds the next; by assignment alone the new one would be
    // constructed while the old still lived.
    void cleanup() { run.reset(); }

    void publicRooms_data() {
        QTest::addColumn<QString>("room");
        QTest::addColumn<QString>("instance");
        QTest::addColumn<int>("videoHost");
        QTest::newRow("first video host") << "Roma"
                                          << "Roma_" << 1;
        // Spaces turn into underscores and one more is appended, so "Sesso 2" gives "Sesso_2_".
        QTest::newRow("second video host") << "Sesso 2"
                                           << "Sesso_2_" << 2;
        // A name missing from the map still gets an instance by the same rule, and falls back to
        // the first video host.
        QTest::newRow("unknown to the room map") << "Palermo"
                                                 << "Palermo_" << 1;
    }
    void publicRooms() {
        QFETCH(QString, room);
        QFETCH(QString, instance);
        QFETCH(int, videoHost);
        chat()->cambiostanza(room);
        // Read without a wait: the notice has to be up when cambiostanza returns, before any
        // network answer.
        QCOMPARE(run->client->alertTitle(), "CONNESSIONE IN CORSO");
        QCOMPARE(run->client->alertText(),
                 "\nStai entrando nella stanza:\n" + room + "\nStiamo verificando i nick presenti");
        const ConnectRecord chatConnect = connectTo("videozorvelchat", 2);
        QCOMPARE(chatConnect.instance, instance);
        QCOMPARE(ChatRun::portOf(chatConnect.tcUrl), int(run->server.server()->rtmpPort()));
        // The ban value goes only with a login; the rest is the login's.
        QCOMPARE(chatConnect.args, (AmfValueList{"@Giulia88", "DonnaC", "25", "", "guestAndroid",
                                                 "android:4", "", "", "m4q8z2k7-v1.0"}));
        const ConnectRecord video = connectTo("videozorvel", 2);
        QCOMPARE(video.instance, instance);
        QCOMPARE(ChatRun::portOf(video.tcUrl),
                 int((videoHost == 1 ? run->video1 : run->video2)->port()));
        QTRY_COMPARE_WITH_TIMEOUT(chat()->labelstanza->text(), "Sei nella stanza: " + room,
                                  kNetworkWaitMs);
        // Not polled, because the notice must already be closed when the label names the room.
        QVERIFY(!run->client->root->alertScreen());
        QCOMPARE(vars::room, room);
        QCOMPARE(vars::roomlabel, "/" + instance);
        QVERIFY(vars::loc_room);
        // The room's greeting after an emptied output.
        QVERIFY(run->client->waitForOutput("Benvenuto @Giulia88 nella stanza " + room));
        QVERIFY(!run->client->output().contains("Consigli per una esperienza"));
        QCOMPARE(run->idOf("@Giulia88") >= 0, true);
    }

    void privateRoom() {
        // As the room list sets it while it shows the rooms users made.
        vars::statolocation = false;
        // Unlike the public change, the notice here starts without an empty line, and the instance
        // gets "_NO" in front: "Festa" becomes "_NOFesta_".
        chat()->cambiostanzapvt("Festa", "Festa");
        QCOMPARE(run->client->alertText(),
                 "Stai entrando nella stanza:\nFesta\nStiamo verificando i nick presenti");
        const ConnectRecord chatConnect = connectTo("videozorvelpvt", 1);
        QCOMPARE(chatConnect.instance, "_NOFesta_");
        // In a private room chat and video share one server, as the two port checks show.
        QCOMPARE(ChatRun::portOf(chatConnect.tcUrl), int(run->chat2->port()));
        const ConnectRecord video = connectTo("videozorvel", 2);
        QCOMPARE(video.instance, "_NOFesta_");
        QCOMPARE(ChatRun::portOf(video.tcUrl), int(run->chat2->port()));
        QTRY_COMPARE_WITH_TIMEOUT(chat()->labelstanza->text(), "Sei nella stanza: Festa",
                                  kNetworkWaitMs);
        QCOMPARE(vars::room, "Festa");
        QVERIFY(!vars::loc_room);

        // Back to a public room: its endpoints again.
        vars::statolocation = true;
        chat()->cambiostanza("Roma");
        // Still the second public chat connect, as the private visit used another app. The video
        // app is the same for both kinds of room, so there Roma is the third connect, after the
        // login and Festa.
        QCOMPARE(connectTo("videozorvelchat", 2).instance, "Roma_");
        QCOMPARE(ChatRun::portOf(connectTo("videozorvel", 3).tcUrl), int(run->video1->port()));
        QTRY_VERIFY_WITH_TIMEOUT(vars::loc_room, kNetworkWaitMs);
    }

    // The move starts on the server: the client is only told, and has to make the new connection
    // itself.
    void movedToCantina() {
        QVERIFY(run->moderation().moveToCantina(run->idOf("@Giulia88")));
        QCOMPARE(connectTo("videozorvelchat", 2).instance, "Cantina_");
        QTRY_COMPARE_WITH_TIMEOUT(chat()->labelstanza->text(), "Sei nella stanza: Cantina",
                                  kNetworkWaitMs);
        const QString notice =
            "avviso: Sei stato spostato in Cantina per avere infranto una o piu' "
            "regole.!";
        QVERIFY(run->client->waitForOutput(notice));
        // Nothing older than the notice: the greeting of the Cantina may come before or after.
        QVERIFY(!run->client->output().contains("Consigli per una esperienza"));
        QVERIFY(!run->client->output().contains("nella stanza I 3 Zorvel"));
    }

    // The lines that waited behind the panel were the old room's: the replay brings none.
    void movedToCantinaWithAPanelOpen() {
        chat()->panels()._btn_room->click();
        QVERIFY(chat()->panel());
        QVERIFY(run->moderation().moveToCantina(run->idOf("@Giulia88")));
        QTRY_COMPARE_WITH_TIMEOUT(chat()->labelstanza->text(), "Sei nella stanza: Cantina",
                                  kNetworkWaitMs);
        chat()->panels().delete_room_list();
        const QString shown = run->client->output();
        QVERIFY2(shown.contains("Sei stato spostato in Cantina"), qPrintable(shown));
        QVERIFY2(!shown.contains("Consigli per una esperienza"), qPrintable(shown));
        QVERIFY2(!shown.contains("nella stanza I 3 Zorvel"), qPrintable(shown));
        // No empty line left from the erase ahead of the notice either.
        QVERIFY(!chat()->outputBuffer().bufferAll().isEmpty());
        QVERIFY(!chat()->outputBuffer().bufferAll().first().mess.trimmed().isEmpty());
    }

    // A room the server names keeps its name when the room list was left on the rooms users
    // made, whatever private room was asked for before.
    void serverNamedRoomWhileUserRoomsShown_data() {
        QTest::addColumn<bool>("privateVisitFirst");
        QTest::newRow("no private room asked") << false;
        QTest::newRow("after a private room") << true;
    }
    void serverNamedRoomWhileUserRoomsShown() {
        QFETCH(bool, privateVisitFirst);
        vars::statolocation = false;
        if (privateVisitFirst) {
            chat()->cambiostanzapvt("Festa", "Festa");
            QTRY_COMPARE_WITH_TIMEOUT(chat()->labelstanza->text(), "Sei nella stanza: Festa",
                                      kNetworkWaitMs);
            QTRY_VERIFY_WITH_TIMEOUT(run->idOf("@Giulia88") >= 0, kNetworkWaitMs);
        }
        QVERIFY(run->moderation().moveToCantina(run->idOf("@Giulia88")));
        QTRY_COMPARE_WITH_TIMEOUT(chat()->labelstanza->text(), "Sei nella stanza: Cantina",
                                  kNetworkWaitMs);
        QCOMPARE(vars::room, "Cantina");
        QCOMPARE(vars::roomlabel, "/Cantina_");
        QVERIFY(vars::loc_room);
        QVERIFY(run->client->waitForOutput("Sei stato spostato in Cantina"));
        // A private room asked for afterwards still shows the name it was asked by.
        chat()->cambiostanzapvt("Festa", "Festa");
        QTRY_COMPARE_WITH_TIMEOUT(chat()->labelstanza->text(), "Sei nella stanza: Festa",
                                  kNetworkWaitMs);
        QCOMPARE(vars::room, "Festa");
    }

    void restrictedMode() {
        QVERIFY(run->moderation().setRestricted(run->idOf("@Giulia88"), true));
        // The restriction reaches the client over the network. Changing room before it arrives
        // would still lead to Roma.
        QTRY_VERIFY_WITH_TIMEOUT(!vars::debug, kNetworkWaitMs);
        chat()->cambiostanza("Roma");
        QVERIFY(run->client->alertText().contains("\nI 3 Zorvel\n"));
        QCOMPARE(connectTo("videozorvelchat", 2).instance, "I_3_Zorvel_");
        QTRY_COMPARE_WITH_TIMEOUT(chat()->labelstanza->text(), "Sei nella stanza: I 3 Zorvel",
                                  kNetworkWaitMs);
        // The server's move goes there too.
        QVERIFY(run->moderation().moveToCantina(run->idOf("@Giulia88")));
        // Third connect: the login, the redirected request for Roma, and now the redirected move
        // to Cantina.
        QCOMPARE(connectTo("videozorvelchat", 3).instance, "I_3_Zorvel_");
        QTRY_VERIFY_WITH_TIMEOUT(!run->client->root->alertScreen(), kNetworkWaitMs);
        // Private rooms are not affected.
        vars::statolocation = false;
        chat()->cambiostanzapvt("Festa", "Festa");
        QCOMPARE(connectTo("videozorvelpvt", 1).instance, "_NOFesta_");
    }

    void nickTakenThere() {
        QVERIFY(run->peer("@Giulia88", "Roma_"));
        const QPointer<ChatSession> held = &chat()->session();
        chat()->cambiostanza("Roma");
        QTRY_VERIFY_WITH_TIMEOUT(run->client->loginScreen(), kNetworkWaitMs);
        QVERIFY(!run->client->chat());
        QCOMPARE(run->client->alertTitle(), "Errore");
        QCOMPARE(run->client->alertText(),
                 "Nella stanza dove vuoi entrare si trova già un utente col tuo Nick. Sarai "
                 "riportato alla pagina di login");
        auto *dialog = qobject_cast<alert *>(run->client->root->alertScreen());
        QVERIFY(dialog->bnt_chiudi->isEnabled());
        // Nothing of the chat screen is left open: the session went, its connections closed.
        QVERIFY(!vars::session() && !vars::chatConnection() && !vars::videoConnection());
        QVERIFY(!held || !held->chatConnection() || !held->chatConnection()->connected());
        QVERIFY(!held || !held->videoConnection() || !held->videoConnection()->connected());
        QCOMPARE(run->idOf("@Giulia88") >= 0, true); // the peer's
        QVERIFY(run->client->root->isStart());
    }

    void roomChangeCancelsVideoRetry() {
        run->video1->close();
        QTRY_VERIFY_WITH_TIMEOUT(chat()->session().connessione(), kNetworkWaitMs);
        chat()->cambiostanza("Sesso 2");
        QTRY_COMPARE_WITH_TIMEOUT(chat()->labelstanza->text(), "Sei nella stanza: Sesso 2",
                                  kNetworkWaitMs);
        QVERIFY(!chat()->session().connessione());
        QVERIFY(videoUp());
    }
};

QTEST_MAIN(tst_chat_rooms)
#include "tst_chat_rooms.moc"
