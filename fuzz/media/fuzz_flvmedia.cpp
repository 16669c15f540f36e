// Input: records of one kind byte (bit 0: audio, bit 1: the shared decoder), a two-byte
// big-endian length and that many bytes of tag body (cut short at the end of the input).
//
// The decoders live across inputs, as a player's do across a long stream, and most records go to
// a decoder of their own codec: opening an H.264 or AAC decoder for every input, or every time
// the codec id changes, would cost far more than the decoding. Records with bit 1 go to one
// shared decoder, which sees codecs change under it. Small picture limits keep a run quick and
// make a "huge" picture one that the limits refuse.
#include "audiodecoder.h"
#include "flvmedia.h"
#include "videodecoder.h"

#include <QByteArray>
#include <QImage>

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>

// The codecs allocate and free large buffers on every reopen; with ASan's default quarantine
// each of them lands on fresh pages. The decoders' state is meant to outlive an input, so the
// leak check (which takes it for a leak on every run that grows it) is off too.
extern "C" const char *__asan_default_options() {
    return "quarantine_size_mb=16:detect_leaks=0";
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static const media::MediaLimits limits = [] {
        media::MediaLimits l;
        l.maxWidth = 320;
        l.maxHeight = 240;
        return l;
    }();
    static media::VideoDecoder sharedVideo(limits);
    static media::AudioDecoder sharedAudio(8000, 1, limits);
    static std::array<std::unique_ptr<media::VideoDecoder>, 16> videos;
    static std::array<std::unique_ptr<media::AudioDecoder>, 16> audios;
    // Longer inputs only repeat what short ones reach, at many times the cost.
    size = size < 4096 ? size : 4096;
    size_t at = 0;
    int records = 0;
    while (at + 3 <= size && records++ < 16) {
        const bool isVideo = (data[at] & 1) == 0;
        const bool shared = data[at] & 2;
        const size_t length = (size_t(data[at + 1]) << 8) | data[at + 2];
        at += 3;
        const size_t take = length < size - at ? length : size - at;
        const QByteArray body(reinterpret_cast<const char *>(data + at), qsizetype(take));
        at += take;
        const int id =
            body.isEmpty() ? 0 : (isVideo ? quint8(body.at(0)) & 0x0f : quint8(body.at(0)) >> 4);
        if (isVideo) {
            media::flv::parseVideoTag(body);
            if (!videos[id])
                videos[id] = std::make_unique<media::VideoDecoder>(limits);
            media::VideoDecoder &video = shared ? sharedVideo : *videos[id];
            QImage picture;
            if (video.decode(body, &picture) == media::VideoDecoder::Result::Picture &&
                (picture.width() > limits.maxWidth || picture.height() > limits.maxHeight))
                __builtin_trap();
        } else {
            media::flv::parseAudioTag(body);
            if (!audios[id])
                audios[id] = std::make_unique<media::AudioDecoder>(8000, 1, limits);
            media::AudioDecoder &audio = shared ? sharedAudio : *audios[id];
            media::AudioBuffer sound;
            audio.decode(body, &sound);
            if (sound.channels != 0 && sound.channels != 1)
                __builtin_trap();
        }
    }
    return 0;
}
