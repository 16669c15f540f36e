#pragma once

#include <QtPlugin>

// What the chat screen asks of the panel it holds (user list, conversation list, room list,
// options). A panel controller implements it (Q_INTERFACES(chatPanel)) to hear these calls; a
// panel without it is only shown and removed.
//
// A panel closes itself through its owner: the chat screen's delete_user_list,
// delete_msg_list, delete_room_list or delete_opzionilist, which puts the menu back and deletes
// the panel later.
class chatPanel {
public:
    virtual ~chatPanel() = default;

    // The app came back to the foreground: a list panel lays its list out again at 560 by 410.
    virtual void from_back() = 0;
};

#define chatPanel_iid "zorvel.chat.chatPanel"
Q_DECLARE_INTERFACE(chatPanel, chatPanel_iid)
