/*
 * Owns the chat users and keeps the lookups by peer, nick and room, and the count per room key, in
 * step with them. m_users holds the objects; the other tables hold plain pointers or numbers, and
 * only add() and remove() change them. remove() finds a user's entries through its peer, nick, app
 * and instance, so these must not change while the user is listed.
 */
#include "chatdirectory.h"
#include "roomcatalog.h"

#include <QSet>

namespace devserver {

// Cuts one camera letter: "UomoC" and "UomoY" both give "Uomo", and "Donna" stays as it is.
QString ChatUser::kind() const {
    if (status.endsWith(QLatin1Char('C')) || status.endsWith(QLatin1Char('Y')))
        return status.chopped(1);
    return status;
}

ChatDirectory::ChatDirectory() = default;
ChatDirectory::~ChatDirectory() = default;

QString ChatDirectory::roomOf(const QString &app, const QString &instance) {
    return app + QLatin1Char('/') + instance;
}

bool ChatDirectory::isPublicKey(const QString &instance) {
    // Built at the first call and kept, so later changes to the room tables would not show here.
    static const QSet<QString> keys = [] {
        QSet<QString> out;
        for (const QStringList *table : {&roomcatalog::blueRooms(), &roomcatalog::redRooms()}) {
            for (const QString &name : *table)
                out.insert(roomcatalog::key(name));
        }
        return out;
    }();
    return keys.contains(instance);
}

// Stores a copy and overwrites its id. The returned pointer stays valid until remove(). Nicks are
// not checked for duplicates here; the caller does that first.
ChatUser *ChatDirectory::add(const ChatUser &user) {
    auto owned = std::make_unique<ChatUser>(user);
    owned->id = m_nextId++;
    ChatUser *raw = owned.get();
    m_users.emplace(raw->id, std::move(owned));
    if (raw->peer)
        m_byPeer.insert(raw->peer, raw);
    m_byNick.insert(raw->nick, raw);
    m_rooms[roomOf(raw->app, raw->instance)].append(raw);
    if (!raw->instance.isEmpty())
        ++m_keyCounts[raw->instance];
    return raw;
}

void ChatDirectory::remove(int id) {
    const auto it = m_users.find(id);
    if (it == m_users.end())
        return;
    ChatUser *user = it->second.get();
    // Adding a second user with the same peer replaces the index entry, so it goes only if it
    // still points to this user.
    if (user->peer && m_byPeer.value(user->peer) == user)
        m_byPeer.remove(user->peer);
    // Removes just this pair; users with the same nick in other rooms stay indexed.
    m_byNick.remove(user->nick, user);
    const QString room = roomOf(user->app, user->instance);
    auto members = m_rooms.find(room);
    if (members != m_rooms.end()) {
        members->removeOne(user);
        // Empty rooms must go, because hasUsersIn() only asks whether the key exists.
        if (members->isEmpty())
            m_rooms.erase(members);
    }
    if (!user->instance.isEmpty()) {
        auto count = m_keyCounts.find(user->instance);
        if (count != m_keyCounts.end() && --count.value() <= 0)
            m_keyCounts.erase(count);
    }
    // Frees the user, so it has to come after the last use of the pointer.
    m_users.erase(it);
}

ChatUser *ChatDirectory::find(int id) const {
    const auto it = m_users.find(id);
    return it == m_users.end() ? nullptr : it->second.get();
}

ChatUser *ChatDirectory::findByPeer(const ChatPeer *peer) const {
    return peer ? m_byPeer.value(peer) : nullptr;
}

ChatUser *ChatDirectory::findNick(const QString &app, const QString &instance,
                                  const QString &nick) const {
    for (ChatUser *user : m_rooms.value(roomOf(app, instance))) {
        if (user->nick == nick)
            return user;
    }
    return nullptr;
}

ChatUser *ChatDirectory::findNickNear(const QString &nick, const ChatUser &near) const {
    if (ChatUser *same = findNick(near.app, near.instance, nick))
        return same;
    // The oldest of the users with that nick elsewhere.
    ChatUser *found = nullptr;
    // Equal keys sit next to each other in a QMultiHash, so the walk ends at the first other nick.
    // Ids only grow, so of 7 and 3 the user with id 3 came first.
    for (auto it = m_byNick.constFind(nick); it != m_byNick.cend() && it.key() == nick; ++it) {
        if (!found || it.value()->id < found->id)
            found = it.value();
    }
    return found;
}

QList<ChatUser *> ChatDirectory::usersIn(const QString &app, const QString &instance) const {
    return m_rooms.value(roomOf(app, instance));
}

bool ChatDirectory::hasUsersIn(const QString &app, const QString &instance) const {
    return m_rooms.contains(roomOf(app, instance));
}

// The map is sorted by id, so the list is in order of arrival.
QList<ChatUser *> ChatDirectory::all() const {
    QList<ChatUser *> out;
    out.reserve(qsizetype(m_users.size()));
    for (const auto &[id, user] : m_users)
        out.append(user.get());
    return out;
}

QMap<QString, int> ChatDirectory::roomCounts() const {
    QMap<QString, int> counts;
    for (const QStringList *table : {&roomcatalog::blueRooms(), &roomcatalog::redRooms()}) {
        for (const QString &name : *table)
            counts.insert(roomcatalog::key(name), 0);
    }
    // Overwrites the zeros of occupied public rooms and adds the private ones.
    for (auto it = m_keyCounts.cbegin(); it != m_keyCounts.cend(); ++it)
        counts[it.key()] = it.value();
    return counts;
}

} // namespace devserver
