// The whole development server on free loopback ports, driven by clients of our RTMP stack:
// every call and callback on the wire, both shared objects, room changes, bans, duplicate
// nicks, the video relay and broken peers.
#include "amfjson.h"
#include "botvideolibrary.h"
#include "chatservice.h"
#include "devserver.h"
#include "httpwait.h"
#include "moderation.h"
#include "testoptions.h"
#include "wireclient.h"

#include "netstream.h"
#include "sharedobject.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

using rtmp::AmfValue;
using rtmp::AmfValueList;

namespace {

const QString success = QStringLiteral("NetConnection.Connect.Success");
// This FLV file from the server's build directory serves twice: it is the video the bots send, and
// videoRelay reads its tags to publish them itself.
const QString botCamera = QStringLiteral(ZORVEL_BINARY_DIR "/server/bot-camera.flv");

// A read-only view of one of the chat's shared objects, as the client's lists use them.
struct Watched {
    Watched(const QString &name, rtmp::NetConnection *connection)
        : object(name) {
        // The handler is connected before the object is, so the first sync cannot go uncounted. It
        // captures this, so a Watched has to stay where it was built.
        QObject::connect(&object, &rtmp::SharedObject::sync, &object,
                         [this](const QList<rtmp::SharedObjectChange> &, bool first) {
                             ++syncs;
                             // The first sync brings the state that was there when the client
                             // joined. Its slot count is kept apart, because later changes alter
                             // the size of data().
                             if (first)
                                 firstSlots = object.data().size();
                         });
        object.setUpdateRate(0);
        connected = object.connect(connection);
    }
    // The slot whose array names that nick ("users"), or undefined.
    AmfValue userSlot(const QString &nick) const {
        // A slot is an array with the nick as item 1, so the search goes by content and not by the
        // name of the slot.
        for (const rtmp::SharedObjectSlot &slot : object.data()) {
            if (slot.value.item(1).toString() == nick)
                return slot.value;
        }
        // A default AmfValue is undefined, which is how usersObjectFollowsTheRoom sees that a user
        // has left.
        return {};
    }
    rtmp::SharedObject object;
    bool connected = false;
    int syncs = 0;
    // -1 means that no first sync has come yet, which is different from 0, a first sync of an
    // empty object.
    qsizetype firstSlots = -1;
};

} // namespace

// Drives a complete server over real connections, with a new server and a new directory for each
// test. Tests log clients in, make calls on one of them and wait for the callbacks on another,
// while admin() reaches the same server over HTTP. Whatever crosses the wire arrives later, so it
// needs waitFor or a QTRY macro before a plain QCOMPARE can read it.
class TestWire : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void loginGreetsAndChats();
    void privateLinesAndRefusals();
    void usersObjectFollowsTheRoom();
    void roomListCountsEveryRoom();
    void cameraCallsAndStreamRequests();
    void publicAndPrivateRoomChanges();
    void duplicateNickAndBan();
    void serverCommandsReachTheClient_data();
    void serverCommandsReachTheClient();
    void leavingFreesTheNick();
    void videoRelay();
    void botCameraOnRequest();
    void brokenPeersHurtOnlyThemselves();

private:
    void startServer(int bots = 0);
    WireClient *client(const QString &nick, const QString &room = "I_3_Zorvel_",
                       const QString &app = "videozorvelchat", const QString &status = "UomoC");
    int idOf(const QString &nick) const;
    HttpResult admin(const QString &path, const QJsonObject &body);

    // Declared before m_server and so destroyed after it: the server's options are built from the
    // path of this directory.
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<devserver::DevServer> m_server;
    QNetworkAccessManager m_nam;
};

void TestWire::initTestCase() {
    // Silences the info level alone; warnings from the server's categories still reach the test
    // log.
    QLoggingCategory::setFilterRules("zorvel.devserver.*.info=false");
}

void TestWire::init() {
    startServer();
}

