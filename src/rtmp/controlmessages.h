#pragma once

#include "rtmperror.h"
#include "rtmpmessage.h"

namespace rtmp {

// Protocol control messages (types 1, 2, 3, 5, 6): one small class each, encoder and decoder
// side by side. They always travel on chunk stream 2, message stream 0.

class SetChunkSize {
public:
    quint32 size = 128;
    RtmpMessage encode() const;
    static RtmpStatus decode(const RtmpMessage &message, SetChunkSize &out);
};

class AbortMessage {
public:
    quint32 chunkStreamId = 0;
    RtmpMessage encode() const;
    static RtmpStatus decode(const RtmpMessage &message, AbortMessage &out);
};

class Acknowledgement {
public:
    quint32 sequenceNumber = 0; // bytes received so far, modulo 2^32
    RtmpMessage encode() const;
    static RtmpStatus decode(const RtmpMessage &message, Acknowledgement &out);
};

class WindowAckSize {
public:
    quint32 size = 2500000;
    RtmpMessage encode() const;
    static RtmpStatus decode(const RtmpMessage &message, WindowAckSize &out);
};

class SetPeerBandwidth {
public:
    enum LimitType : quint8 { Hard = 0, Soft = 1, Dynamic = 2 };
    quint32 size = 2500000;
    LimitType limitType = Dynamic;
    RtmpMessage encode() const;
    static RtmpStatus decode(const RtmpMessage &message, SetPeerBandwidth &out);
};

} // namespace rtmp
