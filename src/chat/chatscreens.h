#pragma once

#include "loginscreens.h"

class chatModules;

// Gives appRoot its login screens and, once the chat server has accepted a login, its chat
// screens, made with the modules the app installed.
class chatScreens : public loginScreens {
public:
    explicit chatScreens(const chatModules &modules)
        : m_modules(modules) {}

    QObject *newChat(appRoot &root) override;
    // A ChatSession for a login.
    QObject *newSession(appRoot &root) override;
    QUrl chatDesign() const override;

private:
    const chatModules &m_modules;
};
