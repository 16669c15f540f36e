#include "amfdecoder_p.h"

namespace rtmp {

std::optional<AmfValue> AmfDecoder::Private::read() {
    // Read straight into the result: no move of the value afterwards.
    std::optional<AmfValue> v(std::in_place);
    if (in.failed() || !readTop(*v))
        v.reset();
    return v;
}

std::optional<AmfValueList> AmfDecoder::Private::readAll() {
    std::optional<AmfValueList> values(std::in_place);
    // A command body has a handful of values: one allocation for most. (Not from the input's
    // size: a long string would make it large for nothing.)
    AmfListFiller<AmfValueList> list(*values, 16);
    while (!in.failed() && !in.atEnd()) {
        if (!readTop(list.next()))
            break;
    }
    list.finish();
    if (in.failed())
        values.reset();
    return values;
}

std::optional<AmfValue> AmfDecoder::Private::decodeWhole(QString *error) {
    std::optional<AmfValue> value = read();
    if (value && !in.atEnd()) {
        in.fail(QStringLiteral("%1 bytes after the value").arg(in.remaining()));
        value.reset();
    }
    if (!value && error)
        *error = in.error();
    return value;
}

qsizetype AmfReferenceTable::reserve() {
    if (!m_in.checkTable(m_entries.size() + 1))
        return -1;
    m_entries.append(Entry());
    return m_entries.size() - 1;
}

void AmfReferenceTable::finish(qsizetype slot, const AmfByteReader::Weight &start,
                               const AmfValue &value) {
    const AmfByteReader::Weight end = m_in.total();
    Entry &entry = m_entries[slot];
    entry.value = value;
    entry.weight = {end.values - start.values, end.bytes - start.bytes};
    entry.done = true;
}

bool AmfReferenceTable::resolve(quint32 index, AmfValue &out) {
    if (index >= quint32(m_entries.size()))
        return m_in.fail(QStringLiteral("object reference %1 to nothing").arg(index));
    const Entry &entry = m_entries.at(index);
    // Values are trees: a reference back into an unfinished object (a cycle) has no value.
    if (!entry.done)
        return m_in.fail(QStringLiteral("reference %1 to an object still being read").arg(index));
    if (!m_in.addToTotals(entry.weight))
        return false;
    out = entry.value;
    return true;
}

AmfDecoder::~AmfDecoder() {
    if (d)
        d->~Private();
}

std::optional<AmfValue> AmfDecoder::read() {
    return d->read();
}

std::optional<AmfValueList> AmfDecoder::readAll() {
    return d->readAll();
}

bool AmfDecoder::atEnd() const {
    return d->in.atEnd();
}

qsizetype AmfDecoder::position() const {
    return d->in.position();
}

qsizetype AmfDecoder::remaining() const {
    return d->in.remaining();
}

bool AmfDecoder::hasError() const {
    return d->in.failed();
}

QString AmfDecoder::errorString() const {
    return d->in.error();
}

} // namespace rtmp
