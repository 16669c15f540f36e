// The watched cam of the cams column: choosing a user, playing its stream and showing its
// status, the restricted mode's cover, the overlay, the zoom and abuse reports.
#include "camscontroller.h"

#include "approot.h"
#include "chatcomposer.h"
#include "chatlog.h"
#include "chatsession.h"
#include "cli_cam.h"
#include "netconnection.h"
#include "netstream.h"
#include "placedcontrol.h"
#include "platform.h"
#include "settings.h"
#include "stackingorder.h"
#include "utility.h"
#include "vars.h"

namespace {
const QString kLoading = QStringLiteral("Loading...");
const QString kVideoStop = QStringLiteral("Video stop");
const QString kVideoDown = QStringLiteral("Video Down ");
const QString kWait = QStringLiteral("Attendere...");
const QString kCover =
    QStringLiteral("Possono esserci contenuti sensibili.Clicca qui per rimuovere il filtro.");
} // namespace

bool CamsController::keyboardOpen() const {
    return m_composer.keyboardOpen();
}

QObject *CamsController::videoSource() const {
    return m_videoShown ? m_streamDown.media() : nullptr;
}

QObject *CamsController::camOverlay() const {
    return m_cliCam;
}

void CamsController::setZoomed(bool zoomed) {
    if (m_zoomed == zoomed)
        return;
    m_zoomed = zoomed;
    emit zoomedChanged();
}

void CamsController::closeStreamDown() {
    stopStreamTimeout(m_playTimeout);
    if (!m_streamDown)
        return;
    m_streamDown.reset();
    emit videoSourceChanged();
}

void CamsController::Selezioneuser(const QString &nick, bool hasCam, const QString &age,
                                   const QString &id) {
    if (!_checkAbuse(nick)) {
        stopWatching();
        txt_status->setText(QStringLiteral("Utente segnalato"));
        return;
    }
    m_nickCheGuardo = nick;
    User_selezionato->setText(nick + QStringLiteral(" ") + age);
    if (hasCam) {
        getStream(ChatSession::streamName(nick), id);
        return;
    }
    stopWatching();
    txt_status->setText(QStringLiteral("L'utente è senza cam"));
}

void CamsController::getStream(const QString &streamName, const QString &id) {
    const bool restricted = !vars::debug;
    _video->setVisible(!restricted);
    txt_sensibile->setText(restricted ? kCover : QString());
    txt_status->setVisible(!restricted);
    stopWatching();
    txt_status->setText(kLoading);
    m_watchedStream = streamName;
    m_watchedId = id;
    rtmp::NetConnection *video = videoConnection();
    if (!video || !video->connected()) {
        txt_status->setText(kVideoDown);
        // Played once the video connection is back.
        m_replayWatched = true;
        return;
    }
    if (rtmp::NetConnection *chat = chatConnection())
        chat->call(QStringLiteral("getUserStreamID"), {id});
    startStreamTimeout(m_playTimeout, &CamsController::playTimedOut);
    playWatched(streamName);
}

void CamsController::playWatched(const QString &streamName) {
    rtmp::NetConnection *connection = videoConnection();
    if (!connection)
        return;
    if (m_root.platform().settings.playOnOwnConnection()) {
        // Some servers keep one live stream per connection: the watched cam gets its own, to
        // the same host and room, and goes when the video connection goes.
        if (m_playConnection && m_playConnection->uri() != connection->uri()) {
            m_playConnection->close();
            m_playConnection->deleteLater();
            m_playConnection = nullptr;
        }
        if (!m_playConnection) {
            m_playConnection = new rtmp::NetConnection(this);
            m_playConnection->setClock(m_root.platform().clock);
            m_playConnection->setClient(vars::videoCallbacks());
        }
        disconnect(m_playConnectionHook);
        m_playConnectionHook = connect(connection, &rtmp::NetConnection::netStatus,
                                       m_playConnection, [this](const QString &code) {
                                           if (code != netStatusCode::Success)
                                               m_playConnection->close();
                                       });
        if (!m_playConnection->connected()) {
            m_playConnection->disconnect(this);
            connect(m_playConnection, &rtmp::NetConnection::netStatus, this,
                    [this, streamName](const QString &code) {
                        if (code == netStatusCode::Success && !m_streamDown && m_playTimeout &&
                            m_watchedStream == streamName)
                            playWatched(streamName);
                    });
            m_playConnection->connect(connection->uri(), ChatSession::videoArgs());
            return;
        }
        connection = m_playConnection;
    }
    auto *stream = new rtmp::NetStream(connection, this);
    stream->setBufferTime(1);
    auto *player = new media::StreamPlayer(stream, m_root.platform().clock, stream);
    connect(player, &media::StreamPlayer::stalledChanged, this, &CamsController::onWatchedStalled);
    m_streamDown = CamStream<media::StreamPlayer>(stream, player, this);
    m_videoShown = true;
    emit videoSourceChanged();
    stream->play(streamName);
    connect(stream, &rtmp::NetStream::netStatus, this, [this](const QString &code) {
        if (code.startsWith(QLatin1String("NetStream.Play.")))
            stopStreamTimeout(m_playTimeout);
        oStreamStatus(code);
    });
}

