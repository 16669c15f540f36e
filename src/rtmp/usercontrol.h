#pragma once

#include "rtmperror.h"
#include "rtmpmessage.h"

namespace rtmp {

// User control message (type 4): an event type and its data. The session answers PingRequest
// with PingResponse itself; the other events reach the session's listeners.
class UserControl {
public:
    enum Event : quint16 {
        StreamBegin = 0,
        StreamEof = 1,
        StreamDry = 2,
        SetBufferLength = 3,
        StreamIsRecorded = 4,
        PingRequest = 6,
        PingResponse = 7,
    };

    Event event = StreamBegin;
    quint32 value = 0;        // stream id, or the ping timestamp
    quint32 bufferLength = 0; // milliseconds, SetBufferLength only

    static UserControl streamBegin(quint32 streamId) { return {StreamBegin, streamId, 0}; }
    static UserControl streamEof(quint32 streamId) { return {StreamEof, streamId, 0}; }
    static UserControl setBufferLength(quint32 streamId, quint32 ms) {
        return {SetBufferLength, streamId, ms};
    }
    static UserControl pingRequest(quint32 time) { return {PingRequest, time, 0}; }
    static UserControl pingResponse(quint32 time) { return {PingResponse, time, 0}; }

    RtmpMessage encode() const;
    // Unknown event types decode with their first 4 data bytes in `value`.
    static RtmpStatus decode(const RtmpMessage &message, UserControl &out);
};

} // namespace rtmp
