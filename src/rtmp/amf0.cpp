#include "amf0.h"

#include "amf3reader_p.h"
#include "amfbytewriter_p.h"
#include "amfdecoder_p.h"

#include <QVarLengthArray>

#include <memory>

namespace rtmp {

namespace {

struct Amf0Private final : AmfDecoder::Private {
    template <typename... Args>
    explicit Amf0Private(Args &&...args)
        : AmfDecoder::Private(std::forward<Args>(args)...) {}

    bool readValue(AmfValue &out) override;
    bool readTop(AmfValue &out) override;
    bool rebuildReferences();
    bool readContainer(Amf0Marker marker, AmfValue &out);
    bool readProperties(AmfPropertyList &props);
    Q_ALWAYS_INLINE bool readText16(AmfText &out) {
        quint16 n;
        return in.u16(n) && in.text(n, out);
    }
    bool readText32(AmfText &out) {
        quint32 n;
        return in.u32(n) && in.text(n, out);
    }

    // References are rare in AMF0, and keeping every container for them costs: until the first
    // reference turns up, the table only counts containers and remembers which top-level values
    // began some. At that reference the decoder reads those values again to fill the table
    // (values are deterministic, so they come out the same), then reads the current one anew.
    AmfReferenceTable references{in};
    bool eager = false;
    bool restart = false; // a reference turned up while not eager: unwind to readTop()
    qsizetype containers = 0;
    QVarLengthArray<qsizetype, 8> containerValues; // top-level values holding containers
    std::unique_ptr<Amf3Reader> amf3;              // made at the first switch to AMF3
};

bool Amf0Private::readTop(AmfValue &out) {
    const qsizetype start = in.position();
    const AmfByteReader::Weight totals = in.total();
    const Amf3Reader::Mark amf3Mark = amf3 ? amf3->mark() : Amf3Reader::Mark();
    const qsizetype before = containers;
    if (readValue(out)) {
        if (!eager && containers != before)
            containerValues.append(start);
        return true;
    }
    if (!restart)
        return false;
    restart = false;
    // Forget what the partial read of this value put into the AMF3 tables.
    if (amf3)
        amf3->truncate(amf3Mark);
    if (!rebuildReferences())
        return false;
    in.rewind(start, totals);
    out = AmfValue();
    return readValue(out);
}

bool Amf0Private::rebuildReferences() {
    eager = true;
    // Reading a value again defines its AMF3 entries again, at the end of the tables; its AMF3
    // references still resolve as the first time. The duplicates go once the table is built.
    const Amf3Reader::Mark amf3Mark = amf3 ? amf3->mark() : Amf3Reader::Mark();
    AmfByteReader::Weight totals;
    for (const qsizetype position : std::as_const(containerValues)) {
        in.rewind(position, totals);
        AmfValue again;
        if (!readValue(again))
            return false;
        totals = in.total();
    }
    containerValues.clear();
    if (amf3)
        amf3->truncate(amf3Mark);
    return true;
}

bool Amf0Private::readValue(AmfValue &out) {
    quint8 byte;
    if (!in.u8(byte))
        return false;
    const auto marker = Amf0Marker(byte);
    // The switch to AMF3 is no value of its own: the AMF3 reader counts the one that follows.
    if (marker != Amf0Marker::AvmPlus && !in.countValue())
        return false;
    // Strings are most of what a chat message holds: a branch of their own, ahead of the
    // table jump that the other kinds take.
    if (marker == Amf0Marker::String)
        return readText16(detail::AmfValueAccess::text(out, AmfValue::Type::String));
    switch (marker) {
    case Amf0Marker::Number: {
        double n;
        if (!in.f64(n))
            return false;
        detail::AmfValueAccess::scalar(out, AmfValue::Type::Number, n);
        return true;
    }
    case Amf0Marker::Boolean:
        if (!in.u8(byte))
            return false;
        detail::AmfValueAccess::scalar(out, AmfValue::Type::Boolean, byte != 0 ? 1 : 0);
        return true;
    case Amf0Marker::String: // read above
        Q_UNREACHABLE();
    case Amf0Marker::LongString:
        return readText32(detail::AmfValueAccess::text(out, AmfValue::Type::String));
    case Amf0Marker::XmlDocument:
        return readText32(detail::AmfValueAccess::text(out, AmfValue::Type::XmlDocument));
    case Amf0Marker::Null:
        detail::AmfValueAccess::scalar(out, AmfValue::Type::Null);
        return true;
    case Amf0Marker::Undefined:
        detail::AmfValueAccess::scalar(out, AmfValue::Type::Undefined);
        return true;
    case Amf0Marker::Unsupported:
        detail::AmfValueAccess::scalar(out, AmfValue::Type::Unsupported);
        return true;
    case Amf0Marker::Reference: {
        quint16 index;
        if (!in.u16(index))
            return false;
        if (!eager) {
            restart = true;
            return false;
        }
        return references.resolve(index, out);
    }
    case Amf0Marker::Object:
    case Amf0Marker::TypedObject:
    case Amf0Marker::EcmaArray:
    case Amf0Marker::StrictArray:
        return readContainer(marker, out);
    case Amf0Marker::Date: {
        double ms;
        quint16 tz;
        if (!in.f64(ms) || !in.u16(tz))
            return false;
        detail::AmfValueAccess::scalar(out, AmfValue::Type::Date, ms, qint16(tz));
        return true;
    }
    case Amf0Marker::AvmPlus:
        if (!amf3)
            amf3 = std::make_unique<Amf3Reader>(in);
        return amf3->readValue(out);
    case Amf0Marker::ObjectEnd:
        return in.fail(QStringLiteral("object end outside an object"));
    case Amf0Marker::MovieClip:
    case Amf0Marker::RecordSet:
        break;
    }
    return in.fail(QStringLiteral("unknown AMF0 marker 0x%1").arg(byte, 2, 16, QLatin1Char('0')));
}

// Objects, typed objects, ECMA and strict arrays: the values a reference may point at. Out of
// line, so that the scalars that make up most of a message keep readValue's frame small.
Q_NEVER_INLINE bool Amf0Private::readContainer(Amf0Marker marker, AmfValue &out) {
    if (!in.enter())
        return false;
    qsizetype slot = -1;
    if (eager) {
        slot = references.reserve();
        if (slot < 0)
            return false;
    } else if (!in.checkTable(++containers)) {
        return false;
    }
    const AmfByteReader::Weight start = in.total();
    // Each container is built in its place in `out`: nothing below touches it until it is done.
    bool ok = false;
    switch (marker) {
    case Amf0Marker::Object:
        ok = readProperties(detail::AmfValueAccess::object(out));
        break;
    case Amf0Marker::TypedObject: {
        AmfText className;
        ok = readText16(className) &&
             readProperties(detail::AmfValueAccess::typedObject(out, std::move(className)));
        break;
    }
    case Amf0Marker::EcmaArray: {
        // The count is only a hint (peers get it wrong): the end marker closes the array.
        quint32 count;
        ok = in.u32(count) && readProperties(detail::AmfValueAccess::ecmaArray(out, count));
        break;
    }
    default: {
        quint32 count;
        ok = in.u32(count) && in.checkCount(count, 1);
        if (ok && count > 0) {
            // A head start of up to 16 items, whatever the count says: the rest grows with what
            // really comes, so a false count costs no large allocation.
            AmfListFiller<AmfValueList> items(detail::AmfValueAccess::items(out),
                                              qMin<quint32>(count, 16));
            for (quint32 i = 0; ok && i < count; ++i)
                ok = readValue(items.next(count));
        } else if (ok) {
            detail::AmfValueAccess::items(out);
        }
        break;
    }
    }
    in.leave();
    if (ok && slot >= 0)
        references.finish(slot, start, out);
    return ok;
}

bool Amf0Private::readProperties(AmfPropertyList &list) {
    // Every property takes at least 3 bytes (name length and marker): a head start of up to 16
    // that the input could hold, as a command object's properties mostly fit.
    AmfListFiller<AmfPropertyList> props(list, qMin<qsizetype>(in.remaining() / 3, 16));
    for (;;) {
        quint16 n;
        if (!in.u16(n))
            return false;
        if (n == 0) {
            quint8 marker;
            if (!in.peek(marker))
                return false;
            if (marker == quint8(Amf0Marker::ObjectEnd)) {
                in.u8(marker);
                props.finish();
                return true;
            }
        }
        if (props.used() >= in.limits().maxElements)
            return in.fail(QStringLiteral("more than %1 properties").arg(in.limits().maxElements));
        AmfProperty &prop = props.next();
        if (!in.text(n, prop.name) || !readValue(prop.value))
            return false;
    }
}

} // namespace

Amf0Decoder::Amf0Decoder(const QByteArray &data, const AmfLimits &limits) {
    emplace<Amf0Private>(data, 0, data.size(), limits);
}

Amf0Decoder::Amf0Decoder(const QByteArray &data, qsizetype offset, qsizetype length,
                         const AmfLimits &limits) {
    emplace<Amf0Private>(data, offset, length, limits);
}

Amf0Decoder::Amf0Decoder(QByteArrayView data, const AmfLimits &limits) {
    emplace<Amf0Private>(data, limits);
}

std::optional<AmfText> Amf0Decoder::readUtf8() {
    auto *p = static_cast<Amf0Private *>(d);
    std::optional<AmfText> text(std::in_place);
    if (p->in.failed() || !p->readText16(*text))
        text.reset();
    return text;
}

std::optional<AmfPropertyList> Amf0Decoder::readNamedAll() {
    auto *p = static_cast<Amf0Private *>(d);
    std::optional<AmfPropertyList> pairs(std::in_place);
    // A name and a value take at least 3 bytes.
    AmfListFiller<AmfPropertyList> list(*pairs, qMin<qsizetype>(p->in.remaining() / 3, 16));
    while (!p->in.failed() && !p->in.atEnd()) {
        AmfProperty &pair = list.next();
        if (!p->readText16(pair.name) || !p->readTop(pair.value))
            break;
    }
    list.finish();
    if (p->in.failed())
        pairs.reset();
    return pairs;
}

std::optional<AmfValue> Amf0Decoder::decode(const QByteArray &data, QString *error,
                                            const AmfLimits &limits) {
    Amf0Private p(data, 0, data.size(), limits);
    return p.decodeWhole(error);
}

std::optional<AmfValueList> Amf0Decoder::decodeAll(const QByteArray &data, QString *error,
                                                   const AmfLimits &limits) {
    Amf0Private p(data, 0, data.size(), limits);
    std::optional<AmfValueList> values = p.readAll();
    if (!values && error)
        *error = p.in.error();
    return values;
}

// --- encoding ---

namespace {

using W = AmfByteWriter;

// Names are 16-bit counted; a longer one cannot be sent whole.
qsizetype keySize(const AmfText &name) {
    return qMin<qsizetype>(name.size(), 0xFFFF);
}

// Room to ask for a text of n bytes: short texts are copied in one fixed-size piece.
qsizetype textRoom(qsizetype n) {
    return qMax(n, AmfText::inlineCapacity);
}

// The first n bytes of the text.
char *putText(char *p, const AmfText &text, qsizetype n) {
    const char *bytes = text.utf8().data();
    if (n <= AmfText::inlineCapacity)
        std::memcpy(p, bytes, AmfText::inlineCapacity);
    else
        std::memcpy(p, bytes, size_t(n));
    return p + n;
}

char *putKey(char *p, const AmfText &name) {
    const qsizetype n = keySize(name);
    return putText(W::put16(p, quint16(n)), name, n);
}

void writeValue(W &w, const AmfValue &v, const AmfText *name = nullptr);

void writeProperties(W &w, const AmfValue &v) {
    for (const AmfProperty &p : v.properties())
        writeValue(w, p.value, &p.name);
    char *p = w.room(3);
    p = W::put16(p, 0);
    w.done(W::put8(p, quint8(Amf0Marker::ObjectEnd)));
}

// Room for the property name (when there is one) and n bytes of value, the name and the
// marker written: the value's first bytes go where the returned cursor points.
Q_ALWAYS_INLINE char *begin(W &w, const AmfText *name, qsizetype n, Amf0Marker marker) {
    if (!name)
        return W::put8(w.room(n), quint8(marker));
    char *p = w.room(2 + textRoom(keySize(*name)) + n);
    return W::put8(putKey(p, *name), quint8(marker));
}

// Writes the value, preceded by its property name when it has one: one room check for both.
void writeValue(W &w, const AmfValue &v, const AmfText *name) {
    using Type = AmfValue::Type;
    char *p = nullptr;
    switch (v.type()) {
    case Type::Undefined:
        p = begin(w, name, 1, Amf0Marker::Undefined);
        break;
    case Type::Null:
        p = begin(w, name, 1, Amf0Marker::Null);
        break;
    case Type::Unsupported:
        p = begin(w, name, 1, Amf0Marker::Unsupported);
        break;
    case Type::Boolean:
        p = begin(w, name, 2, Amf0Marker::Boolean);
        p = W::put8(p, v.toBool() ? 1 : 0);
        break;
    case Type::Number:
        p = begin(w, name, 9, Amf0Marker::Number);
        p = W::putDouble(p, v.toNumber());
        break;
    case Type::String: {
        const AmfText &text = v.text();
        const qsizetype n = text.size();
        if (n <= 0xFFFF) {
            p = begin(w, name, 3 + textRoom(n), Amf0Marker::String);
            p = W::put16(p, quint16(n));
        } else {
            p = begin(w, name, 5 + n, Amf0Marker::LongString);
            p = W::put32(p, quint32(n));
        }
        p = putText(p, text, n);
        break;
    }
    case Type::XmlDocument: {
        const AmfText &text = v.text();
        p = begin(w, name, 5 + textRoom(text.size()), Amf0Marker::XmlDocument);
        p = putText(W::put32(p, quint32(text.size())), text, text.size());
        break;
    }
    case Type::Date:
        p = begin(w, name, 11, Amf0Marker::Date);
        p = W::putDouble(p, v.dateMs());
        p = W::put16(p, quint16(v.dateTimezone()));
        break;
    case Type::Object:
        w.done(begin(w, name, 1, Amf0Marker::Object));
        writeProperties(w, v);
        return;
    case Type::TypedObject: {
        const AmfText &className = v.classNameText();
        p = begin(w, name, 3 + textRoom(keySize(className)), Amf0Marker::TypedObject);
        w.done(putKey(p, className));
        writeProperties(w, v);
        return;
    }
    case Type::EcmaArray:
        p = begin(w, name, 5, Amf0Marker::EcmaArray);
        w.done(W::put32(p, quint32(qBound<qint64>(0, v.countHint(), 0xFFFFFFFF))));
        writeProperties(w, v);
        return;
    case Type::StrictArray:
        p = begin(w, name, 5, Amf0Marker::StrictArray);
        w.done(W::put32(p, quint32(v.items().size())));
        for (const AmfValue &item : v.items())
            writeValue(w, item);
        return;
    case Type::ByteArray: {
        // AMF0 has no byte array: send it as one AMF3 value.
        const QByteArray bytes = v.toByteArray();
        p = begin(w, name, 6 + bytes.size(), Amf0Marker::AvmPlus);
        w.done(W::put8(p, 0x0C));
        w.need(4);
        w.u29(quint32(bytes.size()) << 1 | 1);
        w.bytes(bytes);
        return;
    }
    }
    w.done(p);
}

} // namespace

Amf0Encoder::Amf0Encoder() = default;
Amf0Encoder::~Amf0Encoder() = default;

void Amf0Encoder::write(const AmfValue &value) {
    AmfByteWriter w(m_buffer, m_pos, m_end);
    writeValue(w, value);
}

void Amf0Encoder::writeAll(const AmfValueList &values) {
    AmfByteWriter w(m_buffer, m_pos, m_end);
    for (const AmfValue &v : values)
        writeValue(w, v);
}

void Amf0Encoder::writeUtf8(const AmfText &text) {
    AmfByteWriter w(m_buffer, m_pos, m_end);
    w.done(putKey(w.room(2 + textRoom(keySize(text))), text));
}

qsizetype Amf0Encoder::size() const {
    return AmfByteWriter::written(m_buffer, m_pos);
}

QByteArray Amf0Encoder::data() const {
    return AmfByteWriter::copy(m_buffer, m_pos);
}

QByteArray Amf0Encoder::take() {
    return AmfByteWriter::take(m_buffer, m_pos, m_end);
}

QByteArray Amf0Encoder::encode(const AmfValue &value) {
    Amf0Encoder e;
    e.write(value);
    return e.take();
}

QByteArray Amf0Encoder::encodeAll(const AmfValueList &values) {
    Amf0Encoder e;
    e.writeAll(values);
    return e.take();
}

} // namespace rtmp
