// The chat service's admission rules, calls and callbacks, with fake peers and no sockets.
#include "chatfixture.h"
#include "logcapture.h"
#include "moderation.h"
#include "roomcatalog.h"

#include "rtmpserver.h"
#include "sharedobjecthost.h"

#include <QDateTime>
#include <QTest>

using devserver::ChatService;
using rtmp::AmfValue;
using rtmp::AmfValueList;

class TestChatService : public QObject {
    Q_OBJECT

private slots:
    void admission_data();
    void admission();
    void banEndsAndNickIsFreedOnLeave();
    void greetingsOnJoin();
    void publicLineReachesTheWholeRoomOnly();
    void privateLinesAndRefusals();
    void joinRoomAnswers_data();
    void joinRoomAnswers();
    void leavingTellsTheRoom();
    void cameraStatusChanges();
    void streamRequestGoesToTheWatchedUser();
    void abuseIsRecorded();
    void badCallsAreIgnoredThenDropped_data();
    void badCallsAreIgnoredThenDropped();
    void moderationCallbacks();
    void roomCountsCoverBothTablesAndOtherRooms();
    void catalogueKeepsOnlyLiveRooms();
    void newRoomsPerAddressAreCapped();
    void localDevicesHaveAQuotaEach();
    void logLinesCannotBeForged();
    void wallClockTimesComeFromTheClock();
};

// The rows rely on what admission() sets up: "@taken" is already in "I_3_Zorvel_", and a ban
// covers "@bad" and "bad-device". Bans answer Rejected; a taken nick or unusable arguments answer
// Failed.
void TestChatService::admission_data() {
    QTest::addColumn<AmfValueList>("args");
    QTest::addColumn<QString>("instance");
    QTest::addColumn<QString>("code");

    const QString ok = "NetConnection.Connect.Success";
    const QString failed = "NetConnection.Connect.Failed";
    const QString rejected = "NetConnection.Connect.Rejected";
    // The arguments are nick, status, age as text and device key.
    const auto args = ChatFixture::connectArgs;
    QTest::newRow("guest") << args("@mario", "UomoC", "30", {}) << "I_3_Zorvel_" << ok;
    // 18 is the lowest age let in; the row with 17 below marks the other side of the limit.
    QTest::newRow("nick with underscore") << args("@abc_d", "Donna", "18", {}) << "Roma_" << ok;
    // A nick has to be unique only within its room: the same nick is refused here and accepted in
    // "Roma_" by the next row.
    QTest::newRow("nick taken in this room")
        << args("@taken", "Uomo", "30", {}) << "I_3_Zorvel_" << failed;
    QTest::newRow("nick taken elsewhere") << args("@taken", "Uomo", "30", {}) << "Roma_" << ok;
    // Either half of a ban is enough: this row matches only the nick, the next one only the device
    // key.
    QTest::newRow("banned nick") << args("@bad", "Uomo", "30", "other") << "Roma_" << rejected;
    QTest::newRow("banned device")
        << args("@newname", "Uomo", "30", "bad-device") << "Roma_" << rejected;
    QTest::newRow("no @") << args("mario", "Uomo", "30", {}) << "Roma_" << failed;
    QTest::newRow("claims Admin") << args("@mario", "AdminC", "30", {}) << "Roma_" << failed;
    QTest::newRow("under 18") << args("@mario", "Uomo", "17", {}) << "Roma_" << failed;
    QTest::newRow("age not a number") << args("@mario", "Uomo", "tanti", {}) << "Roma_" << failed;
    QTest::newRow("no room") << args("@mario", "Uomo", "30", {}) << "" << failed;
    QTest::newRow("no arguments") << AmfValueList{} << "Roma_" << failed;
    // A number is refused as a nick, not turned into text.
    QTest::newRow("nick as number") << AmfValueList{42, "Uomo", "30"} << "Roma_" << failed;
    // The device key is the ninth argument. It may be left out, as the last row shows, but when
    // present it must have the right type.
    QTest::newRow("device key as object")
        << AmfValueList{"@mario", "Uomo", "30", "", "", "", "", "", AmfValue::object()} << "Roma_"
        << failed;
    QTest::newRow("three arguments are enough")
        << AmfValueList{"@mario", "Uomo", "30"} << "Roma_" << ok;
}

