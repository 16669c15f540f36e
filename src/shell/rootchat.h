#pragma once

#include <QtPlugin>

// What appRoot asks of the chat screen it holds: the chat screen's controller implements this
// (Q_INTERFACES(rootChat)) so that the shell can reach it without depending on the chat module.
class rootChat {
public:
    virtual ~rootChat() = default;

    // Closes the streams and both connections and empties the private conversations.
    virtual void CloseConnection() = 0;
    // Adds one more network-loss dialog on top of the chat screen.
    virtual void addAllertCon() = 0;
    // After reactivation: the open list panel, if any, lays its list out again.
    virtual void from_back() = 0;
};

#define rootChat_iid "zorvel.shell.rootChat"
Q_DECLARE_INTERFACE(rootChat, rootChat_iid)
