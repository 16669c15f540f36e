// The admin interface over HTTP on loopback, in front of a chat service with fake peers.
#include "adminhttp.h"
#include "chatfixture.h"
#include "httpwait.h"
#include "logcapture.h"
#include "moderation.h"
#include "webhost.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

using rtmp::AmfValue;
using rtmp::AmfValueList;

// All tests share one service and one admin server, and Qt Test runs them in the order declared
// here. Anna and Bruno stay joined throughout, so a test that adds a user or a ban has to take it
// away again. Recorded calls are cleared by each test that counts them.
class TestAdminHttp : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void refusesWithoutTheToken_data();
    void refusesWithoutTheToken();
    void listsUsersAndRooms();
    void userOperations_data();
    void userOperations();
    void banByIdAndByIdentity();
    void roomOperations();
    void invokeCarriesJsonArguments();
    void remoteFlag();
    void badRequests_data();
    void badRequests();
    void strictValues_data();
    void strictValues();

private:
    // Without a body the request is a GET, with one a POST. The default token is a marker that is
    // replaced by the real one.
    HttpResult send(const QString &path, const QByteArray &body = {},
                    const QByteArray &token = QByteArray("ours"));
    // A body that is not a JSON object gives an empty object, whose missing values then fail the
    // caller's comparison.
    static QJsonObject json(const HttpResult &r) {
        return QJsonDocument::fromJson(r.body).object();
    }

    // Declared before what points to it: members are destroyed in reverse, so the admin server
    // goes before the web host, and both before the service and its clock.
    ChatFixture m_f;
    devserver::Moderation m_moderation{&m_f.chat};
    QTemporaryDir m_dir;
    std::unique_ptr<devserver::WebHost> m_web;
    std::unique_ptr<devserver::AdminHttp> m_admin;
    QByteArray m_token;
    QNetworkAccessManager m_nam;
    FakePeer *m_anna = nullptr;
    FakePeer *m_bruno = nullptr;
};

void TestAdminHttp::initTestCase() {
    m_web = std::make_unique<devserver::WebHost>(m_dir.path(), &m_f.clock);
    m_token = devserver::AdminHttp::makeToken();
    QCOMPARE(m_token.size(), 64);
    // Two tokens in a row must differ, so the value cannot be a constant.
    QVERIFY(m_token != devserver::AdminHttp::makeToken());
    m_admin =
        std::make_unique<devserver::AdminHttp>(&m_moderation, m_web.get(), m_token, &m_f.clock);
    // Port 0 lets the system choose a free one, which send reads back for its address.
    QVERIFY(m_admin->start(0));
    // Joined in this order, which is the order the user list is expected to have.
    m_anna = m_f.join("@anna");
    m_bruno = m_f.join("@bruno");
}

HttpResult TestAdminHttp::send(const QString &path, const QByteArray &body,
                               const QByteArray &token) {
    QNetworkRequest req(
        QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(m_admin->port()).arg(path)));
    // An empty token sends no header at all, which is a different case from a wrong token.
    if (!token.isEmpty())
        req.setRawHeader("Authorization", "Bearer " + (token == "ours" ? m_token : token));
    // Null, not empty: QByteArray() means a GET, while a body of zero length that is not null
    // would still be posted.
    if (body.isNull())
        return waitFor(m_nam.get(req));
    req.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
    return waitFor(m_nam.post(req, body));
}

void TestAdminHttp::refusesWithoutTheToken_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QByteArray>("token");
    QTest::newRow("read, no token") << "/users" << QByteArray() << QByteArray();
    QTest::newRow("read, wrong token") << "/users" << QByteArray() << QByteArray("0000");
    QTest::newRow("act, wrong token") << "/mute" << QByteArray(R"({"id":1})") << QByteArray("x");
    // "short" is a marker too: the test replaces it with the real token less its last character.
    QTest::newRow("act, token minus one digit")
        << "/drop" << QByteArray(R"({"id":1})") << QByteArray("short");
}

void TestAdminHttp::refusesWithoutTheToken() {
    QFETCH(QString, path);
    QFETCH(QByteArray, body);
    QFETCH(QByteArray, token);
    // 63 of the 64 characters are right, so a comparison that stops at the shorter length would
    // let this through.
    if (token == "short")
        token = m_token.chopped(1);
    // Installed just before the request, so the count below covers this refusal alone.
    LogCapture log;
    const HttpResult r = send(path, body, token);
    QCOMPARE(r.status, 401);
    // Reads and acts alike leave a trace of the refusal.
    const QString method = body.isNull() ? "GET" : "POST";
    QCOMPARE(log.containing("refused " + method + " " + path).size(), 1);
    // The refusal must come before the operation, so no user is called or dropped.
    QVERIFY(m_anna->calls.isEmpty());
    QCOMPARE(m_anna->drops, 0);
}

