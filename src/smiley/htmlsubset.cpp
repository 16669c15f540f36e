/*
 * Turns a chat line into runs of styled text. parseHtml() walks the line once, skips declarations,
 * reads tags and decodes entities, and hands the results to a Reader, which keeps a stack of
 * styles and joins neighbouring characters of equal style. Where a tag or entity cannot be read,
 * its first character is treated as text and the scan goes on with the next one. htmlPlainText()
 * joins the same runs, so its positions agree with theirs.
 */
#include "htmlsubset.h"

#include <QChar>

namespace smiley {

namespace {

constexpr QChar kLineBreak = QChar(QChar::LineSeparator);
// Open tags beyond this depth are ignored: nesting only costs memory.
constexpr qsizetype kMaxDepth = 256;
// A longer "tag" is text: this bounds the look-ahead of every '<' of a hostile line.
constexpr qsizetype kMaxTagLength = kMaxHrefLength + 256;

struct Tag {
    QString name; // lower case
    bool closing = false;
    QList<std::pair<QString, QString>> attributes; // names lower case, values decoded
};

bool isNameChar(QChar c) {
    return c.isLetterOrNumber() || c == u'-' || c == u'_' || c == u':';
}

std::optional<char32_t> namedEntity(QStringView name) {
    static const std::pair<const char16_t *, char32_t> table[] = {
        {u"lt", U'<'},   {u"gt", U'>'},    {u"amp", U'&'},
        {u"quot", U'"'}, {u"apos", U'\''}, {u"nbsp", 0xA0},
    };
    for (const auto &[entity, code] : table) {
        // Names are case-sensitive: "&LT;" stays as text.
        if (name == QStringView(entity))
            return code;
    }
    return std::nullopt;
}

// Decodes the entity at html[i] ('&'); on success sets `length` to the characters consumed.
std::optional<char32_t> decodeEntity(QStringView html, qsizetype i, qsizetype &length) {
    // Bounded look-ahead: a run of ampersands must not cost a scan of the line each.
    const qsizetype semicolon = html.mid(i, 12).indexOf(u';') + i;
    // A missing semicolon makes indexOf() return -1, so the sum is i - 1. The window of 12
    // includes "&" and ";", which leaves at most 10 characters for the body.
    if (semicolon <= i)
        return std::nullopt;
    const QStringView body = html.mid(i + 1, semicolon - i - 1);
    // Set before the body is checked, so callers may use it only when a value is returned. "&amp;"
    // gives 5.
    length = semicolon - i + 1;
    if (body.startsWith(u'#')) {
        bool ok = false;
        const bool hex = body.size() > 1 && (body[1] == u'x' || body[1] == u'X');
        // "#65" and "#x41" both give 65, the letter A.
        const uint code = body.mid(hex ? 2 : 1).toUInt(&ok, hex ? 16 : 10);
        if (!ok)
            return std::nullopt;
        // Zero, values past the Unicode range and lone surrogates are no characters; the
        // replacement character stands in for them.
        if (code == 0 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
            return U'\uFFFD';
        return char32_t(code);
    }
    return namedEntity(body);
}

// Decodes in one pass and does not read its own output again: "&amp;lt;" becomes "&lt;", not "<".
QString decodeEntities(QStringView text) {
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        qsizetype length = 0;
        if (text[i] == u'&') {
            if (const auto code = decodeEntity(text, i, length)) {
                out += QString::fromUcs4(&*code, 1);
                // The loop's own ++i steps over the last character of the entity.
                i += length - 1;
                continue;
            }
        }
        out += text[i];
    }
    return out;
}

// Reads a tag starting at html[i] ('<'); returns its end (one past '>') or -1 if it is not one.
qsizetype readTag(QStringView html, qsizetype i, Tag &tag) {
    qsizetype p = i + 1;
    if (p < html.size() && html[p] == u'/') {
        tag.closing = true;
        ++p;
    }
    // A letter must follow "<" or "</", so "a < b" and "<3" remain text.
    if (p >= html.size() || !html[p].isLetter())
        return -1;
    const qsizetype nameStart = p;
    while (p < html.size() && isNameChar(html[p]))
        ++p;
    tag.name = html.mid(nameStart, p - nameStart).toString().toLower();
    while (p < html.size()) {
        const QChar c = html[p];
        if (c == u'>')
            return p + 1;
        // Skipping slashes here makes "<br/>" a plain br without attributes.
        if (c.isSpace() || c == u'/') {
            ++p;
            continue;
        }
        const qsizetype attrStart = p;
        // The name may come out empty when the text starts with "="; the branch below still steps
        // past that sign, so the loop keeps advancing.
        while (p < html.size() && html[p] != u'=' && html[p] != u'>' && !html[p].isSpace())
            ++p;
        QString name = html.mid(attrStart, p - attrStart).toString().toLower();
        while (p < html.size() && html[p].isSpace())
            ++p;
        QString value;
        if (p < html.size() && html[p] == u'=') {
            ++p;
            while (p < html.size() && html[p].isSpace())
                ++p;
            if (p < html.size() && (html[p] == u'"' || html[p] == u'\'')) {
                // A ">" inside quotes does not end the tag. Without a closing quote in the window
                // parseHtml() passes, the whole tag counts as text.
                const qsizetype close = html.indexOf(html[p], p + 1);
                if (close < 0)
                    return -1;
                value = decodeEntities(html.mid(p + 1, close - p - 1));
                p = close + 1;
            } else {
                const qsizetype valueStart = p;
                // A slash belongs to an unquoted value, so href=x/y stays whole.
                while (p < html.size() && !html[p].isSpace() && html[p] != u'>')
                    ++p;
                value = decodeEntities(html.mid(valueStart, p - valueStart));
            }
        }
        // Further attributes are still read, to find the end of the tag, but not stored.
        if (tag.attributes.size() < 16)
            tag.attributes.append({std::move(name), std::move(value)});
    }
    return -1;
}

QString attribute(const Tag &tag, QStringView name) {
    for (const auto &[key, value] : tag.attributes) {
        // The first of several attributes with the same name wins.
        if (key == name)
            return value;
    }
    return {};
}

// Builds the runs from the characters and tags parseHtml() feeds it. Each stack entry holds a tag
// name and the complete style inside that tag, so closing a tag just uncovers the style below it.
class Reader {
public:
    QList<HtmlRun> runs;

