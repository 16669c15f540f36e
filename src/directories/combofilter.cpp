/*
 * Supplies the user list's pop-up with its four choices as plain data; the base class makes a
 * button for each and reports the pressed one to the list. Three entries go through refreshFilter,
 * while the last sets reset and goes through refreshReset.
 */
#include "combofilter.h"

#include "clip_usr.h"

namespace {
QList<filterPopup::option> userOptions() {
    return {
        {QStringLiteral("byn_uomini"), QStringLiteral("Uomini"), QStringLiteral("Mostra: Uomini"),
         QStringLiteral("uomo"), false},
        {QStringLiteral("byn_donne"), QStringLiteral("Donne"), QStringLiteral("Mostra: Donne"),
         QStringLiteral("donna"), false},
        {QStringLiteral("byn_coppia"), QStringLiteral("Coppie"), QStringLiteral("Mostra: coppia"),
         QStringLiteral("coppia"), false},
        {QStringLiteral("byn_all"), QStringLiteral("Tutti"), QStringLiteral("Mostra: Tutti"),
         QStringLiteral("tutti"), true},
    };
}
} // namespace

comboFilter::comboFilter(clip_usr &owner, QObject *parent)
    : filterPopup(owner, QStringLiteral("comboFilter"), userOptions(), parent) {}
