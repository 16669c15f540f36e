#include "roomtable.h"

#include "amfvalue.h"
#include "rowtext.h"

#include <cmath>

namespace roomTable {

namespace {

// Spaces become underscores and one more is appended: "I 3 Zorvel" gets the key "I_3_Zorvel_".
publicRoom room(const char *name, const char *icon) {
    QString key = QString::fromUtf8(name);
    key.replace(QLatin1Char(' '), QLatin1Char('_'));
    return {QString::fromUtf8(name), key + QLatin1Char('_'), QString::fromLatin1(icon)};
}

// lead goes into the markup unescaped, so pass only fixed text here, not a name that came from a
// server or a user.
QString countText(const QString &lead, qint64 users) {
    return rowText::kDetailOpen + lead + QStringLiteral("<b>") + QString::number(users) +
           QStringLiteral(" utenti </b>") + rowText::kFontEnd;
}

} // namespace

const QList<publicRoom> &blue() {
    // Built on the first call and then shared, so the returned reference stays valid for later
    // callers.
    static const QList<publicRoom> rooms = [] {
        QList<publicRoom> list;
        for (const char *name : {"Zorvel", "Zorvel Vip", "I 3 Zorvel", "Zorvel Game", "Incontri",
                                 "I Mitici 20", "I Mitici 30", "I Mitici 40", "I Mitici centro",
                                 "I Mitici nord", "I Mitici sud", "I Mitici singol"})
            list.append(room(name, "roomNO"));
        for (const char *name :
             {"Bari", "Bergamo", "Bologna", "Cagliari", "Caserta", "Firenze", "Genova", "Lecce",
              "Milano", "Napoli", "Palermo", "Roma", "Torino", "Salerno"})
            list.append(room(name, "roomRE"));
        return list;
    }();
    return rooms;
}

const QList<publicRoom> &red() {
    static const QList<publicRoom> rooms = [] {
        QList<publicRoom> list;
        for (const char *name :
             {"Zorvel Prive", "Sesso", "Sesso 2", "Sesso 3", "Sesso 4", "Coppie", "Coppie 2",
              "Coppie 3", "Donne sposate", "Solo donne", "Solo donne 2", "Uomini sposati",
              "Solo uomini", "Solo uomini 2", "Solo uomini 3", "Solo uomini 4"})
            list.append(room(name, "roomSI"));
        return list;
    }();
    return rooms;
}

std::optional<double> readCount(const rtmp::AmfValue &value) {
    if (!value.isNumber())
        return std::nullopt;
    const double n = value.toNumber();
    if (!std::isfinite(n) || n < 0 || n > kMaxCount)
        return std::nullopt;
    return n;
}

QString openText(qint64 users) {
    return countText(QStringLiteral(" Stanza aperta a tutti. Ci sono "), users);
}

QString adultText(qint64 users) {
    return countText(QStringLiteral(" Stanza solo per adulti. V.M. di 18 anni . Ci sono "), users);
}

QString fullText() {
    return QStringLiteral("<font color='#CC3300'>Stanza piena. Non si può accedere! </font>");
}

} // namespace roomTable
