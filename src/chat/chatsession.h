#pragma once

#include "amfvalue.h"
#include "rootsession.h"

#include <QObject>
#include <QString>

class Clock;
class Timer;
class appRoot;

// The connections of one login: the chat connection and the video connection with their
// callback targets, the endpoints of the current room and the retry of a lost video
// connection. Connecting, at login and at every room change, is written here once; the connect
// step and the chat screen ask for it and show what the reports mean.
//
// The reports of the current connections come out as chatStatus and videoStatus, whichever
// connection object carries them; a connection replaced or closed on purpose reports nothing.
class ChatSession : public QObject, public rootSession {
    Q_OBJECT
    Q_INTERFACES(rootSession)
public:
    // Of the chat connection: nothing under way, connecting, connected, being closed on purpose.
    enum class State { Idle, Connecting, Connected, Closing };
    Q_ENUM(State)

    // How long a lost video connection waits before it is tried again.
    static constexpr int kVideoRetryMs = 30000;

    explicit ChatSession(Clock *clock, QObject *parent = nullptr);
    ~ChatSession() override;

    // The session root holds, made and handed to root when it holds none (a chat screen shown
    // without a login).
    static ChatSession &of(appRoot &root);

    State state() const { return m_state; }

    // rootSession
    rtmp::NetConnection *chatConnection() const override { return m_chat; }
    rtmp::NetConnection *videoConnection() const override { return m_video; }
    rtmp::CallbackTarget *chatCallbacks() const override { return m_chatCallbacks; }
    rtmp::CallbackTarget *videoCallbacks() const override { return m_videoCallbacks; }
    rtmp::NetConnection *connectLogin(const QString &ban) override;
    void connectVideo() override;
    void close() override;

    // Asks the chat server for a room by its name (public) or its key (private); the server
    // answers with receive_room.
    void requestRoom(const QString &nameOrKey, bool isPublic);
    // The move the server answered (vars::room and roomlabel already name the new room): the
    // video connection closes at once, the chat connection opens again on the room's host.
    void changeRoom(bool isPublic);
    // A new chat connection, not connected, in place of the current one, which goes quietly.
    rtmp::NetConnection *renewChat();

    // The pending video retry; null when none waits.
    Timer *connessione() const { return m_retry; }
    void cancelVideoRetry();

    // The nine connect arguments of the chat connection, with that ban value.
    static rtmp::AmfValueList chatArgs(const QString &ban);
    // The two of the video connection: the nick and the empty text.
    static rtmp::AmfValueList videoArgs();
    // The live stream name of a nick in the current room: the room label without its "/".
    static QString streamName(const QString &nick);

signals:
    void stateChanged(ChatSession::State state);
    void chatStatus(const QString &code);
    // Reported only while the chat connection is up.
    void videoStatus(const QString &code);

private:
    void setState(State state);
    rtmp::NetConnection *made(rtmp::NetConnection *&field,
                              void (ChatSession::*relay)(const QString &));
    void drop(rtmp::NetConnection *&field);
    void closeQuietly(rtmp::NetConnection *connection);
    void onChat(const QString &code);
    void onVideo(const QString &code);
    void scheduleVideoRetry();

    Clock *m_clock;
    rtmp::NetConnection *m_chat = nullptr;
    rtmp::NetConnection *m_video = nullptr;
    rtmp::CallbackTarget *m_chatCallbacks;
    rtmp::CallbackTarget *m_videoCallbacks;
    Timer *m_retry = nullptr;
    State m_state = State::Idle;
    // Above 0 while a connection is closed on purpose: its report is not news.
    int m_quiet = 0;
};
