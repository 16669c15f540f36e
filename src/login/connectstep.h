#pragma once

#include "permissions.h"

#include <QMetaObject>
#include <QObject>
#include <QString>

class appRoot;
class login;

// The step from a tap on an enter button to the chat screen, run for appRoot: the camera,
// microphone and gallery permissions, the nickname, age and sex tests, the chat connection
// with the login arguments, then the video connection and the chat screen in place of the
// login screen. One attempt runs at a time; alerts go through appRoot's newalert.
class connectStep : public QObject {
    Q_OBJECT
public:
    explicit connectStep(appRoot &root, QObject *parent = nullptr);

    // Starts an attempt; false when one is still waiting for a permission or the server.
    bool start();
    bool isBusy() const { return m_phase != phase::idle; }

    // The permission chain, in this order. A capability the device lacks skips its step.
    void connectCamera();
    void connectMic();
    void connectCameraRoll();
    // The nickname, age and sex tests; rtmp_connect when they pass.
    void avvio_connect();
    void rtmp_connect();
    void yesConnected();
    void noConnected();
    // The device key: the device identifier, else the address of the "wifi" interface; empty
    // when neither is known.
    QString findID() const;
    QString macID() const;

    // The age and sex of the last attempt, as the age and sex checks read them.
    int ResultEta() const { return m_resultEta; }
    const QString &ResultSesso() const { return m_resultSesso; }

signals:
    // The attempt ended: the chat screen is up, or the login screen stays.
    void finished(bool connected);

private:
    enum class phase { idle, permissions, connecting };

    void ask(Permissions::Kind kind, const QString &refusal, void (connectStep::*next)());
    void refuse(const QString &message);
    void fail(const QString &message);
    void onChatStatus(const QString &code);
    void end(bool connected);
    login *loginScreen() const;

    appRoot &m_root;
    phase m_phase = phase::idle;
    QString m_nick;
    int m_resultEta = 0;
    QString m_resultSesso;
    QMetaObject::Connection m_permission;
    QMetaObject::Connection m_status;
};
