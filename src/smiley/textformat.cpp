/*
 * Carries text formats between QML maps, a struct of optional fields and Qt's character format. An
 * empty field means "not specified" and survives each step: it is left out of the map, lets the
 * base show through in over() and sets no property in charFormat(). Values that cannot be read
 * become empty fields, not errors.
 */
#include "textformat.h"

#include "htmlsubset.h"

#include <cmath>

namespace smiley {

namespace {

// A key that is absent, does not convert or is not finite gives an empty result. A numeric string
// such as "16" converts and is taken as 16.
std::optional<qreal> number(const QVariantMap &map, const QString &key) {
    bool ok = false;
    const qreal value = map.value(key).toReal(&ok);
    if (!map.contains(key) || !ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

// Null counts as absent, while a plain false is a value of its own.
std::optional<bool> flag(const QVariantMap &map, const QString &key) {
    if (!map.contains(key) || map.value(key).isNull())
        return std::nullopt;
    return map.value(key).toBool();
}

} // namespace

// Takes a colour, an HTML colour string or a number from 0 to 0xFFFFFF; 0xFF8000 gives red 255,
// green 128, blue 0. The result is invalid for a number outside that range or a value that is no
// number.
QColor colorFromVariant(const QVariant &value) {
    if (value.typeId() == QMetaType::QColor)
        return value.value<QColor>();
    if (value.typeId() == QMetaType::QString)
        return parseHtmlColor(value.toString());
    bool ok = false;
    const qlonglong rgb = value.toLongLong(&ok);
    if (!ok || rgb < 0 || rgb > 0xFFFFFF)
        return {};
    return QColor::fromRgb(QRgb(rgb));
}

TextFormat TextFormat::fromVariant(const QVariant &value) {
    const QVariantMap map = value.toMap();
    TextFormat format;
    if (map.contains(u"font"_qs) && !map.value(u"font"_qs).isNull())
        format.font = map.value(u"font"_qs).toString();
    format.size = number(map, u"size"_qs);
    if (map.contains(u"color"_qs)) {
        const QColor color = colorFromVariant(map.value(u"color"_qs));
        // An unreadable colour leaves the field empty, so over() keeps the colour of the base.
        if (color.isValid())
            format.color = color;
    }
    format.bold = flag(map, u"bold"_qs);
    format.italic = flag(map, u"italic"_qs);
    format.underline = flag(map, u"underline"_qs);
    format.letterSpacing = number(map, u"letterSpacing"_qs);
    format.leading = number(map, u"leading"_qs);
    return format;
}

QVariantMap TextFormat::toVariant() const {
    QVariantMap map;
    if (font)
        map.insert(u"font"_qs, *font);
    if (size)
        map.insert(u"size"_qs, *size);
    // Written as the plain number that colorFromVariant() reads back; the alpha is dropped on the
    // way.
    if (color)
        map.insert(u"color"_qs, int(color->rgb() & 0xFFFFFF));
    if (bold)
        map.insert(u"bold"_qs, *bold);
    if (italic)
        map.insert(u"italic"_qs, *italic);
    if (underline)
        map.insert(u"underline"_qs, *underline);
    if (letterSpacing)
        map.insert(u"letterSpacing"_qs, *letterSpacing);
    if (leading)
        map.insert(u"leading"_qs, *leading);
    return map;
}

TextFormat TextFormat::over(const TextFormat &base) const {
    TextFormat merged = base;
    auto take = [](auto &to, const auto &from) {
        // Tests whether the field is set, not what it holds: bold = false here does override bold
        // = true in the base.
        if (from)
            to = from;
    };
    take(merged.font, font);
    take(merged.size, size);
    take(merged.color, color);
    take(merged.bold, bold);
    take(merged.italic, italic);
    take(merged.underline, underline);
    take(merged.letterSpacing, letterSpacing);
    take(merged.leading, leading);
    return merged;
}

// Leading is not written here, so a caller that needs it must read the field itself.
QTextCharFormat TextFormat::charFormat() const {
    QTextCharFormat format;
    if (font)
        format.setFontFamilies(fontFamilies(*font));
    // Rounded to whole pixels before the limits apply, so 16.5 becomes 17.
    if (size)
        format.setProperty(QTextFormat::FontPixelSize,
                           std::clamp(qRound(*size), kMinFontSize, kMaxFontSize));
    if (color)
        format.setForeground(*color);
    if (bold)
        format.setFontWeight(*bold ? QFont::Bold : QFont::Normal);
    if (italic)
        format.setFontItalic(*italic);
    if (underline)
        format.setFontUnderline(*underline);
    if (letterSpacing) {
        format.setFontLetterSpacingType(QFont::AbsoluteSpacing);
        format.setFontLetterSpacing(*letterSpacing);
    }
    return format;
}

// Sets every field but leading, so a format laid over this one has a value for all the properties
// that charFormat() writes.
TextFormat initialTextFormat() {
    TextFormat format;
    format.font = u"_sans"_qs;
    format.size = 16;
    format.color = QColor(Qt::black);
    format.bold = false;
    format.italic = false;
    format.underline = false;
    format.letterSpacing = 0;
    return format;
}

QStringList fontFamilies(const QString &font) {
    if (font == u"_sans")
        return {u"sans-serif"_qs};
    if (font == u"_serif")
        return {u"serif"_qs};
    if (font == u"_typewriter")
        return {u"monospace"_qs};
    // A named font gets a generic family behind it, for systems where it is not installed.
    return {font, u"sans-serif"_qs};
}

} // namespace smiley
