#pragma once

#include <QColor>
#include <QList>
#include <QString>
#include <QStringView>
#include <optional>

// The part of HTML that chat lines may use: paragraphs, line breaks, font colour and size, bold,
// italic, underline and links. Everything else is dropped (tags) or kept as text, and nothing a
// line names is ever loaded: the view is fed from this reader, never from Qt's HTML import.
namespace smiley {

struct HtmlStyle {
    bool bold = false;
    bool italic = false;
    bool underline = false;
    std::optional<QColor> color;
    std::optional<int> pixelSize;
    std::optional<QString> href;

    bool operator==(const HtmlStyle &) const = default;
};

struct HtmlRun {
    QString text; // line breaks are U+2028, one character each
    HtmlStyle style;
};

// Sizes a line may ask for, in pixels; beyond them a line from the network could fill the screen.
constexpr int kMinFontSize = 6;
constexpr int kMaxFontSize = 72;
constexpr int kMaxHrefLength = 2048;

QList<HtmlRun> parseHtml(QStringView html);
// The characters the view shows for `html`, in the view's own counting.
QString htmlPlainText(QStringView html);
// "#RRGGBB", "#RGB" or "0xRRGGBB"; invalid otherwise.
QColor parseHtmlColor(QStringView value);

} // namespace smiley
