#pragma once

#include "flvtag.h"

#include <QString>

class QIODevice;

// Reads FLV tags from a device. Tag bodies are bounded by the format's 24-bit length, and a
// truncated or malformed file ends the reading with an error instead of a short tag.
class FlvReader {
public:
    explicit FlvReader(QIODevice *device);

    bool readHeader();
    // False at the end of the file or on an error; error() tells which.
    bool readTag(FlvTag *tag);

    bool hasAudio() const { return m_flags & 0x04; }
    bool hasVideo() const { return m_flags & 0x01; }
    QString error() const { return m_error; }
    bool atEnd() const;

private:
    bool fail(const QString &message);

    QIODevice *m_device;
    quint8 m_flags = 0;
    QString m_error;
};
