// The cams column's set-up and its own side: the camera and microphone, publishing when the
// server asks, the camera switches; and what room changes and the video connection do to both
// streams. The watched cam is in camswatched.cpp.
#include "camscontroller.h"

#include "approot.h"
#include "camera.h"
#include "chatcomposer.h"
#include "chatlog.h"
#include "chatsession.h"
#include "clock.h"
#include "mediadevices.h"
#include "microphone.h"
#include "netconnection.h"
#include "netstream.h"
#include "placedcontrol.h"
#include "platform.h"
#include "settings.h"
#include "utility.h"
#include "vars.h"

namespace {
const QString kActive = QStringLiteral("Stream Attivo");
const QString kCamOff = QStringLiteral("La tua cam è spenta");
const QString kCamStarting = QStringLiteral("Stiamo attivando la tua cam");
// A video server that does not answer a stream within this long is given up on.
constexpr int kStreamTimeoutMs = 10000;
constexpr int kCamWidth = 192;
constexpr int kCamHeight = 162;
constexpr int kCamFps = 10;
// The places of the column with the soft keyboard closed and open.
constexpr qreal kLowerLabel = 263;
constexpr qreal kLowerCam = 290;
constexpr qreal kUpperLabel = 4;
constexpr qreal kUpperCam = 31;

bool isC(const QString &text) {
    return text == QLatin1String("C");
}
} // namespace

CamsController::CamsController(appRoot &root, media::MediaDevices *devices,
                               const Controls &controls, StackingOrder &stacking,
                               const ChatComposer &composer, QObject *parent)
    : QObject(parent)
    , CamsColumn(controls)
    , m_root(root)
    , m_stacking(stacking)
    , m_composer(composer)
    , m_media(devices) {
    setObjectName(QStringLiteral("cams"));
    if (!m_media) {
        m_ownMedia = std::make_unique<media::MediaDevices>(mediaChoiceOf(root.platform().settings),
                                                           root.platform().clock);
        m_media = m_ownMedia.get();
    }
}

void CamsController::followKeyboard(const ChatComposer &composer) {
    connect(&composer, &ChatComposer::keyboardOpenChanged, this, &CamsController::placeColumn);
}

void CamsController::placeColumn(bool keyboardOpen) {
    my_nick->setY(keyboardOpen ? kUpperLabel : kLowerLabel);
    mycam->setY(keyboardOpen ? kUpperCam : kLowerCam);
    User_selezionato->setY(keyboardOpen ? kLowerLabel : kUpperLabel);
    // A zoomed cam keeps the whole canvas.
    if (!m_zoomed)
        _convideo->setY(keyboardOpen ? kLowerCam : kUpperCam);
}

// The streams close as their owners go, before the camera and microphone they send.
CamsController::~CamsController() {
    m_streamUp.reset();
    m_streamDown.reset();
}

media::MediaChoice CamsController::mediaChoiceOf(const Settings &settings) {
    media::MediaChoice choice;
    choice.synthetic = settings.cameraSource() == Settings::CameraSource::Synthetic;
    if (settings.publishCodecs() == Settings::PublishCodecs::H264Aac) {
        choice.videoCodec = media::VideoCodec::H264;
        choice.audioCodec = media::AudioCodec::Aac;
    }
    return choice;
}

rtmp::NetConnection *CamsController::videoConnection() const {
    return vars::videoConnection();
}

rtmp::NetConnection *CamsController::chatConnection() const {
    return vars::chatConnection();
}

QObject *CamsController::mycamSource() const {
    return m_previewShown ? m_personalCam.get() : nullptr;
}

void CamsController::setUpCams() {
    vars::gCam = vars::gMIC = vars::gSwitch = true;
    m_abuseUtente.clear();
    if (!isC(vars::cam)) {
        txt_Mystatus->setText(kCamOff);
        return;
    }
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
    m_myMic = m_media->microphone(this);
    if (m_myMic)
        connect(m_myMic.get(), &media::Microphone::failed, this, [](const QString &reason) {
            // The stream goes on without sound: the microphone sends nothing more.
            qCWarning(lcChat) << "microphone:" << reason;
        });
}

bool CamsController::openCamera(const QString &index) {
    std::unique_ptr<media::Camera> camera = m_media->camera(index, this);
    if (!camera)
        return false;
    camera->setQuality(camqualita, 0);
    camera->setMode(kCamWidth, kCamHeight, kCamFps);
    camera->setLoopback(true);
    adoptCamera(std::move(camera));
    return true;
}

void CamsController::adoptCamera(std::unique_ptr<media::Camera> camera) {
    if (camera)
        connect(camera.get(), &media::Camera::failed, this, &CamsController::onCameraFailed);
    if (m_streamUp)
        m_streamUp.media()->attachCamera(camera.get());
    // The old camera may be the one reporting its failure right now: it goes once that is over.
    if (m_personalCam)
        m_personalCam.release()->deleteLater();
    m_personalCam = std::move(camera);
    emit mycamSourceChanged();
}

