#pragma once

#include "chatmodule.h"

// Plugs the room list and the user list into the chat screen's menu.
class directoriesModule : public chatModule {
public:
    QObject *newPanel(chatPanelKind kind, sfondochat &chat) override;
    QUrl panelDesign(chatPanelKind kind) const override;
};
