/*
 * Answers which picture names exist, where each one lies among the Qt resources and whether it
 * moves. A constant array is the only source: the name list walks it directly, while the two
 * lookups go through a hash built from it on first use. Nothing changes after that, so no setup
 * call is needed.
 */
#include "picturelibrary.h"

#include <QHash>

namespace pictures {
namespace {

struct Entry {
    const char *name;
    // Also picks the file type: "heart" resolves to ":/pictures/heart.gif", "cry" to
    // ":/pictures/cry.png".
    bool animated;
};

// Must match what scripts/make-pictures writes; the library's test checks both ways.
constexpr Entry kEntries[] = {
    {"infoMsg", false}, {"cry", false},     {"pig2", false},    {"beer", false},
    {"smoke", false},   {"left", false},    {"right", false},   {"recmic", false},
    {"warning", false}, {"ask", false},     {"awe", false},     {"cool", false},
    {"evil", false},    {"faint", false},   {"fuck", false},    {"grin", false},
    {"heart", true},    {"jgrin", false},   {"kiss", false},    {"meow", false},
    {"read", false},    {"red", false},     {"roll", false},    {"rolleyes", false},
    {"sad", false},     {"shocked", false}, {"poop", false},    {"smile", false},
    {"tongue", false},  {"up", false},      {"weird", false},   {"wink", false},
    {"woof", false},    {"yeah", false},    {"zzz", false},     {"flag", false},
    {"flower", false},  {"phone", false},   {"whistle", false}, {"pig", false},
    {"present", false}, {"baby", false},    {"clap", true},     {"cow", false},
    {"doctor", false},  {"nerd", false},    {"upp", false},     {"FoToSend", false},
    {"Admin", false},   {"AdminY", false},  {"AdminC", false},  {"Coppia", false},
    {"CoppiaC", false}, {"CoppiaY", false}, {"Donna", false},   {"DonnaC", false},
    {"DonnaY", false},  {"Mod", false},     {"ModC", false},    {"ModY", false},
    {"Opp", false},     {"OppC", false},    {"OppY", false},    {"Uomo", false},
    {"UomoC", false},   {"UomoY", false},   {"OpPvt", false},   {"OpPvtC", false},
    {"OpPvtY", false},  {"info", false},    {"loading", false}, {"lecter", false},
    {"roomNO", false},  {"roomSI", false},  {"roomRE", false},  {"piker", false},
};

const QHash<QString, bool> &table() {
    // Filled once, on the first call; C++ makes that initialisation thread-safe, and later calls
    // share the same hash.
    static const QHash<QString, bool> entries = [] {
        QHash<QString, bool> h;
        for (const Entry &e : kEntries)
            h.insert(QString::fromLatin1(e.name), e.animated);
        return h;
    }();
    return entries;
}

} // namespace

QString resourcePath(const QString &name) {
    // Both calls to table() return the same const hash, so the two iterators may be compared and
    // nothing detaches.
    const auto it = table().constFind(name);
    if (it == table().constEnd())
        return {};
    return QStringLiteral(":/pictures/") + name +
           (it.value() ? QStringLiteral(".gif") : QStringLiteral(".png"));
}

bool isAnimated(const QString &name) {
    // False covers still and unknown names alike; an empty resourcePath() tells them apart.
    return table().value(name, false);
}

QStringList names() {
    QStringList list;
    list.reserve(std::size(kEntries));
    // Walks the array because a QHash iterates in no defined order, and callers are promised the
    // vocabulary's.
    for (const Entry &e : kEntries)
        list.append(QString::fromLatin1(e.name));
    return list;
}

} // namespace pictures
