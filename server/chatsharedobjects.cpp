/*
 * Mirrors the chat directory into shared objects kept per room. A join or a leave updates the
 * user's slot in that room, then recounts the room key and writes the count into the room list of
 * each live room. m_live decides which rooms are written to: a room enters it with its first user
 * and goes when the directory finds nobody left there. Counts are read from the directory, so it
 * has to change before these methods run.
 */
#include "chatsharedobjects.h"
#include "chatdirectory.h"

#include "rtmpserver.h"
#include "sharedobjecthost.h"

namespace devserver {
namespace {

rtmp::AmfValue userSlot(const ChatUser &user) {
    // The id travels as text: clients hand it back as text in getUserStreamID.
    return rtmp::AmfValue::strictArray(
        {QString::number(user.id), user.nick, user.status, user.age});
}

QString roomOf(const QString &app, const QString &instance) {
    return app + QLatin1Char('/') + instance;
}

// Writes only when the key is missing or its count differs, so publishing the same number again
// leaves the object untouched.
void setCount(rtmp::SharedObjectHost *roomList, const QString &key, int count) {
    const rtmp::AmfValue value(count);
    if (!roomList->contains(key) || roomList->value(key) != value)
        roomList->setValue(key, value);
}

} // namespace

ChatSharedObjects::ChatSharedObjects(rtmp::RtmpServer *server, const ChatDirectory *directory)
    : m_server(server)
    , m_directory(directory) {}

// Null without a server, so callers test the result. Splits at the first slash: "app/a/b" gives
// the application "app" and the instance "a/b".
rtmp::SharedObjectHost *ChatSharedObjects::object(const QString &room, const char *name) const {
    if (!m_server)
        return nullptr;
    const qsizetype slash = room.indexOf(QLatin1Char('/'));
    return m_server->sharedObject(room.left(slash), room.mid(slash + 1), QString::fromLatin1(name));
}

void ChatSharedObjects::userAdded(const ChatUser &user) {
    if (!m_server)
        return;
    const QString room = roomOf(user.app, user.instance);
    if (auto *users = object(room, usersName))
        users->setValue(QString::number(user.id), userSlot(user));
    // The first user of a room fills its roomList with the whole table; later changes arrive one
    // key at a time through publishCount().
    if (!m_live.contains(room)) {
        m_live.insert(room);
        if (auto *roomList = object(room, roomListName)) {
            const QMap<QString, int> counts = m_directory->roomCounts();
            for (auto it = counts.cbegin(); it != counts.cend(); ++it)
                setCount(roomList, it.key(), it.value());
        }
    }
    publishCount(user.instance);
}

void ChatSharedObjects::userChanged(const ChatUser &user) {
    if (!m_server || !m_live.contains(roomOf(user.app, user.instance)))
        return;
    if (auto *users = object(roomOf(user.app, user.instance), usersName))
        users->setValue(QString::number(user.id), userSlot(user));
}

void ChatSharedObjects::userRemoved(const ChatUser &user) {
    if (!m_server)
        return;
    const QString room = roomOf(user.app, user.instance);
    if (!m_directory->hasUsersIn(user.app, user.instance)) {
        // Nobody is left to see them: the room's objects go, and with them its memory.
        m_live.remove(room);
        m_server->releaseSharedObject(user.app, user.instance, QString::fromLatin1(usersName));
        m_server->releaseSharedObject(user.app, user.instance, QString::fromLatin1(roomListName));
    } else if (auto *users = object(room, usersName)) {
        users->removeValue(QString::number(user.id));
    }
    // An emptied room has already left m_live, so this does not ask the server for the roomList
    // just released.
    publishCount(user.instance);
}

void ChatSharedObjects::publishCount(const QString &instance) {
    const int count = m_directory->countOf(instance);
    // A public room stays listed with a count of 0; another key is removed once nobody is in it.
    const bool listed = count > 0 || ChatDirectory::isPublicKey(instance);
    for (const QString &room : std::as_const(m_live)) {
        rtmp::SharedObjectHost *roomList = object(room, roomListName);
        if (!roomList)
            continue;
        if (listed)
            setCount(roomList, instance, count);
        else if (roomList->contains(instance))
            roomList->removeValue(instance);
    }
}

} // namespace devserver
