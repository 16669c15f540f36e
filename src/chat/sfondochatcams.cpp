// The cams column: the own camera, its preview and its published stream, and the watched cam
// with its status line, the restricted mode's cover, the zoom, the overlay and abuse reports.
#include "sfondochat.h"

#include "approot.h"
#include "camera.h"
#include "chatlog.h"
#include "chatsession.h"
#include "cli_cam.h"
#include "clock.h"
#include "mediadevices.h"
#include "microphone.h"
#include "netconnection.h"
#include "netstream.h"
#include "platform.h"
#include "settings.h"
#include "streamplayer.h"
#include "streampublisher.h"
#include "utility.h"
#include "vars.h"

namespace {
const QString kActive = QStringLiteral("Stream Attivo");
const QString kCamOff = QStringLiteral("La tua cam è spenta");
const QString kCamStarting = QStringLiteral("Stiamo attivando la tua cam");
const QString kLoading = QStringLiteral("Loading...");
const QString kVideoStop = QStringLiteral("Video stop");
const QString kVideoDown = QStringLiteral("Video Down ");
const QString kWait = QStringLiteral("Attendere...");
// A video server that does not answer a stream within this long is given up on.
constexpr int kStreamTimeoutMs = 10000;
const QString kCover =
    QStringLiteral("Possono esserci contenuti sensibili.Clicca qui per rimuovere il filtro.");
constexpr int kCamWidth = 192;
constexpr int kCamHeight = 162;
constexpr int kCamFps = 10;

bool isC(const QString &text) {
    return text == QLatin1String("C");
}
} // namespace

// Starts from the defaults of MediaChoice and changes the two codecs as a pair, so a mixed choice
// is never built here. A setting other than H264Aac leaves both defaults in place.
media::MediaChoice sfondochat::mediaChoiceOf(const Settings &settings) {
    media::MediaChoice choice;
    choice.synthetic = settings.cameraSource() == Settings::CameraSource::Synthetic;
    if (settings.publishCodecs() == Settings::PublishCodecs::H264Aac) {
        choice.videoCodec = media::VideoCodec::H264;
        choice.audioCodec = media::AudioCodec::Aac;
    }
    return choice;
}

// Null while the preview is hidden, even with the camera open. The answer rests on m_previewShown
// and personalCam, so a change of either has to be followed by mycamSourceChanged.
QObject *sfondochat::mycamSource() const {
    return m_previewShown ? personalCam.get() : nullptr;
}

QObject *sfondochat::videoSource() const {
    return m_videoShown ? streamDownPlayer : nullptr;
}

QObject *sfondochat::camOverlay() const {
    return _cli_cam;
}

// The zoom has no flag of its own: x at 0 is the zoomed state, x at 7 the normal place. Moving the
// watched cam to x 0 for another reason would make the taps and the keyboard moves treat it as
// zoomed.
bool sfondochat::isZoomed() const {
    return _convideo->x() == 0;
}

void sfondochat::setUpCams() {
    vars::gCam = vars::gMIC = vars::gSwitch = true;
    AbuseUtente.clear();
    if (!isC(vars::cam)) {
        txt_Mystatus->setText(kCamOff);
        return;
    }
    // With a single camera the stored index is overruled, so an idcam that names another camera
    // cannot keep the only one from opening.
    if (m_media->cameraCount() == 1)
        vars::idcam = QStringLiteral("0");
    if (!openCamera(vars::idcam)) {
        // No camera and no microphone: nothing is ever published from this screen.
        qCWarning(lcChat) << "no camera" << vars::idcam << "on this device";
        mycam->setVisible(false);
        txt_Mystatus->setText(kCamOff);
        return;
    }
    showInPreview(true);
    myMic = m_media->microphone(this);
    if (myMic)
        connect(myMic.get(), &media::Microphone::failed, this, [](const QString &reason) {
            // The stream goes on without sound: the microphone sends nothing more.
            qCWarning(lcChat) << "microphone:" << reason;
        });
}

