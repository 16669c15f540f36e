#pragma once

#include "amftext.h"

#include <QAnyStringView>
#include <QAtomicInt>
#include <QByteArray>
#include <QByteArrayView>
#include <QDateTime>
#include <QList>
#include <QString>

#include <bit>
#include <cstring>
#include <new>
#include <type_traits>

class QDebug;

namespace rtmp {

class AmfValue;
struct AmfProperty;
using AmfValueList = QList<AmfValue>;
using AmfPropertyList = QList<AmfProperty>;

namespace detail {
// A typed object's class name, shared between copies of the value.
struct AmfClassName {
    QAtomicInt ref;
    AmfText name;
};
struct AmfValueAccess; // lets the decoders build values in place
inline constinit const AmfText emptyText;
} // namespace detail

// One AMF value. The distinctions of the wire are kept (undefined is not null, an ECMA array is
// not an object, a typed object keeps its class name) so that a value re-encodes to what a peer
// sent. Copies are cheap: texts and containers are shared and copied only when modified.
// Accessors never throw and never assert: asking a value for the wrong kind gives a default.
class AmfValue {
public:
    enum class Type : quint8 {
        Undefined,
        Null,
        Boolean,
        Number,
        String,
        Object,      // anonymous object, properties in wire order
        TypedObject, // class name + properties
        EcmaArray,   // associative array: properties in wire order + the count it announced
        StrictArray, // dense array of items
        Date,        // milliseconds since the epoch (UTC) + a timezone offset in minutes
        XmlDocument,
        Unsupported,
        ByteArray, // AMF3 only; AMF0 carries it behind the AMF3 switch
    };

    AmfValue() noexcept
        : m_raw{} {}
    AmfValue(std::nullptr_t) noexcept
        : m_raw{}
        , m_type(Type::Null) {}
    AmfValue(bool value) noexcept
        : AmfValue(Type::Boolean, value ? 1 : 0) {}
    template <typename T,
              std::enable_if_t<std::is_arithmetic_v<T> && !std::is_same_v<T, bool>, int> = 0>
    AmfValue(T number) noexcept
        : AmfValue(Type::Number, double(number)) {}
    AmfValue(const QString &text);
    AmfValue(const char *utf8);
    AmfValue(AmfText text) noexcept
        : m_text(std::move(text))
        , m_type(Type::String) {}
    inline AmfValue(const AmfValue &other);
    inline AmfValue(AmfValue &&other) noexcept;
    inline AmfValue &operator=(const AmfValue &other);
    inline AmfValue &operator=(AmfValue &&other) noexcept;
    inline ~AmfValue();

    static AmfValue undefined() { return AmfValue(); }
    static AmfValue null() { return AmfValue(nullptr); }
    static AmfValue unsupported();
    static AmfValue fromUtf8(const QByteArray &utf8);
    static AmfValue object(AmfPropertyList properties = {});
    static AmfValue typedObject(AmfText className, AmfPropertyList properties = {});
    // countHint < 0: announce the number of properties.
    static AmfValue ecmaArray(AmfPropertyList properties = {}, qint64 countHint = -1);
    static AmfValue strictArray(AmfValueList items = {});
    static AmfValue date(double msSinceEpoch, qint16 timezoneMinutes = 0);
    static AmfValue date(const QDateTime &dateTime);
    static AmfValue xmlDocument(AmfText xml);
    static AmfValue byteArray(const QByteArray &bytes);
    static AmfValue byteArray(const char *bytes) { return byteArray(QByteArray(bytes)); }
    static AmfValue byteArray(AmfText bytes); // shares what the text shares

    Type type() const { return m_type; }
    bool isUndefined() const { return m_type == Type::Undefined; }
    bool isNull() const { return m_type == Type::Null; }
    bool isBool() const { return m_type == Type::Boolean; }
    bool isNumber() const { return m_type == Type::Number; }
    bool isString() const { return m_type == Type::String; }
    bool isObject() const { return m_type == Type::Object; }
    bool isTypedObject() const { return m_type == Type::TypedObject; }
    bool isEcmaArray() const { return m_type == Type::EcmaArray; }
    bool isStrictArray() const { return m_type == Type::StrictArray; }
    bool isDate() const { return m_type == Type::Date; }
    bool isXmlDocument() const { return m_type == Type::XmlDocument; }
    bool isUnsupported() const { return m_type == Type::Unsupported; }
    bool isByteArray() const { return m_type == Type::ByteArray; }
    // Object, typed object or ECMA array: a value with named properties.
    bool hasProperties() const { return payloadOf(m_type) == Payload::Properties; }

