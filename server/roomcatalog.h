#pragma once

#include <QString>
#include <QStringList>

namespace devserver {

// The chat's room names and the keys under which they travel: the public rooms of the blue and
// red tables, the private rooms with their flag, and the room path a client appends to the
// application.
namespace roomcatalog {

inline constexpr auto publicChatApp = "videozorvelchat";
inline constexpr auto privateChatApp = "videozorvelpvt";
inline constexpr auto videoApp = "videozorvel";
inline constexpr auto cantina = "Cantina";
inline constexpr auto defaultRoom = "I 3 Zorvel";

const QStringList &blueRooms();
const QStringList &redRooms();

// The room path: "/" then the name with every space turned into "_" and a final "_".
QString label(const QString &name);
// The path without its "/": a public room's key in "roomList" and its instance on the server.
QString key(const QString &name);

// The room text of a private room as the server hands it back in receive_room: a text that
// already carries " SI" or " NO" stays, a bare typed name becomes a room open to all (" NO").
QString privateRoomText(const QString &requested);

// A readable name for an instance key: a known public room's name, a private room's name
// without its flag, otherwise the key with "_" shown as spaces.
QString displayName(const QString &instanceKey);
bool isPrivateKey(const QString &instanceKey);

} // namespace roomcatalog
} // namespace devserver
