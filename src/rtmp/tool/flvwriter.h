#pragma once

#include "flvtag.h"

class QIODevice;

// Writes an FLV file: the header, then tags each followed by its back pointer.
class FlvWriter {
public:
    explicit FlvWriter(QIODevice *device);

    bool writeHeader(bool hasAudio, bool hasVideo);
    bool writeTag(const FlvTag &tag);

private:
    QIODevice *m_device;
};