void TestWire::cleanup() {
    // The server goes first, while the directory it was given still exists.
    m_server.reset();
    m_dir.reset();
}

void TestWire::startServer(int bots) {
    // botCameraOnRequest calls this a second time after init(). The running server has to end
    // before the next line replaces its directory, because dropping a QTemporaryDir deletes the
    // files in it.
    m_server.reset();
    m_dir = std::make_unique<QTemporaryDir>();
    devserver::ServerOptions options = testOptions(m_dir->path());
    options.botsPerRoom = bots;
    options.botVideo = botCamera;
    m_server = std::make_unique<devserver::DevServer>(options);
    QString error;
    // QVERIFY2 returns from this helper, not from its caller. When init() is the caller, QtTest
    // sees the recorded failure and skips the test function.
    QVERIFY2(m_server->start(&error), qPrintable(error));
}

// Returns a new client that is logged in and has its greeting already consumed. If the server
// answers with anything but success, the code goes to the log and the result is nullptr, so the
// pointer needs a check before use.
WireClient *TestWire::client(const QString &nick, const QString &room, const QString &app,
                             const QString &status) {
    auto *c = new WireClient(m_server->rtmpPort(), m_server.get());
    const QString code = c->login(nick, room, app, status);
    if (code != success) {
        qWarning() << nick << "could not log in:" << code;
        return nullptr;
    }
    // This is the last of the three greeting calls, as loginGreetsAndChats checks. Waiting for it
    // and then clearing the list keeps the greeting out of later checks: the topic row of
    // serverCommandsReachTheClient would otherwise find the greeting's receive_topic first.
    c->waitFor("receive_messagestanza");
    c->calls.clear();
    return c;
}

// Searches the users of the whole server, not of one room, and takes the first match, so a nick
// present in two rooms is ambiguous. -1 stands for nobody, and leavingFreesTheNick waits for it.
int TestWire::idOf(const QString &nick) const {
    for (const devserver::ChatUser *u : m_server->chat()->directory().all()) {
        if (u->nick == nick)
            return u->id;
    }
    return -1;
}

// Posts the body as JSON with the server's own token and waits for the reply. The path must begin
// with a slash, because it is appended directly to the port number.
HttpResult TestWire::admin(const QString &path, const QJsonObject &body) {
    QNetworkRequest req(
        QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(m_server->adminPort()).arg(path)));
    req.setRawHeader("Authorization", "Bearer " + m_server->adminToken());
    req.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
    return waitFor(m_nam.post(req, QJsonDocument(body).toJson()));
}

void TestWire::loginGreetsAndChats() {
    // Logs in by hand, because client() would clear the greeting calls that are checked here.
    WireClient fresh(m_server->rtmpPort());
    QCOMPARE(fresh.login("@anna", "I_3_Zorvel_", "videozorvelchat", "DonnaC"), success);
    QVERIFY(fresh.waitFor("receive_messagestanza"));
    QStringList order;
    for (const WireClient::Call &c : fresh.calls)
        order.append(c.method);
    QCOMPARE(order, QStringList({"welcome", "receive_topic", "receive_messagestanza"}));
    QVERIFY(fresh.calls[0].args.value(0).toString().contains("@anna"));

    WireClient *bruno = client("@bruno");
    WireClient *roma = client("@carlo", "Roma_");
    QVERIFY(bruno && roma);
    const QString line = "<font color='#000000'>ciao a tutti :smile:</font>";
    fresh.call("message", {line});
    QVERIFY(bruno->waitFor("receive_message"));
    QVERIFY(fresh.waitFor("receive_message"));
    // The line arrives as one argument, an array of nick, text and status, with the markup in the
    // text unchanged. The sender gets the same array as the others in the room.
    const AmfValue expected = AmfValue::strictArray({"@anna", line, "DonnaC"});
    QCOMPARE(bruno->of("receive_message").first().args.value(0), expected);
    QCOMPARE(fresh.of("receive_message").first().args.value(0), expected);
    // An absence cannot be waited for. The pause gives a stray line time to reach the other room
    // before its list is checked.
    QTest::qWait(100);
    QVERIFY(roma->of("receive_message").isEmpty());
}

