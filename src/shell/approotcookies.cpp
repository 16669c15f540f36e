// The preferences operations of appRoot: one store, "zorvel", opened once at start-up.
#include "approot.h"

#include "platform.h"
#include "preferencesstore.h"
#include "shelllog.h"
#include "vars.h"

namespace {
const QString kNickPlaceholder = QStringLiteral("Il tuo nome");

// Returns `absent` when the store is not open or the key has no value. A stored empty string is a
// value and comes back as it is.
QString textOr(const QString &key, const QString &absent) {
    if (!vars::local || vars::local->isNull(key))
        return absent;
    return vars::local->value(key).toString();
}

// An absent switch reads as off.
bool flag(const QString &key) {
    if (!vars::local || vars::local->isNull(key))
        return false;
    return vars::local->value(key).toBool();
}
} // namespace

void appRoot::initCookie() {
    vars::local = m_platform.openPreferences(QStringLiteral("zorvel"));
}

void appRoot::saveCookie(const QString &key, const QVariant &value) {
    // The keys that may be written. Others are dropped silently, although the sync below still
    // runs, so a new preference has to be added here as well as read.
    static const QStringList known{"username", "eta", "nick_privacy", "sesso", "term", "banned"};
    if (!vars::local)
        return;
    if (known.contains(key))
        vars::local->setValue(key, value);
    // A failed write keeps the value in memory for this run; nothing is shown or retried.
    if (!vars::local->sync())
        qCDebug(lcShell) << "preferences: write failed for" << key;
}

QString appRoot::readCookie() const {
    if (!vars::local || vars::local->isNull(QStringLiteral("username")))
        return kNickPlaceholder;
    const QString stored = vars::local->value(QStringLiteral("username")).toString();
    QString copy = stored;
    // The copy without these characters is only measured, never returned. "Anna Maria" shrinks to
    // 9 characters and comes back with its space; a 14-character name with one space leaves 13 and
    // gives the placeholder. A name with none of them is returned whatever its length.
    for (const QChar c : QStringView(u" &#/\\$%'\""))
        copy.remove(c);
    if (copy == stored || copy.size() < 13)
        return stored;
    return kNickPlaceholder;
}

QString appRoot::readCookie1() const {
    return textOr(QStringLiteral("eta"), QStringLiteral("Scegli l'età"));
}

QString appRoot::readCookie2() const {
    return textOr(QStringLiteral("sesso"), QStringLiteral("Scegli il sesso"));
}

QString appRoot::readCookie3() const {
    return textOr(QStringLiteral("banned"), QString());
}

bool appRoot::readCookie5() const {
    return flag(QStringLiteral("term"));
}

bool appRoot::readCookie6() const {
    return flag(QStringLiteral("nick_privacy"));
}
