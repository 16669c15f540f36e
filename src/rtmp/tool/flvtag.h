#pragma once

#include <QByteArray>

// One tag of an FLV file: an audio, video or script data body with its timestamp.
struct FlvTag {
    enum Type : quint8 { Audio = 8, Video = 9, Script = 18 };

    quint8 type = 0;
    quint32 timestamp = 0; // milliseconds
    QByteArray data;
};
