/*
 * Turns AMF3 bytes into AmfValue trees and back, with reference tables on both sides. Decoding
 * runs through Amf3Private, which joins an Amf3Reader to the cursor of the decoder base. Encoding
 * recurses through writeValue(), which appends to one buffer and replaces repeated strings and
 * traits by indexes. The indexes follow the order of writing and carry over from one write() to
 * the next, so one decoder must read the bytes in order, up to the next take().
 */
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
    explicit Amf3Private(Args &&...args)
        : AmfDecoder::Private(std::forward<Args>(args)...) {}

    bool readValue(AmfValue &out) override { return reader.readValue(out); }

    // Holds a reference to the cursor `in` of the base, which exists by now because bases are
    // built before members.
    Amf3Reader reader{in};
};

} // namespace

Amf3Decoder::Amf3Decoder(const QByteArray &data, const AmfLimits &limits) {
    emplace<Amf3Private>(data, 0, data.size(), limits);
}

Amf3Decoder::Amf3Decoder(const QByteArray &data, qsizetype offset, qsizetype length,
                         const AmfLimits &limits) {
    emplace<Amf3Private>(data, offset, length, limits);
}

Amf3Decoder::Amf3Decoder(QByteArrayView data, const AmfLimits &limits) {
    emplace<Amf3Private>(data, limits);
}

std::optional<AmfValue> Amf3Decoder::decode(const QByteArray &data, QString *error,
                                            const AmfLimits &limits) {
    Amf3Private p(data, 0, data.size(), limits);
    return p.decodeWhole(error);
}

// --- encoding ---

namespace {

// U29 lengths and indexes stop at 2^28 - 1.
constexpr qsizetype maxU28 = 0x0FFFFFFF;

// The range test comes first, since casting a double beyond qint32 is undefined; NaN fails it too.
// 2.5 casts to 2 and so stays a double, as does -0.0, whose sign an integer would lose.
bool isAmf3Integer(double d) {
    return d >= -268435456.0 && d <= 268435455.0 && double(qint32(d)) == d &&
           !(d == 0 && std::signbit(d));
}

} // namespace

struct Amf3Encoder::Private {
    void writeValue(AmfByteWriter &w, const AmfValue &v);
    void writeString(AmfByteWriter &w, QByteArrayView text);
    static void writeBytes(AmfByteWriter &w, QByteArrayView bytes) {
        // Cut so that the length still fits 29 bits beside its flag bit: 5 bytes are announced as
        // 5 << 1 | 1 = 11.
        const QByteArrayView cut = bytes.first(qMin(bytes.size(), maxU28));
        w.need(4 + cut.size());
        w.u29(quint32(cut.size()) << 1 | 1);
        w.bytes(cut);
    }
    static void writeMarker(AmfByteWriter &w, Amf3Marker marker) {
        w.need(1);
        w.u8(quint8(marker));
    }
    void writeNamed(AmfByteWriter &w, const AmfValue &v) {
        // An empty name ends the list, so such a property cannot be sent in AMF3.
        for (const AmfProperty &p : v.properties()) {
            if (p.name.isEmpty())
                continue;
            writeString(w, p.name.utf8());
            writeValue(w, p.value);
        }
        writeString(w, {});
    }

    QByteArray buffer;
    char *pos = nullptr;
    char *end = nullptr;
    QHash<QByteArray, quint32> strings;
    QHash<QByteArray, quint32> traits; // class name -> index of its dynamic traits
};

// The third distinct string gets index 2 and goes out as 4 when it is repeated. The empty string
// is written inline and not entered, because the reader gives it no index either.
void Amf3Encoder::Private::writeString(AmfByteWriter &w, QByteArrayView text) {
    w.need(4);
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
    writeBytes(w, text);
}

