#pragma once

#include "codecchoice.h"
#include "encodedtag.h"

#include <QImage>
#include <QList>
#include <QString>

#include <memory>

namespace media {

// Encodes pictures into FLV video tag bodies (Sorenson H.263 or H.264 in AVC form). Pictures of
// any size are scaled to the encoder's. Not thread-safe: one thread uses it at a time.
class VideoEncoder {
public:
    VideoEncoder();
    ~VideoEncoder();
    VideoEncoder(const VideoEncoder &) = delete;
    VideoEncoder &operator=(const VideoEncoder &) = delete;

    bool open(const VideoEncoderSettings &settings, QString *error = nullptr);
    bool isOpen() const;
    const VideoEncoderSettings &settings() const { return m_settings; }

    // The tags for one picture: none when the picture is dropped to stay within the bandwidth
    // (a key frame asked for then comes with the next picture), one otherwise.
    QList<EncodedTag> encode(const QImage &picture, qint64 timestampMs, bool forceKeyFrame = false);
    // The AVC sequence header's tag body; empty for Sorenson H.263.
    QByteArray configBody() const { return m_config; }
    qint64 picturesDropped() const { return m_dropped; }

private:
    struct State;
    std::unique_ptr<State> d;
    VideoEncoderSettings m_settings;
    QByteArray m_config;
    // Bytes the bandwidth still allows; pictures are dropped while it is below zero.
    qint64 m_credit = 0;
    qint64 m_lastPts = -1;
    bool m_keyPending = false;
    qint64 m_dropped = 0;
};

// H.264 in FLV: NAL units with 4-byte lengths, and an AVCDecoderConfigurationRecord.
namespace avc {
QList<QByteArrayView> splitAnnexB(QByteArrayView stream);
QByteArray toLengthPrefixed(QByteArrayView annexB);
QByteArray configurationRecord(QByteArrayView sps, QByteArrayView pps);
} // namespace avc

} // namespace media
