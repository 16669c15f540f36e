#include "amf3.h"

#include "amf3reader_p.h"
#include "amfbytewriter_p.h"
#include "amfdecoder_p.h"

#include <QHash>

#include <cmath>

namespace rtmp {

namespace {

struct Amf3Private final : AmfDecoder::Private {
    template <typename... Args>
    explicit Amf3Private(Args &&...args) : AmfDecoder::Private(std::forward<Args>(args)...)
    {
    }

    bool readValue(AmfValue &out) override { return reader.readValue(out); }

    Amf3Reader reader{in};
};

} // namespace

Amf3Decoder::Amf3Decoder(const QByteArray &data, const AmfLimits &limits)
    : AmfDecoder(std::make_unique<Amf3Private>(data, 0, data.size(), limits))
{
}

Amf3Decoder::Amf3Decoder(const QByteArray &data, qsizetype offset, qsizetype length,
                         const AmfLimits &limits)
    : AmfDecoder(std::make_unique<Amf3Private>(data, offset, length, limits))
{
}

Amf3Decoder::Amf3Decoder(QByteArrayView data, const AmfLimits &limits)
    : AmfDecoder(std::make_unique<Amf3Private>(data, limits))
{
}

std::optional<AmfValue> Amf3Decoder::decode(const QByteArray &data, QString *error,
                                            const AmfLimits &limits)
{
    Amf3Private p(data, 0, data.size(), limits);
    return p.decodeWhole(error);
}

// --- encoding ---

namespace {

// U29 lengths and indexes stop at 2^28 - 1.
constexpr qsizetype maxU28 = 0x0FFFFFFF;

bool isAmf3Integer(double d)
{
    return d >= -268435456.0 && d <= 268435455.0 && double(qint32(d)) == d
        && !(d == 0 && std::signbit(d));
}

} // namespace

struct Amf3Encoder::Private {
    void writeValue(const AmfValue &v);
    void writeString(QByteArrayView text);
    void writeBytes(QByteArrayView bytes)
    {
        const QByteArrayView cut = bytes.first(qMin(bytes.size(), maxU28));
        w.u29(quint32(cut.size()) << 1 | 1);
        w.bytes(cut);
    }
    void writeNamed(const AmfValue &v)
    {
        // An empty name ends the list, so such a property cannot be sent in AMF3.
        for (const AmfProperty &p : v.properties()) {
            if (p.name.isEmpty())
                continue;
            writeString(p.name.utf8());
            writeValue(p.value);
        }
        writeString({});
    }

    QByteArray buffer;
    qsizetype size = 0;
    AmfByteWriter w{buffer, size};
    QHash<QByteArray, quint32> strings;
    QHash<QByteArray, quint32> traits; // class name -> index of its dynamic traits
};

void Amf3Encoder::Private::writeString(QByteArrayView text)
{
    if (text.isEmpty()) {
        w.u29(1);
        return;
    }
    const QByteArray key = text.toByteArray();
    const auto it = strings.constFind(key);
    if (it != strings.constEnd()) {
        w.u29(*it << 1);
        return;
    }
    if (strings.size() < maxU28)
        strings.insert(key, quint32(strings.size()));
    writeBytes(text);
}

void Amf3Encoder::Private::writeValue(const AmfValue &v)
{
    using Type = AmfValue::Type;
    switch (v.type()) {
    case Type::Undefined:
    case Type::Unsupported:
        w.u8(quint8(Amf3Marker::Undefined));
        return;
    case Type::Null:
        w.u8(quint8(Amf3Marker::Null));
        return;
    case Type::Boolean:
        w.u8(quint8(v.toBool() ? Amf3Marker::True : Amf3Marker::False));
        return;
    case Type::Number:
        if (isAmf3Integer(v.toNumber())) {
            w.u8(quint8(Amf3Marker::Integer));
            w.u29(quint32(qint32(v.toNumber())));
        } else {
            w.u8(quint8(Amf3Marker::Double));
            w.f64(v.toNumber());
        }
        return;
    case Type::String:
        w.u8(quint8(Amf3Marker::String));
        writeString(v.toUtf8());
        return;
    case Type::XmlDocument:
        w.u8(quint8(Amf3Marker::XmlDocument));
        writeBytes(v.toUtf8());
        return;
    case Type::ByteArray:
        w.u8(quint8(Amf3Marker::ByteArray));
        writeBytes(v.toByteArray());
        return;
    case Type::Date:
        w.u8(quint8(Amf3Marker::Date));
        w.u29(1);
        w.f64(v.dateMs());
        return;
    case Type::StrictArray: {
        const qsizetype n = qMin(v.items().size(), maxU28);
        w.u8(quint8(Amf3Marker::Array));
        w.u29(quint32(n) << 1 | 1);
        writeString({});
        for (qsizetype i = 0; i < n; ++i)
            writeValue(v.items().at(i));
        return;
    }
    case Type::EcmaArray:
        w.u8(quint8(Amf3Marker::Array));
        w.u29(1); // no dense part
        writeNamed(v);
        return;
    case Type::Object:
    case Type::TypedObject: {
        w.u8(quint8(Amf3Marker::Object));
        const QByteArray className = v.classNameText().utf8().toByteArray();
        const auto it = traits.constFind(className);
        if (it != traits.constEnd()) {
            w.u29(*it << 2 | 1);
        } else {
            w.u29(0x0B); // inline traits, dynamic, no sealed members
            writeString(className);
            if (traits.size() < maxU28)
                traits.insert(className, quint32(traits.size()));
        }
        writeNamed(v);
        return;
    }
    }
}

Amf3Encoder::Amf3Encoder() : d(new Private) {}

Amf3Encoder::~Amf3Encoder() = default;

void Amf3Encoder::write(const AmfValue &value)
{
    d->writeValue(value);
}

qsizetype Amf3Encoder::size() const
{
    return d->size;
}

QByteArray Amf3Encoder::data() const
{
    return AmfByteWriter::copy(d->buffer, d->size);
}

QByteArray Amf3Encoder::take()
{
    d->strings.clear();
    d->traits.clear();
    return AmfByteWriter::take(d->buffer, d->size);
}

QByteArray Amf3Encoder::encode(const AmfValue &value)
{
    Amf3Encoder e;
    e.write(value);
    return e.take();
}

} // namespace rtmp
