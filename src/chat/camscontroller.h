#pragma once

// The cams column of the chat screen: the own camera and microphone, the own published stream,
// the watched stream with its status line, the restricted mode's cover, the zoom, the cam
// overlay and abuse reports. The chat screen owns it and keeps the column's controls; the
// design reads the pictures, the overlay and the zoom from here.

#include "camscontrol.h"
#include "camstream.h"
#include "streamplayer.h"
#include "streampublisher.h"

#include <QMetaObject>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <memory>

class ChatComposer;
class PlacedControl;
class ScreenControl;
class Settings;
class StackingOrder;
class Timer;
class appRoot;
class cli_cam;

namespace rtmp {
class NetConnection;
} // namespace rtmp

namespace media {
class Camera;
class MediaDevices;
class Microphone;
struct MediaChoice;
} // namespace media

// The chat screen's controls of the cams column that the cams show, hide and move; the
// controller reads them under their own names.
struct CamsColumn {
    PlacedControl *my_nick;
    PlacedControl *mycam;
    ScreenControl *txt_Mystatus;
    PlacedControl *User_selezionato;
    PlacedControl *_convideo;
    ScreenControl *txt_status;
    ScreenControl *txt_sensibile;
    // The watched video inside _convideo: hidden under the restricted mode's cover.
    ScreenControl *_video;
};

class CamsController : public QObject, public camsControl, private CamsColumn {
    Q_OBJECT
    Q_INTERFACES(camsControl)
    QML_NAMED_ELEMENT(ChatCams)
    QML_UNCREATABLE("made by the chat screen")
    // What the two video views show: the own camera while it is in the preview, the watched
    // stream's player while it is in the watched video (null: nothing new to show).
    Q_PROPERTY(QObject *mycamSource READ mycamSource NOTIFY mycamSourceChanged)
    Q_PROPERTY(QObject *videoSource READ videoSource NOTIFY videoSourceChanged)
    Q_PROPERTY(QObject *_cli_cam READ camOverlay NOTIFY camOverlayChanged)
    // The watched-cam panel covers the whole canvas.
    Q_PROPERTY(bool zoomed READ zoomed NOTIFY zoomedChanged)

public:
    static constexpr int camqualita = 32768;

    using Controls = CamsColumn;

    // devices: the app's cameras and microphone, or null for those the settings choose.
    // composer: the chat screen's own, whose open keyboard refuses the zoom.
    CamsController(appRoot &root, media::MediaDevices *devices, const Controls &controls,
                   StackingOrder &stacking, const ChatComposer &composer,
                   QObject *parent = nullptr);
    ~CamsController() override;

    // The cameras and microphone the settings choose.
    static media::MediaChoice mediaChoiceOf(const Settings &settings);

    // The set-up when the chat screen is first shown.
    void setUpCams();

    // The server's callbacks.
    void publishStream();
    void publishStreamSee(const QString &name);
    void publishStreamStop(const QString &nick);

    // The own camera.
    void attaattacacam() override;
    void levacam(const QString &nick);
    void Attivacam(const QString &nick);
    bool _switchCam() override;
    bool hasStreamUp() const override { return bool(m_streamUp); }
    void attachMicrophoneToStream(bool on) override;

    // The watched cam.
    void Selezioneuser(const QString &nick, bool hasCam, const QString &age,
                       const QString &id) override;
    void getStream(const QString &streamName, const QString &id);
    void oStreamStatus(const QString &code);
    void WebcamStato();
    void WebcamStatus(const QString &nick);
    Q_INVOKABLE void _cli_camFun();
    void _cli_camChiudi();
    void allargacam();
    void abuso() override;
    bool _checkAbuse(const QString &nick) const;
    bool zoomed() const { return m_zoomed; }
    // The column makes room for the soft keyboard whenever `composer` (the chat screen's or a
    // private window's over it) says it opened or closed.
    void followKeyboard(const ChatComposer &composer);

    // The room is left (receive_room): the watched cam stops, the own stream closes and the
    // server's next publishStream publishes again.
    void leaveRoom();
    // Everything is closed (CloseConnection): both streams, and the camera while vars::cam is
    // "C".
    void closeAll();
    // The video connection went and came back.
    void videoLost();
    void videoBack();

    // State, read by the modules and tests.
    media::Camera *personalCam() const { return m_personalCam.get(); }
    media::Microphone *myMic() const { return m_myMic.get(); }
    rtmp::NetStream *streamUp() const { return m_streamUp.stream(); }
    media::StreamPublisher *streamUpSender() const { return m_streamUp.media(); }
    rtmp::NetStream *streamDown() const { return m_streamDown.stream(); }
    media::StreamPlayer *streamDownPlayer() const { return m_streamDown.media(); }
    QString statoPublisher() const { return m_statoPublisher; }
    QString nickCheGuardo() const override { return m_nickCheGuardo; }
    cli_cam *_cli_cam() const { return m_cliCam; }
    QStringList AbuseUtente() const { return m_abuseUtente; }
    media::MediaDevices &mediaDevices() const { return *m_media; }
    QObject *mycamSource() const;
    QObject *videoSource() const;
    QObject *camOverlay() const;

signals:
    void mycamSourceChanged();
    void videoSourceChanged();
    // Asks the design to forget the watched video's last picture.
    void videoCleared();
    // Asks the design to forget the own preview's last picture.
    void previewCleared();
    void camOverlayChanged();
    void zoomedChanged();

private:
    // The one way to the connections, for when they change owner.
    rtmp::NetConnection *videoConnection() const;
    rtmp::NetConnection *chatConnection() const;
    bool keyboardOpen() const;
    void setZoomed(bool zoomed);
    void placeColumn(bool keyboardOpen);
    void closeStreamUp();
    void closeStreamDown();
    bool openCamera(const QString &index);
    void adoptCamera(std::unique_ptr<media::Camera> camera);
    void dropCamera();
    void showInPreview(bool on);
    void stopWatching();
    void clearWatchedVideo();
    void onCameraFailed();
    void publish(bool withMicrophone);
    void resetPublishing();
    void playWatched(const QString &streamName);
    void onWatchedStalled(bool stalled);
    void startStreamTimeout(Timer *&timer, void (CamsController::*expired)());
    void stopStreamTimeout(Timer *&timer);
    void publishTimedOut();
    void playTimedOut();

    appRoot &m_root;
    StackingOrder &m_stacking;
    const ChatComposer &m_composer;
    std::unique_ptr<media::MediaDevices> m_ownMedia;
    media::MediaDevices *m_media = nullptr;

    std::unique_ptr<media::Camera> m_personalCam;
    std::unique_ptr<media::Microphone> m_myMic;
    CamStream<media::StreamPublisher> m_streamUp;
    CamStream<media::StreamPlayer> m_streamDown;
    QString m_statoPublisher;
    QString m_nickCheGuardo;
    cli_cam *m_cliCam = nullptr;
    QStringList m_abuseUtente;
    bool m_zoomed = false;
    bool m_previewShown = false;
    bool m_videoShown = false;
    // The watched stream by name, played again when the video connection comes back.
    QString m_watchedStream;
    QString m_watchedId;
    bool m_replayWatched = false;
    QMetaObject::Connection m_playConnectionHook;
    // A stream the video server leaves unanswered is given up after a while.
    Timer *m_publishTimeout = nullptr;
    Timer *m_playTimeout = nullptr;
    // With the setting on, watched cams play on a connection of their own to the video host.
    rtmp::NetConnection *m_playConnection = nullptr;
};
