/*
 * Escapes text for the log in two passes: a search for the first character that needs it, then a
 * rebuild only if there is one.
 */
#include "logtext.h"

namespace devserver {
namespace {

// Covers the C0 and C1 controls, DEL, the backslash, the Unicode line and paragraph separators,
// and the bidirectional controls, which can make a line display in another order than it is
// stored.
bool needsEscape(char16_t c) {
    return c < 0x20 || c == 0x7f || (c >= 0x80 && c <= 0x9f) || c == u'\\' || c == 0x2028 ||
           c == 0x2029 || (c >= 0x202a && c <= 0x202e) || (c >= 0x2066 && c <= 0x2069);
}

} // namespace

QString logText(const QString &text) {
    const auto found =
        std::find_if(text.cbegin(), text.cend(), [](QChar c) { return needsEscape(c.unicode()); });
    if (found == text.cend())
        return text;
    QString out;
    out.reserve(text.size() + 16);
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (!needsEscape(u)) {
            out += c;
            continue;
        }
        switch (u) {
        case u'\n':
            out += QLatin1String("\\n");
            break;
        case u'\r':
            out += QLatin1String("\\r");
            break;
        case u'\t':
            out += QLatin1String("\\t");
            break;
        case u'\\':
            out += QLatin1String("\\\\");
            break;
        default:
            out += QStringLiteral("\\u%1").arg(uint(u), 4, 16, QLatin1Char('0'));
            break;
        }
    }
    return out;
}

} // namespace devserver
