/*
 * Forwards encoded camera and microphone tags to a TagSink, on a time line that starts at
 * construction. A device's encoded signal reaches onVideo or onAudio, which poll the sink through
 * checkReady, turn the capture time into a stream time and send an outstanding codec configuration
 * ahead of the frame. Readiness is looked at when a tag arrives, so the attached devices drive the
 * start-up. The QPointers turn null when a device is destroyed, hence the null tests in the
 * handlers.
 */
#include "streampublisher.h"

#include "amfvalue.h"
#include "camera.h"
#include "clock.h"
#include "flvmedia.h"
#include "microphone.h"
#include "tagsink.h"

namespace media {

StreamPublisher::StreamPublisher(rtmp::NetStream *stream, Clock *clock, QObject *parent)
    : StreamPublisher(std::make_unique<NetStreamSink>(stream), clock, parent) {}

StreamPublisher::StreamPublisher(std::unique_ptr<TagSink> sink, Clock *clock, QObject *parent)
    : QObject(parent)
    , m_sink(std::move(sink))
    , m_clock(clock)
    , m_startMs(clock->nowMs()) {}

StreamPublisher::~StreamPublisher() {
    // Detaching pairs the addEncoder of each attached device with its removeEncoder; the devices
    // are not owned here.
    attachCamera(nullptr);
    attachMicrophone(nullptr);
}

void StreamPublisher::attachCamera(Camera *camera) {
    if (camera == m_camera)
        return;
    if (m_camera) {
        // Disconnected first, so that nothing the old camera emits while its encoder is released
        // reaches onVideo.
        m_camera->disconnect(this);
        m_camera->removeEncoder();
    }
    m_camera = camera;
    m_waitForKey = true;
    m_videoConfigSent = false;
    if (!camera)
        return;
    // Connected before the encoder is added, so a tag emitted at once is not missed.
    connect(camera, &Camera::encoded, this, &StreamPublisher::onVideo);
    camera->addEncoder();
    camera->requestKeyFrame();
    if (m_wasReady)
        sendMetaData();
}

void StreamPublisher::attachMicrophone(Microphone *microphone) {
    if (microphone == m_microphone)
        return;
    if (m_microphone) {
        m_microphone->disconnect(this);
        m_microphone->removeEncoder();
    }
    m_microphone = microphone;
    m_audioConfigSent = false;
    if (!microphone)
        return;
    connect(microphone, &Microphone::encoded, this, &StreamPublisher::onAudio);
    microphone->addEncoder();
}

// The restart runs on the change from not ready to ready; a sink that stops being ready arms it
// again.
bool StreamPublisher::checkReady() {
    const bool ready = m_sink->isReady();
    if (ready && !m_wasReady) {
        // What went before the server accepted the stream was lost: start it afresh.
        m_wasReady = true;
        m_waitForKey = true;
        m_videoConfigSent = false;
        m_audioConfigSent = false;
        if (m_camera)
            m_camera->requestKeyFrame();
        sendMetaData();
    }
    m_wasReady = ready;
    return ready;
}

// With a start at 1000, a capture at 900 gives 0 and one at 1250 gives 250; a later one at 1240
// stays at 250. The cap is applied before the cast to 32 bits.
quint32 StreamPublisher::streamTime(qint64 capturedMs, quint32 *last) {
    const qint64 t = qMax<qint64>(0, capturedMs - m_startMs);
    // Never backwards within a kind: players take a step back for a new stream.
    *last = qMax(*last, quint32(qMin<qint64>(t, 0x7fffffff)));
    return *last;
}

void StreamPublisher::sendMetaData() {
    rtmp::AmfPropertyList properties;
    if (m_camera) {
        properties.append({"width", m_camera->size().width()});
        properties.append({"height", m_camera->size().height()});
        properties.append({"framerate", m_camera->fps()});
        properties.append(
            {"videocodecid",
             double(m_camera->codec() == VideoCodec::H264 ? flv::Avc : flv::SorensonH263)});
        // Bytes become kilobits: 16000 gives 128.
        properties.append({"videodatarate", m_camera->bandwidth() * 8 / 1000.0});
    }
    if (m_microphone) {
        const bool aac = m_microphone->codec() == AudioCodec::Aac;
        properties.append({"audiocodecid", double(aac ? flv::Aac : flv::Nellymoser)});
        properties.append({"audiosamplerate", aac ? 44100 : 11025});
        properties.append({"stereo", false});
    }
    m_sink->sendMetaData(rtmp::AmfValue::ecmaArray(properties));
}

void StreamPublisher::onVideo(const EncodedTag &tag) {
    if (!checkReady() || !m_camera)
        return;
    const quint32 t = streamTime(tag.timestampMs, &m_lastVideo);
    // Configuration tags bypass the key frame wait and are left out of the counts.
    if (tag.config) {
        m_sink->sendVideo(t, tag.body);
        m_videoConfigSent = true;
        return;
    }
    if (m_waitForKey && !tag.keyFrame)
        return;
    // The configuration may have been emitted before this attachment or before the sink was ready,
    // so the camera's kept copy goes first, with the frame's own timestamp.
    if (!m_videoConfigSent && !m_camera->configBody().isEmpty()) {
        m_sink->sendVideo(t, m_camera->configBody());
        m_videoConfigSent = true;
    }
    m_waitForKey = false;
    m_sink->sendVideo(t, tag.body);
    ++m_videoTags;
    m_videoBytes += tag.body.size();
    emit videoSent(t, int(tag.body.size()));
}

void StreamPublisher::onAudio(const EncodedTag &tag) {
    if (!checkReady() || !m_microphone)
        return;
    const quint32 t = streamTime(tag.timestampMs, &m_lastAudio);
    if (tag.config) {
        m_sink->sendAudio(t, tag.body);
        m_audioConfigSent = true;
        return;
    }
    // Audio has no key frame to wait for: just the configuration, if there is one, must precede
    // it.
    if (!m_audioConfigSent && !m_microphone->configBody().isEmpty()) {
        m_sink->sendAudio(t, m_microphone->configBody());
        m_audioConfigSent = true;
    }
    m_sink->sendAudio(t, tag.body);
    ++m_audioTags;
    m_audioBytes += tag.body.size();
    emit audioSent(t, int(tag.body.size()));
}

} // namespace media