void CamsController::dropCamera() {
    adoptCamera(nullptr);
    m_previewShown = false;
    // A preview left without its camera would keep its last frame, frozen.
    emit previewCleared();
}

void CamsController::showInPreview(bool on) {
    if (m_previewShown == on)
        return;
    m_previewShown = on;
    emit mycamSourceChanged();
}

void CamsController::onCameraFailed() {
    qCWarning(lcChat) << "the camera went away";
    // As the camera switch would: the stream stops, the room hears the cam is off.
    if (vars::gCam)
        attaattacacam();
    dropCamera();
}

void CamsController::publishStream() {
    publish(vars::gMIC);
}

void CamsController::publishStreamSee(const QString &name) {
    (void)name;
    publish(true);
}

void CamsController::publish(bool withMicrophone) {
    const QString name = ChatSession::streamName(vars::nick);
    rtmp::NetConnection *video = videoConnection();
    if (!isC(vars::cam) || m_statoPublisher == kActive || !video || !video->connected() ||
        !vars::stato.endsWith(QLatin1Char('C')))
        return;
    // A camera that failed or never was: nothing to send.
    if (!m_personalCam || m_personalCam->isFailed())
        return;
    m_statoPublisher = kActive;
    auto *stream = new rtmp::NetStream(video, this);
    stream->publish(name, QStringLiteral("live"));
    auto *sender = new media::StreamPublisher(stream, m_media->clock(), stream);
    sender->attachCamera(m_personalCam.get());
    sender->attachMicrophone(withMicrophone ? m_myMic.get() : nullptr);
    m_streamUp = CamStream<media::StreamPublisher>(stream, sender, this);
    startStreamTimeout(m_publishTimeout, &CamsController::publishTimedOut);
    connect(stream, &rtmp::NetStream::netStatus, this, [this](const QString &code) {
        if (code.startsWith(QLatin1String("NetStream.Publish.")))
            stopStreamTimeout(m_publishTimeout);
    });
}

void CamsController::closeStreamUp() {
    stopStreamTimeout(m_publishTimeout);
    m_streamUp.reset();
}

void CamsController::resetPublishing() {
    // The server's next publishStream publishes again.
    closeStreamUp();
    m_statoPublisher.clear();
}

void CamsController::publishTimedOut() {
    qCInfo(lcChat) << "the video server did not answer our publish: given up";
    resetPublishing();
}

void CamsController::startStreamTimeout(Timer *&timer, void (CamsController::*expired)()) {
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

void CamsController::stopStreamTimeout(Timer *&timer) {
    if (!timer)
        return;
    timer->stop();
    timer->deleteLater();
    timer = nullptr;
}

void CamsController::publishStreamStop(const QString &nick) {
    WebcamStatus(nick);
}

void CamsController::attachMicrophoneToStream(bool on) {
    if (m_streamUp)
        m_streamUp.media()->attachMicrophone(on ? m_myMic.get() : nullptr);
}

void CamsController::attaattacacam() {
    if (vars::gCam) {
        vars::gCam = false;
        vars::cam.clear();
        m_statoPublisher.clear();
        levacam(vars::nick);
        txt_Mystatus->setText(kCamOff);
        return;
    }
    // A camera that went away may be back; without one nothing is published all the same.
    if (!m_personalCam || m_personalCam->isFailed())
        openCamera(m_media->cameraCount() == 1 ? QStringLiteral("0") : vars::idcam);
    vars::gCam = true;
    vars::cam = QStringLiteral("C");
    Attivacam(vars::nick);
    txt_Mystatus->setText(kCamStarting);
}

void CamsController::levacam(const QString &) {
    closeStreamUp();
    showInPreview(false);
    mycam->setVisible(false);
    rtmp::NetConnection *chat = chatConnection();
    if (chat)
        chat->call(QStringLiteral("UserStreamStop"), {vars::nick});
    vars::stato = vars::statoglobal;
    if (chat)
        chat->call(QStringLiteral("new_icon_Iph"), {vars::stato});
}

void CamsController::Attivacam(const QString &) {
    showInPreview(true);
    mycam->setVisible(true);
    vars::stato = vars::statoglobal + QStringLiteral("C");
    if (rtmp::NetConnection *chat = chatConnection())
        chat->call(QStringLiteral("new_icon_Iph"), {vars::stato});
}

bool CamsController::_switchCam() {
    if (m_media->cameraCount() <= 1) {
        if (m_root.newalert())
            m_root.newalert()->alertWindow(
                QStringLiteral("Il tuo dispositivo non supporta la camera posteriore.!"),
                QStringLiteral("Avviso"), true);
        return vars::gSwitch;
    }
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

void CamsController::leaveRoom() {
    // A move the server made by itself finds a cam still watched, on the video connection
    // that closes now: it stops as at a room request.
    if (m_streamDown)
        WebcamStato();
    resetPublishing();
}

void CamsController::closeAll() {
    closeStreamUp();
    closeStreamDown();
    if (isC(vars::cam))
        dropCamera();
}
