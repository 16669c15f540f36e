/*
 * Turns one FLV audio tag body at a time into 16-bit samples at a fixed output rate and channel
 * count. A tag is parsed, its codec is opened if the one in use does not fit, and every frame the
 * codec gives back goes through a resampler into the caller's buffer. AAC needs its configuration
 * tag first, since that opens the codec for the frames that follow. The codec, the resampler and
 * the AAC configuration are kept between calls, so the tags of a stream must come in order. Errors
 * either flush the codec (fail) or close it (refuse).
 */
#include "audiodecoder.h"

#include "ffmpeg_p.h"
#include "flvmedia.h"
#include "medialog.h"

namespace media {
namespace {

// The sample size matters for linear PCM alone: 8 bits are unsigned, anything else is read as
// 16-bit little-endian, the platform's order included. AV_CODEC_ID_NONE marks an unknown format,
// which decode turns down before it opens anything.
AVCodecID codecIdFor(int format, int sampleBits) {
    switch (format) {
    case flv::PcmPlatform:
    case flv::PcmLittleEndian:
        return sampleBits == 8 ? AV_CODEC_ID_PCM_U8 : AV_CODEC_ID_PCM_S16LE;
    case flv::Adpcm:
        return AV_CODEC_ID_ADPCM_SWF;
    case flv::Mp3:
    case flv::Mp3At8k:
        return AV_CODEC_ID_MP3;
    case flv::Nellymoser16k:
    case flv::Nellymoser8k:
    case flv::Nellymoser:
        return AV_CODEC_ID_NELLYMOSER;
    case flv::G711ALaw:
        return AV_CODEC_ID_PCM_ALAW;
    case flv::G711MuLaw:
        return AV_CODEC_ID_PCM_MULAW;
    case flv::Aac:
        return AV_CODEC_ID_AAC;
    case flv::Speex:
        return AV_CODEC_ID_SPEEX;
    default:
        return AV_CODEC_ID_NONE;
    }
}

class BitReader {
public:
    explicit BitReader(QByteArrayView bytes)
        : m_bytes(bytes) {}
    // Takes bits from the most significant end, across byte borders. When the bytes run out it
    // returns false and leaves *value as it was, though the position has moved.
    bool read(int count, quint32 *value) {
        quint32 v = 0;
        for (int i = 0; i < count; ++i) {
            if (m_bit >= m_bytes.size() * 8)
                return false;
            const int bit = (quint8(m_bytes.at(m_bit / 8)) >> (7 - m_bit % 8)) & 1;
            v = (v << 1) | quint32(bit);
            ++m_bit;
        }
        *value = v;
        return true;
    }

private:
    QByteArrayView m_bytes;
    qsizetype m_bit = 0;
};

} // namespace

// Reads the object type (5 bits), rate index (4) and channel configuration (4). The bytes 0x12
// 0x10 give 00010, 0100 and 0010: type 2, index 4 for 44100 Hz, and 2 channels. The outputs are
// written only when all fields could be read.
bool parseAacConfig(QByteArrayView config, int *sampleRate, int *channels) {
    static constexpr int rates[13] = {96000, 88200, 64000, 48000, 44100, 32000, 24000,
                                      22050, 16000, 12000, 11025, 8000,  7350};
    BitReader bits(config);
    quint32 objectType = 0, index = 0, channelConfig = 0;
    if (!bits.read(5, &objectType))
        return false;
    // 31 is an escape with six more bits behind it. The type itself is not used; it is read so
    // that the next field starts at the right bit.
    if (objectType == 31 && !bits.read(6, &objectType))
        return false;
    if (!bits.read(4, &index))
        return false;
    quint32 rate = 0;
    // Index 15 means that the rate follows as a 24-bit number. 13 and 14 leave the rate 0 and the
    // parse still succeeds, so the range check is left to the caller.
    if (index == 15) {
        if (!bits.read(24, &rate))
            return false;
    } else if (index < 13) {
        rate = quint32(rates[index]);
    }
    if (!bits.read(4, &channelConfig))
        return false;
    *sampleRate = int(rate);
    // 7 is 7.1: eight channels; 0 defers to a program config element, taken as stereo.
    *channels = channelConfig == 7 ? 8 : channelConfig == 0 ? 2 : int(channelConfig);
    return true;
}

// The frame and packet are reused for every tag. The three resampler fields record the input it
// was built for, and decode compares them with each frame to see whether it still fits.
struct AudioDecoder::State {
    ff::CodecContextPtr context;
    ff::FramePtr frame{av_frame_alloc()};
    ff::PacketPtr packet{av_packet_alloc()};
    ff::SwrPtr resampler;
    int resamplerRate = 0;
    int resamplerChannels = 0;
    int resamplerFormat = -1;
    QByteArray aacConfig;
};

AudioDecoder::AudioDecoder(int outputRate, int outputChannels, const MediaLimits &limits)
    : d(std::make_unique<State>())
    , m_limits(limits)
    , m_outputRate(outputRate)
    , m_outputChannels(outputChannels) {
    ff::installLog();
}

AudioDecoder::~AudioDecoder() = default;

void AudioDecoder::reset() {
    d->context.reset();
    d->resampler.reset();
    d->aacConfig.clear();
    m_format = -1;
}

// The codec stays open here, so the next tag of the same format goes on with it.
AudioDecoder::Result AudioDecoder::fail(const QString &why) {
    m_error = why;
    ++m_failures;
    // A frame that does not decode flushes the codec; what came from a header or a
    // configuration that cannot be trusted closes it, so the next good tag opens it afresh.
    if (d->context)
        avcodec_flush_buffers(d->context.get());
    qCDebug(lcMedia) << "audio:" << why;
    return Result::Failed;
}

// Closes the codec before calling fail, which then has nothing to flush. As the AAC configuration
// goes too, later AAC frames are skipped until a new one arrives.
AudioDecoder::Result AudioDecoder::refuse(const QString &why) {
    d->context.reset();
    d->resampler.reset();
    d->aacConfig.clear();
    m_format = -1;
    return fail(why);
}

// The old codec is dropped first and the new one is kept only once it has opened. A failure thus
// leaves no context and format -1, which makes the next tag try again.
bool AudioDecoder::open(int format, int sampleRate, int channels, int sampleBits) {
    d->context.reset();
    m_format = -1;
    const AVCodec *decoder = avcodec_find_decoder(codecIdFor(format, sampleBits));
    if (!decoder)
        return false;
    ff::CodecContextPtr context(avcodec_alloc_context3(decoder));
    if (!context)
        return false;
    context->sample_rate = sampleRate;
    av_channel_layout_default(&context->ch_layout, channels);
    // AAC frames in FLV carry no header of their own, so the decoder learns its setup from the
    // extradata, which has to be in place before avcodec_open2.
    if (format == flv::Aac && !d->aacConfig.isEmpty())
        ff::setExtradata(context.get(), reinterpret_cast<const uint8_t *>(d->aacConfig.constData()),
                         int(d->aacConfig.size()));
    if (avcodec_open2(context.get(), decoder, nullptr) < 0)
        return false;
    d->context = std::move(context);
    m_format = format;
    m_openRate = sampleRate;
    m_openChannels = channels;
    m_openBits = sampleBits;
    return true;
}

AudioDecoder::Result AudioDecoder::decode(QByteArrayView body, AudioBuffer *out) {
    if (body.size() > m_limits.maxAudioTagBytes)
        return fail(QStringLiteral("an audio tag of %1 bytes").arg(body.size()));
    const std::optional<flv::AudioTag> tag = flv::parseAudioTag(body);
    if (!tag)
        return fail(QStringLiteral("a truncated audio tag header"));
    if (codecIdFor(tag->format, tag->sampleBits) == AV_CODEC_ID_NONE)
        return fail(QStringLiteral("unknown %1").arg(flv::audioFormatName(tag->format)));

    int rate = tag->sampleRate;
    int channels = tag->channels;
    if (tag->format == flv::Aac) {
        // Packet type 0 holds the configuration and no sound. It reopens the codec even when one
        // is already running, so a stream can change its setup midway.
        if (tag->aacPacketType == 0) {
            int configRate = 0, configChannels = 0;
            if (tag->payload.size() > m_limits.maxConfigBytes ||
                !parseAacConfig(tag->payload, &configRate, &configChannels))
                return refuse(QStringLiteral("an invalid AAC configuration"));
            if (configRate < m_limits.minSampleRate || configRate > m_limits.maxSampleRate ||
                configChannels > m_limits.maxChannels)
                return refuse(QStringLiteral("AAC at %1 Hz with %2 channels")
                                  .arg(configRate)
                                  .arg(configChannels));
            // Stored before open, which hands it to the codec.
            d->aacConfig = tag->payload.toByteArray();
            if (!open(flv::Aac, configRate, configChannels, 16))
                return refuse(QStringLiteral("the AAC configuration does not open"));
            return Result::NoSound;
        }
        // Only type 1 holds frames. Those that arrive before a configuration are skipped and do
        // not count as failures.
        if (tag->aacPacketType != 1 || d->aacConfig.isEmpty())
            return Result::Skipped;
        // The header's rate and channel bits do not describe AAC, so the values the codec was
        // opened with are used.
        rate = m_openRate;
        channels = m_openChannels;
    }
    if (tag->payload.isEmpty())
        return Result::Skipped;

    // MP3 frames carry their own rate: the header's is only a hint, so it does not reopen.
    const bool mp3 = tag->format == flv::Mp3 || tag->format == flv::Mp3At8k;
    // For the other formats, a change of rate, channels or sample size reopens the codec. After
    // reset or refuse m_format is -1, so nothing matches and the codec is opened again.
    const bool sameCodec =
        m_format == tag->format && d->context &&
        (tag->format == flv::Aac || mp3 ||
         (m_openRate == rate && m_openChannels == channels && m_openBits == tag->sampleBits));
    if (!sameCodec && !open(tag->format, rate, channels, tag->sampleBits))
        return refuse(QStringLiteral("cannot open the %1 decoder at %2 Hz")
                          .arg(flv::audioFormatName(tag->format))
                          .arg(rate));

    if (!ff::fillPacket(d->packet.get(), tag->payload.data(), tag->payload.size()))
        return fail(QStringLiteral("out of memory"));
    int rc = avcodec_send_packet(d->context.get(), d->packet.get());
    if (rc < 0 && rc != AVERROR(EAGAIN))
        return fail(
            QStringLiteral("%1: %2").arg(flv::audioFormatName(tag->format), ff::errorText(rc)));

    out->sampleRate = m_outputRate;
    out->channels = m_outputChannels;
    bool got = false;
    // One packet can give no frame, one or several. EAGAIN is the normal end: the codec wants more
    // input.
    for (;;) {
        rc = avcodec_receive_frame(d->context.get(), d->frame.get());
        if (rc == AVERROR(EAGAIN) || rc == AVERROR_EOF)
            break;
        if (rc < 0)
            return fail(
                QStringLiteral("%1: %2").arg(flv::audioFormatName(tag->format), ff::errorText(rc)));
        AVFrame *frame = d->frame.get();
        const int frameRate = frame->sample_rate;
        const int frameChannels = frame->ch_layout.nb_channels;
        // Apart from the AAC configuration, this is where decode holds rate and channels against
        // the limits. For MP3 it is also where the real rate first shows.
        if (frameRate < m_limits.minSampleRate || frameRate > m_limits.maxSampleRate ||
            frameChannels < 1 || frameChannels > m_limits.maxChannels) {
            av_frame_unref(frame);
            return refuse(QStringLiteral("sound at %1 Hz with %2 channels")
                              .arg(frameRate)
                              .arg(frameChannels));
        }
        // Kept from frame to frame while the input stays the same, because it holds samples
        // between calls and a new one would break the sound at each border.
        if (!d->resampler || d->resamplerRate != frameRate ||
            d->resamplerChannels != frameChannels || d->resamplerFormat != frame->format) {
            SwrContext *swr = nullptr;
            AVChannelLayout outLayout;
            av_channel_layout_default(&outLayout, m_outputChannels);
            AVChannelLayout inLayout;
            av_channel_layout_default(&inLayout, frameChannels);
            const int made =
                swr_alloc_set_opts2(&swr, &outLayout, AV_SAMPLE_FMT_S16, m_outputRate, &inLayout,
                                    AVSampleFormat(frame->format), frameRate, 0, nullptr);
            d->resampler.reset(swr);
            if (made < 0 || swr_init(swr) < 0) {
                av_frame_unref(frame);
                return fail(QStringLiteral("no conversion from %1 Hz").arg(frameRate));
            }
            d->resamplerRate = frameRate;
            d->resamplerChannels = frameChannels;
            d->resamplerFormat = frame->format;
        }
        m_inputRate = frameRate;
        m_inputChannels = frameChannels;
        // This is an upper bound, so the buffer grows to it and is then cut to what was made. With
        // stereo output, room for 1024 frames adds 4096 bytes, and 1000 converted frames keep 4000
        // of them. A conversion error keeps none, but earlier samples stay.
        const int room = swr_get_out_samples(d->resampler.get(), frame->nb_samples);
        if (room > 0) {
            const qsizetype before = out->samples.size();
            out->samples.resize(before + qsizetype(room) * 2 * m_outputChannels);
            uint8_t *target = reinterpret_cast<uint8_t *>(out->samples.data() + before);
            const int converted =
                swr_convert(d->resampler.get(), &target, room,
                            const_cast<const uint8_t **>(frame->extended_data), frame->nb_samples);
            out->samples.resize(before + qsizetype(qMax(converted, 0)) * 2 * m_outputChannels);
            got = got || converted > 0;
        }
        av_frame_unref(frame);
    }
    // A codec with a delay can take a packet and give nothing yet, which is NoSound and not an
    // error.
    return got ? Result::Sound : Result::NoSound;
}

} // namespace media
