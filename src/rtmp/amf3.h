#pragma once

#include "amfdecoder.h"
#include "amflimits.h"
#include "amfvalue.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <memory>
#include <optional>

namespace rtmp {

// AMF3 type markers.
enum class Amf3Marker : quint8 {
    Undefined = 0x00,
    Null = 0x01,
    False = 0x02,
    True = 0x03,
    Integer = 0x04,
    Double = 0x05,
    String = 0x06,
    XmlDocument = 0x07,
    Date = 0x08,
    Array = 0x09,
    Object = 0x0A,
    Xml = 0x0B,
    ByteArray = 0x0C,
    VectorInt = 0x0D,
    VectorUInt = 0x0E,
    VectorDouble = 0x0F,
    VectorObject = 0x10,
    Dictionary = 0x11,
};

// Reads AMF3 values (see AmfDecoder) with their string, object and trait reference tables, which
// live as long as the decoder. Mapping onto AmfValue: integers become numbers; arrays become strict
// arrays when dense, ECMA arrays when they have named entries (named entries first, then the dense
// ones under "0", "1", ...); vectors become strict arrays; a dictionary becomes an ECMA array keyed
// by the text of its keys; both XML kinds become XML documents; objects become objects or typed
// objects. Externalizable objects are read only for the classes flex.messaging.io.ArrayCollection
// and flex.messaging.io.ObjectProxy (which stand for the value they wrap); any other one is an
// error because its body cannot be skipped. A reference to an object still being read (a cycle)
// is an error too.
class Amf3Decoder : public AmfDecoder {
public:
    explicit Amf3Decoder(const QByteArray &data, const AmfLimits &limits = amfDefaultLimits);
    Amf3Decoder(const QByteArray &data, qsizetype offset, qsizetype length,
                const AmfLimits &limits = amfDefaultLimits);
    explicit Amf3Decoder(QByteArrayView data, const AmfLimits &limits = amfDefaultLimits);

    static std::optional<AmfValue> decode(const QByteArray &data, QString *error = nullptr,
                                          const AmfLimits &limits = amfDefaultLimits);
};

// Writes AMF3: integers in the 29-bit range as integers, other numbers as doubles; strings,
// object traits and class names through the reference tables; objects as dynamic objects (typed
// objects keep their class name); ECMA arrays as arrays with named entries; XML documents as
// XMLDocument. Objects are not written by reference.
class Amf3Encoder {
public:
    Amf3Encoder();
    ~Amf3Encoder();
    Amf3Encoder(const Amf3Encoder &) = delete;
    Amf3Encoder &operator=(const Amf3Encoder &) = delete;

    void write(const AmfValue &value);

    qsizetype size() const;
    QByteArray data() const;
    // The bytes written so far; the encoder starts over empty, with empty reference tables.
    QByteArray take();

    static QByteArray encode(const AmfValue &value);

    struct Private;

private:
    std::unique_ptr<Private> d;
};

} // namespace rtmp