void TestChatService::admission() {
    QFETCH(AmfValueList, args);
    QFETCH(QString, instance);
    QFETCH(QString, code);

    ChatFixture f;
    QVERIFY(f.join("@taken"));
    // The entry holds nick, device key, reason and the clock time at which the ban ends, here a
    // minute ahead, so it is in force for the whole row.
    f.chat.bans().add({"@bad", "bad-device", "test", f.clock.nowMs() + 60000});
    // admit() only gives the verdict: no peer is passed, and nobody enters the room.
    const ChatService::Admission admission = f.chat.admit("videozorvelchat", instance, args);
    QCOMPARE(admission.code, code);
    QCOMPARE(admission.ok, code == "NetConnection.Connect.Success");
}

void TestChatService::banEndsAndNickIsFreedOnLeave() {
    ChatFixture f;
    FakePeer *first = f.join("@mario");
    QVERIFY(first);
    // join() gives null when the service refuses the peer, here because the nick is still in use
    // in the same room.
    QVERIFY(!f.join("@mario"));
    f.chat.leave(first);
    QVERIFY(f.join("@mario"));

    devserver::Moderation moderation(&f.chat);
    // The ban is made by identity, for five minutes, while nobody by that nick is connected.
    moderation.banIdentity("@luigi", "dev-9", 5, "spam");
    const auto args = ChatFixture::connectArgs("@luigi");
    QCOMPARE(f.chat.admit("videozorvelchat", "Roma_", args).code, "NetConnection.Connect.Rejected");
    // One millisecond before the end, at 299,999 ms, the ban still holds, and it holds in another
    // room and application too.
    f.clock.advance(5 * 60000 - 1);
    QCOMPARE(f.chat.admit("videozorvelpvt", "_NOcasa_", args).code,
             "NetConnection.Connect.Rejected");
    // At exactly 300,000 ms the ban is over: the end time itself is no longer banned.
    f.clock.advance(1);
    QVERIFY(f.chat.admit("videozorvelchat", "Roma_", args).ok);
}

void TestChatService::greetingsOnJoin() {
    ChatFixture f;
    // This peer enters directly because the fixture's join() hands back peers whose list of calls
    // is already empty, and the greetings are what this test looks at.
    FakePeer peer;
    QVERIFY(
        f.chat.enter(&peer, "videozorvelchat", "I_3_Zorvel_", ChatFixture::connectArgs("@abc")));
    // The order counts as well: welcome, then the topic, then the room's message.
    QCOMPARE(peer.methods(), QStringList({"welcome", "receive_topic", "receive_messagestanza"}));
    // The welcome shows the label, with spaces, though the client connected with the key
    // "I_3_Zorvel_".
    QVERIFY(peer.calls[0].args.value(0).toString().contains("I 3 Zorvel"));
    QCOMPARE(peer.calls[1].args.value(0).size(), 2);
    QVERIFY(!peer.calls[1].args.value(0).item(1).toString().isEmpty());
    QCOMPARE(peer.calls[2].args.value(0).size(), 2);
}

void TestChatService::publicLineReachesTheWholeRoomOnly() {
    ChatFixture f;
    FakePeer *a = f.join("@anna", "I_3_Zorvel_", "videozorvelchat", "DonnaC");
    FakePeer *b = f.join("@bruno");
    FakePeer *elsewhere = f.join("@carlo", "Roma_");
    f.chat.call(a, "message", {"<font color='#000000'>ciao :smile:</font>"});
    // The room receives one array of nick, line and status. The line's markup and smiley codes
    // pass through unchanged.
    const AmfValue expected =
        AmfValue::strictArray({"@anna", "<font color='#000000'>ciao :smile:</font>", "DonnaC"});
    // The sender is in this loop too: her own line comes back to her from the server.
    for (FakePeer *peer : {a, b}) {
        QCOMPARE(peer->of("receive_message").size(), 1);
        QCOMPARE(peer->of("receive_message").first().args.value(0), expected);
    }
    QVERIFY(elsewhere->calls.isEmpty());
}

