/*
 * Serialises FLV tags to a device in the layout that FlvReader takes apart. The header must go out
 * once before the first tag, since no state tracks what was already written.
 */
#include "flvwriter.h"

#include <QIODevice>
#include <QtEndian>

namespace {

constexpr int kHeaderSize = 9;
constexpr int kTagHeaderSize = 11;

// Keeps the low 24 bits, high byte first: 0x012345 becomes 01 23 45. Higher bits are dropped, so
// callers check or mask first.
void putU24(char *p, quint32 v) {
    p[0] = char(v >> 16);
    p[1] = char(v >> 8);
    p[2] = char(v);
}

} // namespace

FlvWriter::FlvWriter(QIODevice *device)
    : m_device(device) {}

bool FlvWriter::writeHeader(bool hasAudio, bool hasVideo) {
    // Thirteen bytes: the nine of the header, whose last four hold its own size big-endian, then
    // the zero back pointer that precedes the first tag.
    char header[kHeaderSize + 4] = {'F', 'L', 'V', 1, 0, 0, 0, 0, kHeaderSize, 0, 0, 0, 0};
    header[4] = char((hasAudio ? 0x04 : 0) | (hasVideo ? 0x01 : 0));
    return m_device->write(header, sizeof header) == qint64(sizeof header);
}

bool FlvWriter::writeTag(const FlvTag &tag) {
    // The length field has 24 bits, so a bigger body is refused before anything is written.
    if (tag.data.size() > 0xffffff)
        return false;
    char head[kTagHeaderSize] = {};
    head[0] = char(tag.type);
    putU24(head + 1, quint32(tag.data.size()));
    // The timestamp is split: low 24 bits first, then the top byte. 0x01020304 is stored as 02 03
    // 04 01. The last three bytes of the head stay zero.
    putU24(head + 4, tag.timestamp & 0xffffff);
    head[7] = char(tag.timestamp >> 24);
    char back[4];
    // The back pointer counts the tag header too: a 100-byte body gives 111.
    qToBigEndian<quint32>(quint32(kTagHeaderSize + tag.data.size()), back);
    return m_device->write(head, sizeof head) == qint64(sizeof head) &&
           m_device->write(tag.data) == tag.data.size() &&
           m_device->write(back, sizeof back) == qint64(sizeof back);
}
