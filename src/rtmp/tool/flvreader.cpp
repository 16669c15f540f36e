#include "flvreader.h"

#include <QIODevice>
#include <QtEndian>

namespace {

constexpr int kHeaderSize = 9;
constexpr int kTagHeaderSize = 11;
// A header may announce a longer size for future fields; more than this is not an FLV file.
constexpr quint32 kMaxHeaderSize = 1024;

quint32 readU24(const uchar *p) {
    return (quint32(p[0]) << 16) | (quint32(p[1]) << 8) | p[2];
}

// Reads exactly size bytes in steps, so a bogus length in a short file costs no big allocation.
bool readExactly(QIODevice *device, quint32 size, QByteArray *out) {
    out->clear();
    if (!device->isSequential() && device->size() - device->pos() < qint64(size))
        return false;
    constexpr quint32 kStep = 64 * 1024;
    while (quint32(out->size()) < size) {
        const QByteArray part = device->read(qMin(kStep, size - quint32(out->size())));
        if (part.isEmpty())
            return false;
        out->append(part);
    }
    return true;
}

} // namespace

FlvReader::FlvReader(QIODevice *device)
    : m_device(device) {}

bool FlvReader::fail(const QString &message) {
    m_error = message;
    return false;
}

bool FlvReader::atEnd() const {
    return m_device->atEnd();
}

bool FlvReader::readHeader() {
    const QByteArray header = m_device->read(kHeaderSize);
    if (header.size() != kHeaderSize || !header.startsWith("FLV"))
        return fail(QStringLiteral("not an FLV file"));
    m_flags = quint8(header.at(4));
    const quint32 size = qFromBigEndian<quint32>(header.constData() + 5);
    if (size < kHeaderSize || size > kMaxHeaderSize)
        return fail(QStringLiteral("bad FLV header size %1").arg(size));
    if (size > kHeaderSize && m_device->read(size - kHeaderSize).size() != int(size - kHeaderSize))
        return fail(QStringLiteral("truncated FLV header"));
    // The first back pointer is always zero and carries nothing.
    if (m_device->read(4).size() != 4)
        return fail(QStringLiteral("truncated FLV header"));
    return true;
}

bool FlvReader::readTag(FlvTag *tag) {
    m_error.clear();
    const QByteArray head = m_device->read(kTagHeaderSize);
    if (head.isEmpty())
        return false; // clean end of file
    if (head.size() != kTagHeaderSize)
        return fail(QStringLiteral("truncated tag header"));
    const auto *p = reinterpret_cast<const uchar *>(head.constData());
    // Bit 5 marks an encrypted tag; the remaining bits are the type.
    tag->type = p[0] & 0x1f;
    const quint32 size = readU24(p + 1);
    tag->timestamp = readU24(p + 4) | (quint32(p[7]) << 24);
    if (!readExactly(m_device, size, &tag->data))
        return fail(QStringLiteral("truncated tag body"));
    if (m_device->read(4).size() != 4 && !m_device->atEnd())
        return fail(QStringLiteral("truncated back pointer"));
    return true;
}
