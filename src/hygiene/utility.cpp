#include "utility.h"

#include "clock.h"

#include <algorithm>

namespace {

// Removes every occurrence of the given characters.
QString without(QString text, QStringView chars) {
    text.removeIf([chars](QChar c) { return chars.contains(c); });
    return text;
}

bool containsAny(const QString &text, const QStringList &entries) {
    return std::any_of(entries.begin(), entries.end(),
                       [&text](const QString &e) { return text.contains(e); });
}

} // namespace

utility::utility(Clock *clock, QObject *parent)
    : QObject(parent)
    , m_clock(clock) {}

utility::~utility() = default;

QString utility::noSpazio(const QString &text) {
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && text[begin] == QLatin1Char(' '))
        ++begin;
    while (end > begin && text[end - 1] == QLatin1Char(' '))
        --end;
    QString result = text.mid(begin, end - begin);
    // Splitting "&#" before spacing "&" turns "a&#60" into "a&# 60" and then "a & # 60".
    result.replace(QLatin1String("&#"), QLatin1String("&# "));
    result.replace(QLatin1String("&"), QLatin1String(" & "));
    return result;
}

// Only a copy is folded, so "A-b.C" is tested as "abc"; one hit replaces the whole text, otherwise
// the original comes back unchanged.
QString utility::filterword(const QString &text) {
    const QString folded = without(text.toLower(), u" -_*#+&.,");
    return containsAny(folded, blocklist()) ? replacementText() : text;
}

QString utility::eliminaHtml(const QString &text) {
    QString result = text;
    result.replace(QLatin1Char('<'), QLatin1String("&lt;"));
    result.replace(QLatin1Char('>'), QLatin1String("&gt;"));
    return result;
}

bool utility::controllocel(const QString &text) {
    const QString lower = text.toLower();
    // Prefixes written with "o" or "0" can only be seen before those are stripped.
    if (containsAny(lower, phonePrefixes()))
        return true;
    return containsAny(without(lower, u" -_*#+&.o0"), phonePrefixes());
}

QString utility::sanitizza(const QString &text) {
    QString result;
    result.reserve(text.size());
    for (QChar c : text) {
        const char16_t u = c.unicode();
        const bool keep =
            (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == ' ';
        // The comparison is with the last kept character: "ciaooo" gives "ciao", "a!a" gives "a"
        // and "mamma" gives "mama".
        if (keep && (result.isEmpty() || result.back() != c))
            result.append(c);
    }
    return result;
}

QString utility::newroom(const QString &name) {
    if (name.isEmpty())
        return QString();
    QString path = name;
    path.replace(QLatin1Char(' '), QLatin1Char('_'));
    return QLatin1Char('/') + path + QLatin1Char('_');
}

// Turns "ab_I_3_Zorvel_" into "I 3 Zorvel"; a key of four characters or fewer gives an empty name.
QString utility::nomestanza1(const QString &key) {
    QString name = key;
    name.replace(QLatin1Char('_'), QLatin1Char(' '));
    name.chop(1);
    return name.mid(3);
}
