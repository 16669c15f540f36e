// The lifecycle of appRoot: back key, background and return, network changes, the keyboard
// shift of the chat screen and the returns to the login screen.
#include "approot.h"

#include "clock.h"
#include "deviceservices.h"
#include "platform.h"
#include "rootchat.h"
#include "vars.h"

#include <QQuickWindow>

namespace {
const QString kDuplicateNick = QStringLiteral(
    "Nella stanza dove vuoi entrare si trova già un utente col tuo Nick. Sarai riportato alla "
    "pagina di login");
const QString kStandby = QStringLiteral(
    "Hai messo il dispositivo in standby, per privacy sei stato riportato alla pagina iniziale!");
constexpr int kKeyboardPollMs = 250;
constexpr int kKeyboardPollTicks = 4;
} // namespace

void appRoot::onBackKey() {
    if (!_sfondochat) {
        emit quitRequested();
        return;
    }
    m_isStart = false;
    if (rootChat *c = chat())
        c->CloseConnection();
    showNewLogin();
    dropChat();
    dropSession();
}

void appRoot::onDeactivate() {
    if (m_waitingReactivation)
        return;
    m_waitingReactivation = true;
    if (m_stage)
        m_stage->releaseResources();
}

void appRoot::onSuspend() {
    onDeactivate();
    // The privacy switch of the options screen asks to leave the chat when the app goes to the
    // background; the private window clears it while the photo gallery has the screen.
    if (_sfondochat && vars::gPRIVACY)
        removechatStand();
}

void appRoot::onActivate() {
    if (!m_waitingReactivation)
        return;
    if (m_stage)
        m_stage->update();
    m_waitingReactivation = false;
    if (rootChat *c = chat())
        c->from_back();
}

void appRoot::onNetworkChange() {
    if (rootChat *c = chat())
        c->addAllertCon();
}

void appRoot::chageImput() {
    stopKeyboardPoll();
    if (vars::_keybo != 0) {
        setChatTop(-vars::_keybo);
        return;
    }
    setChatTop(-vars::_alte / 3.0);
    if (!m_platform.clock)
        return;
    m_timer = m_platform.clock->createTimer(this);
    QObject::connect(m_timer, &Timer::timeout, this, &appRoot::onKeyboardTick);
    QObject::connect(m_timer, &Timer::finished, this, &appRoot::stopKeyboardPoll);
    m_timer->start(kKeyboardPollMs, kKeyboardPollTicks);
}

void appRoot::onKeyboardTick() {
    const std::optional<int> height =
        m_platform.device ? m_platform.device->keyboardHeight() : std::nullopt;
    if (!height) {
        stopKeyboardPoll();
        return;
    }
    if (*height > 0) {
        setChatTop(-*height);
        vars::_keybo = *height;
        stopKeyboardPoll();
    }
}

void appRoot::stopKeyboardPoll() {
    if (!m_timer)
        return;
    m_timer->stop();
    m_timer->deleteLater();
    m_timer = nullptr;
}

void appRoot::chageImput_PVT() {
    setChatTop(-vars::_alte / 4.0);
}

void appRoot::chagereset() {
    setChatTop(Ypos());
}

// Every way back to the login screen closes what the chat screen holds, so that no connection,
// stream, camera or conversation outlives it.
void appRoot::removechat() {
    if (rootChat *c = chat())
        c->CloseConnection();
    showNewLogin();
    if (m_newalert)
        m_newalert->alertWindow(kDuplicateNick, QStringLiteral("Errore"), true);
    dropChat();
    dropSession();
}

void appRoot::removechatStandCon() {
    vars::register_ = QStringLiteral("user");
    if (rootChat *c = chat())
        c->CloseConnection();
    showNewLogin();
    dropChat();
    dropSession();
}

void appRoot::removechatStand() {
    if (rootChat *c = chat())
        c->CloseConnection();
    showNewLogin();
    if (m_newalert)
        m_newalert->alertWindow(kStandby, QStringLiteral("Avviso"), true);
    dropChat();
    dropSession();
}
