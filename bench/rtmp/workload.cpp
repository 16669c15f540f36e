/*
 * Builds the same messages on every run: the seed is fixed and all bodies draw from one generator,
 * so reordering the calls changes their bytes.
 */
#include "workload.h"

#include <random>

std::vector<WorkloadMessage> makeWorkload() {
    std::mt19937 random(1935);
    // `size` must be at least 1, as the first byte is set apart from the random rest.
    auto body = [&](std::uint8_t first, std::size_t size) {
        std::string s(size, '\0');
        s[0] = char(first);
        for (std::size_t i = 1; i < size; ++i)
            s[i] = char(random());
        return s;
    };
    std::vector<WorkloadMessage> messages;
    for (std::uint32_t frame = 0; frame < 600; ++frame) {
        const std::uint32_t t = frame * 100;
        const bool key = frame % 10 == 0;
        // Sorenson H.263 (codec 2), key or inter frame; Nellymoser audio (format 6)
        messages.push_back({9, t, 6, body(key ? 0x12 : 0x22, key ? 16000 : 3000)});
        // Offsets 10 and 60 keep audio 50 ms apart across frames: 10, 60, 110.
        messages.push_back({8, t + 10, 4, body(0x62, 180)});
        messages.push_back({8, t + 60, 4, body(0x62, 180)});
    }
    return messages;
}

std::size_t payloadBytes(const std::vector<WorkloadMessage> &messages) {
    std::size_t total = 0;
    for (const WorkloadMessage &m : messages)
        total += m.payload.size();
    return total;
}
