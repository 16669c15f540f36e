#include "pvthistory.h"

void pvtHistory::create(const QString &nick, const QStringList &lines) {
    if (!map().contains(nick))
        map().insert(nick, lines);
}

QHash<QString, QStringList> &pvtHistory::map() {
    static QHash<QString, QStringList> histories;
    return histories;
}