void CamsController::onWatchedStalled(bool stalled) {
    // The buffer ran dry: a short wait, not silence under a frozen picture.
    const QString now = txt_status->text();
    if (stalled && now == kLoading)
        txt_status->setText(kWait);
    else if (!stalled && now == kWait)
        txt_status->setText(kLoading);
}

void CamsController::playTimedOut() {
    qCInfo(lcChat) << "the video server did not answer the watched stream: given up";
    // The next tap on the user tries again.
    stopWatching();
    txt_status->setText(kVideoDown);
}

void CamsController::videoLost() {
    resetPublishing();
    if (m_streamDown || m_playTimeout) {
        stopWatching();
        txt_status->setText(kVideoDown);
        m_replayWatched = !m_nickCheGuardo.isEmpty();
    }
    if (m_playConnection)
        m_playConnection->close();
}

void CamsController::videoBack() {
    if (!m_replayWatched || m_streamDown || m_nickCheGuardo.isEmpty() || m_watchedStream.isEmpty())
        return;
    m_replayWatched = false;
    getStream(m_watchedStream, m_watchedId);
}

void CamsController::oStreamStatus(const QString &code) {
    if (code == QLatin1String("NetStream.Play.Start") ||
        code == QLatin1String("NetStream.Buffer.Full"))
        txt_status->setText(kLoading);
    else if (code == QLatin1String("NetStream.Play.StreamNotFound"))
        txt_status->setText(QStringLiteral("Video Mancante"));
    else if (code == QLatin1String("NetStream.Play.Stop"))
        txt_status->setText(kVideoStop);
}

void CamsController::stopWatching() {
    m_replayWatched = false;
    closeStreamDown();
    clearWatchedVideo();
}

void CamsController::clearWatchedVideo() {
    m_videoShown = false;
    emit videoSourceChanged();
    emit videoCleared();
}

void CamsController::WebcamStato() {
    User_selezionato->setText(QString());
    m_nickCheGuardo.clear();
    m_replayWatched = false;
    stopStreamTimeout(m_playTimeout);
    if (!m_streamDown)
        return;
    stopWatching();
    txt_status->setText(kVideoStop);
}

void CamsController::WebcamStatus(const QString &nick) {
    if (m_nickCheGuardo == nick)
        m_replayWatched = false;
    if (!m_streamDown || m_nickCheGuardo != nick)
        return;
    if (m_zoomed)
        allargacam();
    closeStreamDown();
    User_selezionato->setText(QString());
    m_nickCheGuardo.clear();
    clearWatchedVideo();
    txt_status->setText(kVideoStop);
}

void CamsController::_cli_camFun() {
    if (m_zoomed) {
        allargacam();
        return;
    }
    if (!m_streamDown)
        return;
    if (!vars::debug && !_video->isVisible()) {
        _video->setVisible(true);
        txt_sensibile->setText(QString());
        txt_status->setVisible(true);
        return;
    }
    if (!m_cliCam && m_streamDown.live()) {
        m_cliCam = new cli_cam(*this, this);
        m_stacking.raise(StackingOrder::Layer::camOverlay);
        emit camOverlayChanged();
    }
}

void CamsController::_cli_camChiudi() {
    if (!m_cliCam)
        return;
    cli_cam *old = m_cliCam;
    m_cliCam = nullptr;
    emit camOverlayChanged();
    // Its control's tap may still be on the stack.
    old->deleteLater();
}

void CamsController::allargacam() {
    if (m_zoomed) {
        _convideo->setGeometry(7, keyboardOpen() ? 290 : 31, 199, 166);
        setZoomed(false);
        return;
    }
    if (!m_streamDown || keyboardOpen() || !m_streamDown.live())
        return;
    m_stacking.raise(StackingOrder::Layer::watchedCam);
    m_stacking.raise(StackingOrder::Layer::ownCam);
    _convideo->setGeometry(0, 0, 800, 482);
    setZoomed(true);
}

void CamsController::abuso() {
    if (m_nickCheGuardo.isEmpty() || User_selezionato->text().isEmpty())
        return;
    const QString label = User_selezionato->text();
    m_abuseUtente.append(utility::noSpazio(label.left(label.indexOf(QLatin1Char(' ')))));
    const QString text = QStringLiteral("L'utente: ") + m_nickCheGuardo +
                         QStringLiteral(" è stato segnalato. Entro 24 ore lo staff verifica la "
                                        "tua segnalazione. In ogni caso la sua cam non sarà più "
                                        "visibile per te!");
    WebcamStatus(m_nickCheGuardo);
    if (m_root.newalert())
        m_root.newalert()->alertWindow(text, QStringLiteral("Connecting"), true);
    txt_status->setText(QStringLiteral("Video segnalato"));
    if (rtmp::NetConnection *chat = chatConnection())
        chat->call(QStringLiteral("Iabuse"),
                   {rtmp::AmfValue::strictArray({vars::nick, txt_status->text()})});
}

bool CamsController::_checkAbuse(const QString &nick) const {
    return !m_abuseUtente.contains(nick);
}
