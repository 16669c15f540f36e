// The cams column: the own camera and its stream, and the watched cam. Cameras, microphones
// and video views come with the media layer; until then the column shows its captions and its
// state lines, and these operations keep the state that other screens read.
#include "sfondochat.h"

#include "approot.h"
#include "chatconnections.h"
#include "netconnection.h"
#include "netstream.h"
#include "utility.h"
#include "vars.h"

void sfondochat::publishStream() {
    // Publishing needs the camera of the media layer.
}

void sfondochat::publishStreamSee(const QString &name) {
    (void)name;
    publishStream();
}

void sfondochat::publishStreamStop(const QString &nick) {
    WebcamStatus(nick);
}

void sfondochat::attaattacacam() {
    if (vars::gCam) {
        vars::gCam = false;
        vars::cam.clear();
        statoPublisher.clear();
        levacam(vars::nick);
        txt_Mystatus->setText(QStringLiteral("La tua cam è spenta"));
    } else {
        vars::gCam = true;
        vars::cam = QStringLiteral("C");
        Attivacam(vars::nick);
        txt_Mystatus->setText(QStringLiteral("Stiamo attivando la tua cam"));
    }
}

void sfondochat::levacam(const QString &) {
    closeStream(streamUp);
    mycam->setVisible(false);
    rtmp::NetConnection *chat = chatConnections::chat();
    if (chat)
        chat->call(QStringLiteral("UserStreamStop"), {vars::nick});
    vars::stato = vars::statoglobal;
    if (chat)
        chat->call(QStringLiteral("new_icon_Iph"), {vars::stato});
}

void sfondochat::Attivacam(const QString &) {
    mycam->setVisible(true);
    vars::stato = vars::statoglobal + QStringLiteral("C");
    if (rtmp::NetConnection *chat = chatConnections::chat())
        chat->call(QStringLiteral("new_icon_Iph"), {vars::stato});
}

bool sfondochat::_switchCam() {
    // Which device cameras exist is known to the media layer.
    return vars::gSwitch;
}

void sfondochat::Selezioneuser(const QString &nick, bool hasCam, const QString &age,
                               const QString &id) {
    if (!_checkAbuse(nick)) {
        closeStream(streamDown);
        txt_status->setText(QStringLiteral("Utente segnalato"));
        return;
    }
    nickCheGuardo = nick;
    User_selezionato->setText(nick + QStringLiteral(" ") + age);
    if (hasCam) {
        getStream(chatConnections::streamName(nick), id);
        return;
    }
    closeStream(streamDown);
    txt_status->setText(QStringLiteral("L'utente è senza cam"));
}

void sfondochat::getStream(const QString &streamName, const QString &id) {
    (void)streamName;
    (void)id;
    // Playing a cam needs the video view of the media layer.
    txt_status->setText(QStringLiteral("Loading..."));
}

void sfondochat::oStreamStatus(const QString &code) {
    if (code == QLatin1String("NetStream.Play.Start") ||
        code == QLatin1String("NetStream.Buffer.Full"))
        txt_status->setText(QStringLiteral("Loading..."));
    else if (code == QLatin1String("NetStream.Play.StreamNotFound"))
        txt_status->setText(QStringLiteral("Video Mancante"));
    else if (code == QLatin1String("NetStream.Play.Stop"))
        txt_status->setText(QStringLiteral("Video stop"));
}

void sfondochat::WebcamStato() {
    User_selezionato->setText(QString());
    nickCheGuardo.clear();
    if (!streamDown)
        return;
    closeStream(streamDown);
    txt_status->setText(QStringLiteral("Video stop"));
}

void sfondochat::WebcamStatus(const QString &nick) {
    if (!streamDown || nickCheGuardo != nick)
        return;
    if (_convideo->x() == 0)
        allargacam();
    closeStream(streamDown);
    User_selezionato->setText(QString());
    nickCheGuardo.clear();
    txt_status->setText(QStringLiteral("Video stop"));
}

void sfondochat::_cli_camFun() {
    if (_convideo->x() == 0) {
        allargacam();
        return;
    }
    // The cam overlay opens over a live watched stream, which the media layer plays.
}

void sfondochat::_cli_camChiudi() {
    if (!_cli_cam)
        return;
    QObject *old = _cli_cam;
    _cli_cam = nullptr;
    old->deleteLater();
}

void sfondochat::allargacam() {
    if (_convideo->x() == 0) {
        _convideo->setGeometry(7, m_keyboardOpen ? 290 : 31, 199, 166);
        return;
    }
    if (!streamDown || m_keyboardOpen || !streamDown->live())
        return;
    _convideo->setZ(mycam->z() + 1);
    mycam->setZ(_convideo->z() + 1);
    _convideo->setGeometry(0, 0, 800, 482);
}

void sfondochat::abuso() {
    if (nickCheGuardo.isEmpty() || User_selezionato->text().isEmpty())
        return;
    const QString label = User_selezionato->text();
    AbuseUtente.append(utility::noSpazio(label.left(label.indexOf(QLatin1Char(' ')))));
    const QString text = QStringLiteral("L'utente: ") + nickCheGuardo +
                         QStringLiteral(" è stato segnalato. Entro 24 ore lo staff verifica la "
                                        "tua segnalazione. In ogni caso la sua cam non sarà più "
                                        "visibile per te!");
    WebcamStatus(nickCheGuardo);
    if (m_root.newalert)
        m_root.newalert->alertWindow(text, QStringLiteral("Connecting"), true);
    txt_status->setText(QStringLiteral("Video segnalato"));
    if (rtmp::NetConnection *chat = chatConnections::chat())
        chat->call(QStringLiteral("Iabuse"),
                   {rtmp::AmfValue::strictArray({vars::nick, txt_status->text()})});
}

bool sfondochat::_checkAbuse(const QString &nick) const {
    return !AbuseUtente.contains(nick);
}
