#pragma once

#include "chatrun.h"
#include "chatservice.h"
#include "directoriesmodule.h"
#include "fakepeer.h"

#include <QList>
#include <QString>

#include <memory>

// An integration run with the directories installed in the client, and rooms filled on the
// server with silent users that never speak.
class directoriesRun {
public:
    ~directoriesRun() {
        run.reset();
        // The server forgets the fake users with their run.
        crowd.clear();
    }

    bool start(int bots = 0, QList<chatModule *> extra = {}) {
        run = std::make_unique<ChatRun>();
        if (!run->start(bots))
            return false;
        newClient(extra);
        return true;
    }
    ChatClient &newClient(QList<chatModule *> extra = {}) {
        ChatClient &client = run->newClient();
        client.modules.add(&directories);
        for (chatModule *module : extra)
            client.modules.add(module);
        return client;
    }

    // count silent users in a room: a public room by its key ("Roma_") or a private one
    // ("_SIcasa_mia_" in the private chat application). Their nicks are prefix, then a number.
    void fill(const QString &instance, int count, const QString &prefix = QStringLiteral("user"),
              const QStringList &statuses = {QStringLiteral("Uomo")}) {
        devserver::ChatService *chat = run->server.server()->chat();
        const QString app = instance.startsWith(QLatin1Char('_'))
                                ? QStringLiteral("videozorvelpvt")
                                : QStringLiteral("videozorvelchat");
        for (int i = 0; i < count; ++i) {
            auto peer = std::make_unique<FakePeer>(QStringLiteral("fill %1").arg(i));
            const QString nick = QStringLiteral("@%1%2").arg(prefix).arg(crowd.size());
            const QString status = statuses.at(i % statuses.size());
            if (chat->enter(peer.get(), app, instance,
                            {nick, status, QString::number(18 + i % 60), QString(),
                             QStringLiteral("guestAndroid"), QStringLiteral("android:4"), QString(),
                             QString(), QStringLiteral("key%1").arg(crowd.size())}))
                crowd.push_back(std::move(peer));
        }
    }

    sfondochat *chat() const { return run->client->chat(); }

    directoriesModule directories;
    std::unique_ptr<ChatRun> run;
    std::vector<std::unique_ptr<FakePeer>> crowd;
};
