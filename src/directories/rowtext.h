#pragma once

#include <QString>

// The markup of the directory lists' rows. Names in rows come from the server or from other
// users' clients, so they always go in as text: escaped, never as markup, and cut when very
// long so that a huge name costs no more to lay out than a normal one.
namespace rowText {

inline const QString kTitleOpen = QStringLiteral("<font color='#333333'>");
inline const QString kDetailOpen = QStringLiteral("<font color='#666666'>");
inline const QString kFontEnd = QStringLiteral("</font>");

// How many characters of a name a row shows.
constexpr int kShownChars = 60;

// Text escaped for a row's HTML, cut to at most maxChars characters with an ellipsis.
QString shown(const QString &text, int maxChars = kShownChars);
// A title: the text in the title colour.
QString title(const QString &text);
// A detail line: the text in the detail colour, bold or not.
QString detail(const QString &text, bool bold);

} // namespace rowText
