/*
 * Reads AMF3 by recursive descent from a shared cursor into AmfValue trees. readValue() takes the
 * simple kinds itself and hands those that can be referenced to readComplex(), which resolves a
 * reference or reserves a table slot and then calls the reader for that kind; these come back to
 * readValue() for their elements. References are plain indexes, so strings, objects and traits
 * must enter their tables in stream order. A false return means failure and is passed straight up,
 * with the output not to be used.
 */
#include "amf3reader_p.h"

#include "amf3.h"

#include <QLocale>

namespace rtmp {

namespace {

// Externalizable classes whose body is simply one AMF3 value, the one they stand for.
bool isWrapperClass(const AmfText &className) {
    return className.equals(QLatin1StringView("flex.messaging.io.ArrayCollection")) ||
           className.equals(QLatin1StringView("flex.messaging.io.ObjectProxy"));
}

// Dictionary keys may be any value; an ECMA array needs a name.
AmfText keyText(const AmfValue &key) {
    // Numbers use the shortest digits that give the same double back, so 0.5 becomes "0.5". Number
    // 1 and string "1" end up with the same name; readDictionary() appends both.
    switch (key.type()) {
    case AmfValue::Type::String:
        return key.text();
    case AmfValue::Type::Number:
        return QString::number(key.toNumber(), 'g', QLocale::FloatingPointShortest);
    case AmfValue::Type::Boolean:
        return key.toBool() ? "true" : "false";
    default:
        return key.toDebugString();
    }
}

} // namespace

// The first three bytes give 7 bits each, with the top bit saying that another follows: 0x81 0x00
// is 1 << 7 | 0 = 128.
bool Amf3Reader::u29(quint32 &v) {
    v = 0;
    quint8 b;
    for (int i = 0; i < 3; ++i) {
        if (!m_in.u8(b))
            return false;
        v = (v << 7) | (b & 0x7F);
        if (!(b & 0x80))
            return true;
    }
    if (!m_in.u8(b))
        return false;
    // A fourth byte has no continuation bit and gives all 8 bits, which makes 3 * 7 + 8 = 29.
    v = (v << 8) | b;
    return true;
}

bool Amf3Reader::readString(AmfText &out) {
    quint32 header;
    if (!u29(header))
        return false;
    // A clear low bit means a table index, a set one the byte length of inline text: 4 refers to
    // string 2, while 11 announces 5 bytes.
    if (!(header & 1)) {
        const quint32 index = header >> 1;
        if (index >= quint32(m_strings.size()))
            return m_in.fail(QStringLiteral("string reference %1 to nothing").arg(index));
        out = m_strings.at(index);
        // The text counts again at each use, so that short references to a long string still add
        // up in the totals.
        return m_in.addToTotals({0, out.size()});
    }
    if (!m_in.text(header >> 1, out))
        return false;
    // The empty string is never a table entry.
    if (!out.isEmpty()) {
        if (!m_in.checkTable(m_strings.size() + 1))
            return false;
        m_strings.append(out);
    }
    return true;
}

// For an inline value the caller gets the header whole, since the meaning of the bits above the
// lowest depends on the kind: a length, a count or traits flags.
bool Amf3Reader::readHeader(quint32 &header, AmfValue &out, bool &isReference) {
    if (!u29(header))
        return false;
    isReference = !(header & 1);
    return !isReference || m_objects.resolve(header >> 1, out);
}

bool Amf3Reader::readNamed(AmfPropertyList &props) {
    for (;;) {
        AmfProperty prop;
        if (!readString(prop.name))
            return false;
        if (prop.name.isEmpty())
            return true;
        // Checked after the end test, so a list of exactly maxElements entries passes. In
        // readObject() the sealed members are already in `props` and count too.
        if (props.size() >= m_in.limits().maxElements)
            return m_in.fail(QStringLiteral("more than %1 entries").arg(m_in.limits().maxElements));
        if (!readValue(prop.value))
            return false;
        props.append(std::move(prop));
    }
}

bool Amf3Reader::readValue(AmfValue &out) {
    quint8 marker;
    // Counted before the marker is looked at, so a reference counts as a value like one written
    // out.
    if (!m_in.countValue() || !m_in.u8(marker))
        return false;
    switch (Amf3Marker(marker)) {
    case Amf3Marker::Undefined:
        out = AmfValue::undefined();
        return true;
    case Amf3Marker::Null:
        out = AmfValue::null();
        return true;
    case Amf3Marker::False:
    case Amf3Marker::True:
        out = AmfValue(marker == quint8(Amf3Marker::True));
        return true;
    // Bit 28 is the sign: 0x1FFFFFFF gives 536870911 - 536870912 = -1.
    case Amf3Marker::Integer: {
        quint32 v;
        if (!u29(v))
            return false;
        // 29-bit two's complement.
        out = AmfValue(v & 0x10000000 ? qint32(v) - 0x20000000 : qint32(v));
        return true;
    }
    case Amf3Marker::Double: {
        double d;
        if (!m_in.f64(d))
            return false;
        out = AmfValue(d);
        return true;
    }
    case Amf3Marker::String: {
        AmfText text;
        if (!readString(text))
            return false;
        out = AmfValue(std::move(text));
        return true;
    }
    // These kinds share a header with a reference bit and take a slot in the object table. Strings
    // have a table of their own and are dealt with above.
    case Amf3Marker::XmlDocument:
    case Amf3Marker::Date:
    case Amf3Marker::Array:
    case Amf3Marker::Object:
    case Amf3Marker::Xml:
    case Amf3Marker::ByteArray:
    case Amf3Marker::VectorInt:
    case Amf3Marker::VectorUInt:
    case Amf3Marker::VectorDouble:
    case Amf3Marker::VectorObject:
    case Amf3Marker::Dictionary:
        return readComplex(marker, out);
    }
    return m_in.fail(
        QStringLiteral("unknown AMF3 marker 0x%1").arg(marker, 2, 16, QLatin1Char('0')));
}

bool Amf3Reader::readComplex(quint8 marker, AmfValue &out) {
    quint32 header;
    bool isReference;
    if (!readHeader(header, out, isReference))
        return false;
    // A reference is complete here: it has no body, enters no nesting level and takes no new slot.
    if (isReference)
        return true;
    if (!m_in.enter())
        return false;
    // Reserved before the body is read, because a container is numbered ahead of what it holds: in
    // an array with one date, the array is 0 and the date 1.
    const qsizetype slot = m_objects.reserve();
    if (slot < 0)
        return false;
    // Taken before the body, so that the difference to the later totals is what this value added.
    const AmfByteReader::Weight start = m_in.total();
    bool ok = false;
    switch (Amf3Marker(marker)) {
    case Amf3Marker::XmlDocument:
    case Amf3Marker::Xml:
    case Amf3Marker::ByteArray: {
        AmfText bytes;
        ok = m_in.text(header >> 1, bytes);
        if (ok)
            out = marker == quint8(Amf3Marker::ByteArray) ? AmfValue::byteArray(std::move(bytes))
                                                          : AmfValue::xmlDocument(std::move(bytes));
        break;
    }
    case Amf3Marker::Date: {
        double ms;
        ok = m_in.f64(ms);
        if (ok)
            out = AmfValue::date(ms);
        break;
    }
    case Amf3Marker::Array:
        ok = readArray(header, out);
        break;
    case Amf3Marker::Object:
        ok = readObject(header, out);
        break;
    case Amf3Marker::Dictionary:
        ok = readDictionary(header, out);
        break;
    // readValue() passes on no other markers, so only the four vector kinds are left.
    default:
        ok = readVector(marker, header, out);
        break;
    }
    m_in.leave();
    if (ok)
        m_objects.finish(slot, start, out);
    return ok;
}

bool Amf3Reader::readArray(quint32 header, AmfValue &out) {
    AmfPropertyList named;
    // The dense count is in the header, yet the named entries come first in the stream, ahead of
    // the dense ones.
    if (!readNamed(named))
        return false;
    const quint32 dense = header >> 1;
    if (!m_in.checkCount(dense, 1))
        return false;
    AmfValueList items;
    items.reserve(qMin<quint32>(dense, 16)); // a head start only: the count is not trusted
    for (quint32 i = 0; i < dense; ++i) {
        AmfValue item;
        if (!readValue(item))
            return false;
        items.append(std::move(item));
    }
    if (named.isEmpty()) {
        out = AmfValue::strictArray(std::move(items));
        return true;
    }
    // Each part has been held to the limit alone; joined in one list they must fit it together.
    if (named.size() + items.size() > m_in.limits().maxElements)
        return m_in.fail(QStringLiteral("more than %1 entries").arg(m_in.limits().maxElements));
    // The dense entries get names, which count as text of the result.
    qsizetype nameBytes = 0;
    // Twelve dense entries get the names "0" to "11", which add 10 * 1 + 2 * 2 = 14 bytes.
    for (qsizetype i = 0; i < items.size(); ++i) {
        named.append({AmfText::fromUtf8(QByteArray::number(i)), items.at(i)});
        nameBytes += named.last().name.size();
    }
    if (!m_in.addToTotals({0, nameBytes}))
        return false;
    out = AmfValue::ecmaArray(std::move(named));
    return true;
}

bool Amf3Reader::readTraits(quint32 header, Traits &traits) {
    // Bit 0 has been used for the object itself. A clear bit 1 refers to earlier traits: 13 is
    // index 3. Otherwise bit 2 means externalizable, bit 3 dynamic, and the rest is the number of
    // sealed members: 0x23 has two and is not dynamic.
    if (!(header & 2)) {
        const quint32 index = header >> 2;
        if (index >= quint32(m_traits.size()))
            return m_in.fail(QStringLiteral("traits reference %1 to nothing").arg(index));
        traits = m_traits.at(index);
        // The names are part of every object that uses them: count them again, like any
        // other reference.
        return m_in.addToTotals({0, traits.nameBytes});
    }
    traits.externalizable = header & 4;
    traits.dynamic = header & 8;
    if (!readString(traits.className))
        return false;
    if (!traits.externalizable) {
        const quint32 sealed = header >> 4;
        if (!m_in.checkCount(sealed, 1))
            return false;
        for (quint32 i = 0; i < sealed; ++i) {
            AmfText name;
            if (!readString(name))
                return false;
            traits.nameBytes += name.size();
            traits.members.append(std::move(name));
        }
    }
    traits.nameBytes += traits.className.size();
    if (!m_in.checkTable(m_traits.size() + 1))
        return false;
    // Entered before readObject() reads any property value, since a nested object of the same
    // class may refer to these traits.
    m_traits.append(traits);
    return true;
}

bool Amf3Reader::readObject(quint32 header, AmfValue &out) {
    Traits traits;
    if (!readTraits(header, traits))
        return false;
    if (traits.externalizable) {
        // Only the class knows how its body is laid out: an unknown one cannot be skipped.
        if (isWrapperClass(traits.className))
            return readValue(out);
        return m_in.fail(QStringLiteral("externalizable class %1 cannot be read")
                             .arg(traits.className.toString()));
    }
    AmfPropertyList props;
    // Sealed values come without names, in the order of the traits' members. The name and value
    // pairs of a dynamic object follow and are added to the same list.
    for (const AmfText &name : std::as_const(traits.members)) {
        AmfProperty prop{name, {}};
        if (!readValue(prop.value))
            return false;
        props.append(std::move(prop));
    }
    if (traits.dynamic && !readNamed(props))
        return false;
    out = traits.className.isEmpty()
              ? AmfValue::object(std::move(props))
              : AmfValue::typedObject(std::move(traits.className), std::move(props));
    return true;
}

bool Amf3Reader::readVector(quint8 marker, quint32 header, AmfValue &out) {
    const quint32 count = header >> 1;
    // Read only to move the cursor past it; the resulting strict array does not record it.
    quint8 fixedLength;
    if (!m_in.u8(fixedLength))
        return false;
    const auto kind = Amf3Marker(marker);
    if (kind == Amf3Marker::VectorObject) {
        AmfText typeName; // the element class: AmfValue has no place for it
        if (!readString(typeName))
            return false;
    }
    // The least input one element takes, for the check of the count: 1000 doubles need 8000 bytes.
    // An object element has at least its marker byte.
    const qsizetype itemBytes = kind == Amf3Marker::VectorDouble   ? 8
                                : kind == Amf3Marker::VectorObject ? 1
                                                                   : 4;
    if (!m_in.checkCount(count, itemBytes))
        return false;
    AmfValueList items;
    for (quint32 i = 0; i < count; ++i) {
        AmfValue item;
        if (kind == Amf3Marker::VectorObject) {
            if (!readValue(item))
                return false;
        } else {
            // Raw numbers have no marker and do not pass through readValue(), so they are counted
            // here.
            if (!m_in.countValue())
                return false;
            quint32 bits;
            double d;
            if (kind == Amf3Marker::VectorDouble) {
                if (!m_in.f64(d))
                    return false;
                item = AmfValue(d);
            } else {
                if (!m_in.u32(bits))
                    return false;
                // The same 32 bits differ by kind: 0xFFFFFFFF is -1 in an int vector and
                // 4294967295 in an unsigned one.
                item = kind == Amf3Marker::VectorInt ? AmfValue(qint32(bits)) : AmfValue(bits);
            }
        }
        items.append(std::move(item));
    }
    out = AmfValue::strictArray(std::move(items));
    return true;
}

bool Amf3Reader::readDictionary(quint32 header, AmfValue &out) {
    const quint32 count = header >> 1;
    quint8 weakKeys;
    // An entry takes at least two bytes, one marker for the key and one for the value. The
    // weak-keys byte is read but not kept.
    if (!m_in.u8(weakKeys) || !m_in.checkCount(count, 2))
        return false;
    AmfPropertyList props;
    for (quint32 i = 0; i < count; ++i) {
        AmfValue key;
        AmfProperty prop;
        if (!readValue(key) || !readValue(prop.value))
            return false;
        // The text of a string key was counted when readString() read it, so only other kinds are
        // counted below.
        prop.name = keyText(key);
        if (!key.isString()) {
            // A key that was no string becomes new text, held to the limits of text that came
            // in: a small key value with references can print as a very long name.
            if (prop.name.size() > m_in.limits().maxStringBytes)
                return m_in.fail(QStringLiteral("dictionary key of %1 bytes over the limit of %2")
                                     .arg(prop.name.size())
                                     .arg(m_in.limits().maxStringBytes));
            if (!m_in.addToTotals({0, prop.name.size()}))
                return false;
        }
        props.append(std::move(prop));
    }
    // Stays an ECMA array even with no entries, unlike the result of readArray().
    out = AmfValue::ecmaArray(std::move(props));
    return true;
}

} // namespace rtmp
