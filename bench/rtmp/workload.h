#pragma once

#include <cstdint>
#include <string>
#include <vector>

// A minute of a live camera stream as the chunk stream carries it: ten video frames a second
// (a 16 kB key frame each second, 3 kB between) and twenty small audio frames a second, with
// the timestamps, stream id and chunk streams a publisher uses.
struct WorkloadMessage {
    std::uint8_t type; // 8 audio, 9 video
    std::uint32_t timestamp;
    std::uint32_t chunkStream;
    std::string payload;
};

std::vector<WorkloadMessage> makeWorkload();
std::size_t payloadBytes(const std::vector<WorkloadMessage> &messages);
