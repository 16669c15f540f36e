// The line-break rule for text from the network: a line shown in a chat view is one line,
// whatever a server or a peer put into it. The chat views read HTML with their own reader, which
// breaks lines at the characters below, at numeric entities of them and at <br> and <p> tags;
// each of these becomes a space here, before the text is shown.
#include "utility.h"

namespace {

bool breaksLine(char32_t c) {
    return c == 0x0A || c == 0x0B || c == 0x0C || c == 0x0D || c == 0x85 || c == 0x2028 ||
           c == 0x2029;
}

// A numeric entity at text[i] ('&') that stands for a line break: its length, else 0. Read as
// the views read entities: "&#" decimal or "&#x" hexadecimal digits, then ";" within 12
// characters of the "&".
qsizetype breakEntity(QStringView text, qsizetype i) {
    if (i + 1 >= text.size() || text[i + 1] != u'#')
        return 0;
    const qsizetype semicolon = text.mid(i, 12).indexOf(u';');
    if (semicolon < 0)
        return 0;
    const QStringView body = text.mid(i + 2, semicolon - 2);
    const bool hex = !body.isEmpty() && (body[0] == u'x' || body[0] == u'X');
    bool ok = false;
    const uint code = body.mid(hex ? 1 : 0).toUInt(&ok, hex ? 16 : 10);
    return ok && breaksLine(code) ? semicolon + 1 : 0;
}

bool isNameChar(QChar c) {
    return c.isLetterOrNumber() || c == u'-' || c == u'_' || c == u':';
}

// A <br> or <p> tag (opening or closing, any case, any attributes) at text[i] ('<'): its length
// up to its first ">", else 0. The views take nothing longer than this for a tag, which bounds
// the look-ahead of every "<" of a hostile line.
constexpr qsizetype kTagLookAhead = 2560;

qsizetype breakTag(QStringView text, qsizetype i) {
    qsizetype p = i + 1;
    if (p < text.size() && text[p] == u'/')
        ++p;
    if (p >= text.size() || !text[p].isLetter())
        return 0;
    const qsizetype nameStart = p;
    while (p < text.size() && isNameChar(text[p]))
        ++p;
    const QString name = text.mid(nameStart, p - nameStart).toString().toLower();
    if (name != u"br" && name != u"p")
        return 0;
    const qsizetype end = text.mid(p, kTagLookAhead).indexOf(u'>');
    return end < 0 ? 0 : p + end - i + 1;
}

// One pass: each break becomes a space, an entity for one `entitySpace`.
QString onePass(const QString &html, QStringView entitySpace) {
    const QStringView text(html);
    QString out;
    qsizetype copied = 0; // text before this is in `out`
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        qsizetype length = 0;
        bool entity = false;
        if (breaksLine(c.unicode())) {
            length = 1;
        } else if (c == u'&') {
            length = breakEntity(text, i);
            entity = true;
        } else if (c == u'<') {
            length = breakTag(text, i);
        }
        if (length == 0)
            continue;
        if (out.isNull())
            out.reserve(text.size());
        out.append(text.mid(copied, i - copied));
        if (entity)
            out.append(entitySpace);
        else
            out.append(u' ');
        copied = i + length;
        i += length - 1;
    }
    if (copied == 0)
        return html;
    out.append(text.mid(copied));
    return out;
}

} // namespace

QString utility::oneLine(const QString &html) {
    const QString first = onePass(html, u" ");
    if (first.size() == html.size() && first == html)
        return html;
    // A space put where a break was may complete an entity around it ("&#" + LF + "10;"): a
    // second pass writes those as the entity of a space, which completes nothing more.
    return onePass(first, u"&#32;");
}
