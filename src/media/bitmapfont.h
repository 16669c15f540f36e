#pragma once

#include <QImage>
#include <QString>

namespace media {

// A 5 by 7 pixel font drawn straight into pixels: the synthetic camera labels its pictures
// without a font database, so that it also works in a process without a GUI (the development
// server's bots). Letters are drawn as capitals; characters it lacks as '?'.
namespace bitmapfont {

constexpr int glyphWidth = 5;
constexpr int glyphHeight = 7;

// Draws text with its top left corner at (x, y), each font pixel a scale by scale square.
void draw(QImage *image, int x, int y, const QString &text, QRgb color, int scale = 1);
int textWidth(const QString &text, int scale = 1);

} // namespace bitmapfont
} // namespace media
