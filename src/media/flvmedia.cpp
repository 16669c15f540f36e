/*
 * Splits FLV audio and video tag bodies into header fields and codec payload, and builds the same
 * headers for sending. The parsers check the length before they read past the first byte, and
 * return a view rather than a copy, so the body's bytes must outlive the parsed tag. Codecs and
 * formats they do not know still parse, with everything after the first byte as payload.
 */
#include "flvmedia.h"

namespace media::flv {
namespace {

constexpr int headerRates[4] = {5512, 11025, 22050, 44100};

// Gives the index in headerRates, rounding down between entries: 16000 gives 1, the entry for
// 11025.
int rateFlag(int sampleRate) {
    if (sampleRate >= 44100)
        return 3;
    if (sampleRate >= 22050)
        return 2;
    if (sampleRate >= 11025)
        return 1;
    return 0;
}

} // namespace

std::optional<VideoTag> parseVideoTag(QByteArrayView body) {
    if (body.isEmpty())
        return std::nullopt;
    VideoTag tag;
    // The high four bits are the frame type and the low four the codec, so 0x17 is a key frame (1)
    // of AVC (7).
    const quint8 first = quint8(body.at(0));
    tag.codec = first & 0x0f;
    tag.frameType = first >> 4;
    tag.keyFrame = tag.frameType == KeyFrame || tag.frameType == GeneratedKeyFrame;
    qsizetype offset = 1;
    // Handled before the codec switch because an info frame has no codec header: a one-byte body
    // is valid here even if its codec bits say AVC.
    if (tag.frameType == InfoFrame) {
        tag.payload = body.sliced(offset);
        return tag;
    }
    switch (tag.codec) {
    case Vp6:
    case Vp6Alpha:
        if (body.size() < 2)
            return std::nullopt;
        tag.vp6Adjustment = quint8(body.at(1));
        offset = 2;
        break;
    case Avc: {
        if (body.size() < 5)
            return std::nullopt;
        tag.avcPacketType = quint8(body.at(1));
        // A signed 24-bit offset in milliseconds.
        qint32 cts = (quint8(body.at(2)) << 16) | (quint8(body.at(3)) << 8) | quint8(body.at(4));
        // Extends the sign from 24 to 32 bits: the bytes ff ff d8 read as 0xffffd8, and
        // subtracting 0x1000000 gives -40.
        if (cts & 0x800000)
            cts -= 0x1000000;
        tag.compositionTime = cts;
        offset = 5;
        break;
    }
    default:
        break;
    }
    tag.payload = body.sliced(offset);
    return tag;
}

std::optional<AudioTag> parseAudioTag(QByteArrayView body) {
    if (body.isEmpty())
        return std::nullopt;
    AudioTag tag;
    // From the top: four bits of format, two of rate, one of sample size, one for stereo. So 0x2e
    // is MP3 (2), 44100 Hz, 16 bits, mono.
    const quint8 first = quint8(body.at(0));
    tag.format = first >> 4;
    tag.sampleRate = headerRates[(first >> 2) & 3];
    tag.sampleBits = (first & 2) ? 16 : 8;
    tag.channels = (first & 1) ? 2 : 1;
    qsizetype offset = 1;
    switch (tag.format) {
    // Formats with a fixed rate overwrite what the header's rate bits gave above.
    case Nellymoser16k:
        tag.sampleRate = 16000;
        tag.channels = 1;
        break;
    case Nellymoser8k:
    case Mp3At8k:
    case G711ALaw:
    case G711MuLaw:
        // G.711 is 8 kHz whatever the header's rate bits say.
        tag.sampleRate = 8000;
        break;
    case Speex:
        tag.sampleRate = 16000;
        tag.channels = 1;
        break;
    case Aac:
        if (body.size() < 2)
            return std::nullopt;
        tag.aacPacketType = quint8(body.at(1));
        offset = 2;
        break;
    default:
        break;
    }
    // Plain Nellymoser is mono whatever the stereo bit says, but its rate does come from the
    // header.
    if (tag.format == Nellymoser)
        tag.channels = 1;
    tag.payload = body.sliced(offset);
    return tag;
}

QString videoCodecName(int codec) {
    switch (codec) {
    case SorensonH263:
        return QStringLiteral("Sorenson H.263");
    case ScreenVideo:
        return QStringLiteral("Screen Video");
    case Vp6:
        return QStringLiteral("VP6");
    case Vp6Alpha:
        return QStringLiteral("VP6 with alpha");
    case ScreenVideo2:
        return QStringLiteral("Screen Video 2");
    case Avc:
        return QStringLiteral("H.264");
    default:
        return QStringLiteral("video codec %1").arg(codec);
    }
}

QString audioFormatName(int format) {
    switch (format) {
    case PcmPlatform:
    case PcmLittleEndian:
        return QStringLiteral("PCM");
    case Adpcm:
        return QStringLiteral("ADPCM");
    case Mp3:
    case Mp3At8k:
        return QStringLiteral("MP3");
    case Nellymoser16k:
    case Nellymoser8k:
    case Nellymoser:
        return QStringLiteral("Nellymoser");
    case G711ALaw:
        return QStringLiteral("G.711 A-law");
    case G711MuLaw:
        return QStringLiteral("G.711 mu-law");
    case Aac:
        return QStringLiteral("AAC");
    case Speex:
        return QStringLiteral("Speex");
    default:
        return QStringLiteral("audio format %1").arg(format);
    }
}

QByteArray videoHeader(int codec, bool keyFrame) {
    // The mask keeps a codec number from spilling into the frame type. For AVC a key frame gives
    // 0x17 and an inter frame 0x27.
    return QByteArray(1, char(((keyFrame ? KeyFrame : InterFrame) << 4) | (codec & 0x0f)));
}

QByteArray avcHeader(bool keyFrame, int packetType, qint32 compositionTime) {
    QByteArray header = videoHeader(Avc, keyFrame);
    header.append(char(packetType));
    // Keeps the low 24 bits of the two's complement value, which parseVideoTag() turns back: -40
    // is written as ff ff d8.
    const quint32 cts = quint32(compositionTime) & 0xffffff;
    header.append(char(cts >> 16));
    header.append(char(cts >> 8));
    header.append(char(cts));
    return header;
}

char audioHeader(int format, int sampleRate, int channels) {
    // AAC always says 44 kHz stereo; the decoder reads the truth from its configuration.
    if (format == Aac)
        return char(0xaf);
    // The constant 2 is the 16-bit flag. Nellymoser (6) at 22050 Hz mono gives 0x60 | 0x08 | 0x02
    // = 0x6a.
    return char((format << 4) | (rateFlag(sampleRate) << 2) | 2 | (channels > 1 ? 1 : 0));
}

} // namespace media::flv
