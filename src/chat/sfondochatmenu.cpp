// The chat screen's menu, its panels, the smiley picker, the input's focus and the soft
// keyboard moves of the cams column.
#include "sfondochat.h"

#include "approot.h"
#include "boxsmiley.h"
#include "chatlog.h"
#include "panelframe.h"
#include "platform.h"
#include "zorvelsmiley.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QQuickWindow>

namespace {
// The places of the cams column with the soft keyboard closed and open.
constexpr qreal kLowerLabel = 263;
constexpr qreal kLowerCam = 290;
constexpr qreal kUpperLabel = 4;
constexpr qreal kUpperCam = 31;
} // namespace

void sfondochat::attachusr() {
    create_user_list();
}

void sfondochat::attachmsg() {
    create_msg_list();
}

void sfondochat::attacroom() {
    create_room_list();
}

void sfondochat::attacopzioni() {
    create_opzioni_list();
}

void sfondochat::create_user_list() {
    openPanel(chatPanelKind::user_list, _clip_usr);
}

void sfondochat::delete_user_list() {
    closePanel(_clip_usr);
}

void sfondochat::create_msg_list() {
    openPanel(chatPanelKind::msg_list, _clip_msg);
}

void sfondochat::delete_msg_list() {
    closePanel(_clip_msg);
}

void sfondochat::create_room_list() {
    openPanel(chatPanelKind::room_list, _clip_room);
}

void sfondochat::delete_room_list() {
    closePanel(_clip_room);
}

void sfondochat::create_opzioni_list() {
    openPanel(chatPanelKind::opzioni_list, _clip_opzioni);
}

void sfondochat::delete_opzionilist() {
    closePanel(_clip_opzioni);
}

void sfondochat::openPanel(chatPanelKind kind, QObject *&field) {
    // One panel at a time: its menu buttons are hidden while one is open.
    if (panel())
        return;
    disposeMenu();
    chatModules::madePanel made = m_modules.newPanel(kind, *this);
    if (!made.panel) {
        made.panel = new panelFrame(kind, *this, this);
        made.design = panelFrame::design();
    }
    if (!made.panel->parent())
        made.panel->setParent(this);
    field = made.panel;
    m_panelDesign = made.design;
    m_stacking->raise(StackingOrder::Layer::panel);
    emit panelChanged();
}

void sfondochat::closePanel(QObject *&field) {
    if (!field)
        return;
    ricreaMenu();
    QObject *old = field;
    field = nullptr;
    m_panelDesign = QUrl();
    emit panelChanged();
    old->deleteLater();
}

void sfondochat::disposeMenu() {
    create_chat(false);
    for (ScreenControl *button : {_btn_usr, _btn_msg, _btn_room, _audio})
        button->setVisible(false);
    setMenuListening(false);
    forceMemory();
}

void sfondochat::ricreaMenu() {
    forceMemory();
    create_chat(true);
    _info_room->setVisible(true);
    m_stacking->raise(StackingOrder::Layer::banner);
    for (ScreenControl *button : {_btn_usr, _btn_msg, _btn_room, _audio})
        button->setVisible(true);
    setMenuListening(true);
}

void sfondochat::create_chat(bool visible) {
    _input->setVisible(visible);
    _output->setVisible(visible);
    m_outputShown = visible;
    m_composer->setArmed(visible);
    if (visible) {
        connect(btn_add_smi, &ScreenControl::clicked, this, &sfondochat::attachsmi,
                Qt::UniqueConnection);
        recoverBufferAll();
    } else {
        disconnect(btn_add_smi, &ScreenControl::clicked, this, &sfondochat::attachsmi);
        delBufferAll();
    }
}

void sfondochat::setMenuListening(bool on) {
    const std::pair<ScreenControl *, void (sfondochat::*)()> buttons[] = {
        {_btn_usr, &sfondochat::attachusr},  {_btn_msg, &sfondochat::attachmsg},
        {_btn_room, &sfondochat::attacroom}, {_audio, &sfondochat::attacopzioni},
        {_exit, &sfondochat::exitApp},
    };
    for (const auto &[button, handler] : buttons) {
        if (on)
            connect(button, &ScreenControl::clicked, this, handler, Qt::UniqueConnection);
        else
            disconnect(button, &ScreenControl::clicked, this, handler);
    }
}

void sfondochat::forceMemory() {
    // A hint only. On the desktop there is memory to spare, and letting go of the scene graph's
    // pictures would only make the panel's first frame load them all again. On a phone the
    // scene graph lets go of what no item holds any more, once the frame that shows the panel
    // change is out, so that the user never waits for it.
#ifdef Q_OS_ANDROID
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        return;
    static const char *const kPending = "zorvelReleasePending";
    for (QWindow *window : QGuiApplication::topLevelWindows()) {
        auto *quick = qobject_cast<QQuickWindow *>(window);
        if (!quick || quick->property(kPending).toBool())
            continue;
        quick->setProperty(kPending, true);
        QObject::connect(
            quick, &QQuickWindow::frameSwapped, quick,
            [quick] {
                quick->setProperty(kPending, false);
                quick->releaseResources();
            },
            Qt::SingleShotConnection);
        quick->update();
    }
#endif
}

void sfondochat::exitApp() {
    // The app quits at once, with nothing closed first.
    emit m_root.quitRequested();
}

void sfondochat::attachsmi() {
    if (m_composer->smileyBox())
        return;
    m_stacking->raise(StackingOrder::Layer::smileyPicker);
    m_composer->openSmileys();
}

void sfondochat::followKeyboard(ChatComposer &composer) {
    connect(&composer, &ChatComposer::keyboardOpenChanged, this, &sfondochat::placeCamsColumn);
}

void sfondochat::placeCamsColumn(bool keyboardOpen) {
    my_nick->setY(keyboardOpen ? kUpperLabel : kLowerLabel);
    mycam->setY(keyboardOpen ? kUpperCam : kLowerCam);
    User_selezionato->setY(keyboardOpen ? kLowerLabel : kUpperLabel);
    // A zoomed cam keeps the whole canvas.
    if (!m_cams->zoomed())
        _convideo->setY(keyboardOpen ? kLowerCam : kUpperCam);
}

void sfondochat::hideinfo() {
    _info_room->setVisible(false);
}