void TestChatService::privateLinesAndRefusals() {
    ChatFixture f;
    FakePeer *a = f.join("@anna", "I_3_Zorvel_", "videozorvelchat", "Donna");
    FakePeer *b = f.join("@bruno");
    FakePeer *other = f.join("@carlo");

    f.chat.call(a, "Iprivate_message", {"@bruno", "ciao"});
    f.chat.call(a, "Iprivate_mes", {"@bruno", "ciao"});
    // The two calls together must give Bruno the line once and Anna one echo, not two of either.
    QCOMPARE(b->of("receive_pvt").size(), 1);
    QCOMPARE(b->of("receive_pvt").first().args.value(0),
             AmfValue::strictArray({"@anna", "ciao", "Donna"}));
    // The echo names the person written to, not the writer, and carries no status.
    QCOMPARE(a->of("receive_mypvt").size(), 1);
    QCOMPARE(a->of("receive_mypvt").first().args.value(0),
             AmfValue::strictArray({"@bruno", "ciao"}));
    QVERIFY(a->of("receive_pvt").isEmpty());

    // Bruno's client ignores Anna, then blocks private lines: Anna hears of it.
    f.chat.call(b, "Iprivate_message_ignora", {"@anna"});
    f.chat.call(b, "Iprivate_message_bloccati", {"@anna"});
    // Each refusal reaches Anna with the nick of the one who refused, not her own. Carlo, in the
    // same room, hears nothing of the whole exchange.
    QCOMPARE(a->of("riceve_ignora").size(), 1);
    QCOMPARE(a->of("riceve_ignora").first().args.value(0).item(0).toString(), "@bruno");
    QCOMPARE(a->of("riceve_bloccati").size(), 1);
    QCOMPARE(a->of("riceve_bloccati").first().args.value(0).item(0).toString(), "@bruno");
    QVERIFY(other->calls.isEmpty());

    // A peer in another room is still reached; nobody by that nick: nothing at all.
    FakePeer *roma = f.join("@dario", "Roma_");
    f.chat.call(a, "Iprivate_message", {"@dario", "ehi"});
    QCOMPARE(roma->of("receive_pvt").size(), 1);
    f.chat.call(a, "Iprivate_message", {"@nessuno", "ehi"});
    QCOMPARE(a->drops, 0);
}

// Each row gives the room asked for, the public flag, the name sent back to the client, and the
// name that the old room is told.
void TestChatService::joinRoomAnswers_data() {
    QTest::addColumn<QString>("room");
    QTest::addColumn<bool>("isPublic");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QString>("toldName");

    QTest::newRow("public") << "Sesso 2" << true << "Sesso 2"
                            << "Sesso 2";
    QTest::newRow("cantina") << "Cantina" << true << "Cantina"
                             << "Cantina";
    // A private room's label starts with a space and SI or NO. The client gets it back whole,
    // while the room hears the name without those three characters: " SIcasa mia" becomes "casa
    // mia".
    QTest::newRow("private from the list") << " SIcasa mia" << false << " SIcasa mia"
                                           << "casa mia";
    QTest::newRow("private open to all") << " NOcasa" << false << " NOcasa"
                                         << "casa";
    // A private name typed without a prefix gets " NO" put before it, so it becomes a room open to
    // all.
    QTest::newRow("typed name") << "casa mia" << false << " NOcasa mia"
                                << "casa mia";
}

void TestChatService::joinRoomAnswers() {
    QFETCH(QString, room);
    QFETCH(bool, isPublic);
    QFETCH(QString, answer);
    QFETCH(QString, toldName);

    ChatFixture f;
    FakePeer *a = f.join("@anna");
    FakePeer *b = f.join("@bruno");
    f.chat.call(a, "join_Room_", {room, isPublic});
    QCOMPARE(a->of("receive_room").size(), 1);
    QCOMPARE(a->of("receive_room").first().args, (AmfValueList{answer, isPublic}));
    // Asking is not moving: nothing is announced until the client has really left.
    QVERIFY(b->calls.isEmpty());

    // The client then reconnects: its old room hears where it went.
    f.chat.leave(a);
    // The whole list is compared, so the old room gets join_room in place of disconnected, not
    // both.
    QCOMPARE(b->methods(), QStringList{"join_room"});
    QCOMPARE(b->calls.first().args.value(0), AmfValue::strictArray({"@anna", toldName}));
    // The private room's key follows from the answer, as the client makes its label.
    if (!isPublic)
        QVERIFY(devserver::roomcatalog::isPrivateKey(devserver::roomcatalog::key(answer)));
}

