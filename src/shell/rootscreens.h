#pragma once

#include <QUrl>

class QObject;
class appRoot;

// What appRoot needs from the screen modules that sit above it: it makes their screens without
// knowing their classes. The app installs the one that knows every module.
class rootScreens {
public:
    virtual ~rootScreens() = default;

    // A new login screen controller, owned by root.
    virtual QObject *newLogin(appRoot &root) = 0;
    // The QML design that shows a login screen; it receives the controller as `screen`.
    virtual QUrl loginDesign() const = 0;
    // A new chat screen controller (implementing rootChat), owned by root; null while no chat
    // module is installed. The connect step asks for it once the chat server has accepted.
    virtual QObject *newChat(appRoot &root) {
        (void)root;
        return nullptr;
    }
    // A new chat session (implementing rootSession) for a login; null while no chat module is
    // installed. appRoot takes it.
    virtual QObject *newSession(appRoot &root) {
        (void)root;
        return nullptr;
    }
    // The design of the chat screen, empty while there is none.
    virtual QUrl chatDesign() const { return QUrl(); }

    // Runs the connect step after an enter button has set the room.
    virtual void startConnect(appRoot &root) { (void)root; }
};
