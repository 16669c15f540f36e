#pragma once

#include "audiobuffer.h"
#include "codecchoice.h"
#include "encodedtag.h"

#include <QObject>

#include <memory>

class Clock;

namespace media {

class AudioInput;
class CodecThread;

// The microphone as the chat screen holds it (`myMic`): the default input, or a synthetic tone,
// made by MediaDevices. It captures and encodes (on a worker thread) only while a publisher has
// it attached:
//
//     std::unique_ptr<Microphone> mic = devices.microphone();
//     publisher.attachMicrophone(vars::gMIC ? mic.get() : nullptr);  // at any moment
//
// failed() says the device cannot open or went away: nothing is sent from it after.
class Microphone : public QObject {
    Q_OBJECT
public:
    Microphone(std::unique_ptr<AudioInput> input, Clock *clock,
               AudioCodec codec = AudioCodec::Nellymoser, QObject *parent = nullptr);
    ~Microphone() override;

    AudioCodec codec() const { return m_codec; }
    bool isFailed() const { return m_failed; }
    bool isCapturing() const;

    void addEncoder();
    void removeEncoder();
    // The AAC AudioSpecificConfig's tag body once AAC encodes; empty otherwise.
    QByteArray configBody() const { return m_config; }

signals:
    void encoded(const media::EncodedTag &tag);
    void failed(const QString &reason);

private:
    struct Worker;
    void onCaptured(const media::AudioBuffer &samples);

    std::unique_ptr<AudioInput> m_input;
    Clock *m_clock;
    AudioCodec m_codec;
    int m_encoders = 0;
    bool m_failed = false;
    QByteArray m_config;
    std::shared_ptr<Worker> m_worker;
    std::unique_ptr<CodecThread> m_thread;
};

} // namespace media
