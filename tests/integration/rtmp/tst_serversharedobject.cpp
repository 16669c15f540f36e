// Shared objects served by our server to our client: the whole table at the first sync,
// changes after it, and what a client may or may not change.
#include "amfvalue.h"
#include "netconnection.h"
#include "rtmpserver.h"
#include "rtmpsession.h"
#include "serversession.h"
#include "sharedobject.h"
#include "sharedobjecthost.h"
#include "sharedobjectmessage.h"

#include <QSignalSpy>
#include <QTest>

using namespace rtmp;

namespace {

// One record per sync signal; first tells the whole-table sync from the change syncs that follow
// it.
struct Sync {
    QList<SharedObjectChange> changes;
    bool first = false;
};

// A user-list row as the chat server keeps it: [id, nick, status code, age].
AmfValue userRow(int i) {
    // All four fields are strings, numbers included: i = 1 gives ["1", "@user1", "DonnaC", "19"].
    // Ages repeat every 50 rows, from 18 to 67.
    return AmfValue::strictArray({QString::number(i), QStringLiteral("@user%1").arg(i),
                                  i % 2 ? "DonnaC" : "Uomo", QString::number(18 + i % 50)});
}

// The client's table, compared with the host's slot by slot.
bool sameTable(const SharedObject &client, const SharedObjectHost &host) {
    // The loop below visits only the host's slots, so without this size check a slot left over on
    // the client would go unnoticed.
    if (client.size() != host.slotCount())
        return false;
    for (const QString &slot : host.slotNames()) {
        if (client.value(slot) != host.value(slot))
            return false;
    }
    return true;
}

} // namespace

class TestServerSharedObject : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void firstSyncCarriesTheWholeTable();
    void laterChangesReachEverySubscriber();
    void clientWritesNeedPermission_data();
    void clientWritesNeedPermission();
    void releaseAndDisconnectUnsubscribe();
    void objectsBelongToTheirInstance();
    void clientMadeObjectsAreBoundedAndTemporary();

private:
    NetConnection *connectClient(const QString &instance);
    SharedObject *use(NetConnection *connection, const QString &name, QList<Sync> *syncs);

    RtmpServer *m_server = nullptr;
};

// Qt Test runs this before each test function and each data row, so every case starts with a new
// server and no shared objects from the case before. listen() gets no port here; connectClient
// asks the server which one it has.
void TestServerSharedObject::init() {
    m_server = new RtmpServer;
    QVERIFY(m_server->listen());
    connect(m_server, &RtmpServer::connectRequested, this, [](ServerSession *s) { s->accept(); });
}

void TestServerSharedObject::cleanup() {
    delete m_server;
    m_server = nullptr;
}

// Blocks until the connection is up, running the event loop that the server in this same thread
// needs too. Returns null after 15 seconds, so callers check the result before using it. The
// connection is a child of the test object and outlives the test function.
NetConnection *TestServerSharedObject::connectClient(const QString &instance) {
    auto *nc = new NetConnection(this);
    nc->connect(QStringLiteral("rtmp://127.0.0.1:%1/videozorvelchat/%2")
                    .arg(m_server->serverPort())
                    .arg(instance));
    if (!QTest::qWaitFor([nc] { return nc->connected(); }, 15000))
        return nullptr;
    return nc;
}

SharedObject *TestServerSharedObject::use(NetConnection *connection, const QString &name,
                                          QList<Sync> *syncs) {
    auto *so = new SharedObject(name, false, connection);
    so->setUpdateRate(0);
    // Connected before the object subscribes, so the first sync cannot slip past the recorder.
    connect(so, &SharedObject::sync, this,
            [syncs](const QList<SharedObjectChange> &changes, bool first) {
                syncs->append({changes, first});
            });
    if (!so->connect(connection))
        return nullptr;
    return so;
}

void TestServerSharedObject::firstSyncCarriesTheWholeTable() {
    SharedObjectHost *users = m_server->sharedObject("videozorvelchat", "I_3_Zorvel_", "users");
    // Filled before any client connects, so all 400 rows have to come with the first sync rather
    // than as later changes.
    for (int i = 0; i < 400; ++i)
        users->setValue(QStringLiteral("u%1").arg(i), userRow(i));

    NetConnection *nc = connectClient("I_3_Zorvel_");
    QVERIFY(nc);
    QList<Sync> syncs;
    SharedObject *so = use(nc, "users", &syncs);
    QVERIFY(so);
    QTRY_VERIFY_WITH_TIMEOUT(!syncs.isEmpty(), 15000);
    QVERIFY(syncs.first().first);
    QCOMPARE(so->size(), 400);
    QVERIFY(sameTable(*so, *users));
    QCOMPARE(users->subscribers().size(), 1);
    // Gives a stray second sync time to arrive; without the wait the count below would be checked
    // too early to catch one.
    QTest::qWait(50);
    QCOMPARE(syncs.size(), 1); // nothing but the one whole table
}

