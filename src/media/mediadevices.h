#pragma once

#include "codecchoice.h"

#include <QString>

#include <memory>

class Clock;
class QObject;

namespace media {

class Camera;
class Microphone;

struct MediaChoice {
    // The settings' cameraSource: synthetic pictures and a tone in place of the devices.
    bool synthetic = false;
    // How many cameras a synthetic device has ("0" and "1" by default).
    int syntheticCameras = 2;
    // The settings' publishCodecs.
    VideoCodec videoCodec = VideoCodec::SorensonH263;
    AudioCodec audioCodec = AudioCodec::Nellymoser;
};

// The device's cameras and microphone, or synthetic ones, as the settings choose:
//
//     media::MediaDevices devices(choice, clock);
//     if (devices.cameraCount() == 1) vars::idcam = "0";
//     personalCam = devices.camera(vars::idcam);        // null when there is no such camera
//     myMic = devices.microphone();                     // null without a microphone
class MediaDevices {
public:
    MediaDevices(const MediaChoice &choice, Clock *clock);

    const MediaChoice &choice() const { return m_choice; }
    // The clock the cameras and microphones stamp their pictures and samples with: a
    // publisher of them counts its stream time on the same one.
    Clock *clock() const { return m_clock; }
    int cameraCount() const;
    bool hasMicrophone() const;
    // index is "0", "1", ...; the camera captures only while viewed or published.
    std::unique_ptr<Camera> camera(const QString &index, QObject *parent = nullptr) const;
    std::unique_ptr<Microphone> microphone(QObject *parent = nullptr) const;

private:
    MediaChoice m_choice;
    Clock *m_clock;
};

} // namespace media
