/*
 * Builds cameras and microphones on top of either synthetic sources or the system's devices, as
 * the settings choose. Each factory first checks that the wanted device exists, then creates the
 * source and passes its ownership to the object it returns. Real devices are looked up in Qt at
 * each call and not cached, so the answers can change as devices come and go.
 */
#include "mediadevices.h"

#include "camera.h"
#include "deviceaudioinput.h"
#include "devicevideosource.h"
#include "microphone.h"
#include "synthetictone.h"
#include "syntheticvideosource.h"

#include <QMediaDevices>

namespace media {

MediaDevices::MediaDevices(const MediaChoice &choice, Clock *clock)
    : m_choice(choice)
    , m_clock(clock) {}

int MediaDevices::cameraCount() const {
    if (m_choice.synthetic)
        return m_choice.syntheticCameras;
    return int(QMediaDevices::videoInputs().size());
}

bool MediaDevices::hasMicrophone() const {
    return m_choice.synthetic || !QMediaDevices::defaultAudioInput().isNull();
}

std::unique_ptr<Camera> MediaDevices::camera(const QString &index, QObject *parent) const {
    bool ok = false;
    const int i = index.toInt(&ok);
    // An empty or non-numeric index fails in toInt(), and the rest bounds it by the count: with
    // two cameras "0" and "1" pass and "2" gives null.
    if (!ok || i < 0 || i >= cameraCount())
        return nullptr;
    std::unique_ptr<VideoSource> source;
    if (m_choice.synthetic)
        source = std::make_unique<SyntheticVideoSource>(m_clock, QString(), i);
    else
        source = std::make_unique<DeviceVideoSource>(QMediaDevices::videoInputs().at(i), m_clock);
    return std::make_unique<Camera>(std::move(source), m_clock, index, m_choice.videoCodec, parent);
}

std::unique_ptr<Microphone> MediaDevices::microphone(QObject *parent) const {
    if (!hasMicrophone())
        return nullptr;
    std::unique_ptr<AudioInput> input;
    if (m_choice.synthetic)
        input = std::make_unique<SyntheticTone>(m_clock);
    else
        input = std::make_unique<DeviceAudioInput>(QMediaDevices::defaultAudioInput(), m_clock);
    return std::make_unique<Microphone>(std::move(input), m_clock, m_choice.audioCodec, parent);
}

} // namespace media