void TestChatService::leavingTellsTheRoom() {
    ChatFixture f;
    FakePeer *a = f.join("@anna");
    FakePeer *b = f.join("@bruno");
    FakePeer *elsewhere = f.join("@carlo", "Roma_");
    f.chat.leave(a);
    QCOMPARE(b->of("disconnected").size(), 1);
    // The nick comes as a plain string here, not inside an array as in join_room.
    QCOMPARE(b->of("disconnected").first().args, AmfValueList{"@anna"});
    QVERIFY(elsewhere->calls.isEmpty());
    f.chat.leave(a); // twice is harmless
    QCOMPARE(b->calls.size(), 1);
}

void TestChatService::cameraStatusChanges() {
    ChatFixture f;
    FakePeer *a = f.join("@anna", "I_3_Zorvel_", "videozorvelchat", "DonnaC");
    FakePeer *b = f.join("@bruno");

    f.chat.call(a, "UserStreamStop", {"@anna"});
    f.chat.call(a, "new_icon_Iph", {"Donna"});
    QCOMPARE(f.user(a)->status, "Donna");
    // Stopping the stream and changing the icon are two calls for one event, so the room must be
    // told once.
    QCOMPARE(b->of("publishStreamStop").size(), 1);
    QCOMPARE(b->of("publishStreamStop").first().args, AmfValueList{"@anna"});

    f.chat.call(a, "new_icon_Iph", {"DonnaC"});
    QCOMPARE(f.user(a)->status, "DonnaC");
    // Turning the camera off through new_icon_Iph alone tells the room too.
    f.chat.call(a, "new_icon_Iph", {"Donna"});
    // The camera went on and then off again, so this is a second event and the count rises to two.
    QCOMPARE(b->of("publishStreamStop").size(), 2);

    // A client may not promote itself.
    f.chat.call(a, "new_icon_Iph", {"AdminC"});
    // Only the final C may change. "UomoC" is refused because Anna's status is "Donna", so her
    // status stays as it was.
    f.chat.call(a, "new_icon_Iph", {"UomoC"});
    QCOMPARE(f.user(a)->status, "Donna");
}

void TestChatService::streamRequestGoesToTheWatchedUser() {
    ChatFixture f;
    FakePeer *a = f.join("@anna");
    FakePeer *b = f.join("@bruno");
    FakePeer *elsewhere = f.join("@carlo", "Roma_");
    // The client sends the id as text; the number form further down must work just the same.
    const QString bId = QString::number(f.user(b)->id);

    f.chat.call(a, "getUserStreamID", {bId});
    QCOMPARE(b->methods(), QStringList{"publishStream"});
    f.chat.call(a, "getUserStreamID", {double(f.user(b)->id)});
    QCOMPARE(b->of("publishStream").size(), 2);
    // An id that nobody has, and then one that belongs to a user in another room: neither reaches
    // anyone, and Bruno's count stays at two.
    f.chat.call(a, "getUserStreamID", {"-1"});
    f.chat.call(a, "getUserStreamID", {QString::number(f.user(elsewhere)->id)});
    QVERIFY(elsewhere->calls.isEmpty());
    QCOMPARE(b->calls.size(), 2);
}

void TestChatService::abuseIsRecorded() {
    ChatFixture f;
    FakePeer *a = f.join("@anna");
    f.chat.call(a, "Iabuse", {AmfValue::strictArray({"@someoneelse", "Video segnalato"})});
    QCOMPARE(f.chat.abuseReports().size(), 1);
    // The reporter is the connected user, whatever nick the client wrote: the call says
    // "@someoneelse" and the record says "@anna".
    QCOMPARE(f.chat.abuseReports().first().reporter, "@anna");
    QCOMPARE(f.chat.abuseReports().first().text, "Video segnalato");
    // The room is recorded as application and instance, joined by a slash.
    QCOMPARE(f.chat.abuseReports().first().room, "videozorvelchat/I_3_Zorvel_");
}

