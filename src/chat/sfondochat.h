#pragma once

// The chat screen. Modules above it plug in through chatModule (chatmodule.h): they make its
// four panels, install their callbacks when it is first shown and make its private routing
// (pvtrouting.h). Their controllers reach it as their owner through the operations below.

#include "camscontroller.h"
#include "chatcomposer.h"
#include "chatmodule.h"
#include "chatoutputbuffer.h"
#include "displaylist.h"
#include "placedcontrol.h"
#include "pvtrouting.h"
#include "richline.h"
#include "rootchat.h"
#include "stackingorder.h"
#include "zorvelsmiley.h"

#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include <memory>

class Timer;
class allertCon;
class appRoot;
class boxsmiley;
class flood;
class utility;

namespace rtmp {
class AmfValue;
class CallbackTarget;
} // namespace rtmp

class sfondochat : public QObject, public rootChat {
    Q_OBJECT
    Q_INTERFACES(rootChat)
    QML_NAMED_ELEMENT(ChatScreen)
    QML_UNCREATABLE("made by the connect step")
    Q_PROPERTY(PlacedControl *my_nick MEMBER my_nick CONSTANT)
    Q_PROPERTY(PlacedControl *mycam MEMBER mycam CONSTANT)
    Q_PROPERTY(ScreenControl *txt_Mystatus MEMBER txt_Mystatus CONSTANT)
    Q_PROPERTY(PlacedControl *User_selezionato MEMBER User_selezionato CONSTANT)
    Q_PROPERTY(PlacedControl *_convideo MEMBER _convideo CONSTANT)
    Q_PROPERTY(ScreenControl *txt_status MEMBER txt_status CONSTANT)
    Q_PROPERTY(ScreenControl *txt_sensibile MEMBER txt_sensibile CONSTANT)
    Q_PROPERTY(ScreenControl *_video MEMBER _video CONSTANT)
    // The cams column: the pictures, the overlay and the zoom.
    Q_PROPERTY(CamsController *cams READ cams CONSTANT)
    Q_PROPERTY(ScreenControl *_input MEMBER _input CONSTANT)
    Q_PROPERTY(smiley::zorvelSmiley *_output MEMBER _output CONSTANT)
    Q_PROPERTY(FocusCatchingButton *sendBTN MEMBER sendBTN CONSTANT)
    Q_PROPERTY(FocusCatchingButton *btn_add_smi MEMBER btn_add_smi CONSTANT)
    Q_PROPERTY(ScreenControl *_btn_usr MEMBER _btn_usr CONSTANT)
    Q_PROPERTY(ScreenControl *_btn_msg MEMBER _btn_msg CONSTANT)
    Q_PROPERTY(ScreenControl *_btn_room MEMBER _btn_room CONSTANT)
    Q_PROPERTY(ScreenControl *_audio MEMBER _audio CONSTANT)
    Q_PROPERTY(ScreenControl *_exit MEMBER _exit CONSTANT)
    Q_PROPERTY(ScreenControl *_count MEMBER _count CONSTANT)
    Q_PROPERTY(ScreenControl *count MEMBER count CONSTANT)
    Q_PROPERTY(PlacedControl *_info_room MEMBER _info_room CONSTANT)
    Q_PROPERTY(ScreenControl *labelstanza MEMBER labelstanza CONSTANT)
    Q_PROPERTY(QObject *panel READ panel NOTIFY panelChanged)
    Q_PROPERTY(QUrl panelDesign READ panelDesign NOTIFY panelChanged)
    Q_PROPERTY(QObject *clip_smi READ smileyBox NOTIFY smileyBoxChanged)
    Q_PROPERTY(ChatComposer *composer MEMBER m_composer CONSTANT)
    Q_PROPERTY(QList<QObject *> _clip_alert READ alerts NOTIFY alertsChanged)
    Q_PROPERTY(bool keyboardOpen READ keyboardOpen NOTIFY keyboardOpenChanged)
    // What lies over what on the screen; the design reads each layer's z from it.
    Q_PROPERTY(StackingOrder *stacking READ stacking CONSTANT)

public:
    static inline const QString kPlaceholder = QStringLiteral("Scrivi qualcosa...");
    // The local notice of a line typed while the chat connection is down.
    static inline const QString kNotSent =
        QStringLiteral("Messaggio non inviato: nessuna connessione con il server chat");

    sfondochat(appRoot &root, const chatModules &modules, QObject *parent = nullptr);
    ~sfondochat() override;

    // The screen's own set-up; its design calls it once it is on the stage.
    Q_INVOKABLE void shown();

    // Public chat.
    Q_INVOKABLE void send_msg();
    void addToBuffer(const QString &line, bool erase);
    void delBufferAll();
    void recoverBufferAll();
    void msgflodtime();
    void nerettoF();
    void corsivoF();
    bool FindSesso(const QString &status) const;
    void receive_message(const QStringList &message);
    void receive_topic(const QStringList &message);
    void welcome(const QString &text);
    void receive_messagestanza(const QStringList &message);
    void user_clear();
    void receive_muto();
    void leva_muto();

