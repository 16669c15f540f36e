#pragma once

#include "audiobuffer.h"
#include "codecchoice.h"
#include "encodedtag.h"

#include <QList>
#include <QString>

#include <memory>

namespace media {

// Encodes 16-bit samples of any rate and channel count into FLV audio tag bodies: Nellymoser
// mono at 11025 Hz or AAC mono at 44100 Hz. Not thread-safe: one thread uses it at a time.
class AudioEncoder {
public:
    AudioEncoder();
    ~AudioEncoder();
    AudioEncoder(const AudioEncoder &) = delete;
    AudioEncoder &operator=(const AudioEncoder &) = delete;

    bool open(AudioCodec codec, QString *error = nullptr);
    bool isOpen() const;
    AudioCodec codec() const { return m_codec; }
    int sampleRate() const;

    // A tag for every whole codec frame the samples complete. Timestamps follow the samples;
    // a gap in the input (the microphone was detached) starts a new run from its timestamp.
    QList<EncodedTag> encode(const AudioBuffer &input);
    // The AAC AudioSpecificConfig's tag body; empty for Nellymoser.
    QByteArray configBody() const { return m_config; }

private:
    struct State;
    std::unique_ptr<State> d;
    AudioCodec m_codec = AudioCodec::Nellymoser;
    QByteArray m_config;
};

} // namespace media
