#pragma once

#include <QString>
#include <QtGlobal>

namespace devserver {

class ChatPeer;

// One connection to a chat application, as the server knows it.
struct ChatUser {
    int id = 0;
    QString nick;   // "@" + the nickname typed
    QString status; // kind word plus an optional "C" (camera on) or "Y"
    QString age;
    QString deviceKey;
    QString account;  // "guestAndroid", "user", ...
    QString version;  // "android:4"
    QString app;      // the chat application: public or private rooms
    QString instance; // the room key
    bool muted = false;
    bool restricted = false;
    bool bot = false;
    // The room asked for with join_Room_, told to the room when this connection ends.
    QString leavingFor;
    qint64 joinedAtMs = 0;
    ChatPeer *peer = nullptr;

    // The status word without its camera suffix.
    QString kind() const;
    bool hasCam() const { return status.endsWith(QLatin1Char('C')); }
};

} // namespace devserver