    // Room change and connection status.
    void cambiostanza(QString name);
    void cambiostanzapvt(const QString &key, const QString &name);
    void receive_room(const QString &room, bool isPublic);
    void movecantina(const QString &room);
    void banned(const QStringList &message);
    void netStatuschat_room(const QString &code);
    void yesChange();
    void netStatuschat(const QString &code);
    void netStatusvideo(const QString &code);
    void netStatusLose();
    void CloseConnection() override;

    // Cams: the own camera, publishing and the watched cam, and what the modules above ask
    // of them.
    CamsController *cams() const { return m_cams.get(); }
    camsControl &camControl() const { return *m_cams; }
    // Room requests, bans and muting stop the watched cam.
    void WebcamStato() { m_cams->WebcamStato(); }

    // Menu and panels.
    void attachusr();
    void attachmsg();
    void attacroom();
    void attacopzioni();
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
    void create_chat(bool visible);
    void forceMemory();
    void exitApp();
    void attachsmi();
    void hideinfo();

    // rootChat
    void addAllertCon() override;
    void from_back() override;

    // The input line, its keyboard and its smiley picker.
    ChatComposer &composer() const { return *m_composer; }
    // The cams column makes room for the keyboard whenever `composer` (this screen's or a
    // private window's over it) says it opened or closed.
    void followKeyboard(ChatComposer &composer);

    appRoot &root() const { return m_root; }
    // The private routing (a routing without conversations when no module makes one).
    pvtRouting &pvt() const { return *m_pvt; }
    // The callback target of every chat connection (vars::chatCallbacks).
    rtmp::CallbackTarget &callbacks() const;
    QObject *panel() const;
    QUrl panelDesign() const { return m_panelDesign; }
    QObject *smileyBox() const;
    QList<QObject *> alerts() const;
    bool keyboardOpen() const { return m_composer->keyboardOpen(); }
    StackingOrder *stacking() const { return m_stacking; }
    bool isShown() const { return m_shown; }

    // Controls.
    PlacedControl *my_nick;
    PlacedControl *mycam;
    ScreenControl *txt_Mystatus;
    PlacedControl *User_selezionato;
    PlacedControl *_convideo;
    ScreenControl *txt_status;
    ScreenControl *txt_sensibile;
    // The watched video inside _convideo: hidden under the restricted mode's cover.
    ScreenControl *_video;
    ScreenControl *_input;
    smiley::zorvelSmiley *_output;
    FocusCatchingButton *sendBTN;
    FocusCatchingButton *btn_add_smi;
    ScreenControl *_btn_usr;
    ScreenControl *_btn_msg;
    ScreenControl *_btn_room;
    ScreenControl *_audio;
    ScreenControl *_exit;
    ScreenControl *_count;
    ScreenControl *count;
    PlacedControl *_info_room;
    ScreenControl *labelstanza;

    // The open panel (at most one is set) and the open smiley picker.
    QObject *_clip_usr = nullptr;
    QObject *_clip_msg = nullptr;
    QObject *_clip_room = nullptr;
    QObject *_clip_opzioni = nullptr;
    QList<allertCon *> _clip_alert;

    // Public output: its bounded view and the replay shown again when a panel closes.
    const ChatOutputBuffer &outputBuffer() const { return m_outputBuffer; }
    bool muto = false;
    QString corsivo, end_corsivo;
    QString neretto, end_neretto;
    // The options screen rewrites colore when the user picks a colour.
    QString colore;
    QString end_colore = QStringLiteral("</font>");
    utility *newalert;
    flood *floodTime;
    // Written by the options switch that blocks private messages.
    bool bloccaPvt = false;

    // Rooms and connections.
    QString tmpnomeroom;
    Timer *connessione = nullptr;

signals:
    void panelChanged();
    void smileyBoxChanged();
    void alertsChanged();
    void keyboardOpenChanged();
    // Asks the design for the soft keyboard over _input.
    void softKeyboardRequested();
    // Asks the design to take the focus away from every control.
    void focusCleared();

private:
    void installCallbacks();
    void listenChat(void (sfondochat::*handler)(const QString &));
    void listenVideo();
    void stopListeningChat();
    void stopListeningVideo();
    void connectVideo();
    void cancelVideoRetry();
    // Erases the public output and the replay buffer, shown or behind a panel.
    void eraseOutput();
    void greyNotice(const QString &text);
    void setMenuListening(bool on);
    void openPanel(chatPanelKind kind, QObject *&field);
    void closePanel(QObject *&field);
    void placeCamsColumn(bool keyboardOpen);

    appRoot &m_root;
    const chatModules &m_modules;
    StackingOrder *m_stacking;
    std::unique_ptr<pvtRouting> m_pvt;
    // Everything is closed (CloseConnection): nothing typed can be sent any more.
    bool m_closed = false;
    // The private room asked for through cambiostanzapvt, until its receive_room.
    bool m_askedPvt = false;
    QUrl m_panelDesign;
    QMetaObject::Connection m_chatStatus;
    QMetaObject::Connection m_videoStatus;
    bool m_shown = false;
    bool m_outputShown = true;
    ChatOutputBuffer m_outputBuffer;
    ChatComposer *m_composer;
    // After the controls, the stacking order and the composer it is given.
    std::unique_ptr<CamsController> m_cams;
};
