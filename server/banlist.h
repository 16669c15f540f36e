#pragma once

#include <QList>
#include <QString>
#include <QtGlobal>

namespace devserver {

// Bans by nick and by device key, each with its end. A ban on a user covers both, so that a new
// nick on the same device stays out, and so does the same nick on another device.
class BanList {
public:
    struct Entry {
        QString nick;
        QString deviceKey;
        QString reason;
        qint64 untilMs = 0;
    };

    // Either field may be empty (then it matches nothing).
    void add(const Entry &entry);
    // The ban that keeps this nick or device key out at nowMs, or nullptr. Expired bans are
    // dropped on the way.
    const Entry *find(const QString &nick, const QString &deviceKey, qint64 nowMs);
    // Lifts every ban on that nick or device key; gives how many went.
    int lift(const QString &nickOrKey);
    QList<Entry> active(qint64 nowMs);

private:
    void purge(qint64 nowMs);
    QList<Entry> m_entries;
};

} // namespace devserver