// Each row is a call the service must refuse: an unknown method, a missing argument, a wrong type
// or a value out of bounds.
void TestChatService::badCallsAreIgnoredThenDropped_data() {
    QTest::addColumn<QString>("method");
    QTest::addColumn<AmfValueList>("args");

    QTest::newRow("unknown method") << "hackTheServer" << AmfValueList{"x"};
    QTest::newRow("message without line") << "message" << AmfValueList{};
    QTest::newRow("message as number") << "message" << AmfValueList{3.0};
    // One character over the limit, the shortest line that is too long.
    QTest::newRow("overlong message")
        << "message" << AmfValueList{QString(ChatService::maxLineLength + 1, 'a')};
    QTest::newRow("join flag as text") << "join_Room_" << AmfValueList{"Roma", "true"};
    // A name made only of spaces counts as empty.
    QTest::newRow("join empty room") << "join_Room_" << AmfValueList{"  ", true};
    QTest::newRow("private without line") << "Iprivate_message" << AmfValueList{"@bruno"};
    QTest::newRow("stream id object") << "getUserStreamID" << AmfValueList{AmfValue::object()};
    QTest::newRow("abuse as text") << "Iabuse" << AmfValueList{"Video segnalato"};
    QTest::newRow("icon as null") << "new_icon_Iph" << AmfValueList{AmfValue::null()};
}

void TestChatService::badCallsAreIgnoredThenDropped() {
    QFETCH(QString, method);
    QFETCH(AmfValueList, args);

    ChatFixture f;
    FakePeer *a = f.join("@anna");
    FakePeer *b = f.join("@bruno");
    // Exactly maxBadCalls refused calls are put up with, in silence: no drop, no answer to the
    // caller, nothing to the room. The next one after the loop drops the connection.
    for (int i = 0; i < ChatService::maxBadCalls; ++i)
        f.chat.call(a, method, args);
    QCOMPARE(a->drops, 0);
    QVERIFY(b->calls.isEmpty());
    QVERIFY(a->calls.isEmpty());
    f.chat.call(a, method, args);
    QCOMPARE(a->drops, 1);
    // Bad calls count against the peer that makes them, not against its room.
    QCOMPARE(b->drops, 0);
    // The rest of the room carries on.
    f.chat.call(b, "message", {"ancora qui"});
    QCOMPARE(b->of("receive_message").size(), 1);
}

void TestChatService::moderationCallbacks() {
    ChatFixture f;
    devserver::Moderation moderation(&f.chat);
    FakePeer *a = f.join("@anna");
    FakePeer *b = f.join("@bruno");
    const int id = f.user(a)->id;

    QVERIFY(moderation.mute(id));
    // A muted user's line is discarded without an error. Anna does not get it back either: her
    // list of methods below holds a single receive_message.
    f.chat.call(a, "message", {"zitto"});
    QVERIFY(b->of("receive_message").isEmpty());
    QVERIFY(moderation.unmute(id));
    f.chat.call(a, "message", {"parlo"});
    QCOMPARE(b->of("receive_message").size(), 1);
    // This only asks the client to move. The fake peer does not react, so Anna is still in the
    // room for the steps that follow.
    QVERIFY(moderation.moveToCantina(id));
    QVERIFY(moderation.setRestricted(id, true));
    QVERIFY(moderation.askToPublish(id));
    QVERIFY(moderation.askToPublish(id, true));
    QVERIFY(moderation.invoke(id, "banner", {true}));
    // Anna's complete history, in order. Each moderation action leads to one callback, so an extra
    // or missing one shows up here.
    QCOMPARE(a->methods(),
             QStringList({"receive_muto", "leva_muto", "receive_message", "movecantina",
                          "receive_debugIp", "publishStream", "publishStreamSee", "banner"}));
    QCOMPARE(a->of("movecantina").first().args, AmfValueList{"Cantina"});
    // The flag is sent inverted: setRestricted(id, true) reaches the client as false, followed by
    // the nick.
    QCOMPARE(a->of("receive_debugIp").first().args, (AmfValueList{false, "@anna"}));
    // With the second argument true, askToPublish() calls publishStreamSee and passes the stream's
    // name, which is the room key followed by the nick.
    QCOMPARE(a->of("publishStreamSee").first().args, AmfValueList{"I_3_Zorvel_@anna"});

    // The result is the number of users reached: Anna and Bruno.
    QCOMPARE(moderation.sendTopic("videozorvelchat", "I_3_Zorvel_", "nuove regole"), 2);
    QCOMPARE(b->of("receive_topic").last().args.value(0).item(1).toString(), "nuove regole");
    // The topic is kept with the room, so someone who enters later is greeted with the new one.
    FakePeer late;
    f.chat.enter(&late, "videozorvelchat", "I_3_Zorvel_", ChatFixture::connectArgs("@late"));
    QCOMPARE(late.of("receive_topic").first().args.value(0).item(1).toString(), "nuove regole");
    // Three now, since the latecomer is in the room as well.
    QCOMPARE(moderation.clearRoom("videozorvelchat", "I_3_Zorvel_"), 3);
    QCOMPARE(b->of("user_clear").size(), 1);

    // With the last argument true the client gets banned_time, with three items; without it the
    // callback is banned, as the wall clock test shows.
    QVERIFY(moderation.ban(id, 10, "spam", true));
    QCOMPARE(a->of("banned_time").size(), 1);
    const AmfValue banned = a->of("banned_time").first().args.value(0);
    QCOMPARE(banned.size(), 3);
    QCOMPARE(banned.item(2).toString(), "spam");
    QCOMPARE(a->drops, 1);
    // The test takes the dropped peer out of the room itself. The refusal that follows is
    // Rejected, the answer for a ban, not Failed as for a nick in use.
    f.chat.leave(a);
    QCOMPARE(f.chat.admit("videozorvelchat", "Roma_", ChatFixture::connectArgs("@anna")).code,
             "NetConnection.Connect.Rejected");
    // unban() returns how many bans it lifted.
    QCOMPARE(moderation.unban("@anna"), 1);
    QVERIFY(f.chat.admit("videozorvelchat", "Roma_", ChatFixture::connectArgs("@anna")).ok);

    QVERIFY(moderation.dropConnection(f.user(b)->id));
    QCOMPARE(b->drops, 1);
    // An action on an id that nobody has returns false.
    QVERIFY(!moderation.mute(9999));
}