    // Tolerant reads: the value of the right kind, otherwise the default.
    bool toBool(bool defaultValue = false) const {
        return m_type == Type::Boolean ? number() != 0 : defaultValue;
    }
    double toNumber(double defaultValue = 0) const {
        return m_type == Type::Number ? number() : defaultValue;
    }
    // A number that is an integer within int's range, otherwise the default.
    int toInt(int defaultValue = 0) const;
    QString toString() const; // a string's text, "" for anything else
    // String or XML text (bytes), empty for anything else.
    const AmfText &text() const {
        return m_type == Type::String || m_type == Type::XmlDocument ? m_text : detail::emptyText;
    }
    QByteArrayView toUtf8() const { return text().utf8(); }
    QString toXml() const;                     // an XML document's text, "" for anything else
    QByteArray toByteArray() const;            // a byte array's bytes, empty for anything else
    double dateMs() const;                     // a date's milliseconds, 0 for anything else
    qint16 dateTimezone() const;               // a date's timezone in minutes, 0 otherwise
    QDateTime toDateTime() const;              // a date as UTC, invalid for anything else
    QString className() const;                 // a typed object's class, "" otherwise
    const AmfText &classNameText() const;      // same without conversion
    const AmfPropertyList &properties() const; // empty unless hasProperties()
    const AmfValueList &items() const;         // a strict array's items, empty otherwise
    qint64 countHint() const;                  // an ECMA array's announced count, 0 otherwise
    // Items of a strict array or properties of the others; 0 for scalars.
    qsizetype size() const;
    // Missing property or item, or a value without any: undefined.
    const AmfValue &property(QAnyStringView name) const;
    bool hasProperty(QAnyStringView name) const;
    const AmfValue &item(qsizetype index) const;
    const AmfValue &operator[](qsizetype index) const { return item(index); }
    const AmfValue &operator[](QAnyStringView name) const { return property(name); }

    // Building. setProperty replaces the first property of that name or appends one; on a value
    // without properties, it does nothing. append works on strict arrays only.
    void setProperty(AmfText name, AmfValue value);
    void appendProperty(AmfText name, AmfValue value);
    void append(AmfValue item);

    // Same type and same content; numbers compare by value (NaN equals NaN), ECMA count hints
    // are not compared.
    bool operator==(const AmfValue &other) const;
    bool operator!=(const AmfValue &other) const { return !(*this == other); }

    // A one-line readable form for logs, e.g. {app: "chat", n: 3, list: ["a", true]}. Long
    // strings are shortened.
    QString toDebugString() const;

    static QString typeName(Type type);

private:
    friend struct detail::AmfValueAccess;

    // Which member of the union a type uses.
    enum class Payload : quint8 { None, Text, Items, Properties };
    static constexpr Payload payloadOf(Type type) {
        switch (type) {
        case Type::String:
        case Type::XmlDocument:
        case Type::ByteArray:
            return Payload::Text;
        case Type::StrictArray:
            return Payload::Items;
        case Type::Object:
        case Type::TypedObject:
        case Type::EcmaArray:
            return Payload::Properties;
        default:
            return Payload::None;
        }
    }

    AmfValue(Type type, double number) noexcept
        : m_raw{}
        , m_bits(std::bit_cast<quint64>(number))
        , m_type(type) {}
    double number() const { return std::bit_cast<double>(m_bits); }
    detail::AmfClassName *classHolder() const {
        return reinterpret_cast<detail::AmfClassName *>(quintptr(m_bits));
    }
    inline void construct(const AmfValue &other);
    inline void construct(AmfValue &&other) noexcept;
    inline void destroy() noexcept;
    void copyPayload(const AmfValue &other);
    void destroyPayload() noexcept;

    // One payload at a time, chosen by the type; containers hold their list directly, so a
    // decoded array costs one allocation and copies share it.
    union {
        quint64 m_raw[3];        // none of the others: kept initialised for the compiler's sake
        AmfText m_text;          // string, XML, byte-array bytes
        AmfValueList m_items;    // strict array
        AmfPropertyList m_props; // object, typed object, ECMA array
    };
    // Number, date and boolean: the double's bits. ECMA array: the count hint. Typed object:
    // its detail::AmfClassName.
    quint64 m_bits = 0;
    Type m_type = Type::Undefined;
    qint16 m_timezone = 0;
};

struct AmfProperty {
    AmfText name;
    AmfValue value;

