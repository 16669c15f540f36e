#pragma once

#include "approot.h"
#include "chatmodule.h"
#include "chatscreens.h"
#include "testplatform.h"

#include <QSize>
#include <QString>
#include <QVariantMap>

#include <memory>

class login;
class sfondochat;

// How long a test waits for the network: generous, for a loaded machine.
inline constexpr int kNetworkWaitMs = 20000;

// The client as the app puts it together, on test doubles of the device: the login screen
// first, the chat screen once a login succeeds. Only one lives at a time (vars is global), and
// each starts from fresh globals (vars::reset()): point it at its servers after making it.
class ChatClient {
public:
    // Without startNow, appRoot waits for its design (a UI test's window) to start it; stored
    // preferences go into the store first.
    explicit ChatClient(QSize stage = QSize(800, 480), bool startNow = true,
                        const QVariantMap &stored = {});
    ~ChatClient();

    // Fills the login screen and taps the enter button (the red rooms' one when rosse).
    void enter(const QString &nick, const QString &age = QStringLiteral("25 anni"),
               const QString &sex = QStringLiteral("Donna"), bool rosse = false);
    // enter(), then waits for the chat screen and shows it; false when it did not come.
    bool logIn(const QString &nick, const QString &age = QStringLiteral("25 anni"),
               const QString &sex = QStringLiteral("Donna"), bool rosse = false);

    // A chat screen shown in place of the login screen without connecting: for tests of what
    // the screen does by itself. The user is @nick, a woman of 25 in "I 3 Zorvel".
    sfondochat *openChat(const QString &nick = QStringLiteral("@Giulia88"));

    ::login *loginScreen() const;
    sfondochat *chat() const;
    // The alert dialog's title and message, empty without one.
    QString alertTitle() const;
    QString alertText() const;
    // The public output as plain text, pictures left out.
    QString output() const;
    // Waits until the output contains text.
    bool waitForOutput(const QString &text, int timeoutMs = kNetworkWaitMs) const;

    std::unique_ptr<TestPlatform> platform;
    chatModules modules;
    chatScreens screens{modules};
    std::unique_ptr<appRoot> root;
};
