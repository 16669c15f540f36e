/*
 * Holds the fixed tables of public room names and converts between a room's name, its path and its
 * instance key. key() is label() without the slash, and displayName() goes the other way by
 * running key() over both tables until one matches. Keys are therefore computed from the names and
 * not stored beside them.
 */
#include "roomcatalog.h"

namespace devserver::roomcatalog {

const QStringList &blueRooms() {
    static const QStringList rooms{"Zorvel",        "Zorvel Vip",   "I 3 Zorvel",
                                   "Zorvel Game",   "Incontri",     "I Mitici 20",
                                   "I Mitici 30",   "I Mitici 40",  "I Mitici centro",
                                   "I Mitici nord", "I Mitici sud", "I Mitici singol",
                                   "Bari",          "Bergamo",      "Bologna",
                                   "Cagliari",      "Caserta",      "Firenze",
                                   "Genova",        "Lecce",        "Milano",
                                   "Napoli",        "Palermo",      "Roma",
                                   "Torino",        "Salerno"};
    return rooms;
}

const QStringList &redRooms() {
    static const QStringList rooms{
        "Zorvel Prive",  "Sesso",         "Sesso 2",       "Sesso 3",
        "Sesso 4",       "Coppie",        "Coppie 2",      "Coppie 3",
        "Donne sposate", "Solo donne",    "Solo donne 2",  "Uomini sposati",
        "Solo uomini",   "Solo uomini 2", "Solo uomini 3", "Solo uomini 4"};
    return rooms;
}

QString label(const QString &name) {
    if (name.isEmpty())
        return {};
    QString out = QStringLiteral("/");
    // The split keeps empty pieces, so each space gives one "_": "I 3 Zorvel" becomes
    // "/I_3_Zorvel_", and a leading space gives a leading "_".
    for (const QString &piece : name.split(QLatin1Char(' ')))
        out += piece + QLatin1Char('_');
    return out;
}

QString key(const QString &name) {
    return label(name).mid(1);
}

QString privateRoomText(const QString &requested) {
    if (requested.startsWith(QLatin1String(" SI")) || requested.startsWith(QLatin1String(" NO")))
        return requested;
    // The space before the flag is what label() turns into the "_" that isPrivateKey() looks for:
    // "abc" becomes " NOabc", whose key is "_NOabc_".
    return QStringLiteral(" NO") + requested;
}

bool isPrivateKey(const QString &instanceKey) {
    return instanceKey.startsWith(QLatin1String("_SI")) ||
           instanceKey.startsWith(QLatin1String("_NO"));
}

QString displayName(const QString &instanceKey) {
    for (const QStringList *table : {&blueRooms(), &redRooms()}) {
        for (const QString &name : *table) {
            if (key(name) == instanceKey)
                return name;
        }
    }
    QString body = instanceKey;
    // The flag is three characters long, so "_NOabc_" is cut to "abc_" here and ends as "abc".
    if (isPrivateKey(body))
        body = body.mid(3);
    if (body.endsWith(QLatin1Char('_')))
        body.chop(1);
    return body.replace(QLatin1Char('_'), QLatin1Char(' ')).trimmed();
}

} // namespace devserver::roomcatalog
