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
#include "rootsession.h"
#include "shelllog.h"
#include "textscale.h"
#include "vars.h"

#include <QGuiApplication>
#include <QQuickWindow>

appRoot::appRoot(Platform &platform, rootScreens &screens, QObject *parent)
    : QObject(parent)
    , m_platform(platform)
    , m_screens(screens)
    , m_stack(new DisplayList(this)) {}

appRoot::~appRoot() {
    // The dialog dies with this object's children; the holder must not reach for it then.
    if (m_newalert)
        m_newalert->setAlertHost(nullptr);
    // The session dies with the children too; vars must not name it meanwhile.
    if (vars::session() == session())
        vars::setSession(nullptr);
}

void appRoot::start(QQuickWindow *stage) {
    if (!stage || m_started)
        return;
    m_stage = stage;
    QObject::connect(stage, &QWindow::widthChanged, this,
                     [this] { resizeStage(stageOfWindow(m_stage->size())); });
    QObject::connect(stage, &QWindow::heightChanged, this,
                     [this] { resizeStage(stageOfWindow(m_stage->size())); });
    QObject::connect(
        stage, &QQuickWindow::frameSwapped, this, [this] { afterFirstFrame(); },
        Qt::ConnectionType(Qt::QueuedConnection | Qt::SingleShotConnection));
    start(stageOfWindow(stage->size()));
}

QSize appRoot::stageOfWindow(QSize window) {
    if (!m_keepAspect) {
        m_stageX = 0;
        return window;
    }
    const QRect area = stageLayout::stageInWindow(window);
    m_stageX = area.x();
    return area.size();
}

void appRoot::start(QSize stage) {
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
    m_isStart = true;
    applyLayout(stage);
    vars::register_ = QStringLiteral("guestAndroid");
    vars::versione = QStringLiteral("android:4");

    initCookie();
    showNewLogin();

    m_newalert = new alertHolder(this);
    m_newalert->setAlertHost(this);

    if (device) {
        TextScale::instance()->setSystemScale(device->fontScale());
        device->setKeepAwake(true);
        QObject::connect(device, &DeviceServices::backPressed, this, &appRoot::onBackKey);
    }
    if (auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        QObject::connect(app, &QGuiApplication::applicationStateChanged, this,
                         [this](Qt::ApplicationState state) {
                             if (state == Qt::ApplicationActive)
                                 onActivate();
                             else if (state == Qt::ApplicationInactive)
                                 onDeactivate();
                             else
                                 onSuspend();
                         });
    }
    if (m_platform.network && m_platform.network->isSupported())
        QObject::connect(m_platform.network, &NetworkInformation::changed, this,
                         &appRoot::onNetworkChange);

    // Without a stage (tests, headless) there is no first frame to wait for.
    if (!m_stage)
        afterFirstFrame();
}

void appRoot::afterFirstFrame() {
    // Both are slow (the media backend, TLS) and nothing on the login screen needs them: the
    // camera is looked up again when connecting, and a login before the flag arrives uses
    // whatever vars::debug holds.
    vars::cam = m_platform.permissions && m_platform.permissions->hasCamera() ? QStringLiteral("C")
                                                                              : QString();
    fetchRemoteFlag();
}

void appRoot::resizeStage(QSize stage) {
    if (!m_started)
        return;
    const bool chatAtRest = m_chatTop == Ypos();
    applyLayout(stage);
    if (chatAtRest)
        setChatTop(Ypos());
}

void appRoot::applyLayout(QSize stage) {
    m_layout = stageLayout::of(stage.width(), stage.height());
    m_stageHeight = stage.height();
    vars::_large = m_layout._large;
    vars::_alte = int(m_layout.appScale);
    emit layoutChanged();
}

void appRoot::fetchRemoteFlag() {
    if (m_flagFetched || !m_platform.http)
        return;
    // Set before the answer arrives, so a failed request is not repeated either.
    m_flagFetched = true;
    HttpReply *reply = m_platform.http->get(m_platform.settings.webUrl("/versioneandroid.php"));
    QObject::connect(reply, &HttpReply::finished, this, [this](const QByteArray &body) {
        // Exactly "false" clears the flag; other bodies, an empty one included, set it.
        vars::debug = body != "false";
        qCDebug(lcShell) << "remote flag: restricted" << !vars::debug;
        emit remoteFlagDone();
    });
    // A failure leaves vars::debug as it was and still reports the end of the request.
    QObject::connect(reply, &HttpReply::failed, this, [this](const QString &error) {
        qCDebug(lcShell) << "remote flag unavailable:" << error;
        emit remoteFlagDone();
    });
}

