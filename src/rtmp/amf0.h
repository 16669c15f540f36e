#pragma once

#include "amfdecoder.h"
#include "amflimits.h"
#include "amfvalue.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <optional>

namespace rtmp {

// AMF0 type markers.
enum class Amf0Marker : quint8 {
    Number = 0x00,
    Boolean = 0x01,
    String = 0x02,
    Object = 0x03,
    MovieClip = 0x04, // reserved, never valid
    Null = 0x05,
    Undefined = 0x06,
    Reference = 0x07,
    EcmaArray = 0x08,
    ObjectEnd = 0x09,
    StrictArray = 0x0A,
    Date = 0x0B,
    LongString = 0x0C,
    Unsupported = 0x0D,
    RecordSet = 0x0E, // reserved, never valid
    XmlDocument = 0x0F,
    TypedObject = 0x10,
    AvmPlus = 0x11, // the next value is AMF3
};

// Reads AMF0 values (see AmfDecoder). Fed a QByteArray, long decoded texts share its buffer
// (see AmfText); fed a view, they are copied. A 0x11 marker switches to AMF3 for one value; the
// AMF3 reference tables live as long as the decoder, i.e. one message.
class Amf0Decoder : public AmfDecoder {
public:
    explicit Amf0Decoder(const QByteArray &data, const AmfLimits &limits = amfDefaultLimits);
    Amf0Decoder(const QByteArray &data, qsizetype offset, qsizetype length,
                const AmfLimits &limits = amfDefaultLimits);
    explicit Amf0Decoder(QByteArrayView data, const AmfLimits &limits = amfDefaultLimits);

    // A bare AMF0 UTF-8 text (16-bit length, no marker), as shared-object events carry names.
    std::optional<AmfText> readUtf8();
    // Pairs of a bare UTF-8 name and a value up to the end of the range, as a shared object's
    // change lists its slots; each pair is read in its place in the list.
    std::optional<AmfPropertyList> readNamedAll();

    // One value filling the whole input; trailing bytes are an error.
    static std::optional<AmfValue> decode(const QByteArray &data, QString *error = nullptr,
                                          const AmfLimits &limits = amfDefaultLimits);
    // A sequence, e.g. a command body: name, transaction id, command object, arguments.
    static std::optional<AmfValueList> decodeAll(const QByteArray &data, QString *error = nullptr,
                                                 const AmfLimits &limits = amfDefaultLimits);
};

// Writes AMF0. Strings longer than 65535 bytes become long strings; byte arrays (AMF3 only) go
// behind the AMF3 switch. No references are written: every value is written out in full.
class Amf0Encoder {
public:
    Amf0Encoder();
    ~Amf0Encoder();
    Amf0Encoder(const Amf0Encoder &) = delete;
    Amf0Encoder &operator=(const Amf0Encoder &) = delete;

    void write(const AmfValue &value);
    void writeAll(const AmfValueList &values);
    // A bare AMF0 UTF-8 text (16-bit length, no marker). Longer texts are cut at 65535 bytes.
    void writeUtf8(const AmfText &text);

    qsizetype size() const;
    QByteArray data() const;
    // The bytes written so far; the encoder starts over empty.
    QByteArray take();

    static QByteArray encode(const AmfValue &value);
    static QByteArray encodeAll(const AmfValueList &values);

private:
    QByteArray m_buffer;
    char *m_pos = nullptr; // write cursor inside m_buffer
    char *m_end = nullptr;
};

} // namespace rtmp
