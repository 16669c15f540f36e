/*
 * Checks SharedObject against a loopback server through a real NetConnection. The networked tests
 * share one course: listen, connect, wait for the connection's status, attach the object, then
 * push events from the server's session and wait for sync. What the client sends is collected in
 * server.sharedObjects, and what it receives is checked both in the change list of the sync signal
 * and in the object's own table.
 */
#include "loopbackserver.h"
#include "netconnection.h"
#include "sharedobject.h"

#include <QSignalSpy>
#include <QTest>

using namespace rtmp;
using rtmptest::LoopbackServer;

namespace {

// Milliseconds, used as the upper bound of each wait; a wait ends as soon as its condition holds.
constexpr int Wait = 10000;
using E = SharedObjectEvent;

AmfValue user(const char *id, const char *nick, const char *status, const char *age) {
    return AmfValue::strictArray({AmfValue(id), AmfValue(nick), AmfValue(status), AmfValue(age)});
}

SharedObjectMessage message(const QString &name, QList<SharedObjectEvent> events) {
    SharedObjectMessage m;
    m.name = name;
    m.events = std::move(events);
    return m;
}

// Keeps the table's own order, so comparing the result checks the order of the slots as well as
// their names.
QStringList slotNames(const SharedObject &so) {
    QStringList names;
    for (const SharedObjectSlot &s : so.data())
        names << s.name;
    return names;
}

} // namespace

class TestSharedObject : public QObject {
    Q_OBJECT
private slots:
    void firstSyncCarriesAllSlots();
    void laterEventsUpdateTheTable();
    void largeTableStaysInOrder();
    void notConnected();
};

void TestSharedObject::firstSyncCarriesAllSlots() {
    LoopbackServer server;
    QVERIFY(server.listen());
    NetConnection nc;
    QSignalSpy status(&nc, &NetConnection::netStatus);
    nc.connect(server.url("videozorvelchat/I_3_Zorvel_"));
    QVERIFY(status.wait(Wait));

    SharedObject users(QStringLiteral("users"));
    users.setUpdateRate(0);
    QSignalSpy sync(&users, &SharedObject::sync);
    QVERIFY(users.connect(&nc));
    // The list is plain data without a signal, so it is polled while the event loop carries the
    // request across.
    QTRY_COMPARE_WITH_TIMEOUT(server.sharedObjects.size(), 1, Wait);
    // A reference into the list, so it is read here, before the release at the end adds a second
    // entry.
    const SharedObjectMessage &use = server.sharedObjects[0];
    QCOMPARE(use.name, QStringLiteral("users"));
    QVERIFY(!use.persistent);
    QCOMPARE(use.events.size(), 1);
    QCOMPARE(use.events[0].type, E::Use);

    // Another object's message on the same connection is not ours.
    server.session()->sendSharedObject(
        message("roomList", {E::simple(E::UseSuccess), E::change("Zorvel_", AmfValue(3))}));
    server.session()->sendSharedObject(
        message("users", {E::simple(E::UseSuccess), E::simple(E::Clear),
                          E::change("u9", user("9", "@zed", "Uomo", "40")),
                          E::change("u2", user("2", "@ann", "DonnaC", "25"))}));
    QVERIFY(sync.wait(Wait));
    // The roomList message was sent first on this connection; had it been taken, the first sync
    // would carry its single change and not the three checked below.
    QCOMPARE(sync.size(), 1);
    // The flag marks the first sync after connecting; a later sync carries false.
    QVERIFY(sync.at(0).at(1).toBool());
    const auto changes = sync.at(0).at(0).value<QList<SharedObjectChange>>();
    // Four events give three changes: the use success only confirms the connection, while the
    // clear and both slots are listed.
    QCOMPARE(changes.size(), 3);
    QCOMPARE(changes[0].code, SharedObjectChange::Clear);
    QCOMPARE(changes[2].name, QStringLiteral("u2"));
    QVERIFY(users.isConnected());
    QCOMPARE(slotNames(users), QStringList({"u9", "u2"})); // as the server sent them
    QCOMPARE(users.value("u2").item(1).toString(), QStringLiteral("@ann"));

    // Closing tells the server too, which sees a second message holding a release.
    users.close();
    QTRY_COMPARE_WITH_TIMEOUT(server.sharedObjects.size(), 2, Wait);
    QCOMPARE(server.sharedObjects[1].events[0].type, E::Release);
    QVERIFY(!users.isConnected());
}

