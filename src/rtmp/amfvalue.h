#pragma once

#include "amftext.h"

#include <QAnyStringView>
#include <QAtomicInt>
#include <QByteArray>
#include <QByteArrayView>
#include <QDateTime>
#include <QList>
#include <QString>

#include <algorithm>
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

// The storage a decoder puts the containers of one message in: their elements side by side,
// written once and never changed, freed with the last value that uses them. See amfarena_p.h.
struct AmfArena : AmfKeeper {};
void releaseArena(AmfArena *arena) noexcept;

// A container that lives in an arena: its elements, in place.
struct AmfSpan {
    AmfArena *arena;
    const void *data;
    quint32 size;
    quint32 unused;
};
} // namespace detail

// Read-only view of a container's elements (a strict array's items or an object's properties),
// wherever they are kept; it converts to a QList, which copies the elements (cheaply: they are
// shared), so that it keeps them alive. A view is only valid as long as the value it came from.
template <typename T> class AmfView {
public:
    using value_type = T;
    using const_iterator = const T *;
    using iterator = const T *;
    using const_reference = const T &;
    using reference = const T &;
    using size_type = qsizetype;

    constexpr AmfView() noexcept = default;
    constexpr AmfView(const T *data, qsizetype size) noexcept
        : m_data(data)
        , m_size(size) {}

    qsizetype size() const { return m_size; }
    qsizetype count() const { return m_size; }
    qsizetype length() const { return m_size; }
    bool isEmpty() const { return m_size == 0; }
    bool empty() const { return m_size == 0; }
    const T *data() const { return m_data; }
    const T *constData() const { return m_data; }
    const T *begin() const { return m_data; }
    const T *end() const { return m_data + m_size; }
    const T *cbegin() const { return begin(); }
    const T *cend() const { return end(); }
    const T *constBegin() const { return begin(); }
    const T *constEnd() const { return end(); }
    const T &at(qsizetype i) const {
        Q_ASSERT(i >= 0 && i < m_size);
        return m_data[i];
    }
    const T &operator[](qsizetype i) const { return at(i); }
    const T &first() const { return at(0); }
    const T &last() const { return at(m_size - 1); }
    const T &constFirst() const { return first(); }
    const T &constLast() const { return last(); }
    const T &front() const { return first(); }
    const T &back() const { return last(); }
    bool contains(const T &t) const { return std::find(begin(), end(), t) != end(); }

    QList<T> toList() const { return QList<T>(begin(), end()); }
    operator QList<T>() const { return toList(); }

    friend bool operator==(const AmfView &a, const AmfView &b) {
        return std::equal(a.begin(), a.end(), b.begin(), b.end());
    }
    friend bool operator==(const AmfView &a, const QList<T> &b) {
        return std::equal(a.begin(), a.end(), b.begin(), b.end());
    }

private:
    const T *m_data = nullptr;
    qsizetype m_size = 0;
};
using AmfItems = AmfView<AmfValue>;
using AmfProperties = AmfView<AmfProperty>;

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
    QString toXml() const;                // an XML document's text, "" for anything else
    QByteArray toByteArray() const;       // a byte array's bytes, empty for anything else
    double dateMs() const;                // a date's milliseconds, 0 for anything else
    qint16 dateTimezone() const;          // a date's timezone in minutes, 0 otherwise
    QDateTime toDateTime() const;         // a date as UTC, invalid for anything else
    QString className() const;            // a typed object's class, "" otherwise
    const AmfText &classNameText() const; // same without conversion
    AmfProperties properties() const;     // empty unless hasProperties()
    AmfItems items() const;               // a strict array's items, empty otherwise
    qint64 countHint() const;             // an ECMA array's announced count, 0 otherwise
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

    // Which member of the union a type uses. Containers hold their list, or an m_span when a
    // decoder put them in a message's arena (m_form says which).
    enum class Payload : quint8 { None, Text, Items, Properties };
    // How a container is kept: its own list, or a span of an arena. A weak span is part of the
    // arena (an element of another container there) and holds no reference to it; a strong one
    // holds one. Every copy or move of a span is strong.
    enum class Form : quint8 { List, WeakSpan, Span };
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
    bool isSpan() const { return m_form != Form::List; }
    // Before a change: a container in an arena becomes one with its own list.
    void detachSpan();

    // One payload at a time, chosen by the type. A container built in code holds its list; one
    // a decoder read is a span of its message's arena, so a decoded container costs no
    // allocation of its own. Copies share either.
    union {
        quint64 m_raw[3];        // none of the others: kept initialised for the compiler's sake
        AmfText m_text;          // string, XML, byte-array bytes
        AmfValueList m_items;    // strict array
        AmfPropertyList m_props; // object, typed object, ECMA array
        detail::AmfSpan m_span;  // strict array, object or ECMA array in an arena
    };
    // Number, date and boolean: the double's bits. ECMA array: the count hint. Typed object:
    // its detail::AmfClassName.
    quint64 m_bits = 0;
    Type m_type = Type::Undefined;
    Form m_form = Form::List;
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
    // The same as scalar() and text() on a value known to be undefined, which they leave as it
    // is first: the decoders' fast path writes only into fresh values.
    static void initScalar(AmfValue &v, AmfValue::Type type, double number = 0, qint16 tz = 0) {
        v.m_bits = std::bit_cast<quint64>(number);
        v.m_type = type;
        v.m_timezone = tz;
    }
    static AmfText &initText(AmfValue &v, AmfValue::Type type) {
        new (&v.m_text) AmfText();
        v.m_type = type;
        return v.m_text;
    }
    // Turns the undefined `v` into a weak span: a strict array, object or ECMA array (with its
    // count hint in `bits`) whose `size` elements are at `data` in `arena`.
    static void weakSpan(AmfValue &v, AmfValue::Type type, AmfArena *arena, const void *data,
                         quint32 size, quint64 bits = 0) {
        v.m_span = {arena, data, size, 0};
        v.m_bits = bits;
        v.m_type = type;
        v.m_form = AmfValue::Form::WeakSpan;
    }
    static bool isWeakSpan(const AmfValue &v) { return v.m_form == AmfValue::Form::WeakSpan; }
    // A weak span that leaves the arena (a decoder's result) takes a reference...
    static void strengthen(AmfValue &v) {
        if (v.m_form == AmfValue::Form::WeakSpan) {
            v.m_span.arena->ref.ref();
            v.m_form = AmfValue::Form::Span;
        }
    }
    // ...or becomes strong for a reference that the caller adds to the arena's count itself.
    static void claim(AmfValue &v) { v.m_form = AmfValue::Form::Span; }
};
} // namespace detail

