#pragma once

// The chat screen. Modules above it plug in through chatModule (chatmodule.h): they make its
// four panels, install their callbacks when it is first shown and make its private routing
// (pvtrouting.h). Their controllers reach it as their owner through the operations below.

#include "camscontroller.h"
#include "chatcomposer.h"
#include "chatmodule.h"
#include "chatoutputbuffer.h"
#include "chatpanels.h"
#include "displaylist.h"
#include "placedcontrol.h"
#include "publicchat.h"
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

class ChatSession;
class Timer;
class allertCon;
class appRoot;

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
    Q_PROPERTY(smiley::zorvelSmiley *_output MEMBER _output CONSTANT)
    // The menu and its open panel.
    Q_PROPERTY(ChatPanels *panels MEMBER m_panels CONSTANT)
    // The private conversations whose unread total the badge shows (null: none are routed).
    Q_PROPERTY(QObject *conversations READ conversations CONSTANT)
    Q_PROPERTY(PlacedControl *_info_room MEMBER _info_room CONSTANT)
    Q_PROPERTY(ScreenControl *labelstanza MEMBER labelstanza CONSTANT)
    // The input row's controls and the smiley picker.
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

    // Public chat: sending and the room's lines (PublicChat), the output and its buffers.
    PublicChat &publicChat() const { return *m_public; }
    Q_INVOKABLE void send_msg() { m_public->send_msg(); }
    void addToBuffer(const QString &line, bool erase);
    void delBufferAll();
    void recoverBufferAll();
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

    // The menu and its panels; the chat shown, or hidden while a panel is open.
    ChatPanels &panels() const { return *m_panels; }
    QObject *panel() const { return m_panels->panel(); }
    void create_chat(bool visible);
    void attachsmi();

    // rootChat
    void addAllertCon() override;
    void from_back() override;

    // The input line, its keyboard and its smiley picker.
    ChatComposer &composer() const { return *m_composer; }
    // The cams column makes room for the keyboard whenever `composer` (this screen's or a
    // private window's over it) says it opened or closed.
    void followKeyboard(ChatComposer &composer) { m_cams->followKeyboard(composer); }

    appRoot &root() const { return m_root; }
    // The private routing (a routing without conversations when no module makes one).
    pvtRouting &pvt() const { return *m_pvt; }
    // The callback target of every chat connection (vars::chatCallbacks).
    rtmp::CallbackTarget &callbacks() const;
    // The connections of this login (made when the screen is shown without one).
    ChatSession &session() const;
    QObject *conversations() const { return m_pvt->conversationModel(); }
    QList<QObject *> alerts() const;
    bool keyboardOpen() const { return m_composer->keyboardOpen(); }
    StackingOrder *stacking() const { return m_stacking; }
    bool isShown() const { return m_shown; }

    // Controls.
    PlacedControl *const my_nick;
    PlacedControl *const mycam;
    ScreenControl *const txt_Mystatus;
    PlacedControl *const User_selezionato;
    PlacedControl *const _convideo;
    ScreenControl *const txt_status;
    ScreenControl *const txt_sensibile;
    // The watched video inside _convideo: hidden under the restricted mode's cover.
    ScreenControl *const _video;
    ScreenControl *const _input;
    smiley::zorvelSmiley *const _output;
    FocusCatchingButton *const sendBTN;
    FocusCatchingButton *const btn_add_smi;
    PlacedControl *const _info_room;
    ScreenControl *const labelstanza;

    // The alert dialogs the screen shows, oldest first.
    const QList<allertCon *> &alertDialogs() const { return _clip_alert; }
    // Public output: its bounded view and the replay shown again when a panel closes.
    const ChatOutputBuffer &outputBuffer() const { return m_outputBuffer; }
    bool muto() const { return m_public->muto(); }
    // The opening tag of the user's colour before every public line sent (the options' colour).
    QString colore() const { return m_public->colore(); }
    void setColore(const QString &color) { m_public->setColore(color); }
    // Everything is closed (CloseConnection): nothing typed can be sent any more.
    bool isClosed() const { return m_closed; }
    // Private messages are refused (the options switch that blocks them).
    bool bloccaPvt() const { return m_bloccaPvt; }
    void setBloccaPvt(bool on) { m_bloccaPvt = on; }
    // The name a private room was asked by, shown once it is entered.
    const QString &tmpnomeroom() const { return m_tmpnomeroom; }

signals:
    void alertsChanged();
    void keyboardOpenChanged();
    // Asks the design for the soft keyboard over _input.
    void softKeyboardRequested();
    // Asks the design to take the focus away from every control.
    void focusCleared();

private:
    void listenToSession();
    // Erases the public output and the replay buffer, shown or behind a panel.
    void eraseOutput();
    void greyNotice(const QString &text);

    appRoot &m_root;
    const chatModules &m_modules;
    StackingOrder *m_stacking;
    std::unique_ptr<pvtRouting> m_pvt;
    bool m_closed = false;
    // The private room asked for through cambiostanzapvt, until its receive_room.
    bool m_askedPvt = false;
    QString m_tmpnomeroom;
    // From receive_room until the new chat connection's first report.
    bool m_roomChange = false;
    // The session of this screen's login, taken from appRoot on first use.
    mutable QPointer<ChatSession> m_session;
    QMetaObject::Connection m_chatStatus;
    QMetaObject::Connection m_videoStatus;
    bool m_shown = false;
    bool m_outputShown = true;
    ChatOutputBuffer m_outputBuffer;
    ChatComposer *m_composer;
    // After the controls, the stacking order and the composer it is given.
    std::unique_ptr<CamsController> m_cams;
    ChatPanels *m_panels;
    QList<allertCon *> _clip_alert;
    std::unique_ptr<PublicChat> m_public;
    bool m_bloccaPvt = false;
};