void TestWire::privateLinesAndRefusals() {
    WireClient *anna = client("@anna", "I_3_Zorvel_", "videozorvelchat", "Donna");
    WireClient *bruno = client("@bruno");
    QVERIFY(anna && bruno);
    anna->call("Iprivate_message", {"@bruno", "ciao bruno"});
    anna->call("Iprivate_mes", {"@bruno", "ciao bruno"});
    QVERIFY(bruno->waitFor("receive_pvt"));
    // The receiver learns the sender's nick, the text and the sender's status. The sender's own
    // copy, checked below, names the receiver and carries no status.
    QCOMPARE(bruno->of("receive_pvt").first().args.value(0),
             AmfValue::strictArray({"@anna", "ciao bruno", "Donna"}));
    QVERIFY(anna->waitFor("receive_mypvt"));
    QCOMPARE(anna->of("receive_mypvt").first().args.value(0),
             AmfValue::strictArray({"@bruno", "ciao bruno"}));

    // Both refusals travel to the user who is refused, and item 0 of their array names the one who
    // refuses.
    bruno->call("Iprivate_message_ignora", {"@anna"});
    bruno->call("Iprivate_message_bloccati", {"@anna"});
    QVERIFY(anna->waitFor("riceve_ignora"));
    QVERIFY(anna->waitFor("riceve_bloccati"));
    QCOMPARE(anna->of("riceve_ignora").first().args.value(0).item(0).toString(), "@bruno");
    QCOMPARE(anna->of("riceve_bloccati").first().args.value(0).item(0).toString(), "@bruno");
}

void TestWire::usersObjectFollowsTheRoom() {
    WireClient *anna = client("@anna", "I_3_Zorvel_", "videozorvelchat", "DonnaC");
    WireClient *bruno = client("@bruno");
    QVERIFY(anna && bruno);
    Watched users("users", anna->connection());
    QVERIFY(users.connected);
    // Both logins were complete before the object connected, so the first sync must already hold
    // both users.
    QTRY_COMPARE(users.firstSlots, 2);
    const AmfValue annaSlot = users.userSlot("@anna");
    // The id is compared as text, because the slot holds it as a string and not as a number.
    QCOMPARE(annaSlot,
             AmfValue::strictArray({QString::number(idOf("@anna")), "@anna", "DonnaC", "30"}));

    // Later changes: someone arrives, changes status, leaves.
    WireClient *carlo = client("@carlo");
    QVERIFY(carlo);
    QTRY_VERIFY(users.userSlot("@carlo").isStrictArray());
    // The default status "UomoC" loses its final C with this call, and the same slot then reads
    // "Uomo".
    carlo->call("UserStreamStop", {"@carlo"});
    QTRY_COMPARE(users.userSlot("@carlo").item(2).toString(), "Uomo");
    carlo->close();
    QTRY_VERIFY(users.userSlot("@carlo").isUndefined());
    QCOMPARE(users.object.data().size(), 2);
    // Four is the least possible: the first state, the arrival, the new status and the departure.
    // The bound is open above, so changes split over more syncs still pass.
    QVERIFY(users.syncs >= 4);

    // The users object belongs to the room's instance: another room sees only its own.
    WireClient *roma = client("@dario", "Roma_");
    Watched romaUsers("users", roma->connection());
    QTRY_COMPARE(romaUsers.firstSlots, 1);
}