void Amf3Encoder::Private::writeValue(AmfByteWriter &w, const AmfValue &v) {
    using Type = AmfValue::Type;
    switch (v.type()) {
    case Type::Undefined:
    case Type::Unsupported:
        writeMarker(w, Amf3Marker::Undefined);
        return;
    case Type::Null:
        writeMarker(w, Amf3Marker::Null);
        return;
    case Type::Boolean:
        writeMarker(w, v.toBool() ? Amf3Marker::True : Amf3Marker::False);
        return;
    case Type::Number:
        w.need(9);
        if (isAmf3Integer(v.toNumber())) {
            w.u8(quint8(Amf3Marker::Integer));
            w.u29(quint32(qint32(v.toNumber())));
        } else {
            w.u8(quint8(Amf3Marker::Double));
            w.f64(v.toNumber());
        }
        return;
    case Type::String:
        writeMarker(w, Amf3Marker::String);
        writeString(w, v.toUtf8());
        return;
    case Type::XmlDocument:
        // XML text goes around the string table: the reader does not enter it, so an index taken
        // here would shift later references.
        writeMarker(w, Amf3Marker::XmlDocument);
        writeBytes(w, v.toUtf8());
        return;
    case Type::ByteArray:
        writeMarker(w, Amf3Marker::ByteArray);
        writeBytes(w, v.toByteArray());
        return;
    case Type::Date:
        w.need(10);
        w.u8(quint8(Amf3Marker::Date));
        w.u29(1);
        w.f64(v.dateMs());
        return;
    case Type::StrictArray: {
        const qsizetype n = qMin(v.items().size(), maxU28);
        w.need(6);
        w.u8(quint8(Amf3Marker::Array));
        w.u29(quint32(n) << 1 | 1);
        w.u29(1); // no named entries
        for (qsizetype i = 0; i < n; ++i)
            writeValue(w, v.items().at(i));
        return;
    }
    // With no named entry to send, the bytes are 0x09 0x01 0x01, the same as for an empty strict
    // array, and they read back as one.
    case Type::EcmaArray:
        w.need(2);
        w.u8(quint8(Amf3Marker::Array));
        w.u29(1); // no dense part
        writeNamed(w, v);
        return;
    case Type::Object:
    case Type::TypedObject: {
        w.need(5);
        w.u8(quint8(Amf3Marker::Object));
        const QByteArray className = v.classNameText().utf8().toByteArray();
        // Bit 0 marks an inline object and a clear bit 1 a traits reference, so index 3 is written
        // as 3 << 2 | 1 = 13.
        const auto it = traits.constFind(className);
        if (it != traits.constEnd()) {
            w.u29(*it << 2 | 1);
        } else {
            w.u29(0x0B); // inline traits, dynamic, no sealed members
            writeString(w, className);
            // Entered before the properties go out, because an object of the same class nested in
            // them already uses this index.
            if (traits.size() < maxU28)
                traits.insert(className, quint32(traits.size()));
        }
        writeNamed(w, v);
        return;
    }
    }
}

Amf3Encoder::Amf3Encoder()
    : d(new Private) {}

// Defined here, where Private is complete, as unique_ptr needs in order to delete it.
Amf3Encoder::~Amf3Encoder() = default;

void Amf3Encoder::write(const AmfValue &value) {
    AmfByteWriter w(d->buffer, d->pos, d->end);
    d->writeValue(w, value);
}

qsizetype Amf3Encoder::size() const {
    return AmfByteWriter::written(d->buffer, d->pos);
}

QByteArray Amf3Encoder::data() const {
    return AmfByteWriter::copy(d->buffer, d->pos);
}

QByteArray Amf3Encoder::take() {
    // Old indexes would point to nothing for a decoder that starts with the next bytes.
    d->strings.clear();
    d->traits.clear();
    return AmfByteWriter::take(d->buffer, d->pos, d->end);
}

QByteArray Amf3Encoder::encode(const AmfValue &value) {
    Amf3Encoder e;
    e.write(value);
    return e.take();
}

} // namespace rtmp
