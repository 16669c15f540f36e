#include "connectstep.h"

#include "approot.h"
#include "deviceservices.h"
#include "login.h"
#include "netconnection.h"
#include "networkinformation.h"
#include "platform.h"
#include "rootscreens.h"
#include "rootsession.h"
#include "utility.h"
#include "vars.h"

#include <QRegularExpression>

namespace {
const QString kError = QStringLiteral("Errore");
const QString kConnectionError = QStringLiteral("Errore di connessione al server chat\n");
} // namespace

connectStep::connectStep(appRoot &root, QObject *parent)
    : QObject(parent)
    , m_root(root) {}

bool connectStep::start() {
    if (isBusy())
        return false;
    // Set before the chain starts, because with nothing to ask the chain runs on at once and may
    // already have ended the attempt; setting it afterwards would leave the step busy for good.
    m_phase = phase::permissions;
    connectCamera();
    return true;
}

// Runs next once the permission is held, or ends the attempt with the refusal text. Next may run
// before this returns, when there is nothing to ask.
void connectStep::ask(Permissions::Kind kind, const QString &refusal, void (connectStep::*next)()) {
    Permissions *permissions = m_root.platform().permissions;
    // A device without the capability has nothing to grant: the step is skipped.
    if (!permissions || !permissions->has(kind) ||
        permissions->status(kind) == Permissions::Status::Granted) {
        (this->*next)();
        return;
    }
    // Connected before the request is made, so an answer that arrives during the call is not lost.
    // The refusal text is captured by value because the caller's string is gone by the time a
    // later answer comes.
    m_permission = connect(permissions, &Permissions::requestFinished, this,
                           [this, kind, refusal, next](Permissions::Kind answered, bool granted) {
                               if (answered != kind)
                                   return;
                               // Must come before next, which may call ask again and store another
                               // connection in m_permission.
                               disconnect(m_permission);
                               if (granted)
                                   (this->*next)();
                               else
                                   refuse(refusal);
                           });
    // A request that cannot even be made is a refusal: no answer would ever come.
    if (!permissions->request(kind)) {
        disconnect(m_permission);
        refuse(refusal);
    }
}

void connectStep::connectCamera() {
    ask(Permissions::Kind::Camera,
        QStringLiteral("Bisogna dare il consenso alla cam per poter accedere"),
        &connectStep::connectMic);
}

void connectStep::connectMic() {
    ask(Permissions::Kind::Microphone,
        QStringLiteral("Bisogna dare il consenso alla microfono per poter accedere"),
        &connectStep::connectCameraRoll);
}

void connectStep::connectCameraRoll() {
    ask(Permissions::Kind::Gallery,
        QStringLiteral("Bisogna dare il consenso alla fotogallary per poter accedere"),
        &connectStep::avvio_connect);
}

void connectStep::refuse(const QString &message) {
    if (m_root.newalert())
        m_root.newalert()->alertWindow(message, kError, true);
    end(false);
}

// For form errors: the alert is shown and the attempt ended first, then the cursor returns to the
// name field.
void connectStep::fail(const QString &message) {
    refuse(message);
    if (login *screen = loginScreen())
        screen->inputName->requestFocus();
}

void connectStep::avvio_connect() {
    login *screen = loginScreen();
    if (!screen) {
        end(false);
        return;
    }
    QString nick = screen->inputName->text();
    nick.remove(QLatin1Char(' '));
    screen->inputName->setText(nick);
    vars::nick = nick;
    m_nick = nick;

    // The whole text must match (a final line break would slip past "$"), and only ASCII
    // letters: both cases are spelled out, since a case-insensitive [a-z] also takes the Kelvin
    // sign and the long s.
    static const QRegularExpression pattern(QRegularExpression::anchoredPattern(
        QStringLiteral("^(([a-zA-Z0-9]{3,20})(_([a-zA-Z0-9]){1,20})?)$")));
    if (!pattern.match(nick).hasMatch())
        return fail(QStringLiteral("Il nick da te inserito non e' valido. Il nick deve essere "
                                   "composto solo da 'Lettere' e 'Numeri'"));
    if (nick.size() < 4 || nick.size() > 12)
        return fail(QStringLiteral(
            "Il nick deve essere maggiore di 4 carratteri e minore di 12 caratteri"));
    if (utility::controllocel(nick))
        return fail(QStringLiteral("Il tuo nick contiene 'Parole/Numeri' non validi. Si ricorda "
                                   "che non sono ammessi numeri di cellulari."));

    QString age = screen->inputEta->text();
    age.remove(QStringLiteral(" anni"));
    bool isNumber = false;
    const double value = age.toDouble(&isNumber);
    // Cut towards zero; anything that is no number (the placeholder too) counts as 0.
    m_resultEta = isNumber && value > -1e9 && value < 1e9 ? int(value) : 0;
    if (m_resultEta < 18)
        return fail(
            QStringLiteral("Per utilizzare la videochat di Zorvel devi avere più di 18 anni.!"));

    QString sex = screen->inputsesso->text();
    sex.remove(QStringLiteral("Scegli il sesso"));
    m_resultSesso = sex;
    if (sex != QLatin1String("Uomo") && sex != QLatin1String("Donna") &&
        sex != QLatin1String("Coppia"))
        return fail(
            QStringLiteral("Per utilizzare la videochat di Zorvel devi scegliere il tuo sesso.!"));
    rtmp_connect();
}