void TestServerSharedObject::laterChangesReachEverySubscriber() {
    SharedObjectHost *rooms = m_server->sharedObject("videozorvelchat", "Cantina_", "roomList");
    rooms->setValue("Cantina", 3);
    rooms->setValue("I_3_Zorvel_", 12);

    QList<Sync> syncsA, syncsB;
    NetConnection *a = connectClient("Cantina_");
    NetConnection *b = connectClient("Cantina_");
    QVERIFY(a && b);
    SharedObject *soA = use(a, "roomList", &syncsA);
    SharedObject *soB = use(b, "roomList", &syncsB);
    // Both first tables must be in before the host changes anything. Otherwise the changes could
    // be part of the first table, and the counts of 2 below would not be reached.
    QTRY_VERIFY_WITH_TIMEOUT(!syncsA.isEmpty() && !syncsB.isEmpty(), 15000);

    // Changes of one event loop turn arrive together, as one sync.
    rooms->setValue("Cantina", 4);
    // The event loop does not run between these three calls. One slot changed, one added and one
    // removed make the 3 changes expected in a single sync.
    rooms->setValue("Relax", 1);
    rooms->removeValue("I_3_Zorvel_");
    QTRY_COMPARE_WITH_TIMEOUT(syncsA.size(), 2, 15000);
    QTRY_COMPARE_WITH_TIMEOUT(syncsB.size(), 2, 15000);
    const Sync later = syncsA.last();
    QVERIFY(!later.first);
    QCOMPARE(later.changes.size(), 3);
    for (SharedObject *so : {soA, soB}) {
        QCOMPARE(so->value("Cantina").toNumber(), 4.0);
        QCOMPARE(so->value("Relax").toNumber(), 1.0);
        QVERIFY(!so->contains("I_3_Zorvel_"));
        QVERIFY(sameTable(*so, *rooms));
    }

    // Clearing and refilling in one turn must also arrive as one sync, taking syncsA from 2 to 3
    // and leaving the single slot set after the clear.
    rooms->clear();
    rooms->setValue("Cantina", 1);
    QTRY_COMPARE_WITH_TIMEOUT(syncsA.size(), 3, 15000);
    QTRY_VERIFY_WITH_TIMEOUT(sameTable(*soB, *rooms), 15000);
    QCOMPARE(soA->size(), 1);
}

// The test runs once per row, with init() and cleanup() around each run.
void TestServerSharedObject::clientWritesNeedPermission_data() {
    QTest::addColumn<bool>("writable");
    QTest::newRow("read only") << false;
    QTest::newRow("writable") << true;
}

void TestServerSharedObject::clientWritesNeedPermission() {
    QFETCH(bool, writable);
    SharedObjectHost *host = m_server->sharedObject("videozorvelchat", "Cantina_", "notes");
    host->setClientWritable(writable);
    host->setValue("topic", "benvenuti");
    NetConnection *writer = connectClient("Cantina_");
    NetConnection *reader = connectClient("Cantina_");
    QVERIFY(writer && reader);
    QList<Sync> writerSyncs, readerSyncs;
    SharedObject *writerCopy = use(writer, "notes", &writerSyncs);
    SharedObject *readerCopy = use(reader, "notes", &readerSyncs);
    // With both first syncs in, a further entry in either list can only come from the requests
    // below.
    QTRY_VERIFY_WITH_TIMEOUT(!writerSyncs.isEmpty() && !readerSyncs.isEmpty(), 15000);
    // Created after the host's own setValue, so it counts only the changes that the client's
    // requests cause.
    QSignalSpy changed(host, &SharedObjectHost::valueChanged);

    // Our client only reads, so the requests are written by hand on its session.
    SharedObjectMessage request;
    request.name = "notes";
    // change() fills in the slot name and value; the type is then replaced to turn the event into
    // a request from a client.
    SharedObjectEvent change = SharedObjectEvent::change("topic", "spam");
    change.type = SharedObjectEvent::RequestChange;
    SharedObjectEvent extra = SharedObjectEvent::change("extra", 1);
    extra.type = SharedObjectEvent::RequestChange;
    request.events = {change, extra};
    writer->session()->sendSharedObject(request);

    if (writable) {
        // One valueChanged for each of the two events in the request: topic and extra.
        QTRY_COMPARE_WITH_TIMEOUT(changed.size(), 2, 15000);
        QTRY_VERIFY_WITH_TIMEOUT(sameTable(*readerCopy, *host), 15000);
        QCOMPARE(readerCopy->value("topic").toString(), QString("spam"));
    } else {
        // The refused writer is told the value everybody else still sees.
        QTRY_VERIFY_WITH_TIMEOUT(writerSyncs.size() >= 2, 15000);
        QCOMPARE(writerCopy->value("topic").toString(), QString("benvenuti"));
        QCOMPARE(changed.size(), 0);
        // The reader still has only its first table: a refusal is answered to the writer alone.
        // This is checked after the writer's answer has come.
        QCOMPARE(readerSyncs.size(), 1);
    }
    QCOMPARE(host->value("topic").toString(), QString(writable ? "spam" : "benvenuti"));
    QCOMPARE(host->contains("extra"), writable);
}

