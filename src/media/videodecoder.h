#pragma once

#include "medialimits.h"

#include <QByteArrayView>
#include <QImage>
#include <QString>

#include <memory>

namespace media {

// Decodes the video tag bodies of one stream (Sorenson H.263, VP6, VP6 with alpha, H.264 and
// the screen codecs) into RGB32 pictures. Not thread-safe: one thread uses it at a time.
//
// A body that fails (truncated, corrupt, a codec we do not know, a picture past the limits)
// resets the codec and the decoder skips everything up to the next key frame, so the caller
// keeps showing the last good picture meanwhile.
class VideoDecoder {
public:
    enum class Result { Picture, NoPicture, Skipped, Failed };

    explicit VideoDecoder(const MediaLimits &limits = defaultMediaLimits);
    ~VideoDecoder();
    VideoDecoder(const VideoDecoder &) = delete;
    VideoDecoder &operator=(const VideoDecoder &) = delete;

    // A picture decodes into *picture: its own pixels when it is one this decoder made, of the
    // same size and held nowhere else; otherwise a new image replaces it.
    Result decode(QByteArrayView body, QImage *picture);
    // Forgets the codec, its configuration and any half-decoded state.
    void reset();

    QString lastError() const { return m_error; }
    int codec() const { return m_codec; }
    int failures() const { return m_failures; }
    bool waitingForKeyFrame() const { return m_waitForKey; }

private:
    Result fail(const QString &why);
    bool open(int codec);

    struct State;
    std::unique_ptr<State> d;
    MediaLimits m_limits;
    int m_codec = -1;
    bool m_waitForKey = true;
    int m_failures = 0;
    QString m_error;
};

} // namespace media