void TestChatService::roomCountsCoverBothTablesAndOtherRooms() {
    ChatFixture f;
    f.join("@anna");
    f.join("@bruno");
    f.join("@carlo", "_SIcasa_mia_", "videozorvelpvt");
    FakePeer *cantina = f.join("@dario", "Cantina_");
    const QMap<QString, int> counts = f.chat.directory().roomCounts();
    QCOMPARE(counts.value("I_3_Zorvel_"), 2);
    QCOMPARE(counts.value("_SIcasa_mia_"), 1);
    QCOMPARE(counts.value("Cantina_"), 1);
    // Public rooms are listed even when nobody is in them.
    QVERIFY(counts.contains("Solo_uomini_4_"));
    // The default of -1 tells a listed room with nobody in it from a room that is not listed.
    QCOMPARE(counts.value("Salerno_", -1), 0);
    // The two tables of public rooms give 26 + 16 = 42 names. The private room and the Cantina are
    // in neither table, so they add two, for 44 in all.
    QCOMPARE(counts.size(), 26 + 16 + 2);
    f.chat.leave(cantina);
    // A room outside the tables leaves the list together with its last user.
    QVERIFY(!f.chat.directory().roomCounts().contains("Cantina_"));
}

// Rooms come and go: what stays is the public rooms and the rooms someone is in, so that a
// join after thousands of visited names does the work of the first.
void TestChatService::catalogueKeepsOnlyLiveRooms() {
    // Built by hand because the test must look into the server's shared objects. The service is
    // declared after the clock and the server it points to, so it is destroyed before them.
    ManualClock clock;
    rtmp::RtmpServer objects; // shared objects only; never listens
    ChatService chat(&clock, &objects);
    FakePeer anna("@anna");
    QVERIFY(chat.enter(&anna, "videozorvelchat", "I_3_Zorvel_", ChatFixture::connectArgs("@anna")));
    // The list belongs to Anna's room, so this pointer holds only while she is in. It is not used
    // again after she leaves at the end.
    rtmp::SharedObjectHost *roomList =
        objects.findSharedObject("videozorvelchat", "I_3_Zorvel_", "roomList");
    QVERIFY(roomList);
    // The starting figures are taken with Anna's room alive, so its own objects are part of them.
    const qsizetype objectsBefore = objects.sharedObjects().size();
    const qsizetype slotsBefore = roomList->slotNames().size();
    QCOMPARE(slotsBefore, 26 + 16);

    for (int i = 0; i < 3000; ++i) {
        FakePeer visitor("@visitor");
        const QString room = QStringLiteral("Stanza_%1_").arg(i);
        QVERIFY(chat.enter(&visitor, "videozorvelpvt", room, ChatFixture::connectArgs("@visitor")));
        // The new room shows up in Anna's list with a count of one and must be gone as soon as its
        // visitor leaves. Checking on each turn finds a leftover at the first room, not after
        // 3000.
        QCOMPARE(roomList->value(room).toInt(-1), 1);
        chat.leave(&visitor);
        QVERIFY(!roomList->contains(room));
    }
    QCOMPARE(objects.sharedObjects().size(), objectsBefore);
    QCOMPARE(roomList->slotNames().size(), slotsBefore);
    QCOMPARE(chat.sharedObjects().liveRoomCount(), 1);
    // A public room that empties stays listed, at 0.
    FakePeer bruno("@bruno");
    QVERIFY(chat.enter(&bruno, "videozorvelchat", "Roma_", ChatFixture::connectArgs("@bruno")));
    QCOMPARE(roomList->value("Roma_").toInt(), 1);
    chat.leave(&bruno);
    QCOMPARE(roomList->value("Roma_").toInt(-1), 0);
    chat.leave(&anna);
    // Anna was the last one in, so her room's two shared objects go with her. They were in the
    // starting count, hence the minus two.
    QCOMPARE(objects.sharedObjects().size(), objectsBefore - 2);
}

