#pragma once

#include <QImage>
#include <QSizeF>

namespace smiley {

class SpriteSource;

// One picture placed in a view: a still or animated source, or a ready image, drawn at its
// scaled size from a cached bitmap.
class Sprite {
public:
    Sprite(SpriteSource *source, QString name);
    explicit Sprite(const QImage &image);

    // The picture name it was made from; empty for a ready image.
    QString name() const { return m_name; }
    QSizeF naturalSize() const;
    QSizeF size() const { return m_size; }
    // Scales to `height` keeping the proportions.
    void scaleToHeight(qreal height);
    SpriteSource *source() const { return m_source; }
    // The bitmap to draw, at `devicePixelRatio` pixels per unit.
    QImage bitmap(qreal devicePixelRatio) const;

private:
    SpriteSource *m_source = nullptr;
    QString m_name;
    QImage m_image;
    QSizeF m_size;
    mutable QImage m_cached;
};

} // namespace smiley