void TestWire::roomListCountsEveryRoom() {
    WireClient *anna = client("@anna");
    QVERIFY(client("@bruno"));
    QVERIFY(client("@carlo", "Sesso_2_"));
    Watched rooms("roomList", anna->connection());
    // Rooms without users have slots too, as the 0 for Salerno_ shows, so the first sync is large
    // even with three users online.
    QTRY_VERIFY(rooms.firstSlots >= 42);
    // @anna and @bruno are both in the default room of client(), hence 2; @carlo alone makes the 1
    // in Sesso_2_.
    QCOMPARE(rooms.object.value("I_3_Zorvel_"), AmfValue(2));
    QCOMPARE(rooms.object.value("Sesso_2_"), AmfValue(1));
    QCOMPARE(rooms.object.value("Salerno_"), AmfValue(0));
    QCOMPARE(rooms.object.value("Solo_uomini_4_"), AmfValue(0));

    // A private room and a room of neither table appear while someone is in them.
    WireClient *pvt = client("@dario", "_SIcasa_mia_", "videozorvelpvt");
    WireClient *cantina = client("@elena", "Cantina_");
    QVERIFY(pvt && cantina);
    QTRY_COMPARE(rooms.object.value("_SIcasa_mia_"), AmfValue(1));
    QTRY_COMPARE(rooms.object.value("Cantina_"), AmfValue(1));
    pvt->close();
    // An empty private room loses its slot, while an empty public one such as Salerno_ stays with
    // 0. The check is therefore for absence and not for zero.
    QTRY_VERIFY(!rooms.object.contains("_SIcasa_mia_"));
    // The private chat's instances see the same table.
    WireClient *other = client("@fabio", "_NOaltro_", "videozorvelpvt");
    Watched pvtRooms("roomList", other->connection());
    QTRY_VERIFY(pvtRooms.firstSlots >= 42);
    QCOMPARE(pvtRooms.object.value("I_3_Zorvel_"), AmfValue(2));
    QCOMPARE(pvtRooms.object.value("_NOaltro_"), AmfValue(1));
}

void TestWire::cameraCallsAndStreamRequests() {
    WireClient *anna = client("@anna", "I_3_Zorvel_", "videozorvelchat", "DonnaC");
    WireClient *bruno = client("@bruno");
    QVERIFY(anna && bruno);
    anna->call("UserStreamStop", {"@anna"});
    anna->call("new_icon_Iph", {"Donna"});
    QVERIFY(bruno->waitFor("publishStreamStop"));
    // The nick is a bare argument here, not wrapped in an array as in receive_message.
    QCOMPARE(bruno->of("publishStreamStop").first().args, AmfValueList{"@anna"});
    // No callback is awaited for new_icon_Iph, so the server's directory is polled until the new
    // status is there.
    QTRY_COMPARE(m_server->chat()->directory().find(idOf("@anna"))->status, "Donna");
    anna->call("new_icon_Iph", {"DonnaC"});
    QTRY_COMPARE(m_server->chat()->directory().find(idOf("@anna"))->status, "DonnaC");

    // The id goes as a string. The server turns the request into a publishStream call to the owner
    // of that id, and the user who asked gets no such call.
    bruno->call("getUserStreamID", {QString::number(idOf("@anna"))});
    QVERIFY(anna->waitFor("publishStream"));
    QVERIFY(bruno->of("publishStream").isEmpty());

    bruno->call("Iabuse", {AmfValue::strictArray({"@bruno", "Video segnalato"})});
    QTRY_COMPARE(m_server->chat()->abuseReports().size(), 1);
    QCOMPARE(m_server->chat()->abuseReports().first().reporter, "@bruno");
}

