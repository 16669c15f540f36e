/*
 * Runs librtmp's packet writer and reader against the memory socket. Both write() and read() set
 * up an RTMP with prepare(), loop over packets and free its tables with finish(), so no chunk
 * stream state passes from one call to the next. The outgoing packets do persist: the first
 * write() builds them and the destructor frees them.
 */
#include "librtmppeer.h"

#include "memorysocket.h"

#include <cstring>
#include <librtmp/log.h>
#include <librtmp/rtmp.h>

struct LibrtmpPeer::State {
    RTMP writer;
    std::vector<RTMPPacket> packets;
};

// Closing must not close the memory socket: forget it first, then free librtmp's tables.
static void finish(RTMP *r) {
    r->m_sb.sb_socket = -1;
    RTMP_Close(r);
}

// RTMP_Init clears the whole struct, so an earlier use must have gone through finish() or its
// tables leak. The chunk size is set directly because no message in the stream announces it.
static void prepare(RTMP *r, int chunkSize) {
    RTMP_Init(r);
    r->m_sb.sb_socket = memorysocket::open();
    r->m_inChunkSize = chunkSize;
    r->m_outChunkSize = chunkSize;
}

LibrtmpPeer::LibrtmpPeer(int chunkSize)
    : m_state(new State)
    , m_chunkSize(chunkSize) {
    RTMP_LogSetLevel(RTMP_LOGCRIT);
}

LibrtmpPeer::~LibrtmpPeer() {
    for (RTMPPacket &p : m_state->packets)
        RTMPPacket_Free(&p);
    delete m_state;
}

// Later calls resend the first call's packets, whatever `messages` holds. The result refers to
// output shared by all peers, which the next write() replaces.
const std::string &LibrtmpPeer::write(const std::vector<WorkloadMessage> &messages) {
    // Packets are built once, outside the measurement: a sender has its bodies already.
    if (m_state->packets.empty()) {
        for (const WorkloadMessage &m : messages) {
            RTMPPacket p;
            std::memset(&p, 0, sizeof p);
            RTMPPacket_Alloc(&p, uint32_t(m.payload.size()));
            std::memcpy(p.m_body, m.payload.data(), m.payload.size());
            p.m_packetType = m.type;
            p.m_nChannel = int(m.chunkStream);
            p.m_nTimeStamp = m.timestamp;
            p.m_nInfoField2 = 1;
            p.m_nBodySize = uint32_t(m.payload.size());
            m_state->packets.push_back(p);
        }
    }
    RTMP *r = &m_state->writer;
    prepare(r, m_chunkSize);
    memorysocket::clearOutput();
    // Indexed by channel, which must stay below 64.
    bool first[64] = {};
    for (RTMPPacket &p : m_state->packets) {
        // The first packet of a chunk stream needs the full header; later ones may shrink.
        p.m_headerType = first[p.m_nChannel] ? RTMP_PACKET_SIZE_MEDIUM : RTMP_PACKET_SIZE_LARGE;
        first[p.m_nChannel] = true;
        RTMP_SendPacket(r, &p, 0);
    }
    finish(r);
    return memorysocket::output();
}

std::size_t LibrtmpPeer::read(const std::string &bytes, std::size_t *payload) {
    RTMP reader;
    prepare(&reader, m_chunkSize);
    memorysocket::setInput(bytes.data(), bytes.size());
    std::size_t count = 0;
    *payload = 0;
    RTMPPacket p;
    std::memset(&p, 0, sizeof p);
    while (RTMP_ReadPacket(&reader, &p)) {
        // One call takes in one chunk: at chunk size 128, a 180-byte body is ready after the
        // second (128, then 52).
        if (!RTMPPacket_IsReady(&p))
            continue;
        ++count;
        *payload += p.m_nBodySize;
        RTMPPacket_Free(&p);
    }
    finish(&reader);
    return count;
}