void TestChatService::newRoomsPerAddressAreCapped() {
    ChatFixture f;
    // The address has to be set before the peer enters, since it is read at admission, so this
    // does not go through the fixture's join(). The fixture still owns the peers, refused ones
    // included.
    const auto joinFrom = [&](const QString &origin, const QString &nick, const QString &room) {
        f.peers.push_back(std::make_unique<FakePeer>(nick));
        f.peers.back()->originAddress = origin;
        return f.chat.enter(f.peers.back().get(), "videozorvelpvt", room,
                            ChatFixture::connectArgs(nick)) != nullptr;
    };
    // Every turn opens a different room under a different nick, so only the shared address links
    // them, and the whole allowance is used up.
    for (int i = 0; i < ChatService::maxNewRoomsPerOrigin; ++i)
        QVERIFY(
            joinFrom("10.0.0.7", "@spam" + QString::number(i), QStringLiteral("_NOr%1_").arg(i)));
    const ChatService::Admission refused =
        f.chat.admit("videozorvelpvt", "_NOmore_", ChatFixture::connectArgs("@spamx"), "10.0.0.7");
    // The answer is Rejected, as for a ban, and the description tells the two cases apart.
    QCOMPARE(refused.code, "NetConnection.Connect.Rejected");
    QVERIFY(refused.description.contains("new rooms"));
    QVERIFY(!joinFrom("10.0.0.7", "@spamx", "_NOmore_"));
    // Rooms that exist, public rooms, other addresses and the server's own peers are not new
    // rooms of this address.
    QVERIFY(joinFrom("10.0.0.7", "@spamy", "_NOr3_"));
    QVERIFY(f.chat.admit("videozorvelchat", "Roma_", ChatFixture::connectArgs("@spamz"), "10.0.0.7")
                .ok);
    // The name just refused to the first address is free for another one: the cap is on the
    // address, not on the room.
    QVERIFY(joinFrom("10.0.0.8", "@other", "_NOmore_"));
    // An empty address stands for the server's own peers, which have no cap.
    QVERIFY(joinFrom(QString(), "@inside", "_NOinside_"));
    // The window moves on.
    f.clock.advance(ChatService::newRoomWindowMs);
    QVERIFY(joinFrom("10.0.0.7", "@spamx", "_NOlater_"));
}

// Every local client comes from 127.0.0.1: one that has used up its quota of new rooms leaves
// the others theirs, and all of them together are still bounded.
void TestChatService::localDevicesHaveAQuotaEach() {
    ChatFixture f;
    int made = 0;
    const auto open = [&](const QString &device) {
        const QString nick = QStringLiteral("@user%1").arg(made);
        f.peers.push_back(std::make_unique<FakePeer>(nick));
        f.peers.back()->originAddress = QStringLiteral("127.0.0.1");
        const QString room = QStringLiteral("_NOlocal%1_").arg(made++);
        return f.chat.enter(f.peers.back().get(), "videozorvelpvt", room,
                            ChatFixture::connectArgs(nick, "Uomo", "30", device)) != nullptr;
    };
    for (int i = 0; i < ChatService::maxNewRoomsPerOrigin; ++i)
        QVERIFY(open("spammer"));
    QVERIFY(!open("spammer"));
    QVERIFY(open("real-phone"));
    // A client that makes up device keys runs into the address's bound.
    int more = 0;
    while (open(QStringLiteral("made-up-%1").arg(more)) && more < 1000)
        ++more;
    QCOMPARE(ChatService::maxNewRoomsPerOrigin + 1 + more, ChatService::maxNewRoomsPerAddress);
}