void TestWire::publicAndPrivateRoomChanges() {
    WireClient *anna = client("@anna");
    WireClient *bruno = client("@bruno");
    QVERIFY(anna && bruno);

    // The call moves nobody by itself. The answer repeats the room and the flag, and the client
    // then has to close and log in to the new room.
    anna->call("join_Room_", {"Roma", true});
    QVERIFY(anna->waitFor("receive_room"));
    QCOMPARE(anna->of("receive_room").first().args, (AmfValueList{"Roma", true}));
    // The client closes and reconnects to the new room; the old room hears where it went.
    anna->close();
    QVERIFY(bruno->waitFor("join_room"));
    // @bruno hears the destination before @anna has logged in anywhere else, so the server must
    // have kept it from her join_Room_ call.
    QCOMPARE(bruno->of("join_room").first().args.value(0),
             AmfValue::strictArray({"@anna", "Roma"}));
    QCOMPARE(anna->login("@anna", "Roma_"), success);

    // A name typed for a new private room comes back as a room open to all.
    anna->calls.clear();
    anna->call("join_Room_", {"casa mia", false});
    QVERIFY(anna->waitFor("receive_room"));
    QCOMPARE(anna->of("receive_room").first().args, (AmfValueList{" NOcasa mia", false}));
    anna->close();
    // The instance name follows from the answer " NOcasa mia": the spaces become underscores and
    // one more is added at the end, which gives "_NOcasa_mia_".
    QCOMPARE(anna->login("@anna", "_NOcasa_mia_", "videozorvelpvt"), success);
    QTRY_COMPARE(m_server->chat()->directory().find(idOf("@anna"))->app, "videozorvelpvt");
}

void TestWire::duplicateNickAndBan() {
    WireClient *anna = client("@anna");
    QVERIFY(anna);
    WireClient twin(m_server->rtmpPort());
    const QString dup = twin.login("@anna");
    // A nick taken in the same room must fail with a code other than Rejected, the answer to a
    // banned user further down, so that the two cases can be told apart.
    QVERIFY2(dup != success && dup != "NetConnection.Connect.Rejected", qPrintable(dup));
    QCOMPARE(twin.login("@anna", "Roma_"), success); // another room is fine
    twin.close();

    QVERIFY(m_server->moderation()->ban(idOf("@anna"), 10, "linguaggio"));
    QVERIFY(anna->waitFor("banned"));
    // The notice is one array of three items: a time as HH:mm, the nick, and the reason that was
    // passed to ban().
    const AmfValue banned = anna->of("banned").first().args.value(0);
    QCOMPARE(banned.size(), 3);
    QVERIFY(QTime::fromString(banned.item(0).toString(), "HH:mm").isValid());
    QCOMPARE(banned.item(1).toString(), "@anna");
    QCOMPARE(banned.item(2).toString(), "linguaggio");
    // The test does not close this client; the server has to do it after the notice.
    QVERIFY(anna->waitForStatus("NetConnection.Connect.Closed"));

    QCOMPARE(anna->login("@anna"), "NetConnection.Connect.Rejected");
    // The same device under another nick stays out too; another device is welcome.
    WireClient again(m_server->rtmpPort());
    // The arguments are built by hand to pair a new nick with the device of @anna. Trying Roma_
    // also shows that the ban reaches beyond the room it was given in.
    QCOMPARE(again.connectTo("videozorvelchat/Roma_",
                             WireClient::loginArgs("@annetta", "Donna", "device-anna")),
             "NetConnection.Connect.Rejected");
    QCOMPARE(again.login("@annetta"), success);
}

