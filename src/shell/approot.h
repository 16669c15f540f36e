#pragma once

#include "alertholder.h"
#include "displaylist.h"
#include "stagelayout.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QQuickWindow>
#include <QSize>
#include <QUrl>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

class Platform;

class Timer;
class alert;
class rootChat;
class rootScreens;
class rootSession;

// The application's root screen: owns the login screen or the chat screen (never both) and the
// alert dialog, shows them stacked in the order they were added or raised, and handles what
// happens to the application as a whole. Positions are kept in stage pixels; the design reads
// them in units of the 800 by 480 canvas.
class appRoot : public QObject, public alertHost {
    Q_OBJECT
    QML_NAMED_ELEMENT(RootScreen)
    QML_UNCREATABLE("made by the app")
    Q_PROPERTY(QObject *_login READ loginScreen NOTIFY loginChanged)
    Q_PROPERTY(QObject *_sfondochat READ chatScreen NOTIFY chatChanged)
    Q_PROPERTY(QObject *_alert READ alertScreen NOTIFY alertChanged)
    Q_PROPERTY(DisplayList *stack READ stack CONSTANT)
    Q_PROPERTY(QUrl loginDesign READ loginDesign CONSTANT)
    Q_PROPERTY(QUrl chatDesign READ chatDesign CONSTANT)
    Q_PROPERTY(qreal scaleX READ scaleX NOTIFY layoutChanged)
    Q_PROPERTY(qreal scaleY READ scaleY NOTIFY layoutChanged)
    Q_PROPERTY(qreal screenY READ screenY NOTIFY layoutChanged)
    Q_PROPERTY(qreal stageHeight READ stageHeight NOTIFY layoutChanged)
    Q_PROPERTY(qreal stageX READ stageX NOTIFY layoutChanged)
    Q_PROPERTY(qreal chatY READ chatY NOTIFY chatYChanged)

public:
    appRoot(Platform &platform, rootScreens &screens, QObject *parent = nullptr);
    ~appRoot() override;

    using QObject::connect;

    // Start-up, when the root design is first shown on its stage (the window).
    Q_INVOKABLE void start(QQuickWindow *stage);
    void start(QSize stage);
    // The stage changed size (a desktop window); the canvas follows it.
    void resizeStage(QSize stage);
    // A desktop window keeps the stage at the canvas's aspect (stageLayout::stageInWindow);
    // set before start. On a phone the screen is the stage.
    void setKeepAspect(bool on) { m_keepAspect = on; }
    // Fetches the remote flag (once per process).
    void fetchRemoteFlag();

    // Preferences store.
    void initCookie();
    void saveCookie(const QString &key, const QVariant &value);
    // The stored nickname, or the picker's placeholder when none or a mangled one is stored.
    QString readCookie() const;
    // The stored age, or the age picker's placeholder.
    QString readCookie1() const;
    // The stored sex, or the sex picker's placeholder.
    QString readCookie2() const;
    // The ban value the server left on this device ("" when none), sent back on every connect.
    QString readCookie3() const;
    // True once the terms of use were accepted.
    bool readCookie5() const;
    // True when the stored privacy switch is on: the login screen then starts without the
    // stored nickname, age and sex.
    bool readCookie6() const;

    // Enter buttons of the login screen.
    void connect();
    void connect_rosse();

    // Lifecycle.
    void onBackKey();
    // Deactivation: the app lost the foreground (on the desktop, also the focus).
    void onDeactivate();
    // The app went to the background (suspended or hidden): a deactivation that may also leave
    // the chat when the privacy switch is on.
    void onSuspend();
    void onActivate();
    void onNetworkChange();

    // Keyboard shift of the chat screen.
    void chageImput();
    void chageImput_PVT();
    void chagereset();

    // Returns to the login screen.
    void removechat();
    void removechatStandCon();
    void removechatStand();