// On failure it returns false and the camera in use stays as it was, because the member is
// replaced only after the new camera is there and set up.
bool sfondochat::openCamera(const QString &index) {
    std::unique_ptr<media::Camera> camera = m_media->camera(index, this);
    if (!camera)
        return false;
    // Quality, mode and loopback are set before adoptCamera(), which may attach the camera to a
    // running sender at once.
    camera->setQuality(camqualita, 0);
    camera->setMode(kCamWidth, kCamHeight, kCamFps);
    camera->setLoopback(true);
    adoptCamera(std::move(camera));
    return true;
}

// The one place where personalCam changes hands. Null is accepted and means no camera, which is
// how dropCamera() uses it.
void sfondochat::adoptCamera(std::unique_ptr<media::Camera> camera) {
    if (camera)
        connect(camera.get(), &media::Camera::failed, this, &sfondochat::onCameraFailed);
    // The sender is pointed at the new camera, or at none, before the old one is given up, so it
    // does not keep a pointer to a camera about to be deleted.
    if (streamUpSender)
        streamUpSender->attachCamera(camera.get());
    // The old camera may be the one reporting its failure right now: it goes once that is over.
    if (personalCam)
        personalCam.release()->deleteLater();
    // The old pointer was released above: otherwise this assignment would delete the old camera at
    // once, perhaps inside its own signal.
    personalCam = std::move(camera);
    emit mycamSourceChanged();
}

void sfondochat::dropCamera() {
    adoptCamera(nullptr);
    m_previewShown = false;
    // A preview left without its camera would keep its last frame, frozen.
    emit previewCleared();
}

void sfondochat::showInPreview(bool on) {
    if (m_previewShown == on)
        return;
    m_previewShown = on;
    emit mycamSourceChanged();
}

// attaattacacam() is a toggle, so it is called only while gCam is true; with the cam already off
// it would switch it on again. The camera is dropped last, when the switch-off has already closed
// the stream and deleted its sender.
void sfondochat::onCameraFailed() {
    qCWarning(lcChat) << "the camera went away";
    // As the camera switch would: the stream stops, the room hears the cam is off.
    if (vars::gCam)
        attaattacacam();
    dropCamera();
}

void sfondochat::publishStream() {
    publish(vars::gMIC);
}

// Unlike publishStream(), this publishes with the microphone whatever vars::gMIC says.
void sfondochat::publishStreamSee(const QString &name) {
    (void)name;
    publish(true);
}

void sfondochat::publish(bool withMicrophone) {
    const QString name = ChatSession::streamName(vars::nick);
    rtmp::NetConnection *video = vars::videoConnection();
    if (!isC(vars::cam) || statoPublisher == kActive || !video || !video->connected() ||
        !vars::stato.endsWith(QLatin1Char('C')))
        return;
    // A camera that failed or never was: nothing to send.
    if (!personalCam || personalCam->isFailed())
        return;
    statoPublisher = kActive;
    streamUp = new rtmp::NetStream(video, this);
    streamUp->publish(name, QStringLiteral("live"));
    streamUpSender = new media::StreamPublisher(streamUp, m_media->clock(), streamUp);
    streamUpSender->attachCamera(personalCam.get());
    streamUpSender->attachMicrophone(withMicrophone ? myMic.get() : nullptr);
    startStreamTimeout(m_publishTimeout, &sfondochat::publishTimedOut);
    connect(streamUp, &rtmp::NetStream::netStatus, this, [this](const QString &code) {
        if (code.startsWith(QLatin1String("NetStream.Publish.")))
            stopStreamTimeout(m_publishTimeout);
    });
}

void sfondochat::resetPublishing() {
    // The server's next publishStream publishes again.
    closeStream(streamUp);
    statoPublisher.clear();
}

void sfondochat::publishTimedOut() {
    qCInfo(lcChat) << "the video server did not answer our publish: given up";
    resetPublishing();
}

