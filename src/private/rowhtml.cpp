#include "rowhtml.h"

#include <QHash>
#include <QRegularExpression>

namespace {

QString escaped(QStringView text) {
    return text.toString().toHtmlEscaped();
}

// Text between tags: a stray ">" is shown as text too, entities stay as they are.
QString textPart(QStringView text) {
    return text.toString().replace(QLatin1Char('>'), QStringLiteral("&gt;"));
}

// The tag as the list may show it, or nothing when it is not one of the few that pass.
QString allowedTag(const QString &tag) {
    // The tags the rows are made of pass without a pattern match: a list of hundreds of rows is
    // made safe on every refresh.
    static const QHash<QString, QString> known{
        {QStringLiteral("<b>"), QStringLiteral("<b>")},
        {QStringLiteral("</b>"), QStringLiteral("</b>")},
        {QStringLiteral("<B>"), QStringLiteral("<b>")},
        {QStringLiteral("</B>"), QStringLiteral("</b>")},
        {QStringLiteral("</font>"), QStringLiteral("</font>")},
        {QStringLiteral("</FONT>"), QStringLiteral("</font>")},
        {QStringLiteral("<font color=\"#666666\" size=\"14\">"),
         QStringLiteral("<font color=\"#666666\">")},
        {QStringLiteral("<FONT COLOR='#FF0000'>"), QStringLiteral("<font color=\"#FF0000\">")},
    };
    if (const auto hit = known.constFind(tag); hit != known.cend())
        return hit.value();
    // Whole tags only, and both cases spelled out: case-insensitive, the names would also take
    // look-alikes such as the Kelvin sign for a k in a colour name.
    static const QRegularExpression simple(QRegularExpression::anchoredPattern(
        QStringLiteral("<\\s*(/?)\\s*([bB][rR]|[bB]|[iI]|[uU])\\s*/?\\s*>")));
    static const QRegularExpression fontClose(
        QRegularExpression::anchoredPattern(QStringLiteral("<\\s*/\\s*[fF][oO][nN][tT]\\s*>")));
    static const QRegularExpression fontOpen(QRegularExpression::anchoredPattern(
        QStringLiteral("<\\s*[fF][oO][nN][tT]\\b([^<>]*)>")));
    static const QRegularExpression colour(
        QStringLiteral("[cC][oO][lL][oO][rR]\\s*=\\s*([\"']?)(#[0-9a-fA-F]{3,8}|[a-zA-Z]{1,20})\\1"
                       "(?=\\s|$)"));
    if (const auto m = simple.match(tag); m.hasMatch())
        return QStringLiteral("<") + m.captured(1) + m.captured(2).toLower() + QStringLiteral(">");
    if (fontClose.match(tag).hasMatch())
        return QStringLiteral("</font>");
    if (const auto m = fontOpen.match(tag); m.hasMatch()) {
        const auto c = colour.match(m.captured(1));
        return c.hasMatch()
                   ? QStringLiteral("<font color=\"") + c.captured(2) + QStringLiteral("\">")
                   : QStringLiteral("<font>");
    }
    return QString();
}

} // namespace

QString safeRowHtml(const QString &html) {
    QString out;
    out.reserve(html.size() + 16);
    qsizetype at = 0;
    while (at < html.size()) {
        const qsizetype open = html.indexOf(QLatin1Char('<'), at);
        if (open < 0) {
            out += textPart(QStringView(html).mid(at));
            break;
        }
        out += textPart(QStringView(html).mid(at, open - at));
        const qsizetype end = html.indexOf(QLatin1Char('>'), open);
        const qsizetype nextOpen = html.indexOf(QLatin1Char('<'), open + 1);
        if (end < 0 || (nextOpen >= 0 && nextOpen < end)) {
            // A "<" that opens no whole tag is text.
            out += QStringLiteral("&lt;");
            at = open + 1;
            continue;
        }
        const QString tag = html.mid(open, end - open + 1);
        const QString kept = allowedTag(tag);
        out += kept.isEmpty() ? escaped(tag) : kept;
        at = end + 1;
    }
    return out;
}
