#include "textline.h"

#include "spritesource.h"
#include "textrenderer.h"

#include <QAbstractTextDocumentLayout>
#include <QPainter>
#include <QQuickWindow>
#include <QTextDocument>

namespace smiley {

namespace {

bool moves(const Sprite *sprite) {
    return sprite->source() && sprite->source()->isAnimated();
}

qreal bitmapRatio(const QQuickPaintedItem *item) {
    // Bitmaps as fine as the texture they land in (the canvas may be scaled).
    const qreal scale = item->width() > 0 ? item->textureSize().width() / item->width() : 1.0;
    return scale * (item->window() ? item->window()->effectiveDevicePixelRatio() : 1.0);
}

} // namespace

MovingPicture::MovingPicture(QQuickItem *parent)
    : ScaledPaintedItem(parent) {
    setAntialiasing(true);
    setAcceptedMouseButtons(Qt::NoButton);
}

void MovingPicture::show(Sprite *sprite) {
    m_sprite = sprite;
    m_source = sprite ? sprite->source() : nullptr;
    update();
}

void MovingPicture::paint(QPainter *painter) {
    if (!m_sprite)
        return;
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    painter->drawImage(QRectF(QPointF(0, 0), m_sprite->size()),
                       m_sprite->bitmap(bitmapRatio(this)));
}

TextLine::TextLine(TextRenderer *text)
    : ScaledPaintedItem(text)
    , m_text(text) {
    setAntialiasing(true);
    setAcceptedMouseButtons(Qt::NoButton);
}

void TextLine::show(const QTextBlock &block) {
    // Text only ever comes in where the line can see it: compared with what it painted. (The
    // document keeps no revisions, without undo; format changes come as removals, which make
    // every line paint again.)
    QString text = block.text();
    if (!m_changed && block == m_block && text == m_painted)
        return;
    m_block = block;
    m_painted = std::move(text);
    m_changed = false;
    update();
}

void TextLine::setPictures(const std::vector<SpriteRenderer::Drawn> &pictures) {
    // The layer holds the pictures of the visible lines only: those of a line scrolled out above
    // the view leave it, but the texture may keep them, out of sight. (Only what is in the layer
    // is kept here: a picture gone from it may be gone for good, so the old ones are compared by
    // what was noted of them, never looked at.)
    std::vector<const SpriteRenderer::Drawn *> still;
    std::vector<const SpriteRenderer::Drawn *> moving;
    for (const SpriteRenderer::Drawn &d : pictures)
        (moves(d.sprite) ? moving : still).push_back(&d);
    const qreal hiddenAbove = -y();
    auto next = still.begin();
    bool unchanged = true;
    for (const Picture &old : m_pictures) {
        if (next != still.end() && old.sprite == (*next)->sprite &&
            old.position == (*next)->position)
            ++next;
        else if (old.position.y() + old.size.height() > hiddenAbove)
            unchanged = false;
    }
    unchanged = unchanged && next == still.end();
    m_pictures.clear();
    for (const SpriteRenderer::Drawn *d : still)
        m_pictures.push_back({d->sprite, d->sprite->source(), d->position, d->sprite->size()});
    if (!unchanged)
        update();
    // One item per moving picture, kept from one placing to the next.
    while (m_moving.size() < moving.size())
        m_moving.push_back(new MovingPicture(this));
    for (size_t i = 0; i < m_moving.size(); ++i) {
        MovingPicture *item = m_moving[i];
        if (i >= moving.size()) {
            item->setVisible(false);
            item->show(nullptr);
            continue;
        }
        const SpriteRenderer::Drawn &d = *moving[i];
        item->setPosition(d.position);
        item->setSize(d.sprite->size());
        item->setVisible(true);
        item->show(d.sprite);
    }
}

void TextLine::redrawMoving(const SpriteSource *source) {
    for (MovingPicture *item : m_moving) {
        if (item->isVisible() && item->source() == source)
            item->update();
    }
}

void TextLine::paint(QPainter *painter) {
    ++m_paints;
    if (!m_block.isValid())
        return;
    QTextDocument *doc = m_text->document();
    // The document's own drawing, kept to this paragraph's rectangle.
    const qreal top = doc->documentLayout()->blockBoundingRect(m_block).top();
    const QRectF area(0, top, width(), height());
    painter->setRenderHint(QPainter::TextAntialiasing);
    painter->save();
    painter->translate(0, -top);
    painter->setClipRect(area);
    QAbstractTextDocumentLayout::PaintContext context;
    context.clip = area;
    context.palette.setColor(QPalette::Text, Qt::black);
    doc->documentLayout()->draw(painter, context);
    painter->restore();
    const qreal dpr = bitmapRatio(this);
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    for (const Picture &p : m_pictures)
        painter->drawImage(QRectF(p.position, p.size), p.sprite->bitmap(dpr));
}

} // namespace smiley