void sfondochat::startStreamTimeout(Timer *&timer, void (sfondochat::*expired)()) {
    stopStreamTimeout(timer);
    Clock *clock = m_root.platform().clock;
    if (!clock)
        return;
    timer = clock->createTimer(this);
    connect(timer, &Timer::timeout, this, [this, &timer, expired] {
        stopStreamTimeout(timer);
        (this->*expired)();
    });
    timer->start(kStreamTimeoutMs, 1);
}

void sfondochat::stopStreamTimeout(Timer *&timer) {
    if (!timer)
        return;
    timer->stop();
    timer->deleteLater();
    timer = nullptr;
}

// Acts on the watched stream, not on the own one: WebcamStatus() stops it if this nick is the one
// being watched and otherwise does nothing.
void sfondochat::publishStreamStop(const QString &nick) {
    WebcamStatus(nick);
}

// The choice is not stored here. Without a running sender the call has no effect, and the next
// publish() decides from its own argument.
void sfondochat::attachMicrophoneToStream(bool on) {
    if (streamUpSender)
        streamUpSender->attachMicrophone(on ? myMic.get() : nullptr);
}

// Toggles on vars::gCam. Switching on does not publish by itself: it prepares the camera, sets cam
// to C and announces the new status, which are the conditions publish() checks when it is called
// later.
void sfondochat::attaattacacam() {
    if (vars::gCam) {
        vars::gCam = false;
        vars::cam.clear();
        // Without this, publish() would still find the marker of the old publication and refuse
        // the next one.
        statoPublisher.clear();
        levacam(vars::nick);
        txt_Mystatus->setText(kCamOff);
        return;
    }
    // A camera that went away may be back; without one nothing is published all the same.
    if (!personalCam || personalCam->isFailed())
        openCamera(m_media->cameraCount() == 1 ? QStringLiteral("0") : vars::idcam);
    vars::gCam = true;
    vars::cam = QStringLiteral("C");
    Attivacam(vars::nick);
    txt_Mystatus->setText(kCamStarting);
}

void sfondochat::levacam(const QString &) {
    closeStream(streamUp);
    showInPreview(false);
    mycam->setVisible(false);
    rtmp::NetConnection *chat = vars::chatConnection();
    if (chat)
        chat->call(QStringLiteral("UserStreamStop"), {vars::nick});
    vars::stato = vars::statoglobal;
    if (chat)
        chat->call(QStringLiteral("new_icon_Iph"), {vars::stato});
}

void sfondochat::Attivacam(const QString &) {
    showInPreview(true);
    mycam->setVisible(true);
    vars::stato = vars::statoglobal + QStringLiteral("C");
    if (rtmp::NetConnection *chat = vars::chatConnection())
        chat->call(QStringLiteral("new_icon_Iph"), {vars::stato});
}

// Returns the state in force after the call: true for camera "1", false for camera "0". With a
// single camera, or when the other one does not open, the flag and the camera in use stay
// unchanged.
bool sfondochat::_switchCam() {
    if (m_media->cameraCount() <= 1) {
        if (m_root.newalert)
            m_root.newalert->alertWindow(
                QStringLiteral("Il tuo dispositivo non supporta la camera posteriore.!"),
                QStringLiteral("Avviso"), true);
        return vars::gSwitch;
    }
    // setUpCams() starts gSwitch at true, so the first switch asks for camera "0" and the next one
    // for "1".
    const bool front = !vars::gSwitch;
    std::unique_ptr<media::Camera> camera =
        m_media->camera(front ? QStringLiteral("1") : QStringLiteral("0"), this);
    if (!camera)
        return vars::gSwitch;
    vars::gSwitch = front;
    // The set-up's quality, mode and loopback stay with the first camera.
    adoptCamera(std::move(camera));
    showInPreview(true);
    return vars::gSwitch;
}

