#pragma once

#include "screencontrol.h"

#include <QObject>
#include <QRegularExpression>
#include <QString>
#include <QtQml/qqmlregistration.h>

class cli_room;
class sfondochat;

// The panel in which the user names a new private room and enters it. It lies over the whole
// screen; the room list owns it and removes it again.
class clip_room_pvt : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(PrivateRoomPanel)
    QML_UNCREATABLE("made by the room list")
    Q_PROPERTY(ScreenControl *imputpvt MEMBER imputpvt CONSTANT)
    Q_PROPERTY(ScreenControl *info MEMBER info CONSTANT)
    Q_PROPERTY(ScreenControl *btn_creaPvt MEMBER btn_creaPvt CONSTANT)
    Q_PROPERTY(ScreenControl *back MEMBER back CONSTANT)

public:
    // 3 to 20 letters, digits or spaces, optionally "_" and 1 to 20 more.
    static inline const QString NICKNAME_REGEX =
        QStringLiteral("^(([a-zA-Z0-9 ]{3,20})(_([a-zA-Z0-9 ]){1,20})?)$");
    static constexpr int kMinLength = 4;
    static constexpr int kMaxLength = 13;
    static inline const QString kNote = QStringLiteral(
        "Scegli il nome della tua stanza privata: da 4 a 13 caratteri tra lettere, numeri e "
        "spazi.");

    clip_room_pvt(cli_room &owner, sfondochat &chat, QObject *parent = nullptr);
    ~clip_room_pvt() override;

    // The panel's own set-up; its design calls it once it is on the stage.
    Q_INVOKABLE void shown();
    // The create button: checks the name and enters the room.
    void crea();
    // The back button.
    void removeList();
    // The soft keyboard opened over the name field, and closed again.
    Q_INVOKABLE void onDisplayAreaChangeMove();
    Q_INVOKABLE void onDisplayAreaChange();
    // Unhooks the buttons and puts the chat screen back if the keyboard had lifted it; the
    // room list calls it when it closes with the panel open.
    void dispose();

    bool isShown() const { return m_shown; }
    bool isLifted() const { return m_lifted; }

    ScreenControl *const imputpvt;
    ScreenControl *const info;
    ScreenControl *const btn_creaPvt;
    ScreenControl *const back;

private:
    void refuse(const QString &why);
    void hookButtons(bool on);

    // NICKNAME_REGEX compiled (very_Nick).
    QRegularExpression m_veryNick;
    cli_room &m_owner;
    sfondochat &m_chat;
    bool m_shown = false;
    bool m_lifted = false;
};
