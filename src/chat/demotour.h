#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

class Clock;
class ScreenControl;
class appRoot;
class sfondochat;

// What --demo does: a newcomer walks through the app on its own, as a user would. It fills the
// login screen and enters "I 3 Zorvel", writes a few lines with smileys, writes too fast once
// and is told so, and when the server moves it to the Cantina it comes back to its room. The
// user has the app from then on. Every step goes through the screens' own controls and
// operations, on the app's clock.
class demoTour : public QObject {
    Q_OBJECT
public:
    demoTour(appRoot &root, Clock &clock, QObject *parent = nullptr);

    void start();

private:
    void after(int ms, std::function<void()> step);
    // Writes text into a field a character at a time, then runs done.
    void type(ScreenControl *field, const QString &text, std::function<void()> done);
    void fillLogin();
    void onChatScreen();
    void say(const QString &text, std::function<void()> then);
    void onRoomBanner();

    appRoot &m_root;
    Clock &m_clock;
    QPointer<sfondochat> m_chat;
    bool m_backFromCantina = false;
};
