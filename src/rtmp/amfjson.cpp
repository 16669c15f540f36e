/*
 * Writes an AMF value tree as JSON text by recursion, appending to one buffer. value() picks the
 * form from the type; containers and tagged forms go through open(), key() or comma(), and
 * close(), which share m_depth for the indentation and m_first for the commas. Each open()
 * therefore needs its close(), and comma() must run before each item. take() moves the buffer out,
 * so it comes last.
 */
#include "amfjson.h"

#include <QLocale>

#include <cmath>

namespace rtmp {

namespace {

class JsonWriter {
public:
    explicit JsonWriter(AmfJsonFormat format)
        : m_indented(format == AmfJsonFormat::Indented) {}

    void value(const AmfValue &v);
    QByteArray take() { return std::move(m_out); }

private:
    void string(QByteArrayView utf8);
    void number(double d);
    void newline() {
        if (!m_indented)
            return;
        m_out += '\n';
        m_out.append(m_depth * 2, ' ');
    }
    // Opens an object or array; members and items are separated by comma().
    void open(char c) {
        m_out += c;
        ++m_depth;
        m_first = true;
    }
    // The depth drops before the line break, so the bracket lines up with the line that opened it.
    // If m_first is still true, nothing was written and the result is a bare {} or []. Clearing
    // m_first afterwards makes the parent, which now holds this container, put a comma before its
    // next member.
    void close(char c) {
        --m_depth;
        if (!m_first)
            newline();
        m_out += c;
        m_first = false;
    }
    void comma() {
        if (!m_first)
            m_out += ',';
        m_first = false;
        newline();
    }
    void key(QByteArrayView name) {
        comma();
        string(name);
        m_out += m_indented ? QByteArrayView(": ") : QByteArrayView(":");
    }
    void members(const AmfValue &v) {
        open('{');
        for (const AmfProperty &p : v.properties()) {
            key(p.name.utf8());
            value(p.value);
        }
        close('}');
    }
    // A tagged form: {"$tag": <what body writes>, <more members body may add>}.
    template <typename Body> void tagged(QByteArrayView tag, Body &&body) {
        open('{');
        key(tag);
        body();
        close('}');
    }
    void flag(QByteArrayView tag) {
        tagged(tag, [this] { m_out += "true"; });
    }

    QByteArray m_out;
    bool m_indented;
    // True until the innermost open container gets its first member or item. One flag is enough
    // without a stack, because close() resets it to what the parent needs.
    bool m_first = true;
    int m_depth = 0;
};

void JsonWriter::string(QByteArrayView utf8) {
    // Through UTF-16 and back so that bytes that are not UTF-8 become U+FFFD: the JSON stays valid.
    const QByteArray clean = QString::fromUtf8(utf8).toUtf8();
    m_out += '"';
    for (const char c : clean) {
        switch (c) {
        case '"':
            m_out += "\\\"";
            break;
        case '\\':
            m_out += "\\\\";
            break;
        case '\n':
            m_out += "\\n";
            break;
        case '\r':
            m_out += "\\r";
            break;
        case '\t':
            m_out += "\\t";
            break;
        default:
            if (quint8(c) < 0x20) {
                m_out += "\\u00";
                m_out += QByteArray::number(quint8(c), 16).rightJustified(2, '0');
            } else {
                m_out += c;
            }
        }
    }
    m_out += '"';
}

void JsonWriter::number(double d) {
    // Whole numbers that a double holds exactly are written as integers, not as 1.7e+12.
    if (d == std::trunc(d) && std::fabs(d) <= 9007199254740992.0) {
        // The cast to an integer would lose the sign of a negative zero, hence the separate text.
        // NaN fails the comparison with its own truncation and infinities fail the range test, so
        // neither reaches the cast.
        m_out += std::signbit(d) && d == 0 ? QByteArray("-0") : QByteArray::number(qint64(d));
        return;
    }
    if (std::isfinite(d)) {
        m_out += QByteArray::number(d, 'g', QLocale::FloatingPointShortest);
        return;
    }
    tagged("$number", [&] { string(std::isnan(d) ? "NaN" : d > 0 ? "Infinity" : "-Infinity"); });
}

void JsonWriter::value(const AmfValue &v) {
    using Type = AmfValue::Type;
    switch (v.type()) {
    case Type::Undefined:
        flag("$undefined");
        return;
    case Type::Unsupported:
        flag("$unsupported");
        return;
    case Type::Null:
        m_out += "null";
        return;
    case Type::Boolean:
        m_out += v.toBool() ? "true" : "false";
        return;
    case Type::Number:
        number(v.toNumber());
        return;
    case Type::String:
        string(v.toUtf8());
        return;
    case Type::StrictArray:
        open('[');
        for (const AmfValue &item : v.items()) {
            comma();
            value(item);
        }
        close(']');
        return;
    case Type::Object:
        // Without the wrapper, the reader would take such a first name for a tag: {"$a":1} is
        // written as {"$object":{"$a":1}}. Later names may start with a dollar sign freely.
        if (v.properties().isEmpty() || !v.properties().first().name.utf8().startsWith('$'))
            members(v);
        else
            tagged("$object", [&] { members(v); });
        return;
    case Type::EcmaArray:
        tagged("$ecma", [&] {
            members(v);
            // Written beside the members, not among them: two properties with an announced count
            // of 5 give {"$ecma":{...},"count":5}.
            if (v.countHint() != v.properties().size()) {
                key("count");
                number(double(v.countHint()));
            }
        });
        return;
    case Type::TypedObject:
        tagged("$typed", [&] {
            string(v.classNameText().utf8());
            key("props");
            members(v);
        });
        return;
    case Type::Date:
        tagged("$date", [&] {
            number(v.dateMs());
            if (v.dateTimezone() != 0) {
                key("tz");
                number(v.dateTimezone());
            }
        });
        return;
    case Type::XmlDocument:
        tagged("$xml", [&] { string(v.toUtf8()); });
        return;
    case Type::ByteArray:
        // Base64 because string() would replace bytes that are not UTF-8 and so lose data.
        tagged("$bytes", [&] { string(v.toByteArray().toBase64()); });
        return;
    }
}

} // namespace

QByteArray amfToJson(const AmfValue &value, AmfJsonFormat format) {
    JsonWriter writer(format);
    writer.value(value);
    return writer.take();
}

} // namespace rtmp