void TestAdminHttp::listsUsersAndRooms() {
    const QJsonArray users = json(send("/users")).value("users").toArray();
    // Exactly the two users from the setup; anyone left over from another test would break this
    // count.
    QCOMPARE(users.size(), 2);
    QCOMPARE(users.at(0).toObject().value("nick").toString(), "@anna");
    QCOMPARE(users.at(0).toObject().value("room").toString(), "I_3_Zorvel_");
    QCOMPARE(users.at(0).toObject().value("roomName").toString(), "I 3 Zorvel");
    const QJsonArray rooms = json(send("/rooms")).value("rooms").toArray();
    bool found = false;
    for (const QJsonValue &room : rooms) {
        if (room.toObject().value("key").toString() == "I_3_Zorvel_") {
            found = true;
            QCOMPARE(room.toObject().value("count").toInt(), 2);
        }
    }
    QVERIFY(found);
}

void TestAdminHttp::userOperations_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QJsonObject>("extra");
    QTest::addColumn<QString>("callback");

    QTest::newRow("mute") << "/mute" << QJsonObject() << "receive_muto";
    QTest::newRow("unmute") << "/unmute" << QJsonObject() << "leva_muto";
    // The move is a request to the client. A fake peer only records it, so Anna stays in her room
    // and the later room counts still find two.
    QTest::newRow("cantina") << "/cantina" << QJsonObject() << "movecantina";
    QTest::newRow("restricted") << "/restricted" << QJsonObject{{"restricted", true}}
                                << "receive_debugIp";
    QTest::newRow("publish") << "/publish" << QJsonObject() << "publishStream";
    QTest::newRow("publish with mic")
        << "/publish" << QJsonObject{{"microphone", true}} << "publishStreamSee";
}

void TestAdminHttp::userOperations() {
    QFETCH(QString, path);
    QFETCH(QJsonObject, extra);
    QFETCH(QString, callback);
    m_anna->calls.clear();
    // The id is looked up rather than written in the rows, as the service assigns it.
    extra.insert("id", m_f.user(m_anna)->id);
    const HttpResult r = send(path, QJsonDocument(extra).toJson());
    QCOMPARE(r.status, 200);
    QVERIFY(json(r).value("ok").toBool());
    // The whole list is compared, so a second or different callback fails as well.
    QCOMPARE(m_anna->methods(), QStringList{callback});

    // insert replaces the id and keeps the other values, so the same valid request now names a
    // user who does not exist.
    extra.insert("id", 4242);
    QCOMPARE(send(path, QJsonDocument(extra).toJson()).status, 404);
}

void TestAdminHttp::banByIdAndByIdentity() {
    FakePeer *carlo = m_f.join("@carlo");
    const int id = m_f.user(carlo)->id;
    QCOMPARE(
        send("/ban",
             QJsonDocument(QJsonObject{{"id", id}, {"minutes", 3}, {"reason", "spam"}}).toJson())
            .status,
        200);
    QCOMPARE(carlo->of("banned").size(), 1);
    QCOMPARE(carlo->drops, 1);
    // A fake peer only counts the drop, so the test takes Carlo out of the service itself.
    m_f.chat.leave(carlo);
    // Dario never joined: a ban can name a nick that is not connected.
    QCOMPARE(send("/ban", R"({"nick":"@dario","minutes":2})").status, 200);
    const QJsonArray bans = json(send("/bans")).value("bans").toArray();
    QCOMPARE(bans.size(), 2);
    QCOMPARE(bans.at(0).toObject().value("nick").toString(), "@carlo");
    // The ban by id also recorded the device key, which the fixture makes from the nick: "@carlo"
    // gives "key-carlo".
    QCOMPARE(bans.at(0).toObject().value("deviceKey").toString(), "key-carlo");
    // Tried in another room than Carlo's, as the ban is not tied to one room.
    QVERIFY(!m_f.chat.admit("videozorvelchat", "Roma_", ChatFixture::connectArgs("@dario")).ok);
    // One ban is lifted by nick and the other by device key, one each, which leaves the list empty
    // for the tests that follow.
    QCOMPARE(json(send("/unban", R"({"nick":"@dario"})")).value("lifted").toInt(), 1);
    QCOMPARE(json(send("/unban", R"({"deviceKey":"key-carlo"})")).value("lifted").toInt(), 1);
    QVERIFY(json(send("/bans")).value("bans").toArray().isEmpty());
}

