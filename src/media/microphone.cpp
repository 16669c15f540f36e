/*
 * Captures sound while at least one encoder is attached and encodes it on a worker thread.
 * onCaptured() posts each buffer as a job; the job opens the encoder if needed, encodes, and
 * queues the result back to this object's thread, where m_config is set and encoded() emitted.
 * Once constructed, the worker's encoder is touched only by these jobs, which run one at a time,
 * so it needs no lock.
 */
#include "microphone.h"

#include "audioencoder.h"
#include "audioinput.h"
#include "codecthread.h"

namespace media {
namespace {

// About two seconds of 20 ms buffers.
constexpr int maxQueuedBuffers = 100;

} // namespace

struct Microphone::Worker {
    AudioEncoder encoder;
    AudioCodec codec;
};

Microphone::Microphone(std::unique_ptr<AudioInput> input, Clock *clock, AudioCodec codec,
                       QObject *parent)
    : QObject(parent)
    , m_input(std::move(input))
    , m_clock(clock)
    , m_codec(codec)
    , m_worker(std::make_shared<Worker>())
    , m_thread(std::make_unique<CodecThread>(QStringLiteral("microphone encoder"))) {
    m_worker->codec = codec;
    connect(m_input.get(), &AudioInput::captured, this, &Microphone::onCaptured);
    connect(m_input.get(), &AudioInput::failed, this, [this](const QString &reason) {
        m_failed = true;
        emit failed(reason);
    });
}

Microphone::~Microphone() {
    // Goes first because jobs hold a plain pointer to this object: after the reset none is running
    // or will run.
    m_thread.reset();
    m_input->stop();
}

bool Microphone::isCapturing() const {
    return m_input->isActive();
}

void Microphone::addEncoder() {
    // Only the step from none to one starts the input. After a failure the count still rises, so
    // that removeEncoder() stays balanced.
    if (++m_encoders == 1 && !m_failed)
        m_input->start();
}

void Microphone::removeEncoder() {
    // The first test keeps a surplus call from taking the count below zero.
    if (m_encoders > 0 && --m_encoders == 0)
        m_input->stop();
}

void Microphone::onCaptured(const AudioBuffer &samples) {
    if (m_encoders == 0)
        return;
    std::shared_ptr<Worker> worker = m_worker;
    // The result is ignored: with 100 jobs pending this buffer is lost, which leaves a gap in the
    // sound instead of an ever longer delay.
    m_thread->post(
        [this, worker, samples] {
            QByteArray config;
            // While the encoder is not open, each new buffer tries again. Only the job that opens
            // it carries the configuration back.
            if (!worker->encoder.isOpen()) {
                worker->encoder.open(worker->codec);
                config = worker->encoder.configBody();
            }
            const QList<EncodedTag> tags = worker->encoder.encode(samples);
            if (tags.isEmpty() && config.isEmpty())
                return;
            QMetaObject::invokeMethod(
                this,
                [this, tags, config, samples] {
                    // The configuration is emitted ahead of the same job's frames, since a decoder
                    // needs it first, and it takes the time of the buffer that opened the encoder.
                    if (!config.isEmpty()) {
                        m_config = config;
                        EncodedTag tag;
                        tag.body = config;
                        tag.config = true;
                        tag.keyFrame = true;
                        tag.timestampMs = samples.timestampMs;
                        emit encoded(tag);
                    }
                    for (const EncodedTag &tag : tags)
                        emit encoded(tag);
                },
                Qt::QueuedConnection);
        },
        maxQueuedBuffers);
}

} // namespace media
