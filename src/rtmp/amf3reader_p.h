#pragma once

#include "amfbytereader_p.h"
#include "amfdecoder_p.h"
#include "amfvalue.h"

#include <QList>

namespace rtmp {

// The AMF3 value reader and its three reference tables, on a cursor it shares with whoever
// created it (the AMF3 decoder, or an AMF0 decoder after a 0x11 marker). Internal.
class Amf3Reader {
public:
    explicit Amf3Reader(AmfByteReader &in)
        : m_in(in) {}

    bool readValue(AmfValue &out);

    // The sizes of the tables, to go back to after reading something a second time.
    struct Mark {
        qsizetype strings = 0;
        qsizetype objects = 0;
        qsizetype traits = 0;
    };
    Mark mark() const { return {m_strings.size(), m_objects.size(), m_traits.size()}; }
    void truncate(const Mark &mark) {
        m_strings.resize(qMin(m_strings.size(), mark.strings));
        m_objects.truncate(mark.objects);
        m_traits.resize(qMin(m_traits.size(), mark.traits));
    }

private:
    struct Traits {
        AmfText className;
        QList<AmfText> members;
        qsizetype nameBytes = 0; // what each object of these traits adds to the result's text
        bool dynamic = false;
        bool externalizable = false;
    };
    bool u29(quint32 &v);
    bool readString(AmfText &out);
    // Reads a U29 header; for a reference it fills `out` and sets `isReference`.
    bool readHeader(quint32 &header, AmfValue &out, bool &isReference);
    // Named entries up to the empty name, as arrays and dynamic objects end theirs.
    bool readNamed(AmfPropertyList &props);
    bool readTraits(quint32 header, Traits &traits);
    bool readComplex(quint8 marker, AmfValue &out);
    bool readArray(quint32 header, AmfValue &out);
    bool readObject(quint32 header, AmfValue &out);
    bool readVector(quint8 marker, quint32 header, AmfValue &out);
    bool readDictionary(quint32 header, AmfValue &out);

    AmfByteReader &m_in;
    QList<AmfText> m_strings;
    AmfReferenceTable m_objects{m_in};
    QList<Traits> m_traits;
};

} // namespace rtmp