inline void AmfValue::construct(const AmfValue &other) {
    m_bits = other.m_bits;
    m_type = other.m_type;
    m_form = other.m_form;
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
    m_form = other.m_form;
    m_timezone = other.m_timezone;
    switch (payloadOf(m_type)) {
    case Payload::None:
        break;
    case Payload::Text:
        new (&m_text) AmfText(std::move(other.m_text));
        break;
    case Payload::Items:
    case Payload::Properties:
        if (m_form != Form::List) {
            m_span = other.m_span;
            // A weak span stays owned by its arena: what is taken out of it needs a reference.
            if (m_form == Form::WeakSpan) {
                m_span.arena->ref.ref();
                m_form = Form::Span;
            }
        } else if (m_type == Type::StrictArray) {
            new (&m_items) AmfValueList(std::move(other.m_items));
        } else {
            new (&m_props) AmfPropertyList(std::move(other.m_props));
        }
        break;
    }
    other.m_type = Type::Undefined;
    other.m_form = Form::List;
}

inline void AmfValue::destroy() noexcept {
    const Payload payload = payloadOf(m_type);
    if (payload == Payload::Text)
        m_text.~AmfText(); // the common case, without a call
    else if (payload != Payload::None)
        destroyPayload();
    m_type = Type::Undefined;
    m_form = Form::List;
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
