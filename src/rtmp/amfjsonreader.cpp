/*
 * Parses JSON text into an AMF value by recursive descent over one cursor, m_p. value() picks a
 * parser from the next character; object() looks at the first member name and continues in
 * tagged() when it starts with a dollar sign, else in members(), and both come back to value() for
 * nested content. A parser that fails returns false and its callers pass that up, while m_error
 * keeps the first message with its byte offset. amfFromJson() runs one reader over the whole input
 * and returns either the value or that message.
 */
#include "amfjson.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace rtmp {

namespace {

// Bounds the recursion, and with it the stack: 200 nested arrays are accepted, the 201st bracket
// fails. A tagged form counts once, since the inner braces that members() reads add nothing.
constexpr int maxJsonDepth = 200;

// Well-formed UTF-8 (no overlong forms, surrogates or code points past U+10FFFF).
bool isUtf8(QByteArrayView s) {
    for (qsizetype i = 0; i < s.size();) {
        const quint8 c = quint8(s[i]);
        if (c < 0x80) {
            ++i;
            continue;
        }
        // The lead byte gives the length of the sequence. A stray continuation byte such as 0x80
        // matches no pattern and gets 0, which is refused below.
        const int length = (c & 0xE0) == 0xC0   ? 2
                           : (c & 0xF0) == 0xE0 ? 3
                           : (c & 0xF8) == 0xF0 ? 4
                                                : 0;
        if (length == 0 || s.size() - i < length)
            return false;
        // The mask keeps the payload bits of the lead byte: 0x1F for length 2, 0x0F for 3, 0x07
        // for 4. For C3 A9 this leaves 3, and the loop then makes 3 << 6 | 0x29 = 0xE9.
        char32_t code = c & (0x7F >> length);
        for (int k = 1; k < length; ++k) {
            const quint8 next = quint8(s[i + k]);
            if ((next & 0xC0) != 0x80)
                return false;
            code = code << 6 | (next & 0x3F);
        }
        // Indexed by length: the lowest code point that needs that many bytes. C0 80 decodes to 0,
        // below 0x80, and is refused as overlong.
        static constexpr char32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
        if (code < smallest[length] || code > 0x10FFFF || (code >= 0xD800 && code < 0xE000))
            return false;
        i += length;
    }
    return true;
}

// Recursive descent over UTF-8 JSON, producing AMF values as it goes (a JSON object's first
// member decides whether it is a tagged form). The first error stops everything.
class JsonReader {
public:
    explicit JsonReader(QByteArrayView json)
        : m_begin(json.data())
        , m_p(json.data())
        , m_end(json.data() + json.size()) {}

    bool document(AmfValue &out) {
        if (!value(out))
            return false;
        skipSpace();
        return m_p == m_end || fail("text after the value");
    }
    const QString &error() const { return m_error; }

private:
    bool fail(const QString &reason) {
        // An empty m_error stands for "no failure yet"; tagged() relies on this too, so a reason
        // must never be empty.
        if (m_error.isEmpty())
            m_error = QStringLiteral("%1 (byte %2)").arg(reason).arg(m_p - m_begin);
        return false;
    }
    bool fail(const char *reason) { return fail(QString::fromLatin1(reason)); }
    void skipSpace() {
        while (m_p != m_end && (*m_p == ' ' || *m_p == '\t' || *m_p == '\n' || *m_p == '\r'))
            ++m_p;
    }
    // For optional tokens: a mismatch records no error, though the white space before it stays
    // skipped. expect() is the variant that fails.
    bool consume(char c) {
        skipSpace();
        if (m_p == m_end || *m_p != c)
            return false;
        ++m_p;
        return true;
    }
    bool expect(char c) {
        return consume(c) || fail(QStringLiteral("expected '%1'").arg(QLatin1Char(c)));
    }
    bool literal(QByteArrayView word) {
        skipSpace();
        // Only a prefix is compared. In "truex" the word passes, and the leftover x is refused by
        // whoever expects a comma, a bracket or the end.
        if (m_end - m_p < word.size() || QByteArrayView(m_p, word.size()) != word)
            return fail("unknown word");
        m_p += word.size();
        return true;
    }