void TestAdminHttp::roomOperations() {
    m_anna->calls.clear();
    m_bruno->calls.clear();
    // A room by name or by key.
    QCOMPARE(
        json(send("/topic", R"({"room":"I 3 Zorvel","text":"niente spam"})")).value("told").toInt(),
        2);
    QCOMPARE(json(send("/clear", R"({"room":"I_3_Zorvel_"})")).value("told").toInt(), 2);
    // Exactly these two calls in this order, so each operation reached Bruno once.
    QCOMPARE(m_bruno->methods(), QStringList({"receive_topic", "user_clear"}));
    // The topic travels as an array in the first argument, with the text in its second place.
    QCOMPARE(m_bruno->calls.first().args.value(0).item(1).toString(), "niente spam");
    // A room with nobody in it is no error; the answer is that zero users were told.
    QCOMPARE(json(send("/clear", R"({"room":"Roma"})")).value("told").toInt(), 0);
}

void TestAdminHttp::invokeCarriesJsonArguments() {
    m_anna->calls.clear();
    // JSON has no undefined, so an object with the "$undefined" tag stands for it and must arrive
    // as the AMF value.
    const QByteArray body =
        QJsonDocument(QJsonObject{{"id", m_f.user(m_anna)->id},
                                  {"method", "receive_ban"},
                                  {"args", QJsonArray{QJsonObject{{"$undefined", true}}, false}}})
            .toJson();
    QCOMPARE(send("/invoke", body).status, 200);
    QCOMPARE(m_anna->methods(), QStringList{"receive_ban"});
    QCOMPARE(m_anna->calls.first().args, (AmfValueList{AmfValue::undefined(), false}));

    // With a room instead of an id the call goes to everyone there. The outer array is the
    // argument list, so [[1,"x"]] is a single argument that is itself an array.
    const QByteArray toRoom =
        R"({"room":"I_3_Zorvel_","method":"receive_msg_audio","args":[[1,"x"]]})";
    QCOMPARE(json(send("/invoke", toRoom)).value("told").toInt(), 2);
    QCOMPARE(m_bruno->of("receive_msg_audio").last().args,
             AmfValueList{AmfValue::strictArray({1, "x"})});
}

void TestAdminHttp::remoteFlag() {
    QCOMPARE(send("/flag", R"({"body":"false"})").status, 200);
    QCOMPARE(m_web->remoteFlag(), "false");
    // The same path without a body reads the value that the POST has just set.
    QCOMPARE(json(send("/flag")).value("body").toString(), "false");
}

void TestAdminHttp::badRequests_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("status");
    QTest::newRow("not JSON") << "/mute" << QByteArray("{id:") << 400;
    QTest::newRow("JSON array") << "/mute" << QByteArray("[1]") << 400;
    QTest::newRow("no id") << "/mute" << QByteArray("{}") << 400;
    QTest::newRow("id as text") << "/drop" << QByteArray(R"({"id":"1"})") << 400;
    // The number is whole and positive, so it is the upper limit on minutes that refuses it.
    QTest::newRow("ban for ever") << "/ban" << QByteArray(R"({"id":1,"minutes":99999999})") << 400;
    QTest::newRow("ban nobody") << "/ban" << QByteArray(R"({"minutes":3})") << 400;
    QTest::newRow("invoke without method") << "/invoke" << QByteArray(R"({"id":1})") << 400;
    // An object with an unknown tag is refused rather than passed on as an ordinary object.
    QTest::newRow("invoke bad tag")
        << "/invoke" << QByteArray(R"({"id":1,"method":"x","args":[{"$nope":1}]})") << 400;
    QTest::newRow("flag not text") << "/flag" << QByteArray(R"({"body":false})") << 400;
    // The body is fine and the path is not, hence 404 where the other rows expect 400.
    QTest::newRow("unknown operation") << "/explode" << QByteArray("{}") << 404;
}

void TestAdminHttp::badRequests() {
    QFETCH(QString, path);
    QFETCH(QByteArray, body);
    QFETCH(int, status);
    m_anna->calls.clear();
    QCOMPARE(send(path, body).status, status);
    // A refused request must not have reached the user first.
    QVERIFY(m_anna->calls.isEmpty());
}

