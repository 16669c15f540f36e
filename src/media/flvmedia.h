#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <optional>

namespace media {

// The first bytes of FLV audio and video tag bodies, as RTMP carries them: what a peer says
// about its frames before the codec sees a byte. Parsing never reads past the body.
namespace flv {

enum VideoCodec : int {
    SorensonH263 = 2,
    ScreenVideo = 3,
    Vp6 = 4,
    Vp6Alpha = 5,
    ScreenVideo2 = 6,
    Avc = 7,
};

enum VideoFrameType : int {
    KeyFrame = 1,
    InterFrame = 2,
    DisposableFrame = 3,
    GeneratedKeyFrame = 4,
    InfoFrame = 5,
};

enum AudioFormat : int {
    PcmPlatform = 0,
    Adpcm = 1,
    Mp3 = 2,
    PcmLittleEndian = 3,
    Nellymoser16k = 4,
    Nellymoser8k = 5,
    Nellymoser = 6,
    G711ALaw = 7,
    G711MuLaw = 8,
    Aac = 10,
    Speex = 11,
    Mp3At8k = 14,
};

struct VideoTag {
    int codec = 0;
    int frameType = 0;
    bool keyFrame = false;
    // AVC: 0 for the decoder configuration, 1 for pictures, 2 for the end of the sequence.
    int avcPacketType = -1;
    qint32 compositionTime = 0;
    // VP6: the width and height cut off the coded picture (high and low nibble).
    quint8 vp6Adjustment = 0;
    // What the codec gets: the bytes after the header.
    QByteArrayView payload;
};

struct AudioTag {
    int format = 0;
    // The rates the header can name: 5512, 11025, 22050, 44100, or the rate a format implies.
    int sampleRate = 0;
    int channels = 1;
    int sampleBits = 16;
    // AAC: 0 for the AudioSpecificConfig, 1 for raw frames.
    int aacPacketType = -1;
    QByteArrayView payload;
};

// Empty when the body is too short for its own header. The views point into body.
std::optional<VideoTag> parseVideoTag(QByteArrayView body);
std::optional<AudioTag> parseAudioTag(QByteArrayView body);

QString videoCodecName(int codec);
QString audioFormatName(int format);

// Headers for the tags we send.
QByteArray videoHeader(int codec, bool keyFrame);
QByteArray avcHeader(bool keyFrame, int packetType, qint32 compositionTime = 0);
// One byte: format, rate, 16-bit samples, mono or stereo.
char audioHeader(int format, int sampleRate, int channels);

} // namespace flv
} // namespace media
