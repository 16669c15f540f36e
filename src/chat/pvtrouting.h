#pragma once

#include <QString>
#include <QUrl>

class QObject;
class pvtOwner;

// The chat screen's private routing: the open conversations, their unread counts and their
// histories (pvtHistory) live in the module that owns private conversations, which makes one
// routing object per chat screen (chatModule::newPvtRouting). The chat screen calls it for
// what it does itself; panels of other modules (the user list) reach it through
// sfondochat::pvt() without including that module. Without such a module the chat screen uses
// a routing that holds no conversation.
class pvtRouting {
public:
    virtual ~pvtRouting() = default;

    // A status line ("[ nick DISCONNESSO]", "[ nick esce ed entra nella stanza ...]") for an
    // open conversation with nick; called by the disconnected and join_room callbacks.
    virtual void PvtSatus(const QString &nick, const QString &text) = 0;
    // Closes every conversation: rows, counts, the badge. Called by CloseConnection.
    virtual void chiudiAllPvt() = 0;
    // Closes one conversation (a private window's close control, from the list hosting it).
    virtual void chiudiPvt(const QString &nick) = 0;
    // True while a conversation with nick is open.
    virtual bool existPvt(const QString &nick) const = 0;
    // The peer's lines count as read (a list has just opened its private window).
    virtual void readPvtCount(const QString &nick) = 0;
    // The total of unread lines, what the unread badge shows.
    virtual int CountTotale() const = 0;
    // The conversations as the badge binds to them: a model with an `unreadTotal` property.
    virtual QObject *conversationModel() const = 0;
    // Empties pvtHistory, so that no conversation outlives the chat screen: called by
    // CloseConnection, which every way back to the login screen runs.
    virtual void emptyHistory() = 0;

    // A new private window for nick, made for owner and parented to it, with the steps an
    // owning panel runs already done: the peer's nick set, the output made, the conversation
    // replayed or started with the peer's status code, and its lines counted as read. The
    // owner holds it as its pvtWindow() until delete_pvt or close_pvt. Null when no module
    // makes private windows.
    virtual QObject *newPvtWindow(pvtOwner &owner, const QString &nick, const QString &status) = 0;
    // The QML design of a private window; it receives the window as `screen`.
    virtual QUrl pvtWindowDesign() const = 0;
};