void TestAdminHttp::strictValues_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QByteArray>("body"); // %ID is Anna's id
    QTest::addColumn<QString>("error");
    QTest::newRow("minutes far too many")
        << "/ban" << QByteArray(R"({"id":%ID,"minutes":1e308})") << "\"minutes\"";
    QTest::newRow("minutes as text")
        << "/ban" << QByteArray(R"({"id":%ID,"minutes":"60"})") << "\"minutes\"";
    QTest::newRow("minutes not whole")
        << "/ban" << QByteArray(R"({"id":%ID,"minutes":2.5})") << "\"minutes\"";
    QTest::newRow("minutes zero") << "/ban" << QByteArray(R"({"id":%ID,"minutes":0})")
                                  << "\"minutes\"";
    QTest::newRow("timed as text")
        << "/ban" << QByteArray(R"({"id":%ID,"timed":"yes"})") << "\"timed\"";
    QTest::newRow("reason as number")
        << "/ban" << QByteArray(R"({"id":%ID,"reason":5})") << "\"reason\"";
    QTest::newRow("restricted as text")
        << "/restricted" << QByteArray(R"({"id":%ID,"restricted":"no"})") << "\"restricted\"";
    QTest::newRow("restricted as number")
        << "/restricted" << QByteArray(R"({"id":%ID,"restricted":0})") << "\"restricted\"";
    QTest::newRow("microphone as text")
        << "/publish" << QByteArray(R"({"id":%ID,"microphone":"true"})") << "\"microphone\"";
    QTest::newRow("id not whole") << "/mute" << QByteArray(R"({"id":%ID.5})") << "\"id\"";
    QTest::newRow("id too large") << "/mute" << QByteArray(R"({"id":1e10})") << "\"id\"";
    QTest::newRow("NUL, then junk") << "/mute" << QByteArray("{\"id\":%ID}\0junk", 15) << "NUL";
    QTest::newRow("junk after the object") << "/mute" << QByteArray(R"({"id":%ID} x)") << "JSON";
    QTest::newRow("two objects") << "/mute" << QByteArray(R"({"id":%ID}{"id":%ID})") << "JSON";
    QTest::newRow("room as number") << "/clear" << QByteArray(R"({"room":5})") << "\"room\"";
    QTest::newRow("app unknown") << "/clear" << QByteArray(R"({"room":"Roma","app":"x"})")
                                 << "\"app\"";
    QTest::newRow("topic text as array")
        << "/topic" << QByteArray(R"({"room":"I_3_Zorvel_","text":["x"]})") << "\"text\"";
    QTest::newRow("method as number")
        << "/invoke" << QByteArray(R"({"id":%ID,"method":7})") << "\"method\"";
    QTest::newRow("key twice, last would win")
        << "/ban" << QByteArray(R"({"id":%ID,"minutes":60,"minutes":1})") << "\"minutes\"";
    QTest::newRow("key twice, one escaped")
        << "/mute" << QByteArray(R"({"id":%ID,"\u0069d":%ID})") << "\"id\"";
    QTest::newRow("key twice in a nested object")
        << "/invoke" << QByteArray(R"({"id":%ID,"method":"welcome","args":[{"a":1,"a":2}]})")
        << "\"a\"";
    QTest::newRow("escaped NUL in a text")
        << "/topic" << QByteArray(R"({"room":"I_3_Zorvel_","text":"a\u0000b"})") << "u0000";
    QTest::newRow("escaped NUL in a key")
        << "/mute" << QByteArray(R"({"id":%ID,"x\u0000":1})") << "u0000";
}

// A value of the wrong kind is refused with its name, never replaced by a default: a ban for
// "60" minutes bans nobody for ten.
void TestAdminHttp::strictValues() {
    QFETCH(QString, path);
    QFETCH(QByteArray, body);
    QFETCH(QString, error);
    body.replace("%ID", QByteArray::number(m_f.user(m_anna)->id));
    m_anna->calls.clear();
    m_bruno->calls.clear();
    // Counted first and compared at the end, so the test does not depend on how many bans were
    // already active.
    const qsizetype bans = m_f.chat.bans().active(m_f.clock.nowMs()).size();
    const HttpResult r = send(path, body);
    QCOMPARE(r.status, 400);
    // The answer has to name the offending value; the body is printed when it does not.
    QVERIFY2(json(r).value("error").toString().contains(error), r.body.constData());
    QVERIFY(m_anna->calls.isEmpty());
    QVERIFY(m_bruno->calls.isEmpty());
    QCOMPARE(m_anna->drops, 0);
    QCOMPARE(m_f.chat.bans().active(m_f.clock.nowMs()).size(), bans);
}

// Needs an event loop for the sockets but no display, so it runs on a core application.
QTEST_GUILESS_MAIN(TestAdminHttp)
#include "tst_adminhttp.moc"