    bool value(AmfValue &out);
    bool string(QByteArray &out);
    bool number(double &out);
    bool hex4(char32_t &out);
    bool object(AmfValue &out);
    bool members(AmfPropertyList &props, bool openDone);
    bool tagged(const QByteArray &tag, AmfValue &out);
    bool numberValue(double &out); // a number or its {"$number": ...} form

    const char *m_begin;
    const char *m_p;
    const char *m_end;
    int m_depth = 0;
    QString m_error;
};

bool JsonReader::value(AmfValue &out) {
    skipSpace();
    if (m_p == m_end)
        return fail("input ends early");
    switch (*m_p) {
    case '{':
        return object(out);
    case '[': {
        // The error paths return without lowering m_depth again; that is harmless because nothing
        // is parsed after a failure.
        if (++m_depth > maxJsonDepth)
            return fail("nesting too deep");
        ++m_p;
        AmfValueList items;
        if (!consume(']')) {
            // After a comma another value is required, so [1,] fails: value() finds the bracket,
            // tries it as a number and reports that it is none.
            do {
                AmfValue item;
                if (!value(item))
                    return false;
                items.append(std::move(item));
            } while (consume(','));
            if (!expect(']'))
                return false;
        }
        --m_depth;
        out = AmfValue::strictArray(std::move(items));
        return true;
    }
    case '"': {
        QByteArray text;
        if (!string(text))
            return false;
        out = AmfValue::fromUtf8(text);
        return true;
    }
    case 't':
        // Set before the word is checked; if literal() fails, the failure travels up and the value
        // is dropped.
        out = true;
        return literal("true");
    case 'f':
        out = false;
        return literal("false");
    case 'n':
        out = nullptr;
        return literal("null");
    default: {
        double d = 0;
        if (!number(d))
            return false;
        out = d;
        return true;
    }
    }
}

bool JsonReader::hex4(char32_t &out) {
    if (m_end - m_p < 4)
        return fail("input ends early");
    out = 0;
    for (int i = 0; i < 4; ++i) {
        const char c = *m_p++;
        const int digit = c >= '0' && c <= '9'   ? c - '0'
                          : c >= 'a' && c <= 'f' ? c - 'a' + 10
                          : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                                 : -1;
        if (digit < 0)
            return fail("bad \\u escape");
        out = out << 4 | char32_t(digit);
    }
    return true;
}

// Appends the decoded text to out, which callers therefore pass in empty. The cursor may stand on
// white space before the opening quote and ends up after the closing one.
bool JsonReader::string(QByteArray &out) {
    if (!expect('"'))
        return false;
    const char *run = m_p; // unescaped bytes are copied in runs
    for (;;) {
        if (m_p == m_end)
            return fail("unterminated string");
        const char c = *m_p;
        if (c == '"') {
            out.append(run, m_p - run);
            ++m_p;
            // Checked once on the complete text. Escapes add well-formed UTF-8 only, so a failure
            // here comes from raw input bytes.
            return isUtf8(out) || fail("text that is not UTF-8");
        }
        if (quint8(c) < 0x20)
            return fail("control character in a string");
        if (c != '\\') {
            ++m_p;
            continue;
        }
        // Flushes the plain bytes before the backslash; the next run starts after the escape,
        // where run is set again.
        out.append(run, m_p - run);
        if (++m_p == m_end)
            return fail("unterminated string");
        const char e = *m_p++;
        switch (e) {
        case '"':
        case '\\':
        case '/':
            out += e;
            break;
        case 'b':
            out += '\b';
            break;
        case 'f':
            out += '\f';
            break;
        case 'n':
            out += '\n';
            break;
        case 'r':
            out += '\r';
            break;
        case 't':
            out += '\t';
            break;
        case 'u': {
            char32_t code;
            if (!hex4(code))
                return false;
            if (code >= 0xD800 && code < 0xDC00) {
                char32_t low;
                if (m_end - m_p < 2 || m_p[0] != '\\' || m_p[1] != 'u')
                    return fail("lone surrogate");
                m_p += 2;
                if (!hex4(low))
                    return false;
                if (low < 0xDC00 || low >= 0xE000)
                    return fail("lone surrogate");
                code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
            } else if (code >= 0xDC00 && code < 0xE000) {
                return fail("lone surrogate");
            }
            out += QString::fromUcs4(&code, 1).toUtf8();
            break;
        }
        default:
            return fail("bad escape");
        }
        run = m_p;
    }
}

bool JsonReader::number(double &out) {
    // JSON's grammar, checked here: from_chars alone would also take "inf", "nan", hex floats.
    const char *start = m_p;
    // Skips a run of digits and returns how many there were; 0 lets the callers refuse forms such
    // as "1." or "1e".
    auto digits = [this] {
        const char *from = m_p;
        while (m_p != m_end && *m_p >= '0' && *m_p <= '9')
            ++m_p;
        return m_p - from;
    };
    if (m_p != m_end && *m_p == '-')
        ++m_p;
    // A leading zero stands alone: for 012 the number ends after the 0, and the remaining 12 is
    // refused by the caller.
    if (m_p != m_end && *m_p == '0')
        ++m_p;
    else if (digits() == 0)
        return fail("not a JSON value");
    if (m_p != m_end && *m_p == '.') {
        ++m_p;
        if (digits() == 0)
            return fail("bad number");
    }
    if (m_p != m_end && (*m_p == 'e' || *m_p == 'E')) {
        ++m_p;
        if (m_p != m_end && (*m_p == '+' || *m_p == '-'))
            ++m_p;
        if (digits() == 0)
            return fail("bad number");
    }
    const auto result = std::from_chars(start, m_p, out);
    if (result.ec == std::errc::result_out_of_range) // past the double range: infinity
        out = *start == '-' ? -std::numeric_limits<double>::infinity()
                            : std::numeric_limits<double>::infinity();
    else if (result.ec != std::errc() || result.ptr != m_p)
        return fail("bad number");
    return true;
}

bool JsonReader::object(AmfValue &out) {
    if (++m_depth > maxJsonDepth)
        return fail("nesting too deep");
    ++m_p; // '{'
    AmfPropertyList props;
    if (!consume('}')) {
        skipSpace();
        QByteArray firstKey;
        const char *keyStart = m_p;
        if (!string(firstKey))
            return false;
        // Only the first name can be a tag, so {"a":1,"$b":2} is a plain object. tagged() stops
        // before the closing brace, and expecting it here refuses members that the tag does not
        // know.
        if (firstKey.startsWith('$')) {
            if (!expect(':') || !tagged(firstKey, out) || !expect('}'))
                return false;
            --m_depth;
            return true;
        }
        // Goes back to the first name so that members() reads it like the others. The opening
        // brace is already consumed, hence the true.
        m_p = keyStart;
        if (!members(props, true))
            return false;
    }
    --m_depth;
    out = AmfValue::object(std::move(props));
    return true;
}

// Members up to the closing brace, their names taken as they are (no tags at this level).
bool JsonReader::members(AmfPropertyList &props, bool openDone) {
    // The loop below needs at least one member, so an empty {} has to be caught first. With
    // openDone set, object() has already done that.
    if (!openDone) {
        if (!expect('{'))
            return false;
        if (consume('}'))
            return true;
    }
    do {
        skipSpace();
        QByteArray name;
        AmfValue v;
        if (!string(name) || !expect(':') || !value(v))
            return false;
        // Appending keeps the input order and any repeated names.
        props.append({AmfText::fromUtf8(name), std::move(v)});
    } while (consume(','));
    return expect('}');
}

// Goes through value() so that {"$number":"NaN"} is accepted wherever a plain number is, for
// instance as a date.
bool JsonReader::numberValue(double &out) {
    AmfValue v;
    if (!value(v))
        return false;
    if (!v.isNumber())
        return fail("expected a number");
    out = v.toNumber();
    return true;
}

bool JsonReader::tagged(const QByteArray &tag, AmfValue &out) {
    // Optional members after the tag: "count", "tz", "props".
    auto more = [this](QByteArray &name) {
        // False means either that no further member follows or that its name was malformed. Only
        // the second leaves a message in m_error, which callers for whom the member is optional
        // must check before they report success.
        if (!consume(','))
            return false;
        skipSpace();
        return string(name) && expect(':');
    };
    QByteArray name;
    if (tag == "$undefined" || tag == "$unsupported") {
        if (!literal("true"))
            return false;
        out = tag == "$undefined" ? AmfValue::undefined() : AmfValue::unsupported();
        return true;
    }
    if (tag == "$number") {
        QByteArray text;
        skipSpace();
        if (!string(text))
            return false;
        const double inf = std::numeric_limits<double>::infinity();
        if (text == "NaN")
            out = std::numeric_limits<double>::quiet_NaN();
        else if (text == "Infinity")
            out = inf;
        else if (text == "-Infinity")
            out = -inf;
        else
            return fail("unknown $number");
        return true;
    }
    if (tag == "$object" || tag == "$ecma") {
        AmfPropertyList props;
        if (!members(props, false))
            return false;
        // Stays -1 when the JSON gives no count.
        qint64 count = -1;
        if (tag == "$ecma" && more(name)) {
            double d = 0;
            // The range test is negated so that NaN, for which both comparisons are false, is
            // refused as well. The upper bound is the largest unsigned 32-bit number.
            if (name != "count" || !numberValue(d) || !(d >= 0 && d <= 4294967295.0))
                return fail("bad ECMA array count");
            count = qint64(d);
        }
        out = tag == "$object" ? AmfValue::object(std::move(props))
                               : AmfValue::ecmaArray(std::move(props), count);
        // more() may have failed on a malformed name, which looks like an absent count up to this
        // point.
        return m_error.isEmpty();
    }
    if (tag == "$typed") {
        QByteArray className;
        AmfPropertyList props;
        skipSpace();
        if (!string(className))
            return false;
        // Here the second member is mandatory, so a missing one is an error too. If more() already
        // recorded a reason, fail() keeps that one.
        if (!more(name) || name != "props")
            return fail("expected \"props\"");
        if (!members(props, false))
            return false;
        out = AmfValue::typedObject(AmfText::fromUtf8(className), std::move(props));
        return true;
    }
    if (tag == "$date") {
        double ms = 0;
        double tz = 0;
        if (!numberValue(ms))
            return false;
        // Short-circuiting makes the member optional but checks it fully when present. Only whole
        // numbers in the 16-bit range pass, so the cast below loses nothing: -300 is accepted,
        // 60.5 and 40000 are not.
        if (more(name) && (name != "tz" || !numberValue(tz) || tz != std::trunc(tz) ||
                           !(tz >= -32768 && tz <= 32767)))
            return fail("bad date timezone");
        out = AmfValue::date(ms, qint16(tz));
        return m_error.isEmpty();
    }
    if (tag == "$xml" || tag == "$bytes") {
        QByteArray text;
        skipSpace();
        if (!string(text))
            return false;
        if (tag == "$xml") {
            out = AmfValue::xmlDocument(AmfText::fromUtf8(text));
            return true;
        }
        // With the abort flag, an invalid character makes the result test false; by default,
        // decoding would skip it and return altered bytes.
        const auto decoded = QByteArray::fromBase64Encoding(
            text, QByteArray::Base64Encoding | QByteArray::AbortOnBase64DecodingErrors);
        if (!decoded)
            return fail("bad base64");
        out = AmfValue::byteArray(*decoded);
        return true;
    }
    return fail("unknown tag");
}

} // namespace

std::optional<AmfValue> amfFromJson(QByteArrayView json, QString *error) {
    JsonReader reader(json);
    AmfValue value;
    // On failure a partly built value is discarded. The caller's error string, which may be null,
    // is written only in this case and keeps its old content on success.
    if (!reader.document(value)) {
        if (error)
            *error = reader.error();
        return std::nullopt;
    }
    return value;
}

} // namespace rtmp
