#pragma once

#include <QtGlobal>

namespace media {

// Bounds on what a peer's stream may make us allocate. A tag, a configuration or a picture past
// them is refused before it reaches a codec (or, for sizes only the codec knows, right after),
// and the decoder starts over from the next key frame.
struct MediaLimits {
    int maxWidth = 1920;
    int maxHeight = 1920;
    qsizetype maxVideoTagBytes = 2 * 1024 * 1024;
    qsizetype maxAudioTagBytes = 64 * 1024;
    // AVC decoder configuration and AAC AudioSpecificConfig.
    qsizetype maxConfigBytes = 4096;
    int minSampleRate = 4000;
    int maxSampleRate = 96000;
    int maxChannels = 8;
};

inline constexpr MediaLimits defaultMediaLimits{};

} // namespace media
