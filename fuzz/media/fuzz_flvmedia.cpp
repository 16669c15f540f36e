// Input: records of one kind byte (even: video, odd: audio), a two-byte big-endian length and
// that many bytes of tag body (cut short at the end of the input). Each input gets fresh
// decoders with small picture limits, so that a run stays quick and a "huge" picture is one the
// limits refuse.
#include "audiodecoder.h"
#include "flvmedia.h"
#include "videodecoder.h"

#include <QByteArray>
#include <QImage>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    media::MediaLimits limits;
    limits.maxWidth = 640;
    limits.maxHeight = 480;
    media::VideoDecoder video(limits);
    media::AudioDecoder audio(22050, 1, limits);
    size_t at = 0;
    int records = 0;
    while (at + 3 <= size && records++ < 16) {
        const bool isVideo = (data[at] & 1) == 0;
        const size_t length = (size_t(data[at + 1]) << 8) | data[at + 2];
        at += 3;
        const size_t take = length < size - at ? length : size - at;
        const QByteArray body(reinterpret_cast<const char *>(data + at), qsizetype(take));
        at += take;
        if (isVideo) {
            media::flv::parseVideoTag(body);
            QImage picture;
            if (video.decode(body, &picture) == media::VideoDecoder::Result::Picture &&
                (picture.width() > limits.maxWidth || picture.height() > limits.maxHeight))
                __builtin_trap();
        } else {
            media::flv::parseAudioTag(body);
            media::AudioBuffer sound;
            audio.decode(body, &sound);
            if (sound.channels != 0 && sound.channels != 1)
                __builtin_trap();
        }
    }
    return 0;
}