    void text(QChar c) {
        if (c == u'\r' || c == u'\n' || c == QChar(QChar::ParagraphSeparator) || c == kLineBreak) {
            lineBreak();
            return;
        }
        // Dropped before flushParagraph(), so an invisible control character does not use up a
        // pending paragraph break.
        if ((c.unicode() < 0x20 && c != u'\t') || c.unicode() == 0x7F)
            return;
        flushParagraph();
        put(c);
    }
    void textUcs4(char32_t code) {
        if (QChar::requiresSurrogates(code)) {
            flushParagraph();
            // Both halves get the same style, so a surrogate pair is never split between runs.
            put(QChar(QChar::highSurrogate(code)));
            put(QChar(QChar::lowSurrogate(code)));
        } else {
            // Takes the same path as literal characters, so "&#10;" becomes a line break.
            text(QChar(char16_t(code)));
        }
    }
    void lineBreak() {
        flushParagraph();
        put(kLineBreak);
    }
    // A paragraph boundary becomes one line break, and only between two pieces of text.
    void paragraph() { m_pendingParagraph = m_written > 0; }

    void open(const Tag &tag) {
        if (m_stack.size() >= kMaxDepth)
            return;
        // Starts from the enclosing style, so nested tags add to it.
        HtmlStyle style = current();
        if (tag.name == u"b") {
            style.bold = true;
        } else if (tag.name == u"i") {
            style.italic = true;
        } else if (tag.name == u"u") {
            style.underline = true;
        } else if (tag.name == u"font") {
            const QColor color = parseHtmlColor(attribute(tag, u"color"));
            // A bad colour or size keeps the inherited one, but the tag is still pushed so that
            // its closing tag finds it.
            if (color.isValid())
                style.color = color;
            if (const auto size = parseSize(attribute(tag, u"size"), style.pixelSize))
                style.pixelSize = size;
        } else if (tag.name == u"a") {
            const QString href = attribute(tag, u"href");
            style.href = href.left(kMaxHrefLength);
        } else {
            // Unknown tags are not pushed; their closing tags then find no match and do nothing.
            return;
        }
        m_stack.append({tag.name, style});
    }
    void close(const Tag &tag) {
        for (qsizetype i = m_stack.size() - 1; i >= 0; --i) {
            if (m_stack[i].first == tag.name) {
                // Also drops whatever was opened inside: in "<b><i>x</b>y" the y is plain.
                m_stack.resize(i);
                return;
            }
        }
    }

private:
    QList<std::pair<QString, HtmlStyle>> m_stack;
    // Held back until more text arrives, so "<p>a</p><p>b</p>" gives one break between a and b and
    // none at either end.
    bool m_pendingParagraph = false;
    qsizetype m_written = 0;

