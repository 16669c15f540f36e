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

} // namespace

ChatSharedObjects::ChatSharedObjects(rtmp::RtmpServer *server, const ChatDirectory *directory)
    : m_server(server)
    , m_directory(directory) {}

rtmp::SharedObjectHost *ChatSharedObjects::object(const QString &app, const QString &instance,
                                                  const char *name) const {
    if (!m_server)
        return nullptr;
    return m_server->sharedObject(app, instance, QString::fromLatin1(name));
}

void ChatSharedObjects::userAdded(const ChatUser &user) {
    if (auto *users = object(user.app, user.instance, usersName))
        users->setValue(QString::number(user.id), userSlot(user));
    const QString room = roomOf(user.app, user.instance);
    if (!m_rooms.contains(room)) {
        if (auto *roomList = object(user.app, user.instance, roomListName)) {
            m_rooms.insert(room);
            fillRoomList(roomList, m_counts);
        }
    }
    refreshCounts();
}

void ChatSharedObjects::userChanged(const ChatUser &user) {
    if (auto *users = object(user.app, user.instance, usersName))
        users->setValue(QString::number(user.id), userSlot(user));
}

void ChatSharedObjects::userRemoved(const ChatUser &user) {
    if (auto *users = object(user.app, user.instance, usersName))
        users->removeValue(QString::number(user.id));
    refreshCounts();
}

void ChatSharedObjects::fillRoomList(rtmp::SharedObjectHost *roomList,
                                     const QMap<QString, int> &counts) {
    for (const QString &slot : roomList->slotNames()) {
        if (!counts.contains(slot))
            roomList->removeValue(slot);
    }
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        const rtmp::AmfValue value(it.value());
        if (!roomList->contains(it.key()) || roomList->value(it.key()) != value)
            roomList->setValue(it.key(), value);
    }
}

void ChatSharedObjects::refreshCounts() {
    const QMap<QString, int> counts = m_directory->roomCounts();
    if (counts == m_counts)
        return;
    m_counts = counts;
    for (const QString &room : std::as_const(m_rooms)) {
        const qsizetype slash = room.indexOf(QLatin1Char('/'));
        if (auto *roomList = object(room.left(slash), room.mid(slash + 1), roomListName))
            fillRoomList(roomList, counts);
    }
}

} // namespace devserver