// Each row pairs an admin request with the callback it must cause at the client. Bodies without a
// room have no target yet, because the user's id is not known until the test has logged in, and
// the test adds it then.
void TestWire::serverCommandsReachTheClient_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QJsonObject>("body");
    QTest::addColumn<QString>("callback");
    QTest::addColumn<AmfValueList>("args");

    // The room is written with spaces here and as the key "I_3_Zorvel_" in the topic row, so both
    // spellings are exercised.
    QTest::newRow("clear") << "/clear" << QJsonObject{{"room", "I 3 Zorvel"}} << "user_clear"
                           << AmfValueList{};
    QTest::newRow("mute") << "/mute" << QJsonObject{} << "receive_muto" << AmfValueList{};
    QTest::newRow("unmute") << "/unmute" << QJsonObject{} << "leva_muto" << AmfValueList{};
    QTest::newRow("cantina") << "/cantina" << QJsonObject{} << "movecantina"
                             << AmfValueList{"Cantina"};
    // The true of the request arrives as false in the first argument, with the nick after it.
    QTest::newRow("restricted") << "/restricted" << QJsonObject{{"restricted", true}}
                                << "receive_debugIp" << AmfValueList{false, "@anna"};
    QTest::newRow("topic") << "/topic" << QJsonObject{{"room", "I_3_Zorvel_"}, {"text", "regole"}}
                           << "receive_topic"
                           << AmfValueList{AmfValue::strictArray({"Zorvel", "regole"})};
    QTest::newRow("publish") << "/publish" << QJsonObject{} << "publishStream" << AmfValueList{};
    // With the microphone the callback is a different one and carries a stream name: the room key
    // followed directly by the nick, the same form under which videoRelay publishes.
    QTest::newRow("publish with mic") << "/publish" << QJsonObject{{"microphone", true}}
                                      << "publishStreamSee" << AmfValueList{"I_3_Zorvel_@anna"};
    // The empty list is not compared. For banned_time the test checks the reason instead.
    QTest::newRow("timed ban") << "/ban" << QJsonObject{{"timed", true}, {"reason", "flood"}}
                               << "banned_time" << AmfValueList{};
    // Callbacks without effect in the client, sent on command so that tests can check that.
    const struct {
        const char *method;
        AmfValueList args;
    } idle[] = {{"banner", {true}},
                {"receive_ban", {"x", false}},
                {"banned_id", {"123"}},
                {"ricevo_optmp", {}},
                {"receive_op", {true}},
                {"user_conected", {"@qualcuno"}},
                {"receive_msg_audio", {AmfValue::object({{"a", 1}})}}};
    for (const auto &c : idle) {
        QJsonArray json;
        // The request needs JSON while the check needs AMF, so the arguments are converted. The
        // brackets turn a bare value such as true into the document [true], which parses as an
        // array, and its first element is the value again.
        for (const AmfValue &v : c.args)
            json.append(QJsonDocument::fromJson(
                            "[" + rtmp::amfToJson(v, rtmp::AmfJsonFormat::Compact) + "]")
                            .array()
                            .first());
        QTest::newRow(c.method) << "/invoke" << QJsonObject{{"method", c.method}, {"args", json}}
                                << c.method << c.args;
    }
}

void TestWire::serverCommandsReachTheClient() {
    QFETCH(QString, path);
    QFETCH(QJsonObject, body);
    QFETCH(QString, callback);
    QFETCH(AmfValueList, args);

    WireClient *anna = client("@anna");
    QVERIFY(anna);
    // A body with a room addresses that room; the others get the id of the client that has just
    // logged in.
    if (!body.contains("room"))
        body.insert("id", idOf("@anna"));
    const HttpResult r = admin(path, body);
    // Checked before the wait, so that a refused request fails here with its status and not later
    // as a missing callback.
    QCOMPARE(r.status, 200);
    QVERIFY(anna->waitFor(callback));
    if (callback != "banned_time")
        QCOMPARE(anna->of(callback).first().args, args);
    else
        QCOMPARE(anna->of(callback).first().args.value(0).item(2).toString(), "flood");
}

void TestWire::leavingFreesTheNick() {
    WireClient *anna = client("@anna");
    WireClient *bruno = client("@bruno");
    QVERIFY(anna && bruno);
    bruno->close();
    QVERIFY(anna->waitFor("disconnected"));
    QCOMPARE(anna->of("disconnected").first().args, AmfValueList{"@bruno"});
    // The same nick can log in again right after the others were told, so the server no longer
    // counts it as taken.
    QCOMPARE(bruno->login("@bruno"), success);

    // The admin's drop looks to the client like a lost connection.
    QCOMPARE(admin("/drop", {{"id", idOf("@bruno")}}).status, 200);
    QVERIFY(bruno->waitForStatus("NetConnection.Connect.Closed"));
    // The call from the first departure is still in the list, so this waits for a second one.
    QVERIFY(anna->waitFor("disconnected", 2));
    QTRY_COMPARE(idOf("@bruno"), -1);
}

