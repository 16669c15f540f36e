/*
 * Converts captured samples to FLV audio tags in three steps: a resampler brings them to the
 * codec's rate and sample format, a fifo collects them, and each full codec frame in it is
 * encoded. Until open has succeeded, encode returns nothing. Times are counted in samples from the
 * start of a run, so small jitter in the capture timestamps does not reach the tags. A large jump
 * starts a new run with an empty fifo.
 */
#include "audioencoder.h"

#include "ffmpeg_p.h"
#include "flvmedia.h"
#include "medialog.h"

namespace media {
namespace {

// Input later than this after where the samples so far would end starts a new run.
constexpr qint64 maxGapMs = 500;

} // namespace

struct AudioEncoder::State {
    ff::CodecContextPtr context;
    ff::FramePtr frame{av_frame_alloc()};
    ff::PacketPtr packet{av_packet_alloc()};
    ff::SwrPtr resampler;
    ff::FifoPtr fifo;
    int inputRate = 0;
    int inputChannels = 0;
    bool started = false;
    qint64 baseMs = 0;
    qint64 samplesOut = 0; // at the codec's rate, since baseMs
    qint64 inputSince = 0; // input samples since baseMs, at the input rate
};

AudioEncoder::AudioEncoder()
    : d(std::make_unique<State>()) {
    ff::installLog();
}

AudioEncoder::~AudioEncoder() = default;

bool AudioEncoder::isOpen() const {
    return d->context != nullptr;
}

int AudioEncoder::sampleRate() const {
    return d->context ? d->context->sample_rate : 0;
}

bool AudioEncoder::open(AudioCodec codec, QString *error) {
    d->context.reset();
    d->resampler.reset();
    // Makes the next encode call start a new run and build a resampler for whatever input it gets.
    d->started = false;
    m_config.clear();
    m_codec = codec;
    const auto failed = [error](const QString &why) {
        if (error)
            *error = why;
        qCWarning(lcMedia) << "audio encoder:" << why;
        return false;
    };
    const bool aac = codec == AudioCodec::Aac;
    const AVCodec *encoder = avcodec_find_encoder(aac ? AV_CODEC_ID_AAC : AV_CODEC_ID_NELLYMOSER);
    if (!encoder)
        return failed(QStringLiteral("no %1 encoder").arg(aac ? "AAC" : "Nellymoser"));
    ff::CodecContextPtr context(avcodec_alloc_context3(encoder));
    context->sample_rate = aac ? 44100 : 11025;
    // Both formats are 32-bit float, planar for AAC and interleaved for Nellymoser. In mono the
    // two have the same layout, which lets encode treat them alike.
    context->sample_fmt = aac ? AV_SAMPLE_FMT_FLTP : AV_SAMPLE_FMT_FLT;
    av_channel_layout_default(&context->ch_layout, 1);
    context->time_base = AVRational{1, context->sample_rate};
    if (aac) {
        context->bit_rate = 48000;
        // Makes the encoder put its configuration into extradata, from which the tag below is
        // built.
        context->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    }
    const int rc = avcodec_open2(context.get(), encoder, nullptr);
    if (rc < 0)
        return failed(QStringLiteral("cannot open the encoder: %1").arg(ff::errorText(rc)));
    if (aac) {
        // The header byte, packet type 0 for a configuration, then the configuration itself. The
        // frames that encode makes carry type 1 instead.
        m_config =
            QByteArray(1, flv::audioHeader(flv::Aac, 44100, 1)) + char(0) +
            QByteArray(reinterpret_cast<const char *>(context->extradata), context->extradata_size);
    }
    // Room for four codec frames to begin with; writing more makes the fifo grow.
    d->fifo.reset(av_audio_fifo_alloc(context->sample_fmt, 1, context->frame_size * 4));
    d->frame->format = context->sample_fmt;
    d->frame->nb_samples = context->frame_size;
    d->frame->sample_rate = context->sample_rate;
    av_channel_layout_copy(&d->frame->ch_layout, &context->ch_layout);
    if (!d->fifo || av_frame_get_buffer(d->frame.get(), 0) < 0)
        return failed(QStringLiteral("out of memory"));
    // Stored last, so isOpen is true only after every step has worked.
    d->context = std::move(context);
    return true;
}

QList<EncodedTag> AudioEncoder::encode(const AudioBuffer &input) {
    QList<EncodedTag> tags;
    AVCodecContext *context = d->context.get();
    if (!context || input.frames() == 0 || input.sampleRate < 1000 || input.sampleRate > 192000 ||
        input.channels < 1 || input.channels > 8)
        return tags;
    const int rate = context->sample_rate;
    if (d->started && d->inputRate > 0) {
        // Where the next buffer should begin. With a base of 1000 ms and 44100 samples taken at
        // 44100 Hz this is 2000: a buffer stamped 2400 goes on with the run, one stamped 2600
        // starts a new one. A jump backwards counts as well.
        const qint64 expected = d->baseMs + d->inputSince * 1000 / d->inputRate;
        if (qAbs(input.timestampMs - expected) > maxGapMs)
            d->started = false;
    }
    if (!d->started || input.sampleRate != d->inputRate || input.channels != d->inputChannels) {
        if (!d->started) {
            // Samples left from the old run would otherwise open the new one and shift its sound
            // against the new base.
            av_audio_fifo_reset(d->fifo.get());
            d->baseMs = input.timestampMs;
            d->samplesOut = 0;
            d->inputSince = 0;
            d->started = true;
        }
        SwrContext *swr = nullptr;
        AVChannelLayout inLayout;
        av_channel_layout_default(&inLayout, input.channels);
        if (swr_alloc_set_opts2(&swr, &context->ch_layout, context->sample_fmt, rate, &inLayout,
                                AV_SAMPLE_FMT_S16, input.sampleRate, 0, nullptr) < 0 ||
            swr_init(swr) < 0) {
            swr_free(&swr);
            return tags;
        }
        d->resampler.reset(swr);
        d->inputRate = input.sampleRate;
        d->inputChannels = input.channels;
    }
    d->inputSince += input.frames();

    const int room = swr_get_out_samples(d->resampler.get(), int(input.frames()));
    // Four bytes for each mono float sample. The room is an upper bound, and only the samples
    // really made go into the fifo.
    QByteArray converted(qsizetype(qMax(room, 0)) * 4, Qt::Uninitialized);
    uint8_t *target = reinterpret_cast<uint8_t *>(converted.data());
    const uint8_t *source = reinterpret_cast<const uint8_t *>(input.samples.constData());
    const int made = swr_convert(d->resampler.get(), &target, room, &source, int(input.frames()));
    if (made > 0) {
        void *planes[1] = {converted.data()};
        av_audio_fifo_write(d->fifo.get(), planes, made);
    }

    const int frameSize = context->frame_size;
    const char header =
        flv::audioHeader(m_codec == AudioCodec::Aac ? flv::Aac : flv::Nellymoser, rate, 1);
    // Less than a full frame stays in the fifo for the next call, so a short buffer may give no
    // tag at all.
    while (av_audio_fifo_size(d->fifo.get()) >= frameSize) {
        // The encoder may still hold a reference to the last frame's data, which must not be
        // overwritten.
        if (av_frame_make_writable(d->frame.get()) < 0)
            break;
        av_audio_fifo_read(d->fifo.get(), reinterpret_cast<void **>(d->frame->data), frameSize);
        d->frame->pts = d->samplesOut;
        // Taken from the running total, so rounding does not add up. At 11025 Hz with frames of
        // 256 samples, the third starts at 512 * 1000 / 11025 = 46 ms.
        const qint64 frameMs = d->baseMs + d->samplesOut * 1000 / rate;
        d->samplesOut += frameSize;
        if (avcodec_send_frame(context, d->frame.get()) < 0)
            break;
        while (avcodec_receive_packet(context, d->packet.get()) == 0) {
            EncodedTag tag;
            tag.timestampMs = frameMs;
            tag.keyFrame = true;
            tag.body.reserve(d->packet->size + 2);
            tag.body.append(header);
            if (m_codec == AudioCodec::Aac)
                tag.body.append(char(1));
            tag.body.append(reinterpret_cast<const char *>(d->packet->data), d->packet->size);
            tags.append(tag);
            av_packet_unref(d->packet.get());
        }
    }
    return tags;
}

} // namespace media
