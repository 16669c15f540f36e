#include "usersentry.h"

#include "amfvalue.h"
#include "callfields.h"
#include "sharedobject.h"
#include "utility.h"

std::optional<usersEntry> readUsersEntry(const rtmp::AmfValue &value) {
    using Field = rtmp::CallField;
    const std::optional<QStringList> fields =
        rtmp::CallFields::leading(value, {Field::Id, Field::Nick, Field::Status, Field::Age});
    if (!fields)
        return std::nullopt;
    // Rows show the nick and the age: each is one line.
    usersEntry entry{fields->at(0), utility::oneLine(fields->at(1)), fields->at(2),
                     utility::oneLine(fields->at(3))};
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
