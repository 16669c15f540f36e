#pragma once

#include <QByteArray>

namespace rtmp {

// What the first bytes of an FLV audio or video tag body say about the frame.
namespace mediaframe {

enum VideoCodec { SorensonH263 = 2, ScreenVideo = 3, Vp6 = 4, Vp6Alpha = 5, Avc = 7 };
enum AudioFormat {
    Mp3 = 2,
    Nellymoser16k = 4,
    Nellymoser8k = 5,
    Nellymoser = 6,
    Aac = 10,
    Speex = 11
};

inline int videoCodec(const QByteArray &body) {
    return body.isEmpty() ? -1 : quint8(body.at(0)) & 0x0f;
}

inline int audioFormat(const QByteArray &body) {
    return body.isEmpty() ? -1 : quint8(body.at(0)) >> 4;
}

// The AVC decoder configuration, which every player needs before the first frame.
inline bool isVideoHeader(const QByteArray &body) {
    return body.size() >= 2 && videoCodec(body) == Avc && body.at(1) == 0;
}

// The AAC audio specific configuration.
inline bool isAudioHeader(const QByteArray &body) {
    return body.size() >= 2 && audioFormat(body) == Aac && body.at(1) == 0;
}

inline bool isKeyFrame(const QByteArray &body) {
    return !body.isEmpty() && (quint8(body.at(0)) >> 4) == 1 && !isVideoHeader(body);
}

} // namespace mediaframe
} // namespace rtmp