void sfondochat::Selezioneuser(const QString &nick, bool hasCam, const QString &age,
                               const QString &id) {
    if (!_checkAbuse(nick)) {
        stopWatching();
        txt_status->setText(QStringLiteral("Utente segnalato"));
        return;
    }
    nickCheGuardo = nick;
    User_selezionato->setText(nick + QStringLiteral(" ") + age);
    if (hasCam) {
        getStream(ChatSession::streamName(nick), id);
        return;
    }
    stopWatching();
    txt_status->setText(QStringLiteral("L'utente è senza cam"));
}

void sfondochat::getStream(const QString &streamName, const QString &id) {
    const bool restricted = !vars::debug;
    _video->setVisible(!restricted);
    txt_sensibile->setText(restricted ? kCover : QString());
    txt_status->setVisible(!restricted);
    stopWatching();
    txt_status->setText(kLoading);
    m_watchedStream = streamName;
    m_watchedId = id;
    rtmp::NetConnection *video = vars::videoConnection();
    if (!video || !video->connected()) {
        txt_status->setText(kVideoDown);
        // Played once the video connection is back.
        m_replayWatched = true;
        return;
    }
    if (rtmp::NetConnection *chat = vars::chatConnection())
        chat->call(QStringLiteral("getUserStreamID"), {id});
    startStreamTimeout(m_playTimeout, &sfondochat::playTimedOut);
    playWatched(streamName);
}

void sfondochat::playWatched(const QString &streamName) {
    rtmp::NetConnection *connection = vars::videoConnection();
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
        m_playConnectionHook =
            connect(connection, &rtmp::NetConnection::netStatus, m_playConnection,
                    [this](const QString &code) {
                        if (code != QLatin1String("NetConnection.Connect.Success"))
                            m_playConnection->close();
                    });
        if (!m_playConnection->connected()) {
            m_playConnection->disconnect(this);
            connect(m_playConnection, &rtmp::NetConnection::netStatus, this,
                    [this, streamName](const QString &code) {
                        if (code == QLatin1String("NetConnection.Connect.Success") && !streamDown &&
                            m_playTimeout && m_watchedStream == streamName)
                            playWatched(streamName);
                    });
            m_playConnection->connect(connection->uri(), ChatSession::videoArgs());
            return;
        }
        connection = m_playConnection;
    }
    streamDown = new rtmp::NetStream(connection, this);
    streamDown->setBufferTime(1);
    streamDownPlayer = new media::StreamPlayer(streamDown, m_root.platform().clock, streamDown);
    connect(streamDownPlayer, &media::StreamPlayer::stalledChanged, this,
            &sfondochat::onWatchedStalled);
    m_videoShown = true;
    emit videoSourceChanged();
    streamDown->play(streamName);
    connect(streamDown, &rtmp::NetStream::netStatus, this, [this](const QString &code) {
        if (code.startsWith(QLatin1String("NetStream.Play.")))
            stopStreamTimeout(m_playTimeout);
        oStreamStatus(code);
    });
}

void sfondochat::onWatchedStalled(bool stalled) {
    // The buffer ran dry: a short wait, not silence under a frozen picture.
    const QString now = txt_status->text();
    if (stalled && now == kLoading)
        txt_status->setText(kWait);
    else if (!stalled && now == kWait)
        txt_status->setText(kLoading);
}

void sfondochat::playTimedOut() {
    qCInfo(lcChat) << "the video server did not answer the watched stream: given up";
    // The next tap on the user tries again.
    stopWatching();
    txt_status->setText(kVideoDown);
}

void sfondochat::onVideoLost() {
    resetPublishing();
    if (streamDown || m_playTimeout) {
        stopWatching();
        txt_status->setText(kVideoDown);
        m_replayWatched = !nickCheGuardo.isEmpty();
    }
    if (m_playConnection)
        m_playConnection->close();
}

void sfondochat::onVideoBack() {
    if (!m_replayWatched || streamDown || nickCheGuardo.isEmpty() || m_watchedStream.isEmpty())
        return;
    m_replayWatched = false;
    getStream(m_watchedStream, m_watchedId);
}

