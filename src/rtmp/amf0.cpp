#include "amf0.h"

#include "amf3reader_p.h"
#include "amfbytewriter_p.h"
#include "amfdecoder_p.h"

#include <memory>

namespace rtmp {

namespace {

struct Amf0Private final : AmfDecoder::Private {
    template <typename... Args>
    explicit Amf0Private(Args &&...args) : AmfDecoder::Private(std::forward<Args>(args)...)
    {
    }

    bool readValue(AmfValue &out) override;
    bool readContainer(Amf0Marker marker, AmfValue &out);
    bool readProperties(AmfPropertyList &props);
    bool readText16(AmfText &out)
    {
        quint16 n;
        return in.u16(n) && in.text(n, out);
    }
    bool readText32(AmfText &out)
    {
        quint32 n;
        return in.u32(n) && in.text(n, out);
    }

    AmfReferenceTable references{in};
    std::unique_ptr<Amf3Reader> amf3; // made at the first switch to AMF3
};

bool Amf0Private::readValue(AmfValue &out)
{
    quint8 byte;
    if (!in.countValue() || !in.u8(byte))
        return false;
    const auto marker = Amf0Marker(byte);
    switch (marker) {
    case Amf0Marker::Number: {
        double n;
        if (!in.f64(n))
            return false;
        out = AmfValue(n);
        return true;
    }
    case Amf0Marker::Boolean:
        if (!in.u8(byte))
            return false;
        out = AmfValue(byte != 0);
        return true;
    case Amf0Marker::String:
    case Amf0Marker::LongString:
    case Amf0Marker::XmlDocument: {
        AmfText text;
        if (!(marker == Amf0Marker::String ? readText16(text) : readText32(text)))
            return false;
        out = marker == Amf0Marker::XmlDocument ? AmfValue::xmlDocument(std::move(text))
                                                : AmfValue(std::move(text));
        return true;
    }
    case Amf0Marker::Null:
        out = AmfValue::null();
        return true;
    case Amf0Marker::Undefined:
        out = AmfValue::undefined();
        return true;
    case Amf0Marker::Unsupported:
        out = AmfValue::unsupported();
        return true;
    case Amf0Marker::Reference: {
        quint16 index;
        return in.u16(index) && references.resolve(index, out);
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
        out = AmfValue::date(ms, qint16(tz));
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

// Objects, typed objects, ECMA and strict arrays: the values a reference may point at.
bool Amf0Private::readContainer(Amf0Marker marker, AmfValue &out)
{
    if (!in.enter())
        return false;
    const qsizetype slot = references.reserve();
    if (slot < 0)
        return false;
    const AmfByteReader::Weight start = in.total();
    bool ok = false;
    AmfPropertyList props;
    switch (marker) {
    case Amf0Marker::Object:
        ok = readProperties(props);
        if (ok)
            out = AmfValue::object(std::move(props));
        break;
    case Amf0Marker::TypedObject: {
        AmfText className;
        ok = readText16(className) && readProperties(props);
        if (ok)
            out = AmfValue::typedObject(std::move(className), std::move(props));
        break;
    }
    case Amf0Marker::EcmaArray: {
        // The count is only a hint (peers get it wrong): the end marker closes the array.
        quint32 count;
        ok = in.u32(count) && readProperties(props);
        if (ok)
            out = AmfValue::ecmaArray(std::move(props), count);
        break;
    }
    default: {
        quint32 count;
        ok = in.u32(count) && in.checkCount(count, 1);
        AmfValueList items;
        for (quint32 i = 0; ok && i < count; ++i) {
            AmfValue item;
            ok = readValue(item);
            items.append(std::move(item));
        }
        if (ok)
            out = AmfValue::strictArray(std::move(items));
        break;
    }
    }
    in.leave();
    if (ok)
        references.finish(slot, start, out);
    return ok;
}

bool Amf0Private::readProperties(AmfPropertyList &props)
{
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
                return true;
            }
        }
        if (props.size() >= in.limits().maxElements)
            return in.fail(QStringLiteral("more than %1 properties").arg(in.limits().maxElements));
        AmfProperty prop;
        if (!in.text(n, prop.name) || !readValue(prop.value))
            return false;
        props.append(std::move(prop));
    }
}

} // namespace

Amf0Decoder::Amf0Decoder(const QByteArray &data, const AmfLimits &limits)
    : AmfDecoder(std::make_unique<Amf0Private>(data, 0, data.size(), limits))
{
}

Amf0Decoder::Amf0Decoder(const QByteArray &data, qsizetype offset, qsizetype length,
                         const AmfLimits &limits)
    : AmfDecoder(std::make_unique<Amf0Private>(data, offset, length, limits))
{
}

Amf0Decoder::Amf0Decoder(QByteArrayView data, const AmfLimits &limits)
    : AmfDecoder(std::make_unique<Amf0Private>(data, limits))
{
}

std::optional<AmfText> Amf0Decoder::readUtf8()
{
    auto *p = static_cast<Amf0Private *>(d.get());
    AmfText text;
    if (p->in.failed() || !p->readText16(text))
        return std::nullopt;
    return text;
}

std::optional<AmfValue> Amf0Decoder::decode(const QByteArray &data, QString *error,
                                            const AmfLimits &limits)
{
    Amf0Private p(data, 0, data.size(), limits);
    return p.decodeWhole(error);
}

std::optional<AmfValueList> Amf0Decoder::decodeAll(const QByteArray &data, QString *error,
                                                   const AmfLimits &limits)
{
    Amf0Private p(data, 0, data.size(), limits);
    std::optional<AmfValueList> values = p.readAll();
    if (!values && error)
        *error = p.in.error();
    return values;
}

// --- encoding ---

namespace {

void writeKey(AmfByteWriter &w, const AmfText &name)
{
    // Names are 16-bit counted; a longer one cannot be sent whole.
    const QByteArrayView bytes = name.utf8().first(qMin<qsizetype>(name.size(), 0xFFFF));
    w.u16(quint16(bytes.size()));
    w.bytes(bytes);
}

void writeValue(AmfByteWriter &w, const AmfValue &v);

void writeProperties(AmfByteWriter &w, const AmfValue &v)
{
    for (const AmfProperty &p : v.properties()) {
        writeKey(w, p.name);
        writeValue(w, p.value);
    }
    w.u16(0);
    w.u8(quint8(Amf0Marker::ObjectEnd));
}

void writeValue(AmfByteWriter &w, const AmfValue &v)
{
    using Type = AmfValue::Type;
    switch (v.type()) {
    case Type::Undefined:
        w.u8(quint8(Amf0Marker::Undefined));
        return;
    case Type::Null:
        w.u8(quint8(Amf0Marker::Null));
        return;
    case Type::Unsupported:
        w.u8(quint8(Amf0Marker::Unsupported));
        return;
    case Type::Boolean:
        w.u8(quint8(Amf0Marker::Boolean));
        w.u8(v.toBool() ? 1 : 0);
        return;
    case Type::Number:
        w.u8(quint8(Amf0Marker::Number));
        w.f64(v.toNumber());
        return;
    case Type::String: {
        const QByteArrayView bytes = v.toUtf8();
        if (bytes.size() <= 0xFFFF) {
            w.u8(quint8(Amf0Marker::String));
            w.u16(quint16(bytes.size()));
        } else {
            w.u8(quint8(Amf0Marker::LongString));
            w.u32(quint32(bytes.size()));
        }
        w.bytes(bytes);
        return;
    }
    case Type::XmlDocument:
        w.u8(quint8(Amf0Marker::XmlDocument));
        w.u32(quint32(v.toUtf8().size()));
        w.bytes(v.toUtf8());
        return;
    case Type::Date:
        w.u8(quint8(Amf0Marker::Date));
        w.f64(v.dateMs());
        w.u16(quint16(v.dateTimezone()));
        return;
    case Type::Object:
        w.u8(quint8(Amf0Marker::Object));
        writeProperties(w, v);
        return;
    case Type::TypedObject:
        w.u8(quint8(Amf0Marker::TypedObject));
        writeKey(w, v.classNameText());
        writeProperties(w, v);
        return;
    case Type::EcmaArray:
        w.u8(quint8(Amf0Marker::EcmaArray));
        w.u32(quint32(qBound<qint64>(0, v.countHint(), 0xFFFFFFFF)));
        writeProperties(w, v);
        return;
    case Type::StrictArray:
        w.u8(quint8(Amf0Marker::StrictArray));
        w.u32(quint32(v.items().size()));
        for (const AmfValue &item : v.items())
            writeValue(w, item);
        return;
    case Type::ByteArray: {
        // AMF0 has no byte array: send it as one AMF3 value.
        const QByteArray bytes = v.toByteArray();
        w.u8(quint8(Amf0Marker::AvmPlus));
        w.u8(0x0C);
        w.u29(quint32(bytes.size()) << 1 | 1);
        w.bytes(bytes);
        return;
    }
    }
}

} // namespace

Amf0Encoder::Amf0Encoder() = default;
Amf0Encoder::~Amf0Encoder() = default;

void Amf0Encoder::write(const AmfValue &value)
{
    AmfByteWriter w(m_buffer, m_size);
    writeValue(w, value);
}

void Amf0Encoder::writeAll(const AmfValueList &values)
{
    AmfByteWriter w(m_buffer, m_size);
    for (const AmfValue &v : values)
        writeValue(w, v);
}

void Amf0Encoder::writeUtf8(const AmfText &text)
{
    AmfByteWriter w(m_buffer, m_size);
    writeKey(w, text);
}

qsizetype Amf0Encoder::size() const
{
    return m_size;
}

QByteArray Amf0Encoder::data() const
{
    return AmfByteWriter::copy(m_buffer, m_size);
}

QByteArray Amf0Encoder::take()
{
    return AmfByteWriter::take(m_buffer, m_size);
}

QByteArray Amf0Encoder::encode(const AmfValue &value)
{
    Amf0Encoder e;
    e.write(value);
    return e.take();
}

QByteArray Amf0Encoder::encodeAll(const AmfValueList &values)
{
    Amf0Encoder e;
    e.writeAll(values);
    return e.take();
}

} // namespace rtmp
