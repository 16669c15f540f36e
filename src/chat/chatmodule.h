#pragma once

#include "pvtrouting.h"

#include <QList>
#include <QUrl>

#include <memory>

class QObject;
class sfondochat;

namespace rtmp {
class CallbackTarget;
}

namespace media {
class MediaDevices;
}

// The four panels the chat screen's menu opens, one at a time, at (224, 0).
enum class chatPanelKind { user_list, msg_list, room_list, opzioni_list };

// How a module above the chat screen (private conversations, directories, options) plugs into
// it without src/chat including it. The module subclasses chatModule and overrides what it
// contributes; the app adds one instance of each module to the chatModules it gives
// chatScreens, before the first login:
//
//   class optionsModule : public chatModule {
//       QObject *newPanel(chatPanelKind kind, sfondochat &chat) override;  // clip_opzioni
//       QUrl panelDesign(chatPanelKind kind) const override;               // its QML
//   };
//   chatModules modules;
//   modules.add(&options);
//   chatScreens screens(modules);
class chatModule {
public:
    virtual ~chatModule() = default;

    // A new panel of that kind for the chat screen, or null when this module makes none. The
    // chat screen holds it in _clip_usr, _clip_msg, _clip_room or _clip_opzioni, deletes it
    // when the panel closes (through the chat screen's delete_... operation of its kind) and
    // calls chatPanel's operations on it when it implements that interface.
    virtual QObject *newPanel(chatPanelKind kind, sfondochat &chat) {
        (void)kind;
        (void)chat;
        return nullptr;
    }
    // The QML design of a panel this module makes; it receives the panel as `screen`.
    virtual QUrl panelDesign(chatPanelKind kind) const {
        (void)kind;
        return QUrl();
    }

    // Runs once per chat screen when it is first shown, after the chat screen has installed
    // its own callbacks: the module installs its handlers (receive_pvt, receive_mypvt,
    // riceve_ignora, riceve_bloccati, ...) on the chat screen's callback target.
    virtual void installCallbacks(sfondochat &chat, rtmp::CallbackTarget &callbacks) {
        (void)chat;
        (void)callbacks;
    }

    // The private routing of a new chat screen, owned by that screen, or null when this module
    // routes no private lines.
    virtual std::unique_ptr<pvtRouting> newPvtRouting(sfondochat &chat) {
        (void)chat;
        return nullptr;
    }
};

// The modules the app installed, asked in the order they were added: the first that makes a
// panel of a kind (or a routing) gives it; every module installs its callbacks.
class chatModules {
public:
    void add(chatModule *module);
    QList<chatModule *> modules() const { return m_modules; }

    struct madePanel {
        QObject *panel = nullptr;
        QUrl design;
    };
    madePanel newPanel(chatPanelKind kind, sfondochat &chat) const;
    void installCallbacks(sfondochat &chat, rtmp::CallbackTarget &callbacks) const;
    std::unique_ptr<pvtRouting> newPvtRouting(sfondochat &chat) const;

    // The cameras and microphone of the chat screens. Without them each chat screen takes those
    // its settings choose: the device's, or synthetic ones.
    void setMediaDevices(media::MediaDevices *devices) { m_media = devices; }
    media::MediaDevices *mediaDevices() const { return m_media; }

private:
    QList<chatModule *> m_modules;
    media::MediaDevices *m_media = nullptr;
};
