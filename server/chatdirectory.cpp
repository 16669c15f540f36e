#include "chatdirectory.h"
#include "roomcatalog.h"

namespace devserver {

QString ChatUser::kind() const {
    if (status.endsWith(QLatin1Char('C')) || status.endsWith(QLatin1Char('Y')))
        return status.chopped(1);
    return status;
}

ChatDirectory::ChatDirectory() = default;
ChatDirectory::~ChatDirectory() = default;

ChatUser *ChatDirectory::add(const ChatUser &user) {
    auto owned = std::make_unique<ChatUser>(user);
    owned->id = m_nextId++;
    ChatUser *raw = owned.get();
    m_users.emplace(raw->id, std::move(owned));
    return raw;
}

void ChatDirectory::remove(int id) {
    m_users.erase(id);
}

ChatUser *ChatDirectory::find(int id) const {
    const auto it = m_users.find(id);
    return it == m_users.end() ? nullptr : it->second.get();
}

ChatUser *ChatDirectory::findByPeer(const ChatPeer *peer) const {
    if (!peer)
        return nullptr;
    for (const auto &[id, user] : m_users) {
        if (user->peer == peer)
            return user.get();
    }
    return nullptr;
}

ChatUser *ChatDirectory::findNick(const QString &app, const QString &instance,
                                  const QString &nick) const {
    for (const auto &[id, user] : m_users) {
        if (user->nick == nick && user->instance == instance && user->app == app)
            return user.get();
    }
    return nullptr;
}

ChatUser *ChatDirectory::findNickNear(const QString &nick, const ChatUser &near) const {
    if (ChatUser *same = findNick(near.app, near.instance, nick))
        return same;
    for (const auto &[id, user] : m_users) {
        if (user->nick == nick)
            return user.get();
    }
    return nullptr;
}

QList<ChatUser *> ChatDirectory::usersIn(const QString &app, const QString &instance) const {
    QList<ChatUser *> out;
    for (const auto &[id, user] : m_users) {
        if (user->app == app && user->instance == instance)
            out.append(user.get());
    }
    return out;
}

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
    for (const auto &[id, user] : m_users) {
        if (!user->instance.isEmpty())
            counts[user->instance] += 1;
    }
    return counts;
}

} // namespace devserver
