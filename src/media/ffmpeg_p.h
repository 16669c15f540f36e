#pragma once

// Ownership of FFmpeg's objects, for the codec classes only.
extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/audio_fifo.h>
#include <libavutil/channel_layout.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include <QString>

#include <climits>
#include <memory>

namespace media::ff {

struct CodecContextDeleter {
    void operator()(AVCodecContext *c) const { avcodec_free_context(&c); }
};
struct FrameDeleter {
    void operator()(AVFrame *f) const { av_frame_free(&f); }
};
struct PacketDeleter {
    void operator()(AVPacket *p) const { av_packet_free(&p); }
};
struct SwsDeleter {
    void operator()(SwsContext *s) const { sws_freeContext(s); }
};
struct SwrDeleter {
    void operator()(SwrContext *s) const { swr_free(&s); }
};
struct FifoDeleter {
    void operator()(AVAudioFifo *f) const { av_audio_fifo_free(f); }
};

using CodecContextPtr = std::unique_ptr<AVCodecContext, CodecContextDeleter>;
using FramePtr = std::unique_ptr<AVFrame, FrameDeleter>;
using PacketPtr = std::unique_ptr<AVPacket, PacketDeleter>;
using SwsPtr = std::unique_ptr<SwsContext, SwsDeleter>;
using SwrPtr = std::unique_ptr<SwrContext, SwrDeleter>;
using FifoPtr = std::unique_ptr<AVAudioFifo, FifoDeleter>;

// The scaler for these sizes and formats: the one given when it already is, otherwise a new one
// (the one given is freed either way); null when swscale cannot convert.
inline SwsPtr cachedScaler(SwsPtr scaler, int srcWidth, int srcHeight, AVPixelFormat srcFormat,
                           int dstWidth, int dstHeight, AVPixelFormat dstFormat, int flags) {
    return SwsPtr(sws_getCachedContext(scaler.release(), srcWidth, srcHeight, srcFormat, dstWidth,
                                       dstHeight, dstFormat, flags, nullptr, nullptr, nullptr));
}

// Sends FFmpeg's own messages to our log (debug level); every codec class calls it first.
void installLog();

inline QString errorText(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return QString::fromUtf8(text);
}

// Copies bytes into a codec's extradata, with the padding FFmpeg's readers expect.
inline bool setExtradata(AVCodecContext *context, const uint8_t *data, int size) {
    av_freep(&context->extradata);
    context->extradata_size = 0;
    if (size <= 0)
        return true;
    context->extradata =
        static_cast<uint8_t *>(av_mallocz(size_t(size) + AV_INPUT_BUFFER_PADDING_SIZE));
    if (!context->extradata)
        return false;
    memcpy(context->extradata, data, size_t(size));
    context->extradata_size = size;
    return true;
}

// The packet keeps its own padded copy: FFmpeg's bit readers may look past the end. The
// packet's buffer is written over when the decoder no longer holds it and it is big enough,
// so a stream costs no allocation per packet.
inline bool fillPacket(AVPacket *packet, const char *data, qsizetype size) {
    if (size < 0 || size > INT_MAX - AV_INPUT_BUFFER_PADDING_SIZE)
        return false;
    const size_t needed = size_t(size) + AV_INPUT_BUFFER_PADDING_SIZE;
    AVBufferRef *buffer = packet->buf;
    packet->buf = nullptr;
    av_packet_unref(packet); // side data and fields back to their defaults
    if (buffer && (!av_buffer_is_writable(buffer) || buffer->size < needed))
        av_buffer_unref(&buffer);
    if (!buffer) {
        // Some room to grow, so that a slightly larger packet does not allocate again.
        buffer = av_buffer_alloc(needed + needed / 4);
        if (!buffer)
            return false;
    }
    packet->buf = buffer;
    packet->data = buffer->data;
    packet->size = int(size);
    if (size > 0)
        memcpy(packet->data, data, size_t(size));
    memset(packet->data + size, 0, AV_INPUT_BUFFER_PADDING_SIZE);
    return true;
}

} // namespace media::ff
