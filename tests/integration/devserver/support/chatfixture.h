#pragma once

#include "chatservice.h"
#include "fakepeer.h"
#include "manualclock.h"

#include <memory>
#include <vector>

// A chat service without sockets: users are fake peers in rooms of the public chat, on a manual
// clock.
struct ChatFixture {
    static rtmp::AmfValueList connectArgs(const QString &nick, const QString &status = "UomoC",
                                          const QString &age = "30",
                                          const QString &deviceKey = {}) {
        return {nick,
                status,
                age,
                QString(),
                QStringLiteral("guestAndroid"),
                QStringLiteral("android:4"),
                QString(),
                QString(),
                deviceKey.isEmpty() ? QStringLiteral("key-") + nick.mid(1) : deviceKey};
    }

    // Connects a new fake peer; null when the service refuses.
    FakePeer *join(const QString &nick, const QString &instance = "I_3_Zorvel_",
                   const QString &app = "videozorvelchat", const QString &status = "UomoC") {
        peers.push_back(std::make_unique<FakePeer>(nick));
        FakePeer *peer = peers.back().get();
        if (!chat.enter(peer, app, instance, connectArgs(nick, status)))
            return nullptr;
        peer->calls.clear(); // the greetings are tested on their own
        return peer;
    }
    devserver::ChatUser *user(FakePeer *peer) { return chat.directory().findByPeer(peer); }

    ManualClock clock;
    devserver::ChatService chat{&clock, nullptr};
    std::vector<std::unique_ptr<FakePeer>> peers;
};
