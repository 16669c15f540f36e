#pragma once

#include <QAnyStringView>
#include <QByteArray>
#include <QByteArrayView>
#include <QDateTime>
#include <QExplicitlySharedDataPointer>
#include <QList>
#include <QString>

#include <type_traits>

class QDebug;

namespace rtmp {

class AmfValue;
struct AmfProperty;
struct AmfComplexData;
using AmfValueList = QList<AmfValue>;
using AmfPropertyList = QList<AmfProperty>;

// UTF-8 text as it travels on the wire. A decoder fed a QByteArray makes its texts share that
// buffer instead of copying them, so decoding a long string costs a reference count, and no
// text is converted to UTF-16 until someone asks for a QString.
class AmfText {
public:
    AmfText() = default;
    AmfText(const QString &text);
    AmfText(QStringView text);
    AmfText(const char *utf8);
    AmfText(QUtf8StringView utf8);

    static AmfText fromUtf8(const QByteArray &utf8);
    // A text that lives inside `buffer` at [offset, offset + size); shares the buffer.
    static AmfText fromShared(const QByteArray &buffer, qsizetype offset, qsizetype size);

    QByteArrayView utf8() const { return {m_owner.constData() + m_offset, qsizetype(m_size)}; }
    QString toString() const { return QString::fromUtf8(utf8()); }
    qsizetype size() const { return m_size; }
    bool isEmpty() const { return m_size == 0; }
    // Compares with text in any encoding (QString, u"..", "utf-8", QLatin1StringView).
    bool equals(QAnyStringView other) const;

    friend bool operator==(const AmfText &a, const AmfText &b) { return a.utf8() == b.utf8(); }

private:
    QByteArray m_owner;
    quint32 m_offset = 0;
    quint32 m_size = 0;
};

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

    AmfValue() noexcept;
    AmfValue(std::nullptr_t) noexcept;
    AmfValue(bool value) noexcept;
    template <typename T,
              std::enable_if_t<std::is_arithmetic_v<T> && !std::is_same_v<T, bool>, int> = 0>
    AmfValue(T number) noexcept : AmfValue(Type::Number, double(number))
    {
    }
    AmfValue(const QString &text);
    AmfValue(const char *utf8);
    AmfValue(AmfText text);
    AmfValue(const AmfValue &other);
    AmfValue(AmfValue &&other) noexcept;
    AmfValue &operator=(const AmfValue &other);
    AmfValue &operator=(AmfValue &&other) noexcept;
    ~AmfValue();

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
    bool hasProperties() const;

    // Tolerant reads: the value of the right kind, otherwise the default.
    bool toBool(bool defaultValue = false) const;
    double toNumber(double defaultValue = 0) const;
    // A number that is an integer within int's range, otherwise the default.
    int toInt(int defaultValue = 0) const;
    QString toString() const;                // a string's text, "" for anything else
    QByteArrayView toUtf8() const;           // string or XML bytes, empty for anything else
    const AmfText &text() const;             // string or XML text, empty for anything else
    QString toXml() const;                   // an XML document's text, "" for anything else
    QByteArray toByteArray() const;          // a byte array's bytes, empty for anything else
    double dateMs() const;                   // a date's milliseconds, 0 for anything else
    qint16 dateTimezone() const;             // a date's timezone in minutes, 0 otherwise
    QDateTime toDateTime() const;            // a date as UTC, invalid for anything else
    QString className() const;               // a typed object's class, "" otherwise
    const AmfText &classNameText() const;    // same without conversion
    const AmfPropertyList &properties() const; // empty unless hasProperties()
    const AmfValueList &items() const;       // a strict array's items, empty otherwise
    qint64 countHint() const;                // an ECMA array's announced count, 0 otherwise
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
    AmfValue(Type type, double number) noexcept;
    AmfComplexData *complexForWrite();

    AmfText m_text; // string, XML, byte-array bytes
    QExplicitlySharedDataPointer<AmfComplexData> m_complex;
    double m_number = 0; // number, date ms, boolean (0 or 1)
    Type m_type = Type::Undefined;
    qint16 m_timezone = 0;
};

struct AmfProperty {
    AmfText name;
    AmfValue value;

    friend bool operator==(const AmfProperty &a, const AmfProperty &b)
    {
        return a.name == b.name && a.value == b.value;
    }
};

QDebug operator<<(QDebug debug, const AmfValue &value);

} // namespace rtmp
