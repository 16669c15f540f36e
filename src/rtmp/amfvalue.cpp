#include "amfvalue.h"

#include <QDebug>
#include <QLocale>

#include <cmath>

namespace rtmp {

struct AmfComplexData : QSharedData {
    AmfText className;
    AmfPropertyList properties;
    AmfValueList items;
    qint64 countHint = -1;
};

namespace {

const AmfText &emptyText()
{
    static const AmfText empty;
    return empty;
}

const AmfValue &undefinedValue()
{
    static const AmfValue undefined;
    return undefined;
}

const AmfPropertyList &emptyProperties()
{
    static const AmfPropertyList empty;
    return empty;
}

const AmfValueList &emptyItems()
{
    static const AmfValueList empty;
    return empty;
}

bool sameNumber(double a, double b)
{
    return a == b || (std::isnan(a) && std::isnan(b));
}

} // namespace

// --- AmfText ---

AmfText::AmfText(const QString &text) : AmfText(QStringView(text)) {}

AmfText::AmfText(QStringView text) : m_owner(text.toUtf8()), m_size(quint32(m_owner.size())) {}

AmfText::AmfText(const char *utf8) : AmfText(QUtf8StringView(utf8)) {}

AmfText::AmfText(QUtf8StringView utf8)
    : m_owner(utf8.data(), utf8.size()), m_size(quint32(m_owner.size()))
{
}

AmfText AmfText::fromUtf8(const QByteArray &utf8)
{
    return fromShared(utf8, 0, utf8.size());
}

AmfText AmfText::fromShared(const QByteArray &buffer, qsizetype offset, qsizetype size)
{
    AmfText text;
    if (offset < 0 || size <= 0 || offset > buffer.size() || size > buffer.size() - offset)
        return text;
    if (buffer.capacity() == 0) {
        // Raw data (QByteArray::fromRawData) does not own its bytes: copy them.
        text.m_owner = QByteArray(buffer.constData() + offset, size);
    } else {
        text.m_owner = buffer;
        text.m_offset = quint32(offset);
    }
    text.m_size = quint32(size);
    return text;
}

bool AmfText::equals(QAnyStringView other) const
{
    const QByteArrayView mine = utf8();
    return other.visit([mine](auto view) {
        if constexpr (std::is_same_v<decltype(view), QUtf8StringView>)
            return mine == QByteArrayView(view.data(), view.size());
        else
            return QAnyStringView::equal(QUtf8StringView(mine.data(), mine.size()), view);
    });
}

// --- AmfValue ---

AmfValue::AmfValue() noexcept = default;

AmfValue::AmfValue(std::nullptr_t) noexcept : m_type(Type::Null) {}

AmfValue::AmfValue(bool value) noexcept : m_number(value ? 1 : 0), m_type(Type::Boolean) {}

AmfValue::AmfValue(Type type, double number) noexcept : m_number(number), m_type(type) {}

AmfValue::AmfValue(const QString &text) : m_text(text), m_type(Type::String) {}

AmfValue::AmfValue(const char *utf8) : m_text(utf8), m_type(Type::String) {}

AmfValue::AmfValue(AmfText text) : m_text(std::move(text)), m_type(Type::String) {}

AmfValue::AmfValue(const AmfValue &other) = default;
AmfValue::AmfValue(AmfValue &&other) noexcept = default;
AmfValue &AmfValue::operator=(const AmfValue &other) = default;
AmfValue &AmfValue::operator=(AmfValue &&other) noexcept = default;
AmfValue::~AmfValue() = default;

AmfValue AmfValue::unsupported()
{
    return AmfValue(Type::Unsupported, 0);
}

AmfValue AmfValue::fromUtf8(const QByteArray &utf8)
{
    return AmfValue(AmfText::fromUtf8(utf8));
}

AmfValue AmfValue::object(AmfPropertyList properties)
{
    AmfValue v(Type::Object, 0);
    v.m_complex = new AmfComplexData;
    v.m_complex->properties = std::move(properties);
    return v;
}

AmfValue AmfValue::typedObject(AmfText className, AmfPropertyList properties)
{
    AmfValue v = object(std::move(properties));
    v.m_type = Type::TypedObject;
    v.m_complex->className = std::move(className);
    return v;
}

AmfValue AmfValue::ecmaArray(AmfPropertyList properties, qint64 countHint)
{
    AmfValue v = object(std::move(properties));
    v.m_type = Type::EcmaArray;
    v.m_complex->countHint = countHint;
    return v;
}

AmfValue AmfValue::strictArray(AmfValueList items)
{
    AmfValue v(Type::StrictArray, 0);
    v.m_complex = new AmfComplexData;
    v.m_complex->items = std::move(items);
    return v;
}

AmfValue AmfValue::date(double msSinceEpoch, qint16 timezoneMinutes)
{
    AmfValue v(Type::Date, msSinceEpoch);
    v.m_timezone = timezoneMinutes;
    return v;
}

AmfValue AmfValue::date(const QDateTime &dateTime)
{
    return date(double(dateTime.toMSecsSinceEpoch()));
}

AmfValue AmfValue::xmlDocument(AmfText xml)
{
    AmfValue v(std::move(xml));
    v.m_type = Type::XmlDocument;
    return v;
}

AmfValue AmfValue::byteArray(const QByteArray &bytes)
{
    return byteArray(AmfText::fromUtf8(bytes));
}

AmfValue AmfValue::byteArray(AmfText bytes)
{
    AmfValue v(std::move(bytes));
    v.m_type = Type::ByteArray;
    return v;
}

bool AmfValue::hasProperties() const
{
    return m_type == Type::Object || m_type == Type::TypedObject || m_type == Type::EcmaArray;
}

bool AmfValue::toBool(bool defaultValue) const
{
    return m_type == Type::Boolean ? m_number != 0 : defaultValue;
}

double AmfValue::toNumber(double defaultValue) const
{
    return m_type == Type::Number ? m_number : defaultValue;
}

int AmfValue::toInt(int defaultValue) const
{
    if (m_type != Type::Number || !(m_number >= -2147483648.0 && m_number <= 2147483647.0))
        return defaultValue;
    const int n = int(m_number);
    return double(n) == m_number ? n : defaultValue;
}

QString AmfValue::toString() const
{
    return m_type == Type::String ? m_text.toString() : QString();
}

QByteArrayView AmfValue::toUtf8() const
{
    return text().utf8();
}

const AmfText &AmfValue::text() const
{
    return m_type == Type::String || m_type == Type::XmlDocument ? m_text : emptyText();
}

QString AmfValue::toXml() const
{
    return m_type == Type::XmlDocument ? m_text.toString() : QString();
}

QByteArray AmfValue::toByteArray() const
{
    return m_type == Type::ByteArray ? m_text.utf8().toByteArray() : QByteArray();
}

double AmfValue::dateMs() const
{
    return m_type == Type::Date ? m_number : 0;
}

qint16 AmfValue::dateTimezone() const
{
    return m_type == Type::Date ? m_timezone : 0;
}

QDateTime AmfValue::toDateTime() const
{
    // QDateTime holds milliseconds in a qint64; stay well inside it.
    if (m_type != Type::Date || !(std::fabs(m_number) < 8.64e15 * 1000))
        return QDateTime();
    return QDateTime::fromMSecsSinceEpoch(qint64(m_number), Qt::UTC);
}

QString AmfValue::className() const
{
    return classNameText().toString();
}

const AmfText &AmfValue::classNameText() const
{
    return m_type == Type::TypedObject ? m_complex->className : emptyText();
}

const AmfPropertyList &AmfValue::properties() const
{
    return hasProperties() ? m_complex->properties : emptyProperties();
}

const AmfValueList &AmfValue::items() const
{
    return m_type == Type::StrictArray ? m_complex->items : emptyItems();
}

qint64 AmfValue::countHint() const
{
    if (m_type != Type::EcmaArray)
        return 0;
    return m_complex->countHint < 0 ? m_complex->properties.size() : m_complex->countHint;
}

qsizetype AmfValue::size() const
{
    if (m_type == Type::StrictArray)
        return m_complex->items.size();
    return hasProperties() ? m_complex->properties.size() : 0;
}

const AmfValue &AmfValue::property(QAnyStringView name) const
{
    for (const AmfProperty &p : properties()) {
        if (p.name.equals(name))
            return p.value;
    }
    return undefinedValue();
}

bool AmfValue::hasProperty(QAnyStringView name) const
{
    for (const AmfProperty &p : properties()) {
        if (p.name.equals(name))
            return true;
    }
    return false;
}

const AmfValue &AmfValue::item(qsizetype index) const
{
    const AmfValueList &list = items();
    return index >= 0 && index < list.size() ? list.at(index) : undefinedValue();
}

AmfComplexData *AmfValue::complexForWrite()
{
    m_complex.detach();
    return m_complex.data();
}

void AmfValue::setProperty(AmfText name, AmfValue value)
{
    if (!hasProperties())
        return;
    AmfPropertyList &props = complexForWrite()->properties;
    for (AmfProperty &p : props) {
        if (p.name == name) {
            p.value = std::move(value);
            return;
        }
    }
    props.append({std::move(name), std::move(value)});
}

void AmfValue::appendProperty(AmfText name, AmfValue value)
{
    if (hasProperties())
        complexForWrite()->properties.append({std::move(name), std::move(value)});
}

void AmfValue::append(AmfValue item)
{
    if (m_type == Type::StrictArray)
        complexForWrite()->items.append(std::move(item));
}

bool AmfValue::operator==(const AmfValue &other) const
{
    if (m_type != other.m_type)
        return false;
    switch (m_type) {
    case Type::Undefined:
    case Type::Null:
    case Type::Unsupported:
        return true;
    case Type::Boolean:
    case Type::Number:
        return sameNumber(m_number, other.m_number);
    case Type::Date:
        return sameNumber(m_number, other.m_number) && m_timezone == other.m_timezone;
    case Type::String:
    case Type::XmlDocument:
    case Type::ByteArray:
        return m_text == other.m_text;
    case Type::Object:
    case Type::TypedObject:
    case Type::EcmaArray:
    case Type::StrictArray:
        if (m_complex == other.m_complex)
            return true;
        return m_complex->className == other.m_complex->className
            && m_complex->properties == other.m_complex->properties
            && m_complex->items == other.m_complex->items;
    }
    return false;
}

QString AmfValue::typeName(Type type)
{
    switch (type) {
    case Type::Undefined:
        return QStringLiteral("undefined");
    case Type::Null:
        return QStringLiteral("null");
    case Type::Boolean:
        return QStringLiteral("boolean");
    case Type::Number:
        return QStringLiteral("number");
    case Type::String:
        return QStringLiteral("string");
    case Type::Object:
        return QStringLiteral("object");
    case Type::TypedObject:
        return QStringLiteral("typed object");
    case Type::EcmaArray:
        return QStringLiteral("ECMA array");
    case Type::StrictArray:
        return QStringLiteral("strict array");
    case Type::Date:
        return QStringLiteral("date");
    case Type::XmlDocument:
        return QStringLiteral("XML document");
    case Type::Unsupported:
        return QStringLiteral("unsupported");
    case Type::ByteArray:
        return QStringLiteral("byte array");
    }
    return QString();
}

namespace {

constexpr qsizetype debugTextLimit = 200;

void appendQuoted(QString &out, const AmfText &text)
{
    const QString s = QString::fromUtf8(text.utf8().first(qMin(text.size(), debugTextLimit * 4)));
    out += u'"';
    const qsizetype shown = qMin(s.size(), debugTextLimit);
    for (qsizetype i = 0; i < shown; ++i) {
        const QChar c = s.at(i);
        if (c == u'"' || c == u'\\')
            out += u'\\';
        if (c == u'\n')
            out += QLatin1StringView("\\n");
        else if (c.unicode() < 0x20)
            out += QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QLatin1Char('0'));
        else
            out += c;
    }
    out += u'"';
    if (shown < s.size() || text.size() > debugTextLimit * 4)
        out += QStringLiteral("...(%1 bytes)").arg(text.size());
}

QString numberText(double n)
{
    return QString::number(n, 'g', QLocale::FloatingPointShortest);
}

void appendDebug(QString &out, const AmfValue &v)
{
    using Type = AmfValue::Type;
    switch (v.type()) {
    case Type::Undefined:
    case Type::Null:
    case Type::Unsupported:
        out += AmfValue::typeName(v.type());
        return;
    case Type::Boolean:
        out += v.toBool() ? QLatin1StringView("true") : QLatin1StringView("false");
        return;
    case Type::Number:
        out += numberText(v.toNumber());
        return;
    case Type::String:
        appendQuoted(out, v.text());
        return;
    case Type::XmlDocument:
        out += QLatin1StringView("xml(");
        appendQuoted(out, v.text());
        out += u')';
        return;
    case Type::ByteArray:
        out += QStringLiteral("bytes(%1)").arg(v.toByteArray().size());
        return;
    case Type::Date: {
        out += QLatin1StringView("date(");
        const QDateTime t = v.toDateTime();
        out += t.isValid() ? t.toString(Qt::ISODateWithMs) : numberText(v.dateMs());
        if (v.dateTimezone() != 0)
            out += QStringLiteral(", tz %1").arg(v.dateTimezone());
        out += u')';
        return;
    }
    case Type::StrictArray: {
        out += u'[';
        bool first = true;
        for (const AmfValue &item : v.items()) {
            if (!first)
                out += QLatin1StringView(", ");
            first = false;
            appendDebug(out, item);
        }
        out += u']';
        return;
    }
    case Type::Object:
    case Type::TypedObject:
    case Type::EcmaArray: {
        if (v.isTypedObject())
            out += v.className();
        else if (v.isEcmaArray())
            out += QStringLiteral("ecma(%1)").arg(v.countHint());
        out += u'{';
        bool first = true;
        for (const AmfProperty &p : v.properties()) {
            if (!first)
                out += QLatin1StringView(", ");
            first = false;
            out += p.name.toString();
            out += QLatin1StringView(": ");
            appendDebug(out, p.value);
        }
        out += u'}';
        return;
    }
    }
}

} // namespace

QString AmfValue::toDebugString() const
{
    QString out;
    appendDebug(out, *this);
    return out;
}

QDebug operator<<(QDebug debug, const AmfValue &value)
{
    QDebugStateSaver saver(debug);
    debug.noquote().nospace() << "AmfValue(" << value.toDebugString() << ')';
    return debug;
}

} // namespace rtmp
