/*
 * Puts three forwarders in front of one development server, records each connect it receives, and
 * supplies a client and further users. start() has to succeed first, because the other methods
 * read the ports of the running server and forwarders.
 */
#include "chatrun.h"

#include "moderation.h"
#include "rtmpserver.h"
#include "serversession.h"
#include "sfondochat.h"
#include "vars.h"

#include <QTest>
#include <QUrl>

ChatRun::~ChatRun() {
    // Taken down from the outside in: the client and the peers go before the forwarders, and the
    // server they all lead to stops last.
    client.reset();
    qDeleteAll(peers);
    peers.clear();
    video1.reset();
    chat2.reset();
    video2.reset();
    server.stop();
}

bool ChatRun::start(int bots) {
    if (!server.start(bots))
        return false;
    const quint16 port = server.server()->rtmpPort();
    video1 = std::make_unique<PortForwarder>(port);
    chat2 = std::make_unique<PortForwarder>(port);
    video2 = std::make_unique<PortForwarder>(port);
    if (!video1->open() || !chat2->open() || !video2->open())
        return false;
    // The fields are copied into a record, so tests can read them after the session has ended.
    QObject::connect(server.server()->rtmp(), &rtmp::RtmpServer::connectRequested, server.server(),
                     [this](rtmp::ServerSession *session) {
                         connects.append({session->app(), session->instance(), session->tcUrl(),
                                          session->connectArguments()});
                     });
    return true;
}

void ChatRun::pointClient() const {
    vars::setHosts(QStringLiteral("127.0.0.1:%1").arg(server.server()->rtmpPort()), video1->host(),
                   chat2->host(), video2->host());
}

ChatClient &ChatRun::newClient(QSize stage) {
    // The old client goes before the new one is built. Assigning alone would build the new one
    // first, and the old destructor would then clear the global connections under it.
    client.reset();
    client = std::make_unique<ChatClient>(stage);
    pointClient();
    return *client;
}

bool ChatRun::logIn(const QString &nick) {
    if (!client)
        newClient();
    if (!client->logIn(nick))
        return false;
    // In the room once its greeting is on the screen.
    if (!client->waitForOutput(QStringLiteral("Benvenuto @") + nick))
        return false;
    // The video server's first report (up or lost) comes on its own time: wait for it, so that
    // it cannot land in the middle of what a test counts. A test without a video answer goes on.
    client->waitForOutput(QStringLiteral("SERVER VIDEO"));
    return true;
}

WireClient *ChatRun::peer(const QString &nick, const QString &room, const QString &status) {
    auto *wire = new WireClient(server.server()->rtmpPort());
    // Listed before the login, so that a peer whose login fails is still deleted at the end.
    peers.append(wire);
    if (wire->login(nick, room, QStringLiteral("videozorvelchat"), status) !=
        QLatin1String("NetConnection.Connect.Success"))
        return nullptr;
    wire->waitFor(QStringLiteral("receive_messagestanza"));
    // Drops what arrived during the greeting, so a test counts only what comes afterwards.
    wire->calls.clear();
    return wire;
}

QList<ConnectRecord> ChatRun::connectsTo(const QString &app) const {
    QList<ConnectRecord> out;
    for (const ConnectRecord &record : connects) {
        if (record.app == app)
            out.append(record);
    }
    return out;
}

int ChatRun::portOf(const QString &tcUrl) {
    return QUrl(tcUrl).port();
}

devserver::Moderation &ChatRun::moderation() const {
    return *server.server()->moderation();
}
