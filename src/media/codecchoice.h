#pragma once

#include <QSize>

namespace media {

// What we publish: Sorenson H.263 with Nellymoser, which every peer of ours plays, or H.264
// with AAC.
enum class VideoCodec { SorensonH263, H264 };
enum class AudioCodec { Nellymoser, Aac };

struct VideoEncoderSettings {
    VideoCodec codec = VideoCodec::SorensonH263;
    QSize size{192, 162};
    int fps = 10;
    // Bytes a second the video may use; 0 for no cap.
    int bandwidth = 32768;
    // 0 lets the picture quality vary so that the bandwidth holds; 1 (worst) to 100 (best)
    // keeps a fixed quality whatever it costs.
    int quality = 0;
    // A key frame every this many frames, so that a late player starts within a second or two.
    int keyFrameInterval = 20;
};

} // namespace media
