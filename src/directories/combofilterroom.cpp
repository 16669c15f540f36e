/*
 * Gives the room list's pop-up its three choices and records the chosen one in vars, so that it
 * outlives the pop-up, which is removed after a choice.
 */
#include "combofilterroom.h"

#include "cli_room.h"
#include "vars.h"

namespace {
QList<filterPopup::option> roomOptions() {
    return {
        {QStringLiteral("byn_all"), QStringLiteral("Stanze blu"), QStringLiteral("Stanze: BLU"),
         QStringLiteral("tutti"), true},
        {QStringLiteral("byn_donne"), QStringLiteral("Stanze rosse"),
         QStringLiteral("Stanze: ROSSE"), QStringLiteral("donna"), false},
        {QStringLiteral("byn_uomini"), QStringLiteral("Stanze degli utenti"),
         QStringLiteral("Stanze: Utenti"), QStringLiteral("uomo"), false},
    };
}
} // namespace

comboFilterRoom::comboFilterRoom(cli_room &owner, QObject *parent)
    : filterPopup(owner, QStringLiteral("comboFilterRoom"), roomOptions(), parent) {}

// Runs before the list's refreshFilter or refreshReset, so both already find the new values:
// "tutti" and "donna" set statolocation to true, "uomo" to false.
void comboFilterRoom::chosen(const option &choice) {
    // Only the private rooms' view asks for private room changes.
    vars::statolocation = choice.value != QLatin1String("uomo");
    vars::roomWhere = choice.value;
}
