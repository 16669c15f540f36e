#include "amfbytereader_p.h"

namespace rtmp {

namespace {

// Recursion is the stack's depth: whatever a caller asks for, stay far from overflowing it.
constexpr int hardMaxDepth = 1000;

} // namespace

AmfByteReader::AmfByteReader(const QByteArray &data, qsizetype offset, qsizetype length,
                             const AmfLimits &limits)
    : m_limits(limits)
    , m_maxDepth(qBound(0, limits.maxDepth, hardMaxDepth)) {
    if (offset < 0 || length < 0 || offset > data.size() || length > data.size() - offset) {
        fail(QStringLiteral("range %1+%2 outside the %3 bytes given")
                 .arg(offset)
                 .arg(length)
                 .arg(data.size()));
        offset = length = 0;
    }
    // Raw data (QByteArray::fromRawData) owns no bytes and reserves none: texts must copy them.
    if (data.capacity() > 0)
        m_arena = detail::AmfArenaStore::create(data);
    m_begin = m_pos = data.constData() + offset;
    m_end = m_begin + length;
}

AmfByteReader::AmfByteReader(QByteArrayView data, const AmfLimits &limits)
    : m_begin(data.data())
    , m_pos(data.data())
    , m_end(data.data() + data.size())
    , m_limits(limits)
    , m_maxDepth(qBound(0, limits.maxDepth, hardMaxDepth)) {}

AmfByteReader::~AmfByteReader() {
    if (!m_arena)
        return;
    // The last reference (no result kept any part of the message) needs no atomic operation:
    // nobody else can take one.
    if (m_arena->ref.loadAcquire() == 1 || !m_arena->ref.deref())
        m_arena->destroy();
}

void AmfByteReader::makeArena() {
    const qsizetype at = position();
    m_arena = detail::AmfArenaStore::create(QByteArray(m_begin, m_end - m_begin));
    m_begin = m_arena->input().constData();
    m_pos = m_begin + at;
    m_end = m_begin + m_arena->input().size();
}

bool AmfByteReader::fail(const QString &reason) {
    if (!m_failed) {
        m_failed = true;
        m_error = QStringLiteral("%1 (byte %2)").arg(reason).arg(position());
    }
    return false;
}

bool AmfByteReader::textFailed(qsizetype n) {
    // Repeats the tests of text() in the same order; if neither of the first two holds, the
    // running total was the cause.
    if (n > m_limits.maxStringBytes)
        return fail(QStringLiteral("text of %1 bytes over the limit of %2")
                        .arg(n)
                        .arg(m_limits.maxStringBytes));
    if (n > remaining())
        return truncated();
    return fail(QStringLiteral("more than %1 bytes of text").arg(m_limits.maxTotalBytes));
}

bool AmfByteReader::checkCount(quint64 count, qsizetype minBytes) {
    if (count > quint64(m_limits.maxElements))
        return fail(QStringLiteral("%1 elements over the limit of %2")
                        .arg(count)
                        .arg(m_limits.maxElements));
    // The limit above bounds count before this multiplication. Six elements of 3 bytes need 18, so
    // 17 remaining bytes are refused.
    if (count * quint64(minBytes) > quint64(remaining()))
        return fail(QStringLiteral("%1 elements announced, input too short").arg(count));
    return true;
}

bool AmfByteReader::checkTable(qsizetype size) {
    if (size > m_limits.maxReferences)
        return fail(QStringLiteral("reference table over %1 entries").arg(m_limits.maxReferences));
    return true;
}

bool AmfByteReader::addToTotals(const Weight &weight) {
    m_totalValues += weight.values;
    m_totalBytes += weight.bytes;
    if (m_totalValues > m_limits.maxTotalValues)
        return fail(QStringLiteral("more than %1 values").arg(m_limits.maxTotalValues));
    if (m_totalBytes > m_limits.maxTotalBytes)
        return fail(QStringLiteral("more than %1 bytes of text").arg(m_limits.maxTotalBytes));
    return true;
}

} // namespace rtmp
