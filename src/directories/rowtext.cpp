/*
 * Wraps names in the rows' colour markup after cutting and escaping them.
 */
#include "rowtext.h"

namespace rowText {

QString shown(const QString &text, int maxChars) {
    if (text.size() <= maxChars)
        return text.toHtmlEscaped();
    // One place is kept for the ellipsis: with maxChars 60, a text of 61 units keeps 59. Cutting
    // comes before escaping, so no HTML entity is split.
    qsizetype keep = maxChars - 1;
    // Never split a character made of two UTF-16 units.
    if (keep > 0 && text.at(keep - 1).isHighSurrogate())
        --keep;
    return (text.left(keep) + QChar(0x2026)).toHtmlEscaped();
}

QString title(const QString &text) {
    return kTitleOpen + shown(text) + kFontEnd;
}

QString detail(const QString &text, bool bold) {
    if (bold)
        return kDetailOpen + QStringLiteral("<b>") + shown(text) + QStringLiteral("</b>") +
               kFontEnd;
    return kDetailOpen + shown(text) + kFontEnd;
}

} // namespace rowText
