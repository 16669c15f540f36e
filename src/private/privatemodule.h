#pragma once

#include "chatmodule.h"

class PhotoPlatform;

// Private conversations plugged into the chat screen: the routing of private lines with its
// unread counts, the conversation list behind the message button, and the private window
// (with photos) for any panel that hosts one.
class privateModule : public chatModule {
public:
    explicit privateModule(PhotoPlatform &photos)
        : m_photos(photos) {}

    QObject *newPanel(chatPanelKind kind, sfondochat &chat) override;
    QUrl panelDesign(chatPanelKind kind) const override;
    void installCallbacks(sfondochat &chat, rtmp::CallbackTarget &callbacks) override;
    std::unique_ptr<pvtRouting> newPvtRouting(sfondochat &chat) override;

private:
    PhotoPlatform &m_photos;
};
