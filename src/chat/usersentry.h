#pragma once

#include <QList>
#include <QString>

#include <optional>

namespace rtmp {
class AmfValue;
struct SharedObjectSlot;
} // namespace rtmp

// One user of the room as the "users" shared object carries it: a slot whose value is the
// array [id, nick, status code, age]. The user list and the private window read it; the server
// writes it, so every field is checked before use.
struct usersEntry {
    QString id;
    QString nick;
    QString status;
    QString age;
};

// The user a slot value describes, or nothing when the value has another shape: not an array
// (strict, or ECMA by its index keys), fewer than four elements, a nick or status code that is
// not a non-empty text, or a field longer than its cap. The fields are read as every callback
// reads its arrays (rtmp::CallFields): an id or an age may come as a text or a number (an
// integral number reads as its digits), anything else reads as empty. Elements after the
// fourth are not read.
std::optional<usersEntry> readUsersEntry(const rtmp::AmfValue &value);

// The users of every well-formed slot, in slot order.
QList<usersEntry> readUsersEntries(const QList<rtmp::SharedObjectSlot> &data);
