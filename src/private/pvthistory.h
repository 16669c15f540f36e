#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

// The lines of every private conversation, by peer nick, in arrival order: ready HTML lines
// that a private window replays when it opens. Process-wide, shared by the chat screen's
// routing and the private windows.
class pvtHistory {
public:
    static bool contains(const QString &nick) { return map().contains(nick); }
    static QStringList lines(const QString &nick) { return map().value(nick); }
    // Nothing happens when nick already has a history.
    static void create(const QString &nick, const QStringList &lines = {});
    // The history of nick, made empty when there is none.
    static QStringList &of(const QString &nick) { return map()[nick]; }
    static void remove(const QString &nick) { map().remove(nick); }
    static void clear() { map().clear(); }
    static qsizetype count() { return map().size(); }

private:
    static QHash<QString, QStringList> &map();
};
