#pragma once

#include "filterpopup.h"

class cli_room;

// The room list's pop-up: picks the blue rooms, the red rooms or the users' private rooms.
// The choice also decides where a room tap leads and which view the list opens in next time.
class comboFilterRoom : public filterPopup {
    Q_OBJECT
    QML_NAMED_ELEMENT(RoomFilter)
    QML_UNCREATABLE("made by the room list")

public:
    comboFilterRoom(cli_room &owner, QObject *parent = nullptr);

protected:
    void chosen(const option &choice) override;
};
