#pragma once

#include <QByteArray>
#include <QString>

namespace devserver::botphoto {

// A holiday snapshot that a bot sends in a private conversation: a sunset over the sea in
// colours picked from seed, as a JPEG the size a client sends (480 by 384).
QByteArray postcard(quint32 seed);

// Puts the photo where the web host serves it from (<state>/photos/NAME.jpg); false when it
// cannot be written.
bool store(const QString &stateDir, const QString &name, const QByteArray &jpeg);

// The announcement a client sends once its photo is on the web host, as peers parse it.
QString announcement(const QString &senderNick, const QString &name);

} // namespace devserver::botphoto
