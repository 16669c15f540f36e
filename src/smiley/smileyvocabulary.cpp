/*
 * Holds the fixed tables of picture names and the tests and rewrites built on them. The codes, the
 * sorted copy and the greatest length are each derived from vocabulary() on first use and then
 * kept, so a name added there reaches all three.
 */
#include "smileyvocabulary.h"

#include <algorithm>
#include <vector>

namespace smiley {

// The order is part of the behaviour, since a code that a cut puts together is cut only if its
// turn is still to come. ":c:cry:ow:" loses ":cry:", becomes ":cow:" and is emptied later;
// ":c:cow:ry:" ends as ":cry:", whose turn has passed.
const QStringList &vocabulary() {
    static const QStringList names = {
        u"infoMsg"_qs, u"cry"_qs,     u"pig2"_qs,    u"beer"_qs,   u"smoke"_qs,   u"left"_qs,
        u"right"_qs,   u"recmic"_qs,  u"warning"_qs, u"ask"_qs,    u"awe"_qs,     u"cool"_qs,
        u"evil"_qs,    u"faint"_qs,   u"fuck"_qs,    u"grin"_qs,   u"heart"_qs,   u"jgrin"_qs,
        u"kiss"_qs,    u"meow"_qs,    u"read"_qs,    u"red"_qs,    u"roll"_qs,    u"rolleyes"_qs,
        u"sad"_qs,     u"shocked"_qs, u"poop"_qs,    u"smile"_qs,  u"tongue"_qs,  u"up"_qs,
        u"weird"_qs,   u"wink"_qs,    u"woof"_qs,    u"yeah"_qs,   u"zzz"_qs,     u"flag"_qs,
        u"flower"_qs,  u"phone"_qs,   u"whistle"_qs, u"pig"_qs,    u"present"_qs, u"baby"_qs,
        u"clap"_qs,    u"cow"_qs,     u"doctor"_qs,  u"nerd"_qs,   u"upp"_qs,     u"FoToSend"_qs,
        u"Admin"_qs,   u"AdminY"_qs,  u"AdminC"_qs,  u"Coppia"_qs, u"CoppiaC"_qs, u"CoppiaY"_qs,
        u"Donna"_qs,   u"DonnaC"_qs,  u"DonnaY"_qs,  u"Mod"_qs,    u"ModC"_qs,    u"ModY"_qs,
        u"Opp"_qs,     u"OppC"_qs,    u"OppY"_qs,    u"Uomo"_qs,   u"UomoC"_qs,   u"UomoY"_qs,
        u"OpPvt"_qs,   u"OpPvtC"_qs,  u"OpPvtY"_qs,
    };
    return names;
}

// Each name must also stand in vocabulary(), or its code would stay in the line as text.
const QStringList &pickerNames() {
    static const QStringList names = {
        u"ask"_qs,      u"awe"_qs,   u"cool"_qs,    u"evil"_qs,  u"faint"_qs,  u"fuck"_qs,
        u"grin"_qs,     u"heart"_qs, u"jgrin"_qs,   u"meow"_qs,  u"read"_qs,   u"red"_qs,
        u"rolleyes"_qs, u"sad"_qs,   u"shocked"_qs, u"smile"_qs, u"tongue"_qs, u"up"_qs,
        u"weird"_qs,    u"wink"_qs,  u"woof"_qs,    u"yeah"_qs,  u"zzz"_qs,    u"flag"_qs,
        u"whistle"_qs,  u"baby"_qs,  u"clap"_qs,
    };
    return names;
}

// Keep these in step with the pairs in renameReserved().
const QStringList &reservedNames() {
    static const QStringList names = {u"warning"_qs, u"infoMsg"_qs, u"left"_qs, u"right"_qs,
                                      u"FoToSend"_qs};
    return names;
}

const QStringList &vocabularyCodes() {
    static const QStringList codes = [] {
        QStringList all;
        for (const QString &name : vocabulary())
            all.append(codeOf(name));
        return all;
    }();
    return codes;
}

bool isVocabularyName(QStringView name) {
    // Sorted, for a lookup that makes no string of its own.
    static const std::vector<QString> sorted = [] {
        std::vector<QString> names(vocabulary().cbegin(), vocabulary().cend());
        std::sort(names.begin(), names.end());
        return names;
    }();
    // The search needs the same code-unit order as the sort. It stops at the first name not less
    // than the one sought, so "pi" lands on "pig" and the equality test below has to turn it down.
    const auto it = std::lower_bound(sorted.begin(), sorted.end(), name,
                                     [](const QString &a, QStringView b) { return a < b; });
    return it != sorted.end() && *it == name;
}

int longestName() {
    // Gives 8 at present, from "rolleyes" and "FoToSend".
    static const int longest = [] {
        qsizetype n = 0;
        for (const QString &name : vocabulary())
            n = std::max(n, name.size());
        return int(n);
    }();
    return longest;
}

QString codeOf(const QString &name) {
    return QLatin1Char(':') + name + QLatin1Char(':');
}

QString renameReserved(QString text) {
    static const std::pair<QString, QString> renames[] = {
        {u"warning"_qs, u"Warning"_qs},   {u"left"_qs, u"Left"_qs},
        {u"right"_qs, u"Right"_qs},       {u"infoMsg"_qs, u"InfoMsg"_qs},
        {u"FoToSend"_qs, u"FoToSenD"_qs},
    };
    // The pairs run one after another over the same text, but no replacement can form a name of a
    // later pair: the capital each one brings in occurs in none of the names sought. "copyleft"
    // becomes "copyLeft".
    for (const auto &[from, to] : renames)
        text.replace(from, to, Qt::CaseSensitive);
    return text;
}

} // namespace smiley
