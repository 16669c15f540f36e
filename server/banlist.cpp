/*
 * Keeps the bans in one unsorted list: find and active first purge what has expired, then use what
 * is left, so the list needs no timer.
 */
#include "banlist.h"

namespace devserver {

void BanList::add(const Entry &entry) {
    if (entry.nick.isEmpty() && entry.deviceKey.isEmpty())
        return;
    m_entries.append(entry);
}

void BanList::purge(qint64 nowMs) {
    m_entries.removeIf([nowMs](const Entry &e) { return e.untilMs <= nowMs; });
}

// The result points into m_entries, so use it before the next call that changes the list. Where
// several bans match, the one added first is given.
const BanList::Entry *BanList::find(const QString &nick, const QString &deviceKey, qint64 nowMs) {
    purge(nowMs);
    for (const Entry &e : m_entries) {
        if ((!e.nick.isEmpty() && e.nick == nick) ||
            (!e.deviceKey.isEmpty() && e.deviceKey == deviceKey))
            return &e;
    }
    return nullptr;
}

int BanList::lift(const QString &nickOrKey) {
    if (nickOrKey.isEmpty())
        return 0;
    return int(m_entries.removeIf(
        [&](const Entry &e) { return e.nick == nickOrKey || e.deviceKey == nickOrKey; }));
}

QList<BanList::Entry> BanList::active(qint64 nowMs) {
    purge(nowMs);
    return m_entries;
}

} // namespace devserver
