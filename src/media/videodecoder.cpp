#include "videodecoder.h"

#include "ffmpeg_p.h"
#include "flvmedia.h"
#include "medialog.h"

namespace media {
namespace {

// AV_CODEC_ID_NONE marks a codec that decode refuses before it tries to open anything.
AVCodecID codecIdFor(int codec) {
    switch (codec) {
    case flv::SorensonH263:
        return AV_CODEC_ID_FLV1;
    case flv::ScreenVideo:
        return AV_CODEC_ID_FLASHSV;
    case flv::Vp6:
        return AV_CODEC_ID_VP6F;
    case flv::Vp6Alpha:
        return AV_CODEC_ID_VP6A;
    case flv::ScreenVideo2:
        return AV_CODEC_ID_FLASHSV2;
    case flv::Avc:
        return AV_CODEC_ID_H264;
    default:
        return AV_CODEC_ID_NONE;
    }
}

// An AVCDecoderConfigurationRecord: version 1, profile, compatibility, level, the NAL length
// size, then at least one sequence parameter set.
bool plausibleAvcConfig(QByteArrayView config) {
    // The set count is in the low five bits of byte 5: 0xe1 gives 1. This is a cheap check of the
    // start; the decoder parses the rest.
    return config.size() >= 7 && quint8(config.at(0)) == 1 && (quint8(config.at(5)) & 0x1f) >= 1;
}

// swscale's vector code writes whole blocks of pixels, past the end of a row whose width is
// not a multiple of the block and past the end of the last row: a picture of a peer's odd size
// would overwrite the heap after a tightly allocated QImage. Rows get room to spare, and the
// buffer one more row.
QImage paddedImage(int width, int height) {
    const int stride = FFALIGN(width * 4, 64) + 64;
    auto *buffer = static_cast<uchar *>(av_malloc(size_t(stride) * size_t(height + 1)));
    if (!buffer)
        return {};
    return QImage(
        buffer, width, height, stride, QImage::Format_RGB32, [](void *data) { av_free(data); },
        buffer);
}

bool reusable(const QImage &image, int width, int height) {
    return !image.isNull() && image.width() == width && image.height() == height &&
           image.format() == QImage::Format_RGB32 &&
           image.bytesPerLine() == FFALIGN(width * 4, 64) + 64 && image.isDetached();
}

} // namespace

struct VideoDecoder::State {
    ff::CodecContextPtr context;
    ff::FramePtr frame{av_frame_alloc()};
    ff::PacketPtr packet{av_packet_alloc()};
    ff::SwsPtr scaler;
    QByteArray avcConfig;
    quint8 vp6Adjustment = 0;
};

VideoDecoder::VideoDecoder(const MediaLimits &limits)
    : d(std::make_unique<State>())
    , m_limits(limits) {
    ff::installLog();
}

VideoDecoder::~VideoDecoder() = default;

// Unlike fail, this also forgets the configuration, so an AVC stream must send it again before its
// frames decode.
void VideoDecoder::reset() {
    d->context.reset();
    d->avcConfig.clear();
    m_codec = -1;
    m_waitForKey = true;
}

VideoDecoder::Result VideoDecoder::fail(const QString &why) {
    m_error = why;
    ++m_failures;
    // Flushing keeps the configuration (an AVC stream sends it once) but drops the reference
    // pictures that later frames would be predicted from.
    if (d->context)
        avcodec_flush_buffers(d->context.get());
    m_waitForKey = true;
    qCDebug(lcMedia) << "video:" << why;
    return Result::Failed;
}

bool VideoDecoder::open(int codec) {
    // The old decoder goes first and m_codec is set again only on success, so after a failed open
    // the next tag tries afresh.
    d->context.reset();
    m_codec = -1;
    const AVCodec *decoder = avcodec_find_decoder(codecIdFor(codec));
    if (!decoder)
        return false;
    ff::CodecContextPtr context(avcodec_alloc_context3(decoder));
    if (!context)
        return false;
    // Frame threading would hold pictures back by several frames; with one thread that delay does
    // not arise.
    context->thread_count = 1;
    context->max_pixels = qint64(m_limits.maxWidth) * m_limits.maxHeight;
    // Extradata has to be in place before avcodec_open2, because the decoder reads it while it
    // initialises.
    if (codec == flv::Avc && !d->avcConfig.isEmpty())
        ff::setExtradata(context.get(), reinterpret_cast<const uint8_t *>(d->avcConfig.constData()),
                         int(d->avcConfig.size()));
    if (codec == flv::Vp6 || codec == flv::Vp6Alpha)
        ff::setExtradata(context.get(), &d->vp6Adjustment, 1);
    if (avcodec_open2(context.get(), decoder, nullptr) < 0)
        return false;
    d->context = std::move(context);
    m_codec = codec;
    return true;
}

VideoDecoder::Result VideoDecoder::decode(QByteArrayView body, QImage *picture) {
    if (body.size() > m_limits.maxVideoTagBytes)
        return fail(QStringLiteral("a video tag of %1 bytes").arg(body.size()));
    const std::optional<flv::VideoTag> tag = flv::parseVideoTag(body);
    if (!tag)
        return fail(QStringLiteral("a truncated video tag header"));
    if (tag->frameType == flv::InfoFrame || body.size() == 1)
        return Result::Skipped;
    if (codecIdFor(tag->codec) == AV_CODEC_ID_NONE)
        return fail(QStringLiteral("unknown %1").arg(flv::videoCodecName(tag->codec)));

    if (tag->codec != m_codec) {
        // A stream that changes codec starts again; an AVC configuration belongs to AVC.
        if (m_codec != -1)
            d->avcConfig.clear();
        d->vp6Adjustment = tag->vp6Adjustment;
        if (!open(tag->codec))
            return fail(
                QStringLiteral("cannot open the %1 decoder").arg(flv::videoCodecName(tag->codec)));
        m_waitForKey = true;
    }

    if (tag->codec == flv::Avc) {
        if (tag->avcPacketType == 0) {
            if (tag->payload.size() > m_limits.maxConfigBytes || !plausibleAvcConfig(tag->payload))
                return fail(QStringLiteral("an invalid AVC configuration"));
            if (tag->payload != QByteArrayView(d->avcConfig)) {
                d->avcConfig = tag->payload.toByteArray();
                if (!open(flv::Avc))
                    return fail(QStringLiteral("the AVC configuration does not open"));
            }
            m_waitForKey = true;
            return Result::NoPicture;
        }
        if (tag->avcPacketType != 1)
            return Result::Skipped;
        if (d->avcConfig.isEmpty())
            return Result::Skipped;
    }
    if ((tag->codec == flv::Vp6 || tag->codec == flv::Vp6Alpha) && d->context->extradata_size == 1)
        d->context->extradata[0] = tag->vp6Adjustment;

    if (m_waitForKey && !tag->keyFrame)
        return Result::Skipped;
    if (tag->payload.isEmpty())
        return Result::Skipped;

    if (!ff::fillPacket(d->packet.get(), tag->payload.data(), tag->payload.size()))
        return fail(QStringLiteral("out of memory"));
    if (tag->keyFrame)
        d->packet->flags |= AV_PKT_FLAG_KEY;
    int rc = avcodec_send_packet(d->context.get(), d->packet.get());
    if (rc < 0 && rc != AVERROR(EAGAIN))
        return fail(
            QStringLiteral("%1 frame: %2").arg(flv::videoCodecName(tag->codec), ff::errorText(rc)));
    m_waitForKey = false;

    bool got = false;
    for (;;) {
        rc = avcodec_receive_frame(d->context.get(), d->frame.get());
        if (rc == AVERROR(EAGAIN) || rc == AVERROR_EOF)
            break;
        if (rc < 0)
            return fail(QStringLiteral("%1 frame: %2")
                            .arg(flv::videoCodecName(tag->codec), ff::errorText(rc)));
        AVFrame *frame = d->frame.get();
        if (frame->width <= 0 || frame->height <= 0 || frame->width > m_limits.maxWidth ||
            frame->height > m_limits.maxHeight) {
            av_frame_unref(frame);
            return fail(QStringLiteral("a %1x%2 picture").arg(frame->width).arg(frame->height));
        }
        if (picture) {
            d->scaler = ff::cachedScaler(std::move(d->scaler), frame->width, frame->height,
                                         AVPixelFormat(frame->format), frame->width, frame->height,
                                         AV_PIX_FMT_RGB32, SWS_POINT);
            if (!d->scaler) {
                av_frame_unref(frame);
                return fail(
                    QStringLiteral("no conversion from pixel format %1").arg(frame->format));
            }
            // The caller's picture is written over when nobody else holds it any more (a
            // player hands back what the view let go of), so a stream costs no allocation per
            // frame.
            QImage image = reusable(*picture, frame->width, frame->height)
                               ? std::move(*picture)
                               : paddedImage(frame->width, frame->height);
            if (image.isNull()) {
                av_frame_unref(frame);
                return fail(QStringLiteral("out of memory"));
            }
            uint8_t *planes[4] = {image.bits(), nullptr, nullptr, nullptr};
            int strides[4] = {int(image.bytesPerLine()), 0, 0, 0};
            sws_scale(d->scaler.get(), frame->data, frame->linesize, 0, frame->height, planes,
                      strides);
            *picture = std::move(image);
        }
        av_frame_unref(frame);
        got = true;
    }
    return got ? Result::Picture : Result::NoPicture;
}

} // namespace media
