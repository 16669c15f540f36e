#pragma once

#include "audiobuffer.h"
#include "medialimits.h"

#include <QByteArrayView>
#include <QString>

#include <memory>

namespace media {

// Decodes the audio tag bodies of one stream (Nellymoser at every rate, Speex, MP3, AAC, G.711
// A-law and mu-law, linear PCM, ADPCM) into 16-bit samples at one output rate and channel
// count, whatever the stream carries. Not thread-safe: one thread uses it at a time.
//
// Rates and channel counts outside the limits, from a header, an AAC configuration or the
// codec itself, fail the tag and reset the codec.
class AudioDecoder {
public:
    enum class Result { Sound, NoSound, Skipped, Failed };

    explicit AudioDecoder(int outputRate = 44100, int outputChannels = 2,
                          const MediaLimits &limits = defaultMediaLimits);
    ~AudioDecoder();
    AudioDecoder(const AudioDecoder &) = delete;
    AudioDecoder &operator=(const AudioDecoder &) = delete;

    // Appends what the tag decodes to into out (whose rate and channels it sets).
    Result decode(QByteArrayView body, AudioBuffer *out);
    void reset();

    int outputRate() const { return m_outputRate; }
    int outputChannels() const { return m_outputChannels; }
    int format() const { return m_format; }
    // The stream's own rate and channels, as last decoded.
    int inputRate() const { return m_inputRate; }
    int inputChannels() const { return m_inputChannels; }
    QString lastError() const { return m_error; }
    int failures() const { return m_failures; }

private:
    Result fail(const QString &why);
    Result refuse(const QString &why);
    bool open(int format, int sampleRate, int channels, int sampleBits);

    struct State;
    std::unique_ptr<State> d;
    MediaLimits m_limits;
    int m_outputRate;
    int m_outputChannels;
    int m_format = -1;
    int m_openRate = 0;
    int m_openChannels = 0;
    int m_openBits = 0;
    int m_inputRate = 0;
    int m_inputChannels = 0;
    int m_failures = 0;
    QString m_error;
};

// The rate and channel count an AAC AudioSpecificConfig names; false when it is too short.
bool parseAacConfig(QByteArrayView config, int *sampleRate, int *channels);

} // namespace media
