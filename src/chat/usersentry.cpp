/*
 * Turns the slots of a shared object into checked user records. readUsersEntries hands each slot's
 * value to readUsersEntry and keeps only those that yield a record, so a malformed slot shortens
 * the list instead of failing it.
 */
#include "usersentry.h"

#include "amfvalue.h"
#include "sharedobject.h"

#include <cmath>

namespace {

QString scalarText(const rtmp::AmfValue &value) {
    if (value.isString())
        return value.toString();
    if (value.isNumber()) {
        const double n = value.toNumber();
        if (!std::isfinite(n))
            return QString();
        // Ages and ids are whole numbers; a fraction is shown as the server sent it.
        if (n == std::trunc(n) && std::fabs(n) < 1e15)
            return QString::number(static_cast<qint64>(n));
        // Whole numbers from 1e15 up end here too: 42 reads "42" above, while 1e15 comes out as
        // "1e+15".
        return QString::number(n, 'g', 15);
    }
    return QString();
}

} // namespace

std::optional<usersEntry> readUsersEntry(const rtmp::AmfValue &value) {
    if (!value.isStrictArray() || value.size() < 4)
        return std::nullopt;
    const rtmp::AmfValue &nick = value.item(1);
    const rtmp::AmfValue &status = value.item(2);
    if (!nick.isString() || !status.isString())
        return std::nullopt;
    usersEntry entry{scalarText(value.item(0)), nick.toString(), status.toString(),
                     scalarText(value.item(3))};
    // Only the nick and the status are required; an empty id or age does not reject the entry.
    if (entry.nick.isEmpty() || entry.status.isEmpty())
        return std::nullopt;
    return entry;
}

QList<usersEntry> readUsersEntries(const QList<rtmp::SharedObjectSlot> &data) {
    QList<usersEntry> entries;
    entries.reserve(data.size());
    for (const rtmp::SharedObjectSlot &slot : data) {
        if (std::optional<usersEntry> entry = readUsersEntry(slot.value))
            entries.append(*entry);
    }
    return entries;
}
