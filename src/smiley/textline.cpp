#include "textline.h"

#include "spritesource.h"
#include "textrenderer.h"

#include <QAbstractTextDocumentLayout>
#include <QPainter>
#include <QQuickWindow>
#include <QTextDocument>

namespace smiley {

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
    const qreal hiddenAbove = -y();
    auto next = pictures.begin();
    bool unchanged = true;
    for (const Picture &old : m_pictures) {
        if (next != pictures.end() && old.sprite == next->sprite && old.position == next->position)
            ++next;
        else if (old.position.y() + old.size.height() > hiddenAbove)
            unchanged = false;
    }
    unchanged = unchanged && next == pictures.end();
    m_pictures.clear();
    for (const SpriteRenderer::Drawn &d : pictures)
        m_pictures.push_back({d.sprite, d.sprite->source(), d.position, d.sprite->size()});
    if (!unchanged)
        update();
}

bool TextLine::shows(const SpriteSource *source) const {
    // Sources live as long as the application.
    return std::any_of(m_pictures.begin(), m_pictures.end(),
                       [source](const Picture &p) { return p.source == source; });
}

void TextLine::paint(QPainter *painter) {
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
    // Bitmaps as fine as the texture they land in (the canvas may be scaled).
    const qreal scale = width() > 0 ? textureSize().width() / width() : 1.0;
    const qreal dpr = scale * (window() ? window()->effectiveDevicePixelRatio() : 1.0);
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    for (const Picture &p : m_pictures)
        painter->drawImage(QRectF(p.position, p.size), p.sprite->bitmap(dpr));
}

} // namespace smiley
