#pragma once

#include "amfbytereader_p.h"
#include "amfdecoder.h"

namespace rtmp {

struct AmfDecoder::Private {
    template <typename... Args>
    explicit Private(Args &&...args)
        : in(std::forward<Args>(args)...) {}
    virtual ~Private() = default;

    virtual bool readValue(AmfValue &out) = 0;
    // One value at the top level, as read() and readAll() take them.
    virtual bool readTop(AmfValue &out) { return readValue(out); }

    std::optional<AmfValue> read();
    std::optional<AmfValueList> readAll();
    // One value filling the whole range; trailing bytes are an error.
    std::optional<AmfValue> decodeWhole(QString *error);

    AmfByteReader in;
};

// The table of values that later references may point at. A slot is taken when a value begins,
// so that indexes follow the order in which values start, and filled when it ends. Internal.
class AmfReferenceTable {
public:
    explicit AmfReferenceTable(AmfByteReader &in)
        : m_in(in) {}

    // The new slot, or -1 when the table is full (the reader has failed).
    qsizetype reserve();
    void finish(qsizetype slot, const AmfByteReader::Weight &start, const AmfValue &value);
    bool resolve(quint32 index, AmfValue &out);
    qsizetype size() const { return m_entries.size(); }
    void truncate(qsizetype size) { m_entries.resize(qMin(m_entries.size(), size)); }

    struct Entry {
        AmfValue value;
        AmfByteReader::Weight weight;
        bool done = false;
    };

private:
    AmfByteReader &m_in;
    QList<Entry> m_entries;
};

} // namespace rtmp

Q_DECLARE_TYPEINFO(rtmp::AmfReferenceTable::Entry, Q_RELOCATABLE_TYPE);
