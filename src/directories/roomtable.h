#pragma once

#include <QList>
#include <QString>

#include <optional>

namespace rtmp {
class AmfValue;
}

// The public rooms the room list shows, and the texts of its rows.
namespace roomTable {

struct publicRoom {
    QString name;
    QString key; // the room's slot in "roomList"
    QString icon;
};

// The general and city rooms (view "tutti") and the adult rooms (view "donna"), in the order
// shown.
const QList<publicRoom> &blue();
const QList<publicRoom> &red();

// A public room holds at most this many users; above it the room is full.
constexpr qint64 kFullAbove = 400;

// A slot's user count: a finite number from 0 to kMaxCount, as sent, so that a room of 400.5 is
// full; a fraction is cut only where the count is shown. Any other value (not a number,
// negative, absurdly large) is no count at all, so that the total stays a sensible number.
constexpr double kMaxCount = 1e6;
std::optional<double> readCount(const rtmp::AmfValue &value);

// Detail texts of room rows.
QString openText(qint64 users);
QString adultText(qint64 users);
QString fullText();

} // namespace roomTable