void TestWire::videoRelay() {
    const devserver::FlvTags tags = devserver::BotVideoLibrary::load(botCamera);
    QVERIFY(tags && !tags->isEmpty());
    // Viewer and publisher have separate connections, so a frame can reach the viewer only through
    // the server.
    WireClient viewer(m_server->rtmpPort());
    QCOMPARE(viewer.connectTo("videozorvel/I_3_Zorvel_", {"@anna", ""}), success);
    WireClient publisher(m_server->rtmpPort());
    QCOMPARE(publisher.connectTo("videozorvel/I_3_Zorvel_", {"@bruno", ""}), success);

    rtmp::NetStream missing(viewer.connection());
    QStringList missingCodes;
    connect(&missing, &rtmp::NetStream::netStatus, this,
            [&](const QString &code) { missingCodes.append(code); });
    // Playing a name that nobody publishes must bring an answer and not leave the viewer waiting.
    missing.play("I_3_Zorvel_@nessuno");
    QTRY_VERIFY(missingCodes.contains("NetStream.Play.StreamNotFound"));

    rtmp::NetStream up(publisher.connection());
    QStringList upCodes;
    connect(&up, &rtmp::NetStream::netStatus, this,
            [&](const QString &code) { upCodes.append(code); });
    // The stream has to be live before the viewer plays it; otherwise that play would meet the
    // same StreamNotFound as the one above.
    up.publish("I_3_Zorvel_@bruno", "live");
    QTRY_VERIFY(upCodes.contains("NetStream.Publish.Start"));

    rtmp::NetStream down(viewer.connection());
    QStringList downCodes;
    QList<QByteArray> frames;
    connect(&down, &rtmp::NetStream::netStatus, this,
            [&](const QString &code) { downCodes.append(code); });
    connect(&down, &rtmp::NetStream::videoMessage, this,
            [&](quint32, const QByteArray &body) { frames.append(body); });
    down.setBufferTime(1);
    down.play("I_3_Zorvel_@bruno");
    QTRY_VERIFY(downCodes.contains("NetStream.Play.Start"));
    // Sending starts after Play.Start, so the viewer is attached before the first tag. The tags go
    // out in one burst with their timestamps from the file, and tags that are neither video nor
    // audio are passed over.
    for (const FlvTag &tag : *tags) {
        if (tag.type == FlvTag::Video)
            up.sendVideo(tag.timestamp, tag.data);
        else if (tag.type == FlvTag::Audio)
            up.sendAudio(tag.timestamp, tag.data);
    }
    QTRY_VERIFY(frames.size() >= 10);
    // The first byte of an FLV video body has the frame type in its high four bits and the codec
    // in its low four. 0x12, for example, gives codec 2 and frame type 1.
    QCOMPARE(quint8(frames.first().at(0)) & 0x0f, 2); // Sorenson H.263, a key frame first
    QCOMPARE(quint8(frames.first().at(0)) >> 4, 1);

    // Closing the publisher's stream must reach the viewer as a stop, without any call from the
    // viewer.
    up.close();
    QTRY_VERIFY(downCodes.contains("NetStream.Play.Stop"));
}

