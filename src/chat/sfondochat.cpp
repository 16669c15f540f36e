// The chat screen: its controls, its set-up when first shown, and what the shell asks of it.
// Public chat, rooms and status, cams, the menu and the callbacks have files of their own.
#include "sfondochat.h"

#include "allertcon.h"
#include "approot.h"
#include "callbacktarget.h"
#include "chatcallbacks.h"
#include "chatlog.h"
#include "chatsession.h"
#include "nopvtrouting.h"
#include "platform.h"
#include "textrenderer.h"
#include "vars.h"
#include "zorvelsmiley.h"

#include <QtQml/QQmlExtensionPlugin>

// The design's cams are the media layer's video views: whoever shows the chat screen gets them.
Q_IMPORT_QML_PLUGIN(Zorvel_MediaPlugin)

namespace {
const QString kRules = QStringLiteral(
    "<FONT COLOR='#CC6633'><B>Consigli per una esperienza più serena:<br>1) Non offendere e "
    "rispetta gli altri utenti<br>2) E' vietato inviare annunci di qualsiasi tipo Offro/Cerco "
    "<br>3) E' vietato mostrare qualsiasi parte intima <br>4) E' vietato  molestare o prendere "
    "di mira un'altra persona <br>5)Per segnalare un abuso clicca sulla cam che stai guardando e "
    "poi premi il tasto SEGNALA! <br></B></FONT>");

} // namespace

sfondochat::sfondochat(appRoot &root, const chatModules &modules, QObject *parent)
    : QObject(parent)
    , my_nick(new PlacedControl(QStringLiteral("my_nick"), this, 7, 263, 199, 24))
    , mycam(new PlacedControl(QStringLiteral("mycam"), this, 7, 290, 199, 166))
    , txt_Mystatus(new ScreenControl(QStringLiteral("txt_Mystatus"), this))
    , User_selezionato(new PlacedControl(QStringLiteral("User_selezionato"), this, 7, 4, 199, 24,
                                         QStringLiteral("Nessun nick selezionato!")))
    , _convideo(new PlacedControl(QStringLiteral("_convideo"), this, 7, 31, 199, 166))
    , txt_status(new ScreenControl(QStringLiteral("txt_status"), this))
    , txt_sensibile(new ScreenControl(QStringLiteral("txt_sensibile"), this))
    , _video(new ScreenControl(QStringLiteral("_video"), this))
    , _input(new ScreenControl(QStringLiteral("_input"), this, kPlaceholder))
    , _output(ChatOutputBuffer::makeView(this, 490))
    , sendBTN(new FocusCatchingButton(QStringLiteral("sendBTN"), this, QStringLiteral("Invia")))
    , btn_add_smi(new FocusCatchingButton(QStringLiteral("btn_add_smi"), this))
    , _info_room(new PlacedControl(QStringLiteral("_info_room"), this, 225, 392, 78, 76))
    , labelstanza(new ScreenControl(QStringLiteral("labelstanza"), this))
    , m_root(root)
    , m_modules(modules)
    , m_stacking(new StackingOrder(this))
    , m_pvt(modules.newPvtRouting(*this))
    , m_outputBuffer(ChatOutputBuffer::Replay::kept, _output)
    , m_composer(new ChatComposer(root, {_input, sendBTN, btn_add_smi}, kPlaceholder, this))
    , m_cams(std::make_unique<CamsController>(
          root, modules.mediaDevices(),
          CamsController::Controls{my_nick, mycam, txt_Mystatus, User_selezionato, _convideo,
                                   txt_status, txt_sensibile, _video},
          *m_stacking, *m_composer, this))
    , m_panels(new ChatPanels(*this, modules, *m_stacking, _info_room))
    , m_public(std::make_unique<PublicChat>(*this, root.platform().clock)) {
    setColore(vars::color);
    setObjectName(QStringLiteral("sfondochat"));
    if (!m_pvt)
        m_pvt = std::make_unique<noPvtRouting>();
    btn_add_smi->_sendfake->setVisible(false);
    sendBTN->_sendfake->setVisible(false);
    // Until the screen is shown its input only displays its design text.
    _input->setEditable(false);
    connect(m_composer, &ChatComposer::sendRequested, this, &sfondochat::send_msg);
    connect(m_composer, &ChatComposer::softKeyboardRequested, this,
            &sfondochat::softKeyboardRequested);
    connect(m_composer, &ChatComposer::focusCleared, this, &sfondochat::focusCleared);
    followKeyboard(*m_composer);
    connect(m_composer, &ChatComposer::keyboardOpenChanged, this, &sfondochat::keyboardOpenChanged);
}

namespace {
// The chat screen whose handlers are on the callback target now.
QPointer<sfondochat> installedBy;
} // namespace

sfondochat::~sfondochat() {
    // The cams' streams close with their controller.
    // Calls that come while no chat screen is up find no method and are lost, as before the
    // first one; the handlers of the modules go with the screen they were installed for, and
    // so does a video retry that would reconnect for it.
    if (installedBy == this && m_session) {
        m_session->cancelVideoRetry();
        m_session->chatCallbacks()->clear();
    }
}

void sfondochat::shown() {
    if (m_shown)
        return;
    m_shown = true;

    // 1. Cams (a tap on the watched-cam panel reaches _cli_camFun through the design).
    m_cams->setUpCams();
    // 2. Own nick.
    my_nick->setText(vars::nick);
    // 3. No conversation yet: the badge, bound to the unread total, is hidden.
    // 4. Room banner.
    labelstanza->setText(QStringLiteral("Stanza: ") + vars::room);
    // 5. Status of both connections (the video connection opened at login reports here).
    listenToSession();
    // 6. Input, smiley button, send button.
    _input->setEditable(true);
    connect(btn_add_smi, &ScreenControl::clicked, this, &sfondochat::attachsmi);
    m_composer->setArmed(true);
    connect(sendBTN, &ScreenControl::clicked, this, &sfondochat::send_msg);
    connect(sendBTN->_sendfake, &ScreenControl::clicked, this, &sfondochat::send_msg);
    // 7. The output opens with the room rules.
    addToBuffer(kRules, false);
    // 8. Banner on top, menu buttons.
    m_stacking->raise(StackingOrder::Layer::banner);
    m_panels->setMenuListening(true);
    // 9. Wrappers and flags.
    m_public->nerettoF();
    m_public->corsivoF();
    m_public->setMuto(false);
    m_bloccaPvt = false;
    // 10. Callbacks: the chat screen's own, then those of the modules above it.
    callbacks().clear();
    installChatCallbacks(*this, callbacks());
    m_modules.installCallbacks(*this, callbacks());
    installedBy = this;
    // 11. A tap on the banner hides it.
    connect(_info_room, &ScreenControl::clicked, m_panels, &ChatPanels::hideinfo);
}

rtmp::CallbackTarget &sfondochat::callbacks() const {
    return *session().chatCallbacks();
}

ChatSession &sfondochat::session() const {
    if (!m_session)
        m_session = &ChatSession::of(m_root);
    return *m_session;
}

QList<QObject *> sfondochat::alerts() const {
    return {_clip_alert.cbegin(), _clip_alert.cend()};
}

void sfondochat::addAllertCon() {
    netStatusLose();
}

void sfondochat::from_back() {
    m_panels->from_back();
}

void sfondochat::greyNotice(const QString &text) {
    addToBuffer(QStringLiteral("<FONT COLOR='#666666'>") + text + QStringLiteral("</FONT>"), false);
}
