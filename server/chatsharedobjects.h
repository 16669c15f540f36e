#pragma once

#include <QSet>
#include <QString>

namespace rtmp {
class RtmpServer;
class SharedObjectHost;
} // namespace rtmp

namespace devserver {

class ChatDirectory;
struct ChatUser;

// Keeps the two shared objects of every live chat room instance in step with the directory:
// "users" (slot = user id, value [id, nick, status code, age]) and "roomList" (room key to user
// count, the same table in every instance: the public rooms and the rooms someone is in).
// A room's objects go when its last user leaves, and a join or a leave touches one slot per
// live room, however many rooms were ever visited.
class ChatSharedObjects {
public:
    ChatSharedObjects(rtmp::RtmpServer *server, const ChatDirectory *directory);

    // Call after the directory has the user.
    void userAdded(const ChatUser &user);
    void userChanged(const ChatUser &user);
    // Call after the directory has let the user go.
    void userRemoved(const ChatUser &user);

    // "app/instance" of the rooms whose objects are kept.
    int liveRoomCount() const { return int(m_live.size()); }

    static constexpr auto usersName = "users";
    static constexpr auto roomListName = "roomList";

private:
    rtmp::SharedObjectHost *object(const QString &room, const char *name) const;
    // Tells every live room's roomList the count of one room key.
    void publishCount(const QString &instance);

    rtmp::RtmpServer *m_server;
    const ChatDirectory *m_directory;
    QSet<QString> m_live;
};

} // namespace devserver
