/*
 * Implements a tagged value for AMF data, where m_type decides which payload member is alive. A
 * container holds either a list of its own or a span, which is a view into a reference-counted
 * arena. Readers go through properties() and items(), which hide the difference, while the setters
 * call detachSpan() before they edit. Accessors asked for the wrong type return a default, and
 * failed lookups return one shared undefined value. The functions at the end turn a whole value
 * tree into readable text.
 */
#include "amfvalue.h"

#include <QDebug>
#include <QLocale>

#include <cmath>

namespace rtmp {

namespace {

// A static object, so that property() and item() can return a reference even when they find
// nothing. It is built on first use.
const AmfValue &undefinedValue() {
    static const AmfValue undefined;
    return undefined;
}

// NaN counts as equal to NaN here, so a value holding NaN still equals its own copy. Zero and
// negative zero are equal too.
bool sameNumber(double a, double b) {
    return a == b || (std::isnan(a) && std::isnan(b));
}

} // namespace

// --- AmfValue ---

AmfValue::AmfValue(const QString &text)
    : m_text(text)
    , m_type(Type::String) {}

AmfValue::AmfValue(const char *utf8)
    : m_text(utf8)
    , m_type(Type::String) {}

// The switch runs on this value's own m_type, so that must already match other's, as must the
// class holder of a typed object. No payload may be alive here yet, because the members are built
// with placement new and nothing old is destroyed.
void AmfValue::copyPayload(const AmfValue &other) {
    if (other.isSpan()) {
        m_span = other.m_span;
        m_span.arena->ref.ref();
        // The copy is a counted span even when other is a weak one, since it may outlive the
        // arena's other users and has just taken a reference.
        m_form = Form::Span;
        return;
    }
    switch (payloadOf(m_type)) {
    case Payload::None:
        break;
    case Payload::Text:
        new (&m_text) AmfText(other.m_text);
        break;
    case Payload::Items:
        new (&m_items) AmfValueList(other.m_items);
        break;
    case Payload::Properties:
        new (&m_props) AmfPropertyList(other.m_props);
        if (m_type == Type::TypedObject)
            classHolder()->ref.ref();
        break;
    }
}

// Leaves m_type and m_form as they were, so the caller must either end the value's life or install
// a new payload. Running it twice would drop a reference twice.
void AmfValue::destroyPayload() noexcept {
    if (isSpan()) {
        // A weak span is part of its arena, which goes as a whole.
        if (m_form == Form::Span && !m_span.arena->ref.deref())
            detail::releaseArena(m_span.arena);
        return;
    }
    switch (payloadOf(m_type)) {
    case Payload::None:
        break;
    case Payload::Text:
        m_text.~AmfText();
        break;
    case Payload::Items:
        m_items.~AmfValueList();
        break;
    case Payload::Properties:
        m_props.~AmfPropertyList();
        if (m_type == Type::TypedObject && !classHolder()->ref.deref())
            delete classHolder();
        break;
    }
}

// Gives the value a list of its own, so that an edit does not show in other values that view the
// same arena. A value that already owns its list returns at once.
void AmfValue::detachSpan() {
    if (!isSpan())
        return;
    // Copies of the elements: the containers among them take their own references.
    AmfValue copy;
    // Carries over what is kept beside the elements, such as the count hint of an ECMA array.
    copy.m_bits = m_bits;
    copy.m_type = m_type;
    if (m_type == Type::StrictArray) {
        // The view points into the arena, which this value must keep referenced until the copying
        // is done. The reference goes only with the assignment at the end.
        const AmfItems view = items();
        new (&copy.m_items) AmfValueList(view.begin(), view.end());
    } else {
        const AmfProperties view = properties();
        new (&copy.m_props) AmfPropertyList(view.begin(), view.end());
    }
    *this = std::move(copy);
}

AmfValue AmfValue::unsupported() {
    return AmfValue(Type::Unsupported, 0);
}

AmfValue AmfValue::fromUtf8(const QByteArray &utf8) {
    return AmfValue(AmfText::fromUtf8(utf8));
}

// The list is constructed before m_type is set, because the destructor uses the type to decide
// which member to destroy. The other factories that take properties start from here.
AmfValue AmfValue::object(AmfPropertyList properties) {
    AmfValue v;
    new (&v.m_props) AmfPropertyList(std::move(properties));
    v.m_type = Type::Object;
    return v;
}

AmfValue AmfValue::typedObject(AmfText className, AmfPropertyList properties) {
    AmfValue v = object(std::move(properties));
    // The count of 1 belongs to v. Copies that own their list add one each in copyPayload(), and
    // destroyPayload() deletes the holder when the last of them goes.
    auto *holder = new detail::AmfClassName{QAtomicInt(1), std::move(className)};
    v.m_bits = quintptr(holder);
    v.m_type = Type::TypedObject;
    return v;
}

// A negative countHint means that no count was given, and countHint() then reports the real size.
// With three properties, a hint of -1 reads back as 3 and a hint of 10 as 10.
AmfValue AmfValue::ecmaArray(AmfPropertyList properties, qint64 countHint) {
    AmfValue v = object(std::move(properties));
    v.m_bits = quint64(countHint);
    v.m_type = Type::EcmaArray;
    return v;
}

AmfValue AmfValue::strictArray(AmfValueList items) {
    AmfValue v;
    new (&v.m_items) AmfValueList(std::move(items));
    v.m_type = Type::StrictArray;
    return v;
}

AmfValue AmfValue::date(double msSinceEpoch, qint16 timezoneMinutes) {
    AmfValue v(Type::Date, msSinceEpoch);
    v.m_timezone = timezoneMinutes;
    return v;
}

AmfValue AmfValue::date(const QDateTime &dateTime) {
    return date(double(dateTime.toMSecsSinceEpoch()));
}

AmfValue AmfValue::xmlDocument(AmfText xml) {
    AmfValue v(std::move(xml));
    v.m_type = Type::XmlDocument;
    return v;
}

AmfValue AmfValue::byteArray(const QByteArray &bytes) {
    return byteArray(AmfText::fromUtf8(bytes));
}

// The bytes need not be valid UTF-8: AmfText stores them untouched and toByteArray() returns them
// without conversion. Only the type tells them apart from a string.
AmfValue AmfValue::byteArray(AmfText bytes) {
    AmfValue v(std::move(bytes));
    v.m_type = Type::ByteArray;
    return v;
}

int AmfValue::toInt(int defaultValue) const {
    const double n = number();
    // The test is negated so that NaN fails it as well. It has to come before the cast, because
    // converting an out-of-range double to int is undefined behaviour.
    if (m_type != Type::Number || !(n >= -2147483648.0 && n <= 2147483647.0))
        return defaultValue;
    const int i = int(n);
    // Rejects fractions: 2.5 becomes 2, which differs from 2.5, so the default is returned.
    return double(i) == n ? i : defaultValue;
}

QString AmfValue::toString() const {
    return m_type == Type::String ? m_text.toString() : QString();
}

QString AmfValue::toXml() const {
    return m_type == Type::XmlDocument ? m_text.toString() : QString();
}

QByteArray AmfValue::toByteArray() const {
    return m_type == Type::ByteArray ? m_text.utf8().toByteArray() : QByteArray();
}

double AmfValue::dateMs() const {
    return m_type == Type::Date ? number() : 0;
}

qint16 AmfValue::dateTimezone() const {
    return m_type == Type::Date ? m_timezone : 0;
}

// The limit works out at 8.64e18, under the qint64 maximum of about 9.22e18. NaN and infinities
// fail the negated test and give an invalid QDateTime. The stored time zone is not applied;
// callers get it from dateTimezone().
QDateTime AmfValue::toDateTime() const {
    // QDateTime holds milliseconds in a qint64; stay well inside it.
    if (m_type != Type::Date || !(std::fabs(number()) < 8.64e15 * 1000))
        return QDateTime();
    return QDateTime::fromMSecsSinceEpoch(qint64(number()), Qt::UTC);
}

QString AmfValue::className() const {
    return classNameText().toString();
}

// For a typed object the reference points into the shared class holder, so it must not be kept
// longer than a value that holds it.
const AmfText &AmfValue::classNameText() const {
    return m_type == Type::TypedObject ? classHolder()->name : detail::emptyText;
}

// Returns a view that owns nothing: changing or destroying this value can leave it dangling.
AmfProperties AmfValue::properties() const {
    if (!hasProperties())
        return {};
    if (isSpan())
        return {static_cast<const AmfProperty *>(m_span.data), m_span.size};
    return {m_props.constData(), m_props.size()};
}

AmfItems AmfValue::items() const {
    if (m_type != Type::StrictArray)
        return {};
    if (isSpan())
        return {static_cast<const AmfValue *>(m_span.data), m_span.size};
    return {m_items.constData(), m_items.size()};
}

qint64 AmfValue::countHint() const {
    if (m_type != Type::EcmaArray)
        return 0;
    const qint64 hint = qint64(m_bits);
    return hint < 0 ? size() : hint;
}

qsizetype AmfValue::size() const {
    // The type check comes first because m_items and m_props exist only in containers.
    if (payloadOf(m_type) != Payload::Items && payloadOf(m_type) != Payload::Properties)
        return 0;
    if (isSpan())
        return m_span.size;
    return m_type == Type::StrictArray ? m_items.size() : m_props.size();
}

// Searches from the front, so the first of several equal names wins. A missing name and a property
// stored as undefined look the same here; hasProperty() tells them apart.
const AmfValue &AmfValue::property(QAnyStringView name) const {
    for (const AmfProperty &p : properties()) {
        if (p.name.equals(name))
            return p.value;
    }
    return undefinedValue();
}

bool AmfValue::hasProperty(QAnyStringView name) const {
    for (const AmfProperty &p : properties()) {
        if (p.name.equals(name))
            return true;
    }
    return false;
}

const AmfValue &AmfValue::item(qsizetype index) const {
    const AmfItems list = items();
    return index >= 0 && index < list.size() ? list.at(index) : undefinedValue();
}

// Replaces the first property of that name in place, keeping its position, or adds a new one at
// the end. Both arguments are taken by value, so they stay valid even if they were copied from
// this value's own properties.
void AmfValue::setProperty(AmfText name, AmfValue value) {
    if (!hasProperties())
        return;
    detachSpan();
    for (AmfProperty &p : m_props) {
        if (p.name == name) {
            p.value = std::move(value);
            return;
        }
    }
    m_props.append({std::move(name), std::move(value)});
}

// Does not look for an existing name, which keeps building a long object cheap but allows
// duplicates. property() then still finds the earlier one.
void AmfValue::appendProperty(AmfText name, AmfValue value) {
    if (!hasProperties())
        return;
    detachSpan();
    m_props.append({std::move(name), std::move(value)});
}

void AmfValue::append(AmfValue item) {
    if (m_type != Type::StrictArray)
        return;
    detachSpan();
    m_items.append(std::move(item));
}

// Types must match exactly, so an object never equals an ECMA array with the same properties. The
// count hint of an ECMA array is not compared.
bool AmfValue::operator==(const AmfValue &other) const {
    if (m_type != other.m_type)
        return false;
    switch (m_type) {
    case Type::Undefined:
    case Type::Null:
    case Type::Unsupported:
        return true;
    case Type::Boolean:
    case Type::Number:
        return sameNumber(number(), other.number());
    case Type::Date:
        return sameNumber(number(), other.number()) && m_timezone == other.m_timezone;
    case Type::String:
    case Type::XmlDocument:
    case Type::ByteArray:
        return m_text == other.m_text;
    case Type::TypedObject:
        return classHolder()->name == other.classHolder()->name &&
               properties() == other.properties();
    case Type::Object:
    case Type::EcmaArray:
        return properties() == other.properties();
    case Type::StrictArray:
        return items() == other.items();
    }
    return false;
}

QString AmfValue::typeName(Type type) {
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

void appendQuoted(QString &out, const AmfText &text) {
    // Converts only the first 800 bytes, so a huge text costs little. One UTF-16 unit takes at
    // most three bytes of UTF-8, so these still give more than the 200 units shown, and a
    // character split by the cut falls outside them.
    const QString s = QString::fromUtf8(text.utf8().first(qMin(text.size(), debugTextLimit * 4)));
    out += u'"';
    const qsizetype shown = qMin(s.size(), debugTextLimit);
    for (qsizetype i = 0; i < shown; ++i) {
        const QChar c = s.at(i);
        if (c == u'"' || c == u'\\')
            out += u'\\';
        // Newline is tested before the general control range, which would otherwise print it as
        // \x0a. A tab comes out as \x09.
        if (c == u'\n')
            out += QLatin1StringView("\\n");
        else if (c.unicode() < 0x20)
            out += QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QLatin1Char('0'));
        else
            out += c;
    }
    out += u'"';
    // The byte count is that of the full text: 1000 ASCII letters print as 200 letters followed by
    // ...(1000 bytes).
    if (shown < s.size() || text.size() > debugTextLimit * 4)
        out += QStringLiteral("...(%1 bytes)").arg(text.size());
}

// Gives the fewest digits that still read back as the same double, so 0.1 prints as 0.1.
QString numberText(double n) {
    return QString::number(n, 'g', QLocale::FloatingPointShortest);
}

// Calls itself once per nesting level, so stack use grows with the depth of the value. Long
// strings are shortened, but every item and property is printed.
void appendDebug(QString &out, const AmfValue &v) {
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
        // A date that QDateTime cannot hold, NaN for instance, is printed as its raw millisecond
        // number.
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
        // An ECMA array with hint 3 and one property prints as ecma(3){a: 1}, which makes a hint
        // that differs from the real count visible.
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

QString AmfValue::toDebugString() const {
    QString out;
    appendDebug(out, *this);
    return out;
}

QDebug operator<<(QDebug debug, const AmfValue &value) {
    // Restores the caller's quoting and spacing settings on return. Quoting is turned off below
    // because the debug string already carries its own quotes and escapes.
    QDebugStateSaver saver(debug);
    debug.noquote().nospace() << "AmfValue(" << value.toDebugString() << ')';
    return debug;
}

} // namespace rtmp
