#include "approot.h"

#include "alert.h"
#include "clock.h"
#include "deviceservices.h"
#include "httpclient.h"
#include "networkinformation.h"
#include "permissions.h"
#include "platform.h"
#include "rootchat.h"
#include "rootscreens.h"
#include "shelllog.h"
#include "utility.h"
#include "vars.h"

#include <QGuiApplication>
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

appRoot::appRoot(Platform &platform, rootScreens &screens, QObject *parent)
    : QObject(parent)
    , m_platform(platform)
    , m_screens(screens)
    , m_stack(new DisplayList(this))
{
}

appRoot::~appRoot()
{
    // The holder outlives nothing it shows: drop the dialog before the children go.
    if (newalert)
        newalert->setAlertHost(nullptr);
}

void appRoot::start(QQuickWindow *stage)
{
    if (!stage || m_started)
        return;
    m_stage = stage;
    QObject::connect(stage, &QWindow::widthChanged, this,
                     [this] { resizeStage(m_stage->size()); });
    QObject::connect(stage, &QWindow::heightChanged, this,
                     [this] { resizeStage(m_stage->size()); });
    QObject::connect(
        stage, &QQuickWindow::frameSwapped, this, [this] { afterFirstFrame(); },
        Qt::ConnectionType(Qt::QueuedConnection | Qt::SingleShotConnection));
    start(stage->size());
}

void appRoot::start(QSize stage)
{
    if (m_started)
        return;
    m_started = true;
    DeviceServices *device = m_platform.device;
    if (device) {
        // Each step may fail; the client runs on without it.
        if (!device->init())
            qCDebug(lcShell) << "device services: init failed";
        if (!device->setDisplayModeNormal())
            qCDebug(lcShell) << "device services: display mode failed";
        if (device->isSupported() && !device->enableBackButton())
            qCDebug(lcShell) << "device services: back button failed";
    }
    isStart = true;
    applyLayout(stage);
    vars::register_ = QStringLiteral("guestAndroid");
    vars::versione = QStringLiteral("android:4");

    initCookie();
    showNewLogin();

    newalert = new utility(m_platform.clock, this);
    newalert->setAlertHost(this);

    if (device) {
        device->setKeepAwake(true);
        QObject::connect(device, &DeviceServices::backPressed, this, &appRoot::onBackKey);
    }
    if (auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        QObject::connect(app, &QGuiApplication::applicationStateChanged, this,
                         [this](Qt::ApplicationState state) {
                             if (state == Qt::ApplicationActive)
                                 onActivate();
                             else if (state == Qt::ApplicationInactive ||
                                      state == Qt::ApplicationSuspended)
                                 onDeactivate();
                         });
    }
    if (m_platform.network && m_platform.network->isSupported())
        QObject::connect(m_platform.network, &NetworkInformation::changed, this,
                         &appRoot::onNetworkChange);

    // Without a stage (tests, headless) there is no first frame to wait for.
    if (!m_stage)
        afterFirstFrame();
}

void appRoot::afterFirstFrame()
{
    // Both are slow (the media backend, TLS) and nothing on the login screen needs them: the
    // camera is looked up again when connecting, and a login before the flag arrives uses
    // whatever vars::debug holds.
    vars::cam = m_platform.permissions && m_platform.permissions->hasCamera()
                    ? QStringLiteral("C")
                    : QString();
    fetchRemoteFlag();
}

void appRoot::resizeStage(QSize stage)
{
    if (!m_started)
        return;
    const bool chatAtRest = m_chatTop == Ypos;
    applyLayout(stage);
    if (chatAtRest)
        setChatTop(Ypos);
}

void appRoot::applyLayout(QSize stage)
{
    m_layout = stageLayout::of(stage.width(), stage.height());
    appScale = m_layout.appScale;
    Ypos = m_layout.Ypos;
    vars::_large = m_layout._large;
    vars::_alte = int(m_layout.appScale);
    emit layoutChanged();
}

void appRoot::fetchRemoteFlag()
{
    if (m_flagFetched || !m_platform.http)
        return;
    m_flagFetched = true;
    HttpReply *reply = m_platform.http->get(m_platform.settings.webUrl("/versioneandroid.php"));
    QObject::connect(reply, &HttpReply::finished, this, [](const QByteArray &body) {
        vars::debug = body != "false";
        qCDebug(lcShell) << "remote flag: restricted" << !vars::debug;
    });
    QObject::connect(reply, &HttpReply::failed, this, [](const QString &error) {
        qCDebug(lcShell) << "remote flag unavailable:" << error;
    });
}

void appRoot::connect()
{
    vars::room = QStringLiteral("I 3 Zorvel");
    vars::roomWhere = QStringLiteral("tutti");
    m_screens.startConnect(*this);
}

void appRoot::connect_rosse()
{
    vars::room = QStringLiteral("Zorvel Prive");
    vars::roomWhere = QStringLiteral("donna");
    m_screens.startConnect(*this);
}

