#pragma once

#include "chatuser.h"

#include <QHash>
#include <QList>
#include <QMap>
#include <QString>

#include <map>
#include <memory>

namespace devserver {

class ChatPeer;

// Who is connected to which room of the chat applications: ids, one nick per room instance,
// and the user count of every room key. Indexed by peer, nick, room and room key, so that no
// lookup walks every user or every room ever visited.
class ChatDirectory {
public:
    ChatDirectory();
    ~ChatDirectory();

    // Adds a user under a fresh id (ids are never reused while the server runs).
    ChatUser *add(const ChatUser &user);
    void remove(int id);

    ChatUser *find(int id) const;
    ChatUser *findByPeer(const ChatPeer *peer) const;
    ChatUser *findNick(const QString &app, const QString &instance, const QString &nick) const;
    // The user with that nick in the same room as near, else in any room, else nullptr.
    ChatUser *findNickNear(const QString &nick, const ChatUser &near) const;
    // In the order they came in.
    QList<ChatUser *> usersIn(const QString &app, const QString &instance) const;
    bool hasUsersIn(const QString &app, const QString &instance) const;
    QList<ChatUser *> all() const;
    int size() const { return int(m_users.size()); }

    // Users under a room key, over both chat applications.
    int countOf(const QString &instance) const { return m_keyCounts.value(instance); }
    // Room key to number of users, over both chat applications: every public room of the two
    // tables (0 when empty), and every other key while someone is in it.
    QMap<QString, int> roomCounts() const;
    static bool isPublicKey(const QString &instance);

private:
    static QString roomOf(const QString &app, const QString &instance);

    std::map<int, std::unique_ptr<ChatUser>> m_users;
    QHash<const ChatPeer *, ChatUser *> m_byPeer;
    QMultiHash<QString, ChatUser *> m_byNick;
    QHash<QString, QList<ChatUser *>> m_rooms; // "app/instance" -> users, oldest first
    QHash<QString, int> m_keyCounts;           // instance -> users, while there are some
    int m_nextId = 1;
};

} // namespace devserver
