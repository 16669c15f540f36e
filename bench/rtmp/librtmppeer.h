#pragma once

#include "workload.h"

#include <string>

// librtmp's packet writer and reader on the same messages, through the memory socket.
class LibrtmpPeer {
public:
    explicit LibrtmpPeer(int chunkSize);
    ~LibrtmpPeer();
    LibrtmpPeer(const LibrtmpPeer &) = delete;
    LibrtmpPeer &operator=(const LibrtmpPeer &) = delete;

    // Serialises every message; returns the chunk stream bytes.
    const std::string &write(const std::vector<WorkloadMessage> &messages);
    // Parses a chunk stream; returns the number of whole messages and their payload bytes.
    std::size_t read(const std::string &bytes, std::size_t *payload);

private:
    struct State;
    State *m_state;
    int m_chunkSize;
};
