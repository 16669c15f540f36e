#pragma once

#include "amfbytereader_p.h"
#include "amfdecoder.h"

#include <limits>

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
    virtual std::optional<AmfValueList> readAll();
    // One value filling the whole range; trailing bytes are an error.
    std::optional<AmfValue> decodeWhole(QString *error);

    AmfByteReader in;
};

// Fills a list in place: slots are added in batches of default elements and handed out one by
// one, so a decoded element costs no emplace of its own. Nothing may touch the list while it is
// being filled; finish() drops the slots that were not used. Internal.
template <typename List> class AmfListFiller {
public:
    using T = typename List::value_type;
    // `list` is empty.
    AmfListFiller(List &list, qsizetype first)
        : m_list(list)
        , m_size(qMax<qsizetype>(first, 1)) {
        // Made at its size in one allocation (resize() would take the general growing path).
        m_list = List(m_size);
        m_data = m_list.data();
    }
    // The next slot; `limit` bounds the batch when the total is known.
    Q_ALWAYS_INLINE T &next(qsizetype limit = std::numeric_limits<qsizetype>::max()) {
        if (Q_UNLIKELY(m_used == m_size))
            grow(qMin(limit, 2 * m_size));
        return m_data[m_used++];
    }
    qsizetype used() const { return m_used; }
    void finish() {
        if (m_used != m_size)
            m_list.resize(m_used);
    }

private:
    Q_NEVER_INLINE void grow(qsizetype size) {
        m_list.resize(size);
        m_data = m_list.data();
        m_size = size;
    }
    List &m_list;
    T *m_data = nullptr;
    qsizetype m_size = 0;
    qsizetype m_used = 0;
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