    // Shows the chat screen in place of the login screen (after a successful connect). chat is
    // a controller implementing rootChat; appRoot takes ownership.
    void showChat(QObject *chat);
    // Takes the login screen away for good (deleted later); the connect step calls it after
    // the screen's dispose.
    void removeLogin();

    // The chat session of the current login; null between logins. The connect step begins it,
    // every way back to the login screen drops it.
    rootSession *session() const;
    QObject *sessionObject() const { return m_session; }
    // The current session, else a new one from the screens (null without a chat module).
    rootSession *beginSession();
    // Takes a session (implementing rootSession) made by the chat module; the old one goes.
    void adoptSession(QObject *session);
    // Closes the session's connections and lets it go; deleted later, since this may run
    // inside one of its connections' signals.
    void dropSession();

    // The full-area children in drawing order: screens and the alert dialog.
    DisplayList *stack() const { return m_stack; }

    // alertHost
    alertDialog *createAlert() override;
    void removeAlert(alertDialog *dialog) override;

    Platform &platform() const { return m_platform; }
    // The screen makers the app installed; the connect step makes the chat screen through them.
    rootScreens &screens() const { return m_screens; }
    QObject *loginScreen() const { return _login; }
    QObject *chatScreen() const { return _sfondochat; }
    QObject *alertScreen() const;
    QUrl loginDesign() const;
    QUrl chatDesign() const;
    qreal scaleX() const { return m_layout.scaleX(); }
    qreal scaleY() const { return m_layout.scaleY(); }
    qreal screenY() const;
    // The whole stage's height in canvas units (the canvas's when there is no stage yet).
    qreal stageHeight() const;
    // Left edge of the stage in the window, window pixels (bars at the sides of a wide window).
    qreal stageX() const { return m_stageX; }
    qreal chatY() const;
    // Stage position of the chat screen's top edge.
    double chatTop() const { return m_chatTop; }

    // Set at start-up, cleared when the back key leaves the chat screen: the login screen
    // shown then lays no terms overlay over itself.
    bool isStart() const { return m_isStart; }
    // The application area's height and its offset from the stage's top, stage pixels.
    double appScale() const { return m_layout.appScale; }
    double Ypos() const { return m_layout.Ypos; }
    // The alert holder, made at start-up (null before).
    alertHolder *newalert() const { return m_newalert; }
    // The keyboard poll while it runs (null otherwise).
    Timer *timer() const { return m_timer; }

signals:
    void loginChanged();
    void chatChanged();
    void alertChanged();
    void layoutChanged();
    void chatYChanged();
    // The back key on the login screen or the chat screen's exit button: the application
    // should quit.
    void quitRequested();
    // The remote-flag request has ended, answered or not.
    void remoteFlagDone();

private:
    // The only writers of the two screens, so that the design always hears of a change.
    void setLoginScreen(QObject *screen);
    void setChatScreen(QObject *screen);
    void applyLayout(QSize stage);
    // The stage's size in a window of this size, noting its left edge.
    QSize stageOfWindow(QSize window);
    // The last start-up steps, run once the first frame is on the screen.
    void afterFirstFrame();
    void showNewLogin();
    void dropChat();
    void setChatTop(double top);
    void stopKeyboardPoll();
    void onKeyboardTick();
    rootChat *chat() const;

    Platform &m_platform;
    rootScreens &m_screens;
    QObject *_login = nullptr;
    QObject *_sfondochat = nullptr;
    // Cleared by the session's own end, whoever deletes it (children go in no set order).
    QPointer<QObject> m_session;
    stageLayout m_layout;
    int m_stageHeight = 0; // stage pixels
    int m_stageX = 0;      // window pixels
    bool m_keepAspect = false;
    DisplayList *m_stack;
    QPointer<QQuickWindow> m_stage;
    alert *m_alert = nullptr;
    double m_chatTop = 0;
    bool m_started = false;
    bool m_isStart = false;
    alertHolder *m_newalert = nullptr;
    Timer *m_timer = nullptr;
    bool m_flagFetched = false;
    bool m_waitingReactivation = false;
};
