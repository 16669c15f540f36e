#pragma once

#include <QString>

namespace mediabench {

// CPU seconds to play a whole file's tags: ours through StreamPlayer, and ffmpeg's decoding
// the same file into the same pictures and sound, to a null output.
double ourPlaybackCpu(const QString &file);
double ffmpegPlaybackCpu(const QString &file);

} // namespace mediabench