void TestSharedObject::laterEventsUpdateTheTable() {
    LoopbackServer server;
    QVERIFY(server.listen());
    NetConnection nc;
    QSignalSpy status(&nc, &NetConnection::netStatus);
    nc.connect(server.url("videozorvelchat/I_3_Zorvel_"));
    QVERIFY(status.wait(Wait));
    SharedObject rooms(QStringLiteral("roomList"));
    QSignalSpy sync(&rooms, &SharedObject::sync);
    QSignalSpy soStatus(&rooms, &SharedObject::status);
    QVERIFY(rooms.connect(&nc));
    RtmpSession *s = server.session();
    // The object listens as soon as connect() has returned, so the answer may be sent without
    // waiting for its request to reach the server.
    s->sendSharedObject(message("roomList", {E::simple(E::UseSuccess), E::simple(E::Clear),
                                             E::change("Zorvel_", AmfValue(5)),
                                             E::change("_SIla_stanza_", AmfValue(2))}));
    QVERIFY(sync.wait(Wait));
    SharedObjectEvent bad;
    bad.type = E::Status;
    bad.name = QStringLiteral("SharedObject.NoWriteAccess");
    bad.level = QStringLiteral("error");
    s->sendSharedObject(
        message("roomList", {E::change("Zorvel_", AmfValue(6)), E::remove("_SIla_stanza_"),
                             E::remove("never"), E::change("Incontri_", AmfValue(1)), bad}));
    QVERIFY(sync.wait(Wait));
    QVERIFY(!sync.at(1).at(1).toBool());
    const auto changes = sync.at(1).at(0).value<QList<SharedObjectChange>>();
    // Of five events, three are listed: 5 becomes 6, the slot holding 2 goes, and a new slot
    // comes. The status event is reported through its own signal.
    QCOMPARE(changes.size(), 3); // removing an unknown slot changes nothing
    QCOMPARE(changes[0].code, SharedObjectChange::Change);
    QCOMPARE(changes[0].oldValue.toNumber(), 5.0);
    QCOMPARE(changes[1].code, SharedObjectChange::Delete);
    QCOMPARE(changes[1].oldValue.toNumber(), 2.0);
    // A changed slot keeps its place, a removed one leaves no gap, and a new one goes to the end.
    QCOMPARE(slotNames(rooms), QStringList({"Zorvel_", "Incontri_"}));
    QCOMPARE(rooms.value("Zorvel_").toNumber(), 6.0);
    QCOMPARE(soStatus.size(), 1);
    QCOMPARE(soStatus.at(0).at(0).toString(), QStringLiteral("SharedObject.NoWriteAccess"));

    // The connection's end ends the use; reconnecting starts with a first sync again.
    server.session()->close();
    // The connection reports its end as another status, and the object must be detached by the
    // time that arrives.
    QVERIFY(status.wait(Wait));
    QVERIFY(!rooms.isConnected());
}

void TestSharedObject::largeTableStaysInOrder() {
    LoopbackServer server;
    QVERIFY(server.listen());
    NetConnection nc;
    QSignalSpy status(&nc, &NetConnection::netStatus);
    nc.connect(server.url("videozorvelchat"));
    QVERIFY(status.wait(Wait));
    SharedObject users(QStringLiteral("users"));
    QSignalSpy sync(&users, &SharedObject::sync);
    users.connect(&nc);
    QList<SharedObjectEvent> events = {E::simple(E::UseSuccess)};
    for (int i = 0; i < 3000; ++i)
        events.append(E::change(QStringLiteral("u%1").arg(i), AmfValue(i)));
    server.session()->sendSharedObject(message("users", events));
    QVERIFY(sync.wait(Wait));
    events.clear();
    // Removes every even slot in one message, so 1500 removals hit a table that shrinks as they
    // are applied. A position remembered from before a removal would soon point at the wrong slot.
    for (int i = 0; i < 3000; i += 2)
        events.append(E::remove(QStringLiteral("u%1").arg(i)));
    server.session()->sendSharedObject(message("users", events));
    QVERIFY(sync.wait(Wait));
    QCOMPARE(users.size(), 1500);
    const QList<SharedObjectSlot> entries = users.data();
    QCOMPARE(entries.size(), 1500);
    for (int i = 0; i < entries.size(); ++i)
        QCOMPARE(entries[i].value.toNumber(), double(2 * i + 1));
}

void TestSharedObject::notConnected() {
    NetConnection nc;
    SharedObject so(QStringLiteral("users"));
    // A connection that was never opened is refused just like a null one, and closing afterwards
    // must be harmless and leave the table empty.
    QVERIFY(!so.connect(&nc));
    QVERIFY(!so.connect(nullptr));
    so.close();
    QVERIFY(so.data().isEmpty());
}

QTEST_MAIN(TestSharedObject)
#include "tst_sharedobject.moc"
