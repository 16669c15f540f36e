/*
 * Keeps a picture's natural size apart from the size it is shown at, and makes the pixels for the
 * latter on demand. A sprite with a source leaves frames and caching to it; one with a ready image
 * keeps its last scaled copy.
 */
#include "sprite.h"

#include "spritesource.h"

namespace smiley {

Sprite::Sprite(SpriteSource *source, QString name)
    : m_source(source)
    , m_name(std::move(name))
    , m_size(naturalSize()) {}

Sprite::Sprite(const QImage &image)
    : m_image(image.convertToFormat(QImage::Format_ARGB32_Premultiplied))
    , m_size(naturalSize()) {}

QSizeF Sprite::naturalSize() const {
    return m_source ? QSizeF(m_source->size()) : QSizeF(m_image.size());
}

void Sprite::scaleToHeight(qreal height) {
    const QSizeF natural = naturalSize();
    if (natural.height() <= 0)
        return;
    // Works from the natural size, so repeated calls do not add up: 40 by 20 scaled to height 10
    // is 20 by 10.
    const qreal factor = height / natural.height();
    m_size = QSizeF(natural.width() * factor, height);
}

QImage Sprite::bitmap(qreal devicePixelRatio) const {
    // At least one pixel each way, so a tiny picture never asks for an empty bitmap.
    const QSize pixels(std::max(1, qRound(m_size.width() * devicePixelRatio)),
                       std::max(1, qRound(m_size.height() * devicePixelRatio)));
    QImage image;
    if (m_source) {
        image = m_source->frame(pixels);
    } else {
        if (m_cached.size() != pixels)
            m_cached = m_image.scaled(pixels, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        image = m_cached;
    }
    return image;
}

} // namespace smiley
