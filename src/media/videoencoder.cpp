#include "videoencoder.h"

#include "ffmpeg_p.h"
#include "flvmedia.h"
#include "medialog.h"

namespace media {

namespace avc {

// Scans for 00 00 01 and returns what lies between, as views that last only as long as the
// stream's bytes. In 00 00 00 01 67 AA 00 00 00 01 68 the units are 67 AA and 68. Bytes before the
// first start code are ignored and empty units left out, so callers may read a unit's first byte;
// zeros ending the stream stay in the last unit.
QList<QByteArrayView> splitAnnexB(QByteArrayView stream) {
    QList<QByteArrayView> units;
    const qsizetype n = stream.size();
    qsizetype start = -1;
    qsizetype i = 0;
    while (i + 2 < n) {
        if (stream[i] == 0 && stream[i + 1] == 0 && stream[i + 2] == 1) {
            if (start >= 0) {
                qsizetype end = i;
                // A four-byte start code's first zero is not part of the unit before it.
                while (end > start && stream[end - 1] == 0)
                    --end;
                if (end > start)
                    units.append(stream.sliced(start, end - start));
            }
            i += 3;
            start = i;
        } else {
            ++i;
        }
    }
    if (start >= 0 && start < n)
        units.append(stream.sliced(start));
    return units;
}

QByteArray toLengthPrefixed(QByteArrayView annexB) {
    QByteArray out;
    for (QByteArrayView unit : splitAnnexB(annexB)) {
        // Big-endian: a unit of 300 bytes gets the prefix 00 00 01 2C.
        const quint32 size = quint32(unit.size());
        out.append(char(size >> 24));
        out.append(char(size >> 16));
        out.append(char(size >> 8));
        out.append(char(size));
        out.append(unit);
    }
    return out;
}

// An SPS under four bytes gives an empty record, because bytes 1 to 3 are copied from it. The PPS
// is not checked here; open() does that.
QByteArray configurationRecord(QByteArrayView sps, QByteArrayView pps) {
    if (sps.size() < 4)
        return {};
    QByteArray record;
    record.append(char(1));
    record.append(sps.sliced(1, 3)); // profile, compatibility, level
    record.append(char(0xff));       // 4-byte NAL lengths
    record.append(char(0xe1));       // one sequence parameter set
    record.append(char(sps.size() >> 8));
    record.append(char(sps.size()));
    record.append(sps);
    record.append(char(1));
    record.append(char(pps.size() >> 8));
    record.append(char(pps.size()));
    record.append(pps);
    return record;
}

} // namespace avc

struct VideoEncoder::State {
    ff::CodecContextPtr context;
    ff::FramePtr frame{av_frame_alloc()};
    ff::PacketPtr packet{av_packet_alloc()};
    ff::SwsPtr scaler;
};

VideoEncoder::VideoEncoder()
    : d(std::make_unique<State>()) {
    ff::installLog();
}

VideoEncoder::~VideoEncoder() = default;

bool VideoEncoder::isOpen() const {
    return d->context != nullptr;
}

bool VideoEncoder::open(const VideoEncoderSettings &settings, QString *error) {
    // The old encoder goes first, so a failed open() leaves isOpen() false. m_settings takes the
    // new values even then.
    d->context.reset();
    m_config.clear();
    m_settings = settings;
    const auto failed = [error](const QString &why) {
        if (error)
            *error = why;
        qCWarning(lcMedia) << "video encoder:" << why;
        return false;
    };
    const bool h264 = settings.codec == VideoCodec::H264;
    const AVCodec *encoder =
        h264 ? avcodec_find_encoder_by_name("libx264") : avcodec_find_encoder(AV_CODEC_ID_FLV1);
    if (!encoder && h264)
        encoder = avcodec_find_encoder(AV_CODEC_ID_H264);
    if (!encoder)
        return failed(QStringLiteral("no %1 encoder").arg(h264 ? "H.264" : "Sorenson H.263"));
    if (settings.size.width() < 16 || settings.size.height() < 16 || settings.fps < 1)
        return failed(QStringLiteral("capture mode %1x%2 at %3 fps")
                          .arg(settings.size.width())
                          .arg(settings.size.height())
                          .arg(settings.fps));

    ff::CodecContextPtr context(avcodec_alloc_context3(encoder));
    // H.263 wants even sizes; 192 by 162 is.
    context->width = settings.size.width() & ~1;
    context->height = settings.size.height() & ~1;
    context->pix_fmt = AV_PIX_FMT_YUV420P;
    context->time_base = AVRational{1, settings.fps};
    context->framerate = AVRational{settings.fps, 1};
    context->gop_size = qMax(1, settings.keyFrameInterval);
    // Without B-frames or frame threads the encoder does not hold a picture back for later ones.
    // encode() relies on this when it stamps a packet with the time of the picture it has just
    // sent.
    context->max_b_frames = 0;
    context->thread_count = 1;
    // A quality above zero takes precedence over the bandwidth. Quality 50 gives 31 - 49 * 29 / 99
    // = 17 in whole numbers, 100 gives 2.
    if (settings.quality > 0) {
        // Fixed quality: 100 is the finest quantiser, 1 the coarsest.
        const int q = 31 - (qBound(1, settings.quality, 100) - 1) * 29 / 99;
        context->flags |= AV_CODEC_FLAG_QSCALE;
        context->global_quality = FF_QP2LAMBDA * q;
    } else if (settings.bandwidth > 0) {
        // A one-second buffer at the cap: the average stays under it and a key frame may
        // spend what the pictures before it saved.
        const qint64 cap = qint64(settings.bandwidth) * 8;
        // The bandwidth is in bytes per second, FFmpeg's rates in bits: 16000 makes a cap of
        // 128000 and an average of 108800.
        context->bit_rate = cap * 85 / 100;
        context->rc_max_rate = cap;
        context->rc_buffer_size = int(cap);
        context->qmin = 2;
        context->qmax = 31;
    }
    AVDictionary *options = nullptr;
    if (h264) {
        // Puts the parameter sets into extradata, where the code below looks for them.
        context->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        av_dict_set(&options, "preset", "veryfast", 0);
        av_dict_set(&options, "tune", "zerolatency", 0);
        av_dict_set(&options, "profile", "baseline", 0);
    }
    const int rc = avcodec_open2(context.get(), encoder, &options);
    av_dict_free(&options);
    if (rc < 0)
        return failed(QStringLiteral("cannot open the encoder: %1").arg(ff::errorText(rc)));

    if (h264) {
        QByteArrayView extradata(reinterpret_cast<const char *>(context->extradata),
                                 context->extradata_size);
        QByteArrayView sps, pps;
        for (QByteArrayView unit : avc::splitAnnexB(extradata)) {
            // The low five bits of a unit's first byte are its type: 0x67 gives 7 (SPS), 0x68
            // gives 8 (PPS). The first of each is kept.
            const int type = quint8(unit.at(0)) & 0x1f;
            if (type == 7 && sps.isEmpty())
                sps = unit;
            else if (type == 8 && pps.isEmpty())
                pps = unit;
        }
        const QByteArray record = avc::configurationRecord(sps, pps);
        if (record.isEmpty() || pps.isEmpty())
            return failed(QStringLiteral("the H.264 encoder gave no parameter sets"));
        m_config = flv::avcHeader(true, 0) + record;
    }
    d->frame->format = context->pix_fmt;
    d->frame->width = context->width;
    d->frame->height = context->height;
    if (av_frame_get_buffer(d->frame.get(), 0) < 0)
        return failed(QStringLiteral("out of memory"));
    d->context = std::move(context);
    m_credit = settings.bandwidth / 2;
    m_lastPts = -1;
    m_keyPending = false;
    m_dropped = 0;
    return true;
}

QList<EncodedTag> VideoEncoder::encode(const QImage &picture, qint64 timestampMs,
                                       bool forceKeyFrame) {
    QList<EncodedTag> tags;
    if (!d->context || picture.isNull())
        return tags;
    m_keyPending = m_keyPending || forceKeyFrame;
    if (m_settings.quality == 0 && m_settings.bandwidth > 0) {
        // Rate control alone cannot hold the cap for a picture that will not compress (noise,
        // a shaking camera at the coarsest quantiser): the bucket drops pictures then. It starts
        // half full, fills at 90% of the cap and holds at most a second's worth, so that over
        // any ten seconds the stream stays under the cap.
        const qint64 perFrame = qint64(m_settings.bandwidth) * 90 / 100 / m_settings.fps;
        m_credit = qMin(m_credit + perFrame, qint64(m_settings.bandwidth));
        if (m_credit < 0) {
            ++m_dropped;
            return tags;
        }
    }
    const QImage rgb =
        picture.format() == QImage::Format_RGB32 || picture.format() == QImage::Format_ARGB32
            ? picture
            : picture.convertToFormat(QImage::Format_RGB32);
    AVCodecContext *context = d->context.get();
    d->scaler = ff::cachedScaler(std::move(d->scaler), rgb.width(), rgb.height(), AV_PIX_FMT_RGB32,
                                 context->width, context->height, context->pix_fmt, SWS_BILINEAR);
    if (!d->scaler || av_frame_make_writable(d->frame.get()) < 0)
        return tags;
    const uint8_t *source[4] = {rgb.constBits(), nullptr, nullptr, nullptr};
    const int strides[4] = {int(rgb.bytesPerLine()), 0, 0, 0};
    sws_scale(d->scaler.get(), source, strides, 0, rgb.height(), d->frame->data,
              d->frame->linesize);
    AVFrame *frame = d->frame.get();
    // Time in frames from the capture time, so that dropped pictures count as time passed.
    frame->pts = qMax(m_lastPts + 1, timestampMs * m_settings.fps / 1000);
    m_lastPts = frame->pts;
    frame->pict_type = m_keyPending ? AV_PICTURE_TYPE_I : AV_PICTURE_TYPE_NONE;
    m_keyPending = false;
    if (avcodec_send_frame(context, frame) < 0)
        return tags;
    AVPacket *packet = d->packet.get();
    while (avcodec_receive_packet(context, packet) == 0) {
        EncodedTag tag;
        tag.keyFrame = packet->flags & AV_PKT_FLAG_KEY;
        tag.timestampMs = timestampMs;
        const QByteArrayView data(reinterpret_cast<const char *>(packet->data), packet->size);
        if (m_settings.codec == VideoCodec::H264)
            tag.body = flv::avcHeader(tag.keyFrame, 1) + avc::toLengthPrefixed(data);
        else
            tag.body = flv::videoHeader(flv::SorensonH263, tag.keyFrame) + data.toByteArray();
        m_credit -= tag.body.size();
        tags.append(tag);
        av_packet_unref(packet);
    }
    return tags;
}

} // namespace media
