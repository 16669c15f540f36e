#include "chatsession.h"

#include "approot.h"
#include "callbacktarget.h"
#include "clock.h"
#include "netconnection.h"
#include "platform.h"
#include "vars.h"

ChatSession::ChatSession(Clock *clock, QObject *parent)
    : QObject(parent)
    , m_clock(clock)
    , m_chatCallbacks(new rtmp::CallbackTarget(this))
    , m_videoCallbacks(new rtmp::CallbackTarget(this)) {
    setObjectName(QStringLiteral("chatSession"));
    m_chatCallbacks->setObjectName(QStringLiteral("callbacks"));
    m_videoCallbacks->setObjectName(QStringLiteral("callbacks"));
}

ChatSession::~ChatSession() {
    cancelVideoRetry();
    // The connections go with their owner: nothing they say now is news.
    ++m_quiet;
    if (vars::session() == this)
        vars::setSession(nullptr);
}

ChatSession &ChatSession::of(appRoot &root) {
    if (auto *held = qobject_cast<ChatSession *>(root.sessionObject()))
        return *held;
    auto *fresh = new ChatSession(root.platform().clock, &root);
    root.adoptSession(fresh);
    return *fresh;
}

void ChatSession::setState(State state) {
    if (m_state == state)
        return;
    m_state = state;
    emit stateChanged(state);
}

rtmp::NetConnection *ChatSession::made(rtmp::NetConnection *&field,
                                       void (ChatSession::*relay)(const QString &)) {
    drop(field);
    auto *connection = new rtmp::NetConnection(this);
    connection->setClock(m_clock);
    field = connection;
    QObject::connect(connection, &rtmp::NetConnection::netStatus, this,
                     [this, relay](const QString &code) { (this->*relay)(code); });
    // Never name a connection that is gone, whoever deleted it.
    QObject::connect(connection, &QObject::destroyed, this, [&field, connection] {
        if (field == connection)
            field = nullptr;
    });
    return connection;
}

void ChatSession::drop(rtmp::NetConnection *&field) {
    rtmp::NetConnection *old = field;
    if (!old)
        return;
    field = nullptr;
    // Told nothing more, closed, and deleted later: this may run inside one of its signals.
    old->disconnect(this);
    old->setClient(nullptr);
    old->close();
    old->deleteLater();
}

void ChatSession::closeQuietly(rtmp::NetConnection *connection) {
    if (!connection)
        return;
    ++m_quiet;
    connection->close();
    --m_quiet;
}

rtmp::NetConnection *ChatSession::renewChat() {
    rtmp::NetConnection *chat = made(m_chat, &ChatSession::onChat);
    chat->setClient(m_chatCallbacks);
    setState(State::Idle);
    return chat;
}

rtmp::NetConnection *ChatSession::connectLogin(const QString &ban) {
    rtmp::NetConnection *chat = renewChat();
    setState(State::Connecting);
    chat->connect(vars::document_location + vars::roomlabel, chatArgs(ban));
    return chat;
}

void ChatSession::requestRoom(const QString &nameOrKey, bool isPublic) {
    if (m_chat)
        m_chat->call(QStringLiteral("join_Room_"), {nameOrKey, isPublic});
}

void ChatSession::changeRoom(bool isPublic) {
    cancelVideoRetry();
    // Closed even while it is still connecting: an answer from the old room's video host must
    // not come in after the move.
    closeQuietly(m_video);
    QString address;
    if (isPublic) {
        vars::document_location1 = vars::_roomMap(vars::room);
        vars::loc_room = true;
        address = vars::document_location + vars::roomlabel;
    } else {
        vars::loc_room = false;
        address = vars::document_location2 + vars::roomlabel;
    }
    rtmp::NetConnection *chat = renewChat();
    setState(State::Connecting);
    chat->connect(address, chatArgs(QString()));
}

void ChatSession::connectVideo() {
    if (!m_video)
        made(m_video, &ChatSession::onVideo);
    m_video->setClient(m_videoCallbacks);
    const QString &endpoint = vars::loc_room ? vars::document_location1 : vars::document_location3;
    m_video->connect(endpoint + vars::roomlabel, videoArgs());
}

void ChatSession::close() {
    cancelVideoRetry();
    setState(State::Closing);
    // Still connecting or connected: either way nothing may go on after a close.
    closeQuietly(m_video);
    closeQuietly(m_chat);
    setState(State::Idle);
}

void ChatSession::onChat(const QString &code) {
    if (m_quiet)
        return;
    setState(code == netStatusCode::Success ? State::Connected : State::Idle);
    emit chatStatus(code);
}

void ChatSession::onVideo(const QString &code) {
    if (m_quiet || !m_chat || !m_chat->connected())
        return;
    // The streams went with the connection; one retry waits at a time, and a loss reported
    // while one waits starts the wait again.
    if (code == netStatusCode::Closed || code == netStatusCode::Failed)
        scheduleVideoRetry();
    emit videoStatus(code);
}

void ChatSession::scheduleVideoRetry() {
    cancelVideoRetry();
    if (!m_clock)
        return;
    m_retry = m_clock->createTimer(this);
    QObject::connect(m_retry, &Timer::timeout, this, [this] {
        cancelVideoRetry();
        if (m_video && !m_video->connected())
            connectVideo();
    });
    m_retry->start(kVideoRetryMs, 1);
}

void ChatSession::cancelVideoRetry() {
    if (!m_retry)
        return;
    m_retry->stop();
    m_retry->deleteLater();
    m_retry = nullptr;
}

rtmp::AmfValueList ChatSession::chatArgs(const QString &ban) {
    return {vars::nick,     vars::stato, vars::eta, ban,      vars::register_,
            vars::versione, QString(),   QString(), vars::key};
}

rtmp::AmfValueList ChatSession::videoArgs() {
    return {vars::nick, QString()};
}

QString ChatSession::streamName(const QString &nick) {
    return vars::roomlabel.mid(1) + nick;
}