void TestServerSharedObject::releaseAndDisconnectUnsubscribe() {
    SharedObjectHost *host = m_server->sharedObject("videozorvelchat", "Cantina_", "users");
    NetConnection *a = connectClient("Cantina_");
    NetConnection *b = connectClient("Cantina_");
    QVERIFY(a && b);
    QList<Sync> syncsA, syncsB;
    SharedObject *soA = use(a, "users", &syncsA);
    QVERIFY(use(b, "users", &syncsB));
    QTRY_COMPARE_WITH_TIMEOUT(host->subscribers().size(), 2, 15000);
    // Two ways to unsubscribe are tried in turn: closing the object while its connection stays up,
    // then closing a connection whose object is still in use.
    soA->close();
    QTRY_COMPARE_WITH_TIMEOUT(host->subscribers().size(), 1, 15000);
    b->close();
    QTRY_VERIFY_WITH_TIMEOUT(host->subscribers().isEmpty(), 15000);
    host->setValue("u1", userRow(1)); // no subscriber left to send to
    host->flush();
}

// The same object name in two instances must give two separate tables: the client in Relax_ must
// not see the u1 row set in Cantina_.
void TestServerSharedObject::objectsBelongToTheirInstance() {
    SharedObjectHost *cantina = m_server->sharedObject("videozorvelchat", "Cantina_", "users");
    cantina->setValue("u1", userRow(1));
    NetConnection *nc = connectClient("Relax_");
    QVERIFY(nc);
    QList<Sync> syncs;
    SharedObject *so = use(nc, "users", &syncs);
    // An empty table is still announced by a first sync, so this wait ends even though no slot
    // exists.
    QTRY_VERIFY_WITH_TIMEOUT(!syncs.isEmpty(), 15000);
    QCOMPARE(so->size(), 0);
    // The test never made this object itself; it exists because the client subscribed to it.
    SharedObjectHost *relax = m_server->findSharedObject("videozorvelchat", "Relax_", "users");
    QVERIFY(relax && relax != cantina);
    QCOMPARE(relax->subscribers().size(), 1);
}

void TestServerSharedObject::clientMadeObjectsAreBoundedAndTemporary() {
    // The application's users object and the client's scratch fill the limit of 2, so extra has to
    // be refused.
    m_server->setMaxSharedObjects(2);
    m_server->sharedObject("videozorvelchat", "Cantina_", "users");
    NetConnection *nc = connectClient("Cantina_");
    QVERIFY(nc);
    QList<Sync> syncs;
    SharedObject *scratch = use(nc, "scratch", &syncs);
    QTRY_VERIFY_WITH_TIMEOUT(!syncs.isEmpty(), 15000);
    QVERIFY(m_server->findSharedObject("videozorvelchat", "Cantina_", "scratch"));

    // A third object in the instance is one too many.
    QStringList statuses;
    SharedObject *extra = use(nc, "extra", &syncs);
    // Connecting after use() is early enough, because the server's refusal can arrive only once
    // the event loop runs in the wait below.
    connect(extra, &SharedObject::status, this,
            [&statuses](const QString &code, const QString &) { statuses << code; });
    QTRY_COMPARE_WITH_TIMEOUT(statuses, QStringList{"SharedObject.ObjectCreationFailed"}, 15000);
    QVERIFY(!m_server->findSharedObject("videozorvelchat", "Cantina_", "extra"));

    // The client's own object ends with its last subscriber; the application's stays.
    scratch->close();
    QTRY_VERIFY_WITH_TIMEOUT(!m_server->findSharedObject("videozorvelchat", "Cantina_", "scratch"),
                             15000);
    nc->close();
    // Waits until the server has dropped the session; checking for users earlier would not prove
    // that it survives the disconnect.
    QTRY_VERIFY_WITH_TIMEOUT(m_server->sessions().isEmpty(), 15000);
    QVERIFY(m_server->findSharedObject("videozorvelchat", "Cantina_", "users"));
}

QTEST_GUILESS_MAIN(TestServerSharedObject)
#include "tst_serversharedobject.moc"
