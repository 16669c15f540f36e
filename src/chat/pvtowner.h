#pragma once

#include <QString>
#include <QtPlugin>

class QObject;

// A panel that hosts a private window (the conversation list, the user list) implements this
// (Q_INTERFACES(pvtOwner)), so that the window and the private routing reach their host without
// knowing its class or its module.
class pvtOwner {
public:
    virtual ~pvtOwner() = default;

    // The private window open in this panel, or null (at most one at a time).
    virtual QObject *pvtWindow() const = 0;
    // The window's back control: the panel removes the window and keeps the conversation.
    virtual void delete_pvt() = 0;
    // The window's close, ignore and report controls: the panel removes the window, ends the
    // conversation (the chat screen's chiudiPvt) and closes itself.
    virtual void close_pvt(const QString &nick) = 0;
};

#define pvtOwner_iid "zorvel.chat.pvtOwner"
Q_DECLARE_INTERFACE(pvtOwner, pvtOwner_iid)
