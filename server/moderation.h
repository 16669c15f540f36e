#pragma once

#include "amfvalue.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QString>

#include <functional>

namespace devserver {

class ChatService;
struct ChatUser;

// What the staff of a chat can do to its users, as one C++ interface: the admin HTTP interface
// and in-process tests call the same operations. Users are named by id; rooms by application
// and instance ("videozorvelchat", "I_3_Zorvel_").
class Moderation {
public:
    explicit Moderation(ChatService *chat);

    // The operations give false when no user has that id (or the room is empty).
    // Ban: the nick and the device key stay out for `minutes`; the user gets `banned` (or
    // `banned_time` when timed) and is disconnected.
    bool ban(int id, int minutes, const QString &reason, bool timed = false);
    // Ban by nick and/or device key without anyone being connected.
    void banIdentity(const QString &nick, const QString &deviceKey, int minutes,
                     const QString &reason);
    int unban(const QString &nickOrKey);
    bool mute(int id);
    bool unmute(int id);
    bool moveToCantina(int id);
    // restricted true: the client is told to enter restricted mode (receive_debugIp false).
    bool setRestricted(int id, bool restricted);
    int sendTopic(const QString &app, const QString &instance, const QString &text);
    int clearRoom(const QString &app, const QString &instance);
    // publishStream, or publishStreamSee (microphone always on) when withMicrophone.
    bool askToPublish(int id, bool withMicrophone = false);
    // Ends the user's connection at once, as a network failure would.
    bool dropConnection(int id);
    // Any callback with any arguments, to one user or to a room.
    bool invoke(int id, const QString &method, const rtmp::AmfValueList &args);
    int invokeRoom(const QString &app, const QString &instance, const QString &method,
                   const rtmp::AmfValueList &args);

    QJsonArray users() const;
    // Every room key with users, and the public rooms: {key, name, count}.
    QJsonArray rooms() const;
    QJsonArray bans() const;
    QJsonArray abuseReports() const;

    static QJsonObject describe(const ChatUser &user);

private:
    ChatUser *user(int id) const;
    bool setMuted(int id, bool muted);

    ChatService *m_chat;
};

} // namespace devserver
