#pragma once

#include "chatclient.h"
#include "devserverrun.h"
#include "portforwarder.h"
#include "wireclient.h"

#include "amfvalue.h"

#include <QList>
#include <QString>

#include <memory>

// What a client's connect brought to the server.
struct ConnectRecord {
    QString app;
    QString instance;
    QString tcUrl;
    rtmp::AmfValueList args;
};

// One integration run: the development server, its four client hosts (chat host 1 is the
// server's own port, the other three pass through forwarders, so each reaches it under its
// own address), every connect the server saw, the client, and other users as wire clients.
class ChatRun {
public:
    ChatRun() = default;
    ~ChatRun();

    bool start(int bots = 0);
    // Points vars at the four hosts (again, after a ChatClient reset them).
    void pointClient() const;

    // A new client on the login screen.
    ChatClient &newClient(QSize stage = QSize(800, 480));
    // The client logged in as @nick (a woman of 25 with a camera) and its chat screen shown.
    bool logIn(const QString &nick = QStringLiteral("Giulia88"));
    // Another user, already in the room and past its greetings.
    WireClient *peer(const QString &nick, const QString &room = QStringLiteral("I_3_Zorvel_"),
                     const QString &status = QStringLiteral("UomoC"));

    // Connects to app ("videozorvelchat", "videozorvel", ...), oldest first.
    QList<ConnectRecord> connectsTo(const QString &app) const;
    // The port of a tcUrl ("rtmp://127.0.0.1:1234/app/room" gives 1234).
    static int portOf(const QString &tcUrl);
    devserver::Moderation &moderation() const;
    int idOf(const QString &nick) const { return server.idOf(nick); }

    DevServerRun server;
    std::unique_ptr<PortForwarder> video1;
    std::unique_ptr<PortForwarder> chat2;
    std::unique_ptr<PortForwarder> video2;
    QList<ConnectRecord> connects;
    std::unique_ptr<ChatClient> client;
    QList<WireClient *> peers;
};
