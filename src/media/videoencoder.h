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

    // The tags for one picture: none while the encoder holds it back, one otherwise.
    QList<EncodedTag> encode(const QImage &picture, qint64 timestampMs, bool forceKeyFrame = false);
    // The AVC sequence header's tag body; empty for Sorenson H.263.
    QByteArray configBody() const { return m_config; }

private:
    struct State;
    std::unique_ptr<State> d;
    VideoEncoderSettings m_settings;
    QByteArray m_config;
};

// H.264 in FLV: NAL units with 4-byte lengths, and an AVCDecoderConfigurationRecord.
namespace avc {
QList<QByteArrayView> splitAnnexB(QByteArrayView stream);
QByteArray toLengthPrefixed(QByteArrayView annexB);
QByteArray configurationRecord(QByteArrayView sps, QByteArrayView pps);
} // namespace avc

} // namespace media