void TestWire::botCameraOnRequest() {
    // Replaces the server from init(), which has no bots, with one that puts a bot in a room.
    startServer(1);
    WireClient *anna = client("@anna");
    QVERIFY(anna);
    Watched users("users", anna->connection());
    // The two slots are @anna and the bot, so the loop below can take the one that is not @anna.
    QTRY_COMPARE(users.object.data().size(), 2);
    QString botId, botNick;
    for (const rtmp::SharedObjectSlot &slot : users.object.data()) {
        if (slot.value.item(1).toString() != "@anna") {
            botId = slot.value.item(0).toString();
            botNick = slot.value.item(1).toString();
        }
    }
    QVERIFY(botNick.startsWith('@'));
    // The final C is what UserStreamStop takes off a status, so the bot must appear with its
    // camera on.
    QVERIFY(users.userSlot(botNick).item(2).toString().endsWith('C'));

    WireClient video(m_server->rtmpPort());
    QCOMPARE(video.connectTo("videozorvel/I_3_Zorvel_", {"@anna", ""}), success);
    // The request goes over the chat connection with the bot's id as text, while the video is
    // played over a connection of its own.
    anna->call("getUserStreamID", {botId});
    rtmp::NetStream watch(video.connection());
    QStringList codes;
    QList<QByteArray> frames, sounds;
    connect(&watch, &rtmp::NetStream::netStatus, this,
            [&](const QString &code) { codes.append(code); });
    connect(&watch, &rtmp::NetStream::videoMessage, this,
            [&](quint32, const QByteArray &body) { frames.append(body); });
    connect(&watch, &rtmp::NetStream::audioMessage, this,
            [&](quint32, const QByteArray &body) { sounds.append(body); });
    watch.setBufferTime(1);
    watch.play("I_3_Zorvel_" + botNick);
    // Waits for pictures and sound together, and for longer than the five seconds QTRY allows by
    // default, since the bot has to start publishing first.
    QTRY_VERIFY_WITH_TIMEOUT(frames.size() >= 5 && !sounds.isEmpty(), 15000);
    QVERIFY(codes.contains("NetStream.Play.Start"));
    QCOMPARE(quint8(frames.first().at(0)) & 0x0f, 2); // Sorenson H.263
    // An FLV audio body keeps the sound format in the high four bits of its first byte, so 0x60 to
    // 0x6f all give 6.
    QCOMPARE(quint8(sounds.first().at(0)) >> 4, 6);   // Nellymoser
}

void TestWire::brokenPeersHurtOnlyThemselves() {
    WireClient *anna = client("@anna");
    QVERIFY(anna);

    // Bytes that are no RTMP at all.
    QTcpSocket junk;
    junk.connectToHost(QHostAddress::LocalHost, m_server->rtmpPort());
    QVERIFY(junk.waitForConnected(5000));
    // An RTMP client opens with the version byte 3, so the first 7 is already wrong. 4000 bytes
    // are also more than the 1537 of a client's opening, so the server is not left waiting for the
    // rest of it.
    junk.write(QByteArray(4000, '\x07'));
    QTRY_COMPARE_WITH_TIMEOUT(junk.state(), QAbstractSocket::UnconnectedState, 15000);

    // A client that calls nonsense is ignored, then dropped; the room goes on.
    WireClient *rude = client("@rude");
    QVERIFY(rude);
    // First an unknown method, then known ones with arguments of the wrong kind: an object as
    // text, a number as room, null as nick, an empty array as id.
    rude->call("noSuchMethod", {1, 2, 3});
    rude->call("message", {AmfValue::object({{"html", "<b>"}})});
    rude->call("join_Room_", {42, "yes"});
    rude->call("Iprivate_message", {AmfValue::null(), AmfValue::undefined()});
    rude->call("getUserStreamID", {AmfValue::strictArray({})});
    anna->call("message", {"ancora qui"});
    QVERIFY(anna->waitFor("receive_message"));
    // The line reaching @rude shows that five bad calls have not yet cost the connection.
    QVERIFY(rude->waitFor("receive_message"));
    // The loop alone makes as many bad calls as the limit, so the result does not depend on how
    // the five calls above were counted.
    for (int i = 0; i < devserver::ChatService::maxBadCalls; ++i)
        rude->call("noSuchMethod");
    QVERIFY(rude->waitForStatus("NetConnection.Connect.Closed"));
    anna->call("message", {"sempre qui"});
    // The first line is still in the list, so a second one proves that the room works after the
    // drop.
    QVERIFY(anna->waitFor("receive_message", 2));
    QVERIFY(anna->connection()->connected());
}

// The test needs an event loop but no windows, so it runs on a QCoreApplication.
QTEST_GUILESS_MAIN(TestWire)
#include "tst_wire.moc"