void connectStep::rtmp_connect() {
    m_phase = phase::connecting;
    if (!vars::debug)
        vars::room = QStringLiteral("I 3 Zorvel");
    Permissions *permissions = m_root.platform().permissions;
    vars::cam = permissions && permissions->hasCamera() ? QStringLiteral("C") : QString();
    vars::nick = QStringLiteral("@") + m_nick;
    vars::stato = m_resultSesso + vars::cam;
    vars::statoglobal = m_resultSesso;
    vars::statolocation = true;
    vars::loc_room = true;
    vars::eta = QString::number(m_resultEta);
    if (login *screen = loginScreen())
        screen->inputName->setSelectable(false);
    if (m_root.newalert())
        m_root.newalert()->alertWindow(
            QStringLiteral(
                "\nAttendere connessione in corso. Stiamo verificando i nick presenti..."),
            QStringLiteral("CONNESSIONE IN CORSO"), false);
    vars::document_location1 = vars::_roomMap(vars::room);
    vars::roomlabel = utility::newroom(vars::room);
    if (const QString id = findID(); !id.isEmpty())
        vars::key = id;

    rootSession *session = m_root.beginSession();
    // Without a chat module there is nothing to connect: as a server that cannot be reached.
    if (!session)
        return onChatStatus(netStatusCode::Failed);
    rtmp::NetConnection *chat = session->connectLogin(m_root.readCookie3());
    m_status = connect(chat, &rtmp::NetConnection::netStatus, this,
                       [this](const QString &code) { onChatStatus(code); });
}

void connectStep::onChatStatus(const QString &code) {
    // The first report decides; later ones of the same attempt change nothing.
    disconnect(m_status);
    if (code == netStatusCode::Success) {
        login *screen = loginScreen();
        m_root.saveCookie(QStringLiteral("username"), m_nick);
        m_root.saveCookie(QStringLiteral("eta"), screen ? screen->inputEta->text() : QString());
        m_root.saveCookie(QStringLiteral("sesso"), m_resultSesso);
        yesConnected();
        return;
    }
    const QString reason = code == netStatusCode::Rejected
                               ? QStringLiteral("Sei stato bannato riprova tra qualche minuto")
                               : QStringLiteral("Usa un altro username o prova tra qualche minuto");
    if (m_root.newalert())
        m_root.newalert()->alertWindow(kConnectionError + reason, kError, true);
    noConnected();
}

void connectStep::yesConnected() {
    if (m_root.newalert())
        m_root.newalert()->myclose();
    vars::register_ = QStringLiteral("guestAndroid");
    if (rootSession *session = m_root.session())
        session->connectVideo();
    QObject *chat = m_root.screens().newChat(m_root);
    if (login *screen = loginScreen())
        screen->dispose();
    if (chat) {
        m_root.removeLogin();
        m_root.showChat(chat);
    }
    end(chat != nullptr);
}

void connectStep::noConnected() {
    // The session was this login's; the next tap begins another.
    m_root.dropSession();
    if (login *screen = loginScreen()) {
        screen->inputName->setSelectable(true);
        screen->inputName->setText(QString());
        screen->inputName->requestFocus();
    }
    end(false);
}

void connectStep::end(bool connected) {
    // Idle is set before the signal, so a listener can start a new attempt from within finished.
    m_phase = phase::idle;
    emit finished(connected);
}

QString connectStep::findID() const {
    DeviceServices *device = m_root.platform().device;
    if (device && device->isSupported()) {
        if (const QString id = device->deviceId(); !id.isEmpty())
            return id;
    }
    return macID();
}

QString connectStep::macID() const {
    NetworkInformation *network = m_root.platform().network;
    if (!network || !network->isSupported())
        return QString();
    QString found;
    for (const NetworkInterfaceInfo &info : network->interfaces()) {
        // The search does not stop at a match: with several such interfaces the last one that has
        // an address wins.
        if (!info.hardwareAddress.isEmpty() && info.name.toLower() == QLatin1String("wifi"))
            found = info.hardwareAddress;
    }
    return found;
}

// Null when the root has no login screen, so callers look it up afresh and test it instead of
// keeping the pointer.
login *connectStep::loginScreen() const {
    return qobject_cast<login *>(m_root.loginScreen());
}