// Shares its name with QObject::connect, which is why signal connections in this class are written
// with the QObject prefix. The room has to be set before the connect step starts.
void appRoot::connect() {
    vars::room = QStringLiteral("I 3 Zorvel");
    vars::roomWhere = QStringLiteral("tutti");
    m_screens.startConnect(*this);
}

void appRoot::connect_rosse() {
    vars::room = QStringLiteral("Zorvel Prive");
    vars::roomWhere = QStringLiteral("donna");
    m_screens.startConnect(*this);
}

void appRoot::showChat(QObject *chatScreen) {
    if (!chatScreen)
        return;
    dropChat();
    chatScreen->setParent(this);
    setChatTop(Ypos());
    m_stack->add(chatScreen);
    setChatScreen(chatScreen);
}

void appRoot::removeLogin() {
    QObject *old = _login;
    if (!old)
        return;
    // The stack and the property let go of the screen while it still exists. Deletion is deferred
    // because this call may come from a signal of the screen itself.
    m_stack->remove(old);
    setLoginScreen(nullptr);
    old->deleteLater();
}

// Replaces a login screen that is already up. If the maker returns null, the root is left without
// one.
void appRoot::showNewLogin() {
    removeLogin();
    QObject *screen = m_screens.newLogin(*this);
    if (!screen)
        return;
    if (!screen->parent())
        screen->setParent(this);
    m_stack->add(screen);
    setLoginScreen(screen);
}

void appRoot::dropChat() {
    QObject *old = _sfondochat;
    if (!old)
        return;
    // A tick left running would go on moving the chat top after this screen is gone.
    stopKeyboardPoll();
    m_stack->remove(old);
    setChatScreen(nullptr);
    old->deleteLater();
}

void appRoot::setLoginScreen(QObject *screen) {
    if (_login == screen)
        return;
    _login = screen;
    emit loginChanged();
}

void appRoot::setChatScreen(QObject *screen) {
    if (_sfondochat == screen)
        return;
    _sfondochat = screen;
    emit chatChanged();
}

// Takes stage pixels; negative values lift the chat above the stage's top edge.
void appRoot::setChatTop(double top) {
    if (m_chatTop == top)
        return;
    m_chatTop = top;
    emit chatYChanged();
}

rootSession *appRoot::session() const {
    return m_session ? qobject_cast<rootSession *>(m_session) : nullptr;
}

rootSession *appRoot::beginSession() {
    if (!m_session)
        adoptSession(m_screens.newSession(*this));
    return session();
}

void appRoot::adoptSession(QObject *made) {
    if (made == m_session)
        return;
    dropSession();
    if (!made || !qobject_cast<rootSession *>(made))
        return;
    made->setParent(this);
    m_session = made;
    vars::setSession(session());
}

void appRoot::dropSession() {
    QObject *old = m_session;
    if (!old)
        return;
    rootSession *going = session();
    m_session = nullptr;
    if (vars::session() == going)
        vars::setSession(nullptr);
    going->close();
    old->deleteLater();
}

// Null when there is no chat screen or when its controller does not implement rootChat, so callers
// test the result.
rootChat *appRoot::chat() const {
    return _sfondochat ? qobject_cast<rootChat *>(_sfondochat) : nullptr;
}

alertDialog *appRoot::createAlert() {
    // At most one dialog exists. Replacing one emits alertChanged twice, first with no dialog and
    // then with the new one.
    if (m_alert)
        removeAlert(m_alert);
    m_alert = new alert(*this, this);
    m_stack->add(m_alert);
    emit alertChanged();
    return m_alert;
}

void appRoot::removeAlert(alertDialog *dialog) {
    // A dialog that has already been replaced is ignored, so a late request cannot close its
    // successor.
    if (!dialog || dialog != m_alert)
        return;
    alert *old = m_alert;
    // Cleared before the signals go out, so listeners see no dialog and a nested call returns
    // early.
    m_alert = nullptr;
    m_stack->remove(old);
    emit alertChanged();
    old->deleteLater();
}

// Defined here because the header only forward-declares alert, and the conversion to QObject needs
// the full class.
QObject *appRoot::alertScreen() const {
    return m_alert;
}

QUrl appRoot::loginDesign() const {
    return m_screens.loginDesign();
}

QUrl appRoot::chatDesign() const {
    return m_screens.chatDesign();
}

// Stage pixels divided by the scale give canvas units: 900 pixels at a scale of 1.5 are 600 units.
// The test avoids dividing by zero before the first layout.
qreal appRoot::stageHeight() const {
    return m_layout.appScale > 0 ? m_stageHeight / scaleY() : stageLayout::designHeight;
}

qreal appRoot::screenY() const {
    return m_layout.appScale > 0 ? Ypos() / scaleY() : 0;
}

qreal appRoot::chatY() const {
    return m_layout.appScale > 0 ? m_chatTop / scaleY() : 0;
}