// Codes not named here leave the status text as it is. Start and Buffer.Full both show the loading
// text.
void sfondochat::oStreamStatus(const QString &code) {
    if (code == QLatin1String("NetStream.Play.Start") ||
        code == QLatin1String("NetStream.Buffer.Full"))
        txt_status->setText(kLoading);
    else if (code == QLatin1String("NetStream.Play.StreamNotFound"))
        txt_status->setText(QStringLiteral("Video Mancante"));
    else if (code == QLatin1String("NetStream.Play.Stop"))
        txt_status->setText(kVideoStop);
}

void sfondochat::stopWatching() {
    m_replayWatched = false;
    stopStreamTimeout(m_playTimeout);
    closeStream(streamDown);
    clearWatchedVideo();
}

void sfondochat::clearWatchedVideo() {
    m_videoShown = false;
    emit videoSourceChanged();
    emit videoCleared();
}

void sfondochat::WebcamStato() {
    User_selezionato->setText(QString());
    nickCheGuardo.clear();
    m_replayWatched = false;
    stopStreamTimeout(m_playTimeout);
    if (!streamDown)
        return;
    stopWatching();
    txt_status->setText(kVideoStop);
}

void sfondochat::WebcamStatus(const QString &nick) {
    if (nickCheGuardo == nick)
        m_replayWatched = false;
    if (!streamDown || nickCheGuardo != nick)
        return;
    if (isZoomed())
        allargacam();
    closeStream(streamDown);
    User_selezionato->setText(QString());
    nickCheGuardo.clear();
    clearWatchedVideo();
    txt_status->setText(kVideoStop);
}

void sfondochat::_cli_camFun() {
    if (isZoomed()) {
        allargacam();
        return;
    }
    if (!streamDown)
        return;
    if (!vars::debug && !_video->isVisible()) {
        _video->setVisible(true);
        txt_sensibile->setText(QString());
        txt_status->setVisible(true);
        return;
    }
    if (!_cli_cam && streamDown->live()) {
        _cli_cam = new cli_cam(*this, this);
        m_stacking->raise(StackingOrder::Layer::camOverlay);
        emit camOverlayChanged();
    }
}

void sfondochat::_cli_camChiudi() {
    if (!_cli_cam)
        return;
    // The field is cleared and the change signalled before the object goes, so readers of
    // camOverlay() let go of it while it still exists.
    cli_cam *old = _cli_cam;
    _cli_cam = nullptr;
    emit camOverlayChanged();
    // Its control's tap may still be on the stack.
    old->deleteLater();
}

void sfondochat::allargacam() {
    if (isZoomed()) {
        _convideo->setGeometry(7, keyboardOpen() ? 290 : 31, 199, 166);
        return;
    }
    if (!streamDown || keyboardOpen() || !streamDown->live())
        return;
    m_stacking->raise(StackingOrder::Layer::watchedCam);
    m_stacking->raise(StackingOrder::Layer::ownCam);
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
    if (rtmp::NetConnection *chat = vars::chatConnection())
        chat->call(QStringLiteral("Iabuse"),
                   {rtmp::AmfValue::strictArray({vars::nick, txt_status->text()})});
}

// True means the nick may be watched. The comparison is exact, case included, and the list lasts
// until setUpCams() clears it.
bool sfondochat::_checkAbuse(const QString &nick) const {
    return !AbuseUtente.contains(nick);
}

void sfondochat::closeStream(rtmp::NetStream *&stream) {
    if (!stream)
        return;
    // Its media go at once: the camera stops encoding for it, the sound stops now.
    if (&stream == &streamUp) {
        stopStreamTimeout(m_publishTimeout);
        delete streamUpSender;
        streamUpSender = nullptr;
    } else if (&stream == &streamDown) {
        stopStreamTimeout(m_playTimeout);
        delete streamDownPlayer;
        streamDownPlayer = nullptr;
        emit videoSourceChanged();
    }
    stream->disconnect(this);
    stream->close();
    stream->deleteLater();
    stream = nullptr;
}
