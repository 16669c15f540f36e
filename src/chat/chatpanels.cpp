// The chat screen's menu and its panels, one at a time in place of the menu.
#include "chatpanels.h"

#include "approot.h"
#include "chatpanel.h"
#include "panelframe.h"
#include "sfondochat.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QQuickWindow>

ChatPanels::ChatPanels(sfondochat &chat, const chatModules &modules, StackingOrder &stacking,
                       PlacedControl *banner)
    : QObject(&chat)
    , _btn_usr(new ScreenControl(QStringLiteral("_btn_usr"), this, QStringLiteral("Utenti")))
    , _btn_msg(new ScreenControl(QStringLiteral("_btn_msg"), this, QStringLiteral("Privati")))
    , _btn_room(new ScreenControl(QStringLiteral("_btn_room"), this, QStringLiteral("Stanze")))
    , _audio(new ScreenControl(QStringLiteral("_audio"), this, QStringLiteral("Opzioni")))
    , _exit(new ScreenControl(QStringLiteral("_exit"), this, QStringLiteral("Esci")))
    , m_chat(chat)
    , m_modules(modules)
    , m_stacking(stacking)
    , m_banner(banner) {
    setObjectName(QStringLiteral("panels"));
}

void ChatPanels::attachusr() {
    create_user_list();
}

void ChatPanels::attachmsg() {
    create_msg_list();
}

void ChatPanels::attacroom() {
    create_room_list();
}

void ChatPanels::attacopzioni() {
    create_opzioni_list();
}

void ChatPanels::create_user_list() {
    openPanel(chatPanelKind::user_list, m_usr);
}

void ChatPanels::delete_user_list() {
    closePanel(m_usr);
}

void ChatPanels::create_msg_list() {
    openPanel(chatPanelKind::msg_list, m_msg);
}

void ChatPanels::delete_msg_list() {
    closePanel(m_msg);
}

void ChatPanels::create_room_list() {
    openPanel(chatPanelKind::room_list, m_room);
}

void ChatPanels::delete_room_list() {
    closePanel(m_room);
}

void ChatPanels::create_opzioni_list() {
    openPanel(chatPanelKind::opzioni_list, m_opzioni);
}

void ChatPanels::delete_opzionilist() {
    closePanel(m_opzioni);
}

QObject *ChatPanels::panel() const {
    for (QObject *open : {m_usr, m_msg, m_room, m_opzioni}) {
        if (open)
            return open;
    }
    return nullptr;
}

void ChatPanels::from_back() {
    // The options hold no list to lay out again.
    for (QObject *open : {m_usr, m_room, m_msg}) {
        if (auto *list = qobject_cast<chatPanel *>(open))
            list->from_back();
    }
}

void ChatPanels::openPanel(chatPanelKind kind, QObject *&field) {
    // One panel at a time: its menu buttons are hidden while one is open.
    if (panel())
        return;
    disposeMenu();
    chatModules::madePanel made = m_modules.newPanel(kind, m_chat);
    if (!made.panel) {
        made.panel = new panelFrame(kind, m_chat, &m_chat);
        made.design = panelFrame::design();
    }
    if (!made.panel->parent())
        made.panel->setParent(&m_chat);
    field = made.panel;
    m_panelDesign = made.design;
    m_stacking.raise(StackingOrder::Layer::panel);
    emit panelChanged();
}

void ChatPanels::closePanel(QObject *&field) {
    if (!field)
        return;
    ricreaMenu();
    QObject *old = field;
    field = nullptr;
    m_panelDesign = QUrl();
    emit panelChanged();
    old->deleteLater();
}

void ChatPanels::disposeMenu() {
    m_chat.create_chat(false);
    for (ScreenControl *button : {_btn_usr, _btn_msg, _btn_room, _audio})
        button->setVisible(false);
    setMenuListening(false);
    forceMemory();
}

void ChatPanels::ricreaMenu() {
    forceMemory();
    m_chat.create_chat(true);
    m_banner->setVisible(true);
    m_stacking.raise(StackingOrder::Layer::banner);
    for (ScreenControl *button : {_btn_usr, _btn_msg, _btn_room, _audio})
        button->setVisible(true);
    setMenuListening(true);
}

void ChatPanels::setMenuListening(bool on) {
    const std::pair<ScreenControl *, void (ChatPanels::*)()> buttons[] = {
        {_btn_usr, &ChatPanels::attachusr},  {_btn_msg, &ChatPanels::attachmsg},
        {_btn_room, &ChatPanels::attacroom}, {_audio, &ChatPanels::attacopzioni},
        {_exit, &ChatPanels::exitApp},
    };
    for (const auto &[button, handler] : buttons) {
        if (on)
            connect(button, &ScreenControl::clicked, this, handler, Qt::UniqueConnection);
        else
            disconnect(button, &ScreenControl::clicked, this, handler);
    }
}

void ChatPanels::forceMemory() {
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

void ChatPanels::exitApp() {
    // The app quits at once, with nothing closed first.
    emit m_chat.root().quitRequested();
}

void ChatPanels::hideinfo() {
    m_banner->setVisible(false);
}
