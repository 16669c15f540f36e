#pragma once

#include <QByteArray>
#include <QMetaType>

namespace media {

// One FLV tag body that an encoder made, ready for NetStream::sendVideo or sendAudio.
struct EncodedTag {
    QByteArray body;
    // When its picture or first sample was captured, in the clock's milliseconds.
    qint64 timestampMs = 0;
    bool keyFrame = false;
    // A decoder configuration (AVC sequence header, AAC AudioSpecificConfig), which a stream
    // sends before any frame and again to every new player.
    bool config = false;
};

} // namespace media

Q_DECLARE_METATYPE(media::EncodedTag)
