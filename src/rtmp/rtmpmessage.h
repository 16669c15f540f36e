#pragma once

#include "amflimits.h"

#include <QByteArray>
#include <QtGlobal>

namespace rtmp {

enum class MessageType : quint8 {
    SetChunkSize = 1,
    Abort = 2,
    Acknowledgement = 3,
    UserControl = 4,
    WindowAckSize = 5,
    SetPeerBandwidth = 6,
    Audio = 8,
    Video = 9,
    DataAmf3 = 15,
    SharedObjectAmf3 = 16,
    CommandAmf3 = 17,
    DataAmf0 = 18,
    SharedObjectAmf0 = 19,
    CommandAmf0 = 20,
    Aggregate = 22,
};

// Chunk stream ids the writer uses when a message does not name one. Protocol control must
// travel on chunk stream 2; the others follow the usual choice of players.
namespace ChunkStream {
constexpr quint32 Control = 2;
constexpr quint32 Command = 3;
constexpr quint32 Audio = 4;
constexpr quint32 Data = 5;
constexpr quint32 Video = 6;
} // namespace ChunkStream

// One whole message of the chunk stream, as it was reassembled or as it is to be chunked.
struct RtmpMessage {
    quint8 type = 0;
    quint32 timestamp = 0;     // milliseconds, absolute (deltas are resolved by the reader)
    quint32 streamId = 0;      // message stream id; 0 is the connection itself
    quint32 chunkStreamId = 0; // 0: let the writer choose from the type
    QByteArray payload;

    MessageType messageType() const { return MessageType(type); }
    bool isCommand() const { return type == 20 || type == 17; }
    bool isData() const { return type == 18 || type == 15; }
    bool isSharedObject() const { return type == 19 || type == 16; }
    bool isMedia() const { return type == 8 || type == 9; }
    bool isProtocolControl() const { return type >= 1 && type <= 6; }
};

// Hard limits on what a peer may make us hold. Exceeding one ends the session with an error.
struct RtmpLimits {
    // Largest SetChunkSize accepted from the peer: any size the protocol allows, since a chunk
    // is held only as its bytes arrive and the caps below bound what it can make us hold.
    quint32 maxChunkSize = 0x7fffffff;
    quint32 maxMessageLength = 8u << 20;  // largest single message
    qint64 maxBufferedBytes = 16ll << 20; // partial messages across all chunk streams
    int maxChunkStreams = 64;             // chunk streams with state at once
    AmfLimits amf = defaultAmfLimits();   // for commands, data and shared objects

    // Tighter than the AMF defaults: a message is at most a few megabytes, and what its
    // references expand to should stay within a small multiple of that.
    static AmfLimits defaultAmfLimits() {
        AmfLimits limits;
        limits.maxTotalBytes = 64 << 20;
        limits.maxTotalValues = 1 << 18;
        return limits;
    }
};

} // namespace rtmp
