#pragma once

#include <QColor>
#include <QString>
#include <QTextCharFormat>
#include <QVariant>
#include <optional>

namespace smiley {

// A character format in which every field may be left unset, as the screens write them:
// {font: "_sans", size: 18, color: 0, leading: 4, bold: false, ...}.
struct TextFormat {
    std::optional<QString> font;
    std::optional<qreal> size; // pixels
    std::optional<QColor> color;
    std::optional<bool> bold;
    std::optional<bool> italic;
    std::optional<bool> underline;
    std::optional<qreal> letterSpacing; // pixels added after every character
    std::optional<qreal> leading;       // pixels between lines

    static TextFormat fromVariant(const QVariant &value);
    QVariantMap toVariant() const;
    // The fields set here, the others from `base`.
    TextFormat over(const TextFormat &base) const;
    // Character format with the unset fields left to the document.
    QTextCharFormat charFormat() const;
    bool operator==(const TextFormat &) const = default;
};

// The renderer's initial format: "_sans" 16, black, plain, no letter spacing.
TextFormat initialTextFormat();
// Device font names ("_sans", "_serif", "_typewriter") as font families.
QStringList fontFamilies(const QString &font);
// A colour given as a number (0xRRGGBB) or as text ("#RRGGBB", "0xRRGGBB").
QColor colorFromVariant(const QVariant &value);

} // namespace smiley