// Whatever a client types, each log message stays one line: a chat line cannot write a line
// of its own into the log.
void TestChatService::logLinesCannotBeForged() {
    // The capture comes before the fixture, so it also records what is logged while peers enter.
    LogCapture log;
    ChatFixture f;
    devserver::Moderation moderation(&f.chat);
    FakePeer *anna = f.join("@anna");
    FakePeer *bruno = f.join("@bruno");
    // One text with four ways to break or disturb a log line: a newline, a carriage return, an
    // escape sequence and the Unicode line separator. The rest imitates a real entry.
    const QString forged =
        "ciao\n12:00:00.000 zorvel.devserver.admin: ban on @bruno\r\x1b[2J\u2028x";
    // Each call takes client text into the log by a different road: public and private lines, an
    // unknown nick, a report, a room name and a method name. The room key at connection, the topic
    // and the ban follow.
    f.chat.call(anna, "message", {forged});
    f.chat.call(anna, "Iprivate_message", {"@bruno", forged});
    f.chat.call(anna, "Iprivate_message", {"@nobody\nx", "hi"});
    f.chat.call(anna, "Iabuse", {AmfValue::strictArray({"@x", forged})});
    f.chat.call(anna, "join_Room_", {"Roma\nfalso", true});
    f.chat.call(anna, "no\nsuch\tmethod", {});
    QVERIFY(f.join("@carlo", "Stanza\nfalsa_"));
    moderation.sendTopic("videozorvelchat", "I_3_Zorvel_", forged);
    moderation.banIdentity("@x\ny", "", 1, forged);
    // The escaping is for the log alone; the private line itself is still delivered.
    QVERIFY(bruno->of("receive_pvt").size() == 1);

    // Without a minimum, the loop below would pass on an empty log.
    QVERIFY(log.lines.size() >= 8);
    for (const QString &line : std::as_const(log.lines)) {
        // Control characters below 0x20, DEL (0x7f) and the separator U+2028 must not appear raw
        // in any message.
        for (const QChar c : line)
            QVERIFY2(c.unicode() >= 0x20 && c.unicode() != 0x7f && c.unicode() != 0x2028,
                     qPrintable(line.toUtf8().toPercentEncoding(" :@[]")));
    }
    QVERIFY(!log.containing("ciao\\n12:00:00.000").isEmpty());
    QVERIFY(!log.containing("\\u001b[2J").isEmpty());
    QVERIFY(!log.containing("Stanza\\nfalsa_").isEmpty());
    QVERIFY(!log.containing("no\\nsuch\\tmethod").isEmpty());
}

void TestChatService::wallClockTimesComeFromTheClock() {
    ChatFixture f;
    devserver::Moderation moderation(&f.chat);
    const QDateTime evening(QDate(2024, 5, 1), QTime(21, 30));
    f.clock.setNowMs(1000);
    // Wall time is this origin plus the clock's reading. With the clock at 1000 and the origin a
    // second before 21:30, it is now exactly 21:30.
    f.chat.setWallClockOrigin(evening.toMSecsSinceEpoch() - 1000);
    FakePeer *anna = f.join("@anna");
    f.clock.advance(5 * 60 * 1000);
    f.chat.call(anna, "Iabuse", {AmfValue::strictArray({"@x", "Video segnalato"})});
    // Five minutes later the report must bear 21:35, which is 300 seconds after the start. The
    // test machine's real time plays no part.
    QCOMPARE(f.chat.abuseReports().first().atMs, evening.addSecs(300).toMSecsSinceEpoch());
    QCOMPARE(moderation.abuseReports().first().toObject().value("at").toString(),
             evening.addSecs(300).toString(Qt::ISODate));
    QVERIFY(moderation.ban(f.user(anna)->id, 10, "spam"));
    // The client is told when the ban was given, 21:35, not when its ten minutes end.
    QCOMPARE(anna->of("banned").first().args.value(0).item(0).toString(), "21:35");
}

QTEST_GUILESS_MAIN(TestChatService)
#include "tst_chatservice.moc"
