#pragma once

#include <QMap>
#include <QSet>
#include <QString>

namespace rtmp {
class RtmpServer;
class SharedObjectHost;
} // namespace rtmp

namespace devserver {

class ChatDirectory;
struct ChatUser;

// Keeps the two shared objects of every chat room instance in step with the directory:
// "users" (slot = user id, value [id, nick, status code, age]) and "roomList" (room key to user
// count, the same table in every instance).
class ChatSharedObjects {
public:
    ChatSharedObjects(rtmp::RtmpServer *server, const ChatDirectory *directory);

    void userAdded(const ChatUser &user);
    void userChanged(const ChatUser &user);
    void userRemoved(const ChatUser &user);

    static constexpr auto usersName = "users";
    static constexpr auto roomListName = "roomList";

private:
    rtmp::SharedObjectHost *object(const QString &app, const QString &instance,
                                   const char *name) const;
    // Brings every instance's roomList to the directory's counts.
    void refreshCounts();
    void fillRoomList(rtmp::SharedObjectHost *roomList, const QMap<QString, int> &counts);

    rtmp::RtmpServer *m_server;
    const ChatDirectory *m_directory;
    QMap<QString, int> m_counts;
    // "app/instance" of every room whose roomList has been filled.
    QSet<QString> m_rooms;
};

} // namespace devserver
