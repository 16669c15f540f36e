#pragma once

#include "chatmodule.h"
#include "placedcontrol.h"
#include "screencontrol.h"
#include "stackingorder.h"

#include <QObject>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

class sfondochat;

// The chat screen's menu and the one panel it opens at a time in place of the menu: the four
// panel buttons, the exit button, the open panel (_clip_usr, _clip_msg, _clip_room or
// _clip_opzioni) and the steps of opening and closing one. The panels close themselves through
// its delete_... operations.
class ChatPanels : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(ChatPanels)
    QML_UNCREATABLE("owned by the chat screen")
    Q_PROPERTY(ScreenControl *_btn_usr MEMBER _btn_usr CONSTANT)
    Q_PROPERTY(ScreenControl *_btn_msg MEMBER _btn_msg CONSTANT)
    Q_PROPERTY(ScreenControl *_btn_room MEMBER _btn_room CONSTANT)
    Q_PROPERTY(ScreenControl *_audio MEMBER _audio CONSTANT)
    Q_PROPERTY(ScreenControl *_exit MEMBER _exit CONSTANT)
    Q_PROPERTY(QObject *panel READ panel NOTIFY panelChanged)
    Q_PROPERTY(QUrl panelDesign READ panelDesign NOTIFY panelChanged)

public:
    // The menu of `chat`, whose modules make the panels; `banner` shows again, on top, whenever
    // a panel closes.
    ChatPanels(sfondochat &chat, const chatModules &modules, StackingOrder &stacking,
               PlacedControl *banner);

    // Button taps.
    void attachusr();
    void attachmsg();
    void attacroom();
    void attacopzioni();
    void exitApp();
    // A tap on the room banner hides it.
    void hideinfo();

    void create_user_list();
    void delete_user_list();
    void create_msg_list();
    void delete_msg_list();
    void create_room_list();
    void delete_room_list();
    void create_opzioni_list();
    void delete_opzionilist();
    void disposeMenu();
    void ricreaMenu();
    void forceMemory();
    // The menu buttons answer taps (from the screen's set-up until a panel opens).
    void setMenuListening(bool on);

    // The open panel, or null; at most one of the four is set.
    QObject *panel() const;
    QUrl panelDesign() const { return m_panelDesign; }
    QObject *_clip_usr() const { return m_usr; }
    QObject *_clip_msg() const { return m_msg; }
    QObject *_clip_room() const { return m_room; }
    QObject *_clip_opzioni() const { return m_opzioni; }
    // The app came back to the foreground: the open list lays itself out again.
    void from_back();

    ScreenControl *const _btn_usr;
    ScreenControl *const _btn_msg;
    ScreenControl *const _btn_room;
    ScreenControl *const _audio;
    ScreenControl *const _exit;

signals:
    void panelChanged();

private:
    void openPanel(chatPanelKind kind, QObject *&field);
    void closePanel(QObject *&field);

    sfondochat &m_chat;
    const chatModules &m_modules;
    StackingOrder &m_stacking;
    PlacedControl *const m_banner;
    QObject *m_usr = nullptr;
    QObject *m_msg = nullptr;
    QObject *m_room = nullptr;
    QObject *m_opzioni = nullptr;
    QUrl m_panelDesign;
};