    HtmlStyle current() const { return m_stack.isEmpty() ? HtmlStyle{} : m_stack.last().second; }

    void flushParagraph() {
        if (!m_pendingParagraph)
            return;
        m_pendingParagraph = false;
        put(kLineBreak);
    }
    void put(QChar c) {
        const HtmlStyle style = current();
        // Compares styles, not tags: "a<b></b>b" stays a single run.
        if (runs.isEmpty() || !(runs.last().style == style))
            runs.append({QString(), style});
        runs.last().text += c;
        ++m_written;
    }
    static std::optional<int> parseSize(const QString &value, std::optional<int> base) {
        bool ok = false;
        const QString trimmed = value.trimmed();
        const int n = trimmed.toInt(&ok);
        if (!ok)
            return std::nullopt;
        const bool relative = trimmed.startsWith(u'+') || trimmed.startsWith(u'-');
        // A signed size counts from the inherited one: "+4" inside size 12 gives 16. With no
        // inherited size it is ignored.
        if (relative && !base)
            return std::nullopt;
        return std::clamp(relative ? *base + n : n, kMinFontSize, kMaxFontSize);
    }
};

// Comments and declarations ("<!...>", "<?...>") are skipped whole. `lastCommentEnd` is where
// the last "-->" starts (or -1), so an unclosed comment costs no scan of the rest.
qsizetype skipDeclaration(QStringView html, qsizetype i, qsizetype lastCommentEnd) {
    if (html.mid(i, 4) == u"<!--") {
        // Guarantees that the search below finds an end. The dashes of "<!-->" do not count as its
        // own end, since the search starts after them.
        if (lastCommentEnd < i + 4)
            return -1;
        return html.indexOf(u"-->", i + 4) + 3;
    }
    const qsizetype end = html.mid(i, kMaxTagLength).indexOf(u'>');
    return end < 0 ? -1 : i + end + 1;
}

} // namespace

QColor parseHtmlColor(QStringView value) {
    value = value.trimmed();
    QStringView digits;
    if (value.startsWith(u'#'))
        digits = value.mid(1);
    else if (value.startsWith(u"0x", Qt::CaseInsensitive))
        digits = value.mid(2);
    else
        return {};
    bool ok = false;
    const uint rgb = digits.toUInt(&ok, 16);
    if (!ok)
        return {};
    // The length decides the form, so eight digits, for example, give an invalid colour.
    if (digits.size() == 6)
        return QColor::fromRgb(QRgb(rgb));
    // Multiplying by 17 doubles a hex digit: "#f80" gives 255, 136, 0, the same as "#ff8800".
    if (digits.size() == 3)
        return QColor(((rgb >> 8) & 0xF) * 17, ((rgb >> 4) & 0xF) * 17, (rgb & 0xF) * 17);
    return {};
}

QList<HtmlRun> parseHtml(QStringView html) {
    Reader reader;
    const qsizetype lastCommentEnd = html.lastIndexOf(u"-->");
    for (qsizetype i = 0; i < html.size(); ++i) {
        const QChar c = html[i];
        if (c == u'<' && i + 1 < html.size() && (html[i + 1] == u'!' || html[i + 1] == u'?')) {
            const qsizetype end = skipDeclaration(html, i, lastCommentEnd);
            if (end > 0) {
                i = end - 1;
                continue;
            }
        } else if (c == u'<') {
            Tag tag;
            // left() keeps the positions of the full line, so the returned end is valid in html
            // too.
            const qsizetype end =
                readTag(html.left(std::min(html.size(), i + kMaxTagLength)), i, tag);
            if (end > 0) {
                // Tested before the closing flag: "</br>" also breaks the line and "</p>" also
                // marks a paragraph boundary.
                if (tag.name == u"br")
                    reader.lineBreak();
                else if (tag.name == u"p")
                    reader.paragraph();
                else if (tag.closing)
                    reader.close(tag);
                else
                    reader.open(tag);
                i = end - 1;
                continue;
            }
        } else if (c == u'&') {
            qsizetype length = 0;
            if (const auto code = decodeEntity(html, i, length)) {
                // Decoded characters go straight to the reader, so "&lt;b&gt;" is shown as "<b>"
                // and does not turn text bold.
                reader.textUcs4(*code);
                i += length - 1;
                continue;
            }
        }
        reader.text(c);
    }
    return reader.runs;
}

QString htmlPlainText(QStringView html) {
    QString plain;
    for (const HtmlRun &run : parseHtml(html))
        plain += run.text;
    return plain;
}

} // namespace smiley