void appRoot::onBackKey()
{
    if (!_sfondochat) {
        emit quitRequested();
        return;
    }
    isStart = false;
    if (rootChat *c = chat())
        c->CloseConnection();
    showNewLogin();
    dropChat();
}

void appRoot::onDeactivate()
{
    if (m_waitingReactivation)
        return;
    m_waitingReactivation = true;
    if (m_stage)
        m_stage->releaseResources();
    // The privacy switch of the options screen asks to leave the chat when the app goes away;
    // the private window clears it while the photo gallery has the screen.
    if (_sfondochat && vars::gPRIVACY)
        removechatStand();
}

void appRoot::onActivate()
{
    if (!m_waitingReactivation)
        return;
    if (m_stage)
        m_stage->update();
    m_waitingReactivation = false;
    if (rootChat *c = chat())
        c->from_back();
}

void appRoot::onNetworkChange()
{
    if (rootChat *c = chat())
        c->addAllertCon();
}

void appRoot::chageImput()
{
    stopKeyboardPoll();
    if (vars::_keybo != 0) {
        setChatTop(-vars::_keybo);
        return;
    }
    setChatTop(-vars::_alte / 3.0);
    if (!m_platform.clock)
        return;
    timer = m_platform.clock->createTimer(this);
    QObject::connect(timer, &Timer::timeout, this, &appRoot::onKeyboardTick);
    QObject::connect(timer, &Timer::finished, this, &appRoot::stopKeyboardPoll);
    timer->start(kKeyboardPollMs, kKeyboardPollTicks);
}

void appRoot::onKeyboardTick()
{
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

void appRoot::stopKeyboardPoll()
{
    if (!timer)
        return;
    timer->stop();
    timer->deleteLater();
    timer = nullptr;
}

void appRoot::chageImput_PVT()
{
    setChatTop(-vars::_alte / 4.0);
}

void appRoot::chagereset()
{
    setChatTop(Ypos);
}

void appRoot::removechat()
{
    showNewLogin();
    if (newalert)
        newalert->alertWindow(kDuplicateNick, QStringLiteral("Errore"), true);
    dropChat();
}

void appRoot::removechatStandCon()
{
    vars::register_ = QStringLiteral("user");
    showNewLogin();
    dropChat();
}

void appRoot::removechatStand()
{
    if (rootChat *c = chat())
        c->CloseConnection();
    showNewLogin();
    if (newalert)
        newalert->alertWindow(kStandby, QStringLiteral("Avviso"), true);
    dropChat();
}

void appRoot::showChat(QObject *chatScreen)
{
    if (!chatScreen)
        return;
    dropChat();
    chatScreen->setParent(this);
    _sfondochat = chatScreen;
    setChatTop(Ypos);
    m_stack->add(chatScreen);
    emit chatChanged();
}

void appRoot::removeLogin()
{
    QObject *old = _login;
    if (!old)
        return;
    _login = nullptr;
    m_stack->remove(old);
    emit loginChanged();
    old->deleteLater();
}

void appRoot::showNewLogin()
{
    removeLogin();
    _login = m_screens.newLogin(*this);
    if (!_login)
        return;
    if (!_login->parent())
        _login->setParent(this);
    m_stack->add(_login);
    emit loginChanged();
}

void appRoot::dropChat()
{
    QObject *old = _sfondochat;
    if (!old)
        return;
    stopKeyboardPoll();
    _sfondochat = nullptr;
    m_stack->remove(old);
    emit chatChanged();
    old->deleteLater();
}

void appRoot::setChatTop(double top)
{
    if (m_chatTop == top)
        return;
    m_chatTop = top;
    emit chatYChanged();
}

rootChat *appRoot::chat() const
{
    return _sfondochat ? qobject_cast<rootChat *>(_sfondochat) : nullptr;
}

alertDialog *appRoot::createAlert()
{
    if (m_alert)
        removeAlert(m_alert);
    m_alert = new alert(*this, this);
    m_stack->add(m_alert);
    emit alertChanged();
    return m_alert;
}

void appRoot::removeAlert(alertDialog *dialog)
{
    if (!dialog || dialog != m_alert)
        return;
    alert *old = m_alert;
    m_alert = nullptr;
    m_stack->remove(old);
    emit alertChanged();
    old->deleteLater();
}

QObject *appRoot::alertScreen() const
{
    return m_alert;
}

QUrl appRoot::loginDesign() const
{
    return m_screens.loginDesign();
}

QUrl appRoot::chatDesign() const
{
    return m_screens.chatDesign();
}

qreal appRoot::screenY() const
{
    return m_layout.appScale > 0 ? Ypos / scaleY() : 0;
}

qreal appRoot::chatY() const
{
    return m_layout.appScale > 0 ? m_chatTop / scaleY() : 0;
}