    friend bool operator==(const AmfProperty &a, const AmfProperty &b) {
        return a.name == b.name && a.value == b.value;
    }
};

QDebug operator<<(QDebug debug, const AmfValue &value);

} // namespace rtmp

// Lists move these by memcpy when they grow.
Q_DECLARE_TYPEINFO(rtmp::AmfValue, Q_RELOCATABLE_TYPE);
Q_DECLARE_TYPEINFO(rtmp::AmfProperty, Q_RELOCATABLE_TYPE);

namespace rtmp {

namespace detail {
struct AmfValueAccess {
    // Turns `v` into a scalar of `type` (null, undefined, unsupported, boolean, number, date).
    static void scalar(AmfValue &v, AmfValue::Type type, double number = 0, qint16 tz = 0) {
        v.destroy();
        v.m_bits = std::bit_cast<quint64>(number);
        v.m_type = type;
        v.m_timezone = tz;
    }
    // Turns `v` into an empty text of `type` (string, XML document or byte array) and hands out
    // the text to fill.
    static AmfText &text(AmfValue &v, AmfValue::Type type) {
        v.destroy();
        new (&v.m_text) AmfText();
        v.m_type = type;
        return v.m_text;
    }
    // Turns `v` into an empty strict array and hands out its list to fill in place.
    static AmfValueList &items(AmfValue &v) {
        v.destroy();
        new (&v.m_items) AmfValueList();
        v.m_type = AmfValue::Type::StrictArray;
        return v.m_items;
    }
    // Turns `v` into an empty object and hands out its properties to fill in place.
    static AmfPropertyList &object(AmfValue &v) {
        v.destroy();
        new (&v.m_props) AmfPropertyList();
        v.m_type = AmfValue::Type::Object;
        return v.m_props;
    }
    // The same for an ECMA array with its announced count.
    static AmfPropertyList &ecmaArray(AmfValue &v, qint64 countHint) {
        AmfPropertyList &props = object(v);
        v.m_bits = quint64(countHint);
        v.m_type = AmfValue::Type::EcmaArray;
        return props;
    }
    // The same for a typed object of that class.
    static AmfPropertyList &typedObject(AmfValue &v, AmfText className) {
        AmfPropertyList &props = object(v);
        v.m_bits = quintptr(new detail::AmfClassName{QAtomicInt(1), std::move(className)});
        v.m_type = AmfValue::Type::TypedObject;
        return props;
    }
};
} // namespace detail

inline void AmfValue::construct(const AmfValue &other) {
    m_bits = other.m_bits;
    m_type = other.m_type;
    m_timezone = other.m_timezone;
    if (payloadOf(m_type) != Payload::None)
        copyPayload(other);
}

// Takes over other's payload and leaves it undefined. A moved-from payload owns nothing, so it
// needs no destructor. (Member by member: one wide copy of freshly written narrow fields would
// stall on store forwarding.)
inline void AmfValue::construct(AmfValue &&other) noexcept {
    m_bits = other.m_bits;
    m_type = other.m_type;
    m_timezone = other.m_timezone;
    switch (payloadOf(m_type)) {
    case Payload::None:
        break;
    case Payload::Text:
        new (&m_text) AmfText(std::move(other.m_text));
        break;
    case Payload::Items:
        new (&m_items) AmfValueList(std::move(other.m_items));
        break;
    case Payload::Properties:
        new (&m_props) AmfPropertyList(std::move(other.m_props));
        break;
    }
    other.m_type = Type::Undefined;
}

inline void AmfValue::destroy() noexcept {
    const Payload payload = payloadOf(m_type);
    if (payload == Payload::Text)
        m_text.~AmfText(); // the common case, without a call
    else if (payload != Payload::None)
        destroyPayload();
    m_type = Type::Undefined;
}

inline AmfValue::AmfValue(const AmfValue &other)
    : m_raw{} {
    construct(other);
}

inline AmfValue::AmfValue(AmfValue &&other) noexcept
    : m_raw{} {
    construct(std::move(other));
}

inline AmfValue &AmfValue::operator=(const AmfValue &other) {
    // Through a copy: `other` may live inside this value's own payload.
    AmfValue copy(other);
    destroy();
    construct(std::move(copy));
    return *this;
}

inline AmfValue &AmfValue::operator=(AmfValue &&other) noexcept {
    if (payloadOf(m_type) == Payload::None) {
        // Nothing here that `other` could be part of.
        construct(std::move(other));
        return *this;
    }
    AmfValue moved(std::move(other));
    destroy();
    construct(std::move(moved));
    return *this;
}

inline AmfValue::~AmfValue() {
    destroy();
}

} // namespace rtmp
