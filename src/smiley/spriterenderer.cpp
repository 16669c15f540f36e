#include "spriterenderer.h"

#include "spritesource.h"
#include "textrenderer.h"

#include <QPainter>
#include <QQuickWindow>
#include <QTextDocument>
#include <algorithm>
#include <cmath>
#include <set>

namespace smiley {

namespace {

// Halves go up, as the layout rules say.
qreal roundHalfUp(qreal value) {
    return std::floor(value + 0.5);
}

} // namespace

SpriteRenderer::SpriteRenderer(TextRenderer *text, QChar placeholder, QQuickItem *parent)
    : ScaledPaintedItem(parent)
    , m_text(text)
    , m_placeholder(placeholder) {
    setAcceptedMouseButtons(Qt::NoButton);
    setAcceptHoverEvents(false);
    setAntialiasing(true);
    // The text's line items draw the pictures on their lines (in the texture each line keeps),
    // so that a scroll or a new line paints no layer the size of the view.
    setFlag(ItemHasContents, false);
    if (text)
        text->m_pictures = this;
}

// This item has no contents of its own, so updating it would show nothing; the text is asked to
// polish instead, which Qt Quick does before the next frame.
void SpriteRenderer::redraw() {
    if (m_text)
        m_text->polish();
}

SpriteRenderer::~SpriteRenderer() {
    // The sources outlive this item. Without the release their player counts would never fall to
    // zero and the animations would run on.
    setPlaying({});
}

void SpriteRenderer::render() {
    // Without records the layer is empty already, as removeSprite() and clear() take their
    // pictures out of it.
    if (m_records.empty() || !m_text)
        return;
    std::vector<Drawn> next;
    std::vector<QPointF> exact;
    // Offsets in the view are document offsets less the scroll.
    const qreal scroll = m_text->lineOffset(m_text->scrollV());
    if (const auto range = m_text->visibleRange()) {
        auto it = std::lower_bound(m_records.begin(), m_records.end(), range->first,
                                   [](const Record &r, int index) { return r.index < index; });
        int previous = -1;
        for (; it != m_records.end() && it->index <= range->second; ++it) {
            // Of several records at one offset only the first is drawn. A record whose character
            // is no longer the placeholder is passed over but kept.
            if (it->index == previous || m_text->characterAt(it->index) != m_placeholder)
                continue;
            previous = it->index;
            // The box in the paragraph is kept while the paragraph stays as it was: only the
            // pictures of changed lines are measured again.
            const QTextBlock block = m_text->document()->findBlock(it->index);
            // A new record has stamp -2 and generation -1, so it is measured the first time it
            // comes into view.
            if (it->stamp != block.userState() || it->generation != m_text->m_layoutGeneration) {
                const auto inBlock = m_text->boxInBlock(block, it->index);
                // The stamp stays old, so the next render tries this record again.
                if (!inBlock)
                    continue;
                it->box = *inBlock;
                it->stamp = block.userState();
                it->generation = m_text->m_layoutGeneration;
            }
            const std::optional<TextRenderer::CharBox> box = m_text->placed(block, it->box);
            const QSizeF size = it->sprite->size();
            // Centred in the box first. In a box 20 high with ascent 16, a picture 10 high gets
            // offset 5 and would end at 15, so it moves down to 6 and stands on the baseline.
            qreal offset = (box->rect.height() - size.height()) / 2;
            // Never above the baseline.
            if (offset + size.height() < box->ascent)
                offset = box->ascent - size.height();
            const QPointF at(box->rect.left() + (box->rect.width() - size.width()) / 2,
                             box->rect.top() + offset);
            // The two lists grow together: entry n of one belongs to entry n of the other, which
            // removeSprite() relies on.
            next.push_back(
                {it->sprite.get(), it->index, QPointF(roundHalfUp(at.x()), roundHalfUp(at.y()))});
            exact.push_back(at + QPointF(0, scroll));
        }
    }
    // Must come before the layer is replaced, since setPlaying() reads the old layer from m_layer.
    setPlaying(next);
    m_layer = std::move(next);
    m_inDocument = std::move(exact);
    redraw();
    emit rendered();
}

// Sets, not lists, so a source counts once for this view however many of its pictures are drawn.
// Going from A and B to B and C starts C, releases A and leaves B running without a restart.
void SpriteRenderer::setPlaying(const std::vector<Drawn> &next) {
    // Animated sources play while one of their pictures is drawn.
    std::set<SpriteSource *> before, after;
    for (const Drawn &d : m_layer) {
        if (d.sprite->source() && d.sprite->source()->isAnimated())
            before.insert(d.sprite->source());
    }
    for (const Drawn &d : next) {
        if (d.sprite->source() && d.sprite->source()->isAnimated())
            after.insert(d.sprite->source());
    }
    if (before == after)
        return;
    // The connections are made anew for the whole set, so a source that stays is not connected
    // twice and one that goes no longer asks for redraws.
    for (const auto &connection : m_frameConnections)
        disconnect(connection);
    m_frameConnections.clear();
    for (SpriteSource *source : after) {
        if (!before.count(source))
            source->play();
        m_frameConnections.push_back(
            connect(source, &SpriteSource::frameChanged, this, [this, source] {
                // The text may be destroyed before this layer; the guarded pointer is then null.
                if (m_text)
                    m_text->redrawPictures(source);
            }));
    }
    for (SpriteSource *source : before) {
        if (!after.count(source))
            source->release();
    }
}

// Goes in behind records with the same offset, which keeps the order that the binary searches and
// getSprite() count on. Nothing is drawn until the next render().
void SpriteRenderer::insertSprite(std::unique_ptr<Sprite> sprite, int index) {
    auto it = std::upper_bound(m_records.begin(), m_records.end(), index,
                               [](int i, const Record &r) { return i < r.index; });
    m_records.insert(it, Record{index, std::move(sprite)});
}

// Takes out the first record at the offset. The other records keep their offsets; moving them is
// up to adjustSpritesIndex().
bool SpriteRenderer::removeSprite(int index) {
    auto it = std::lower_bound(m_records.begin(), m_records.end(), index,
                               [](const Record &r, int i) { return r.index < i; });
    if (it == m_records.end() || it->index != index)
        return false;
    Sprite *sprite = it->sprite.get();
    const auto drawn = std::find_if(m_layer.begin(), m_layer.end(),
                                    [sprite](const Drawn &d) { return d.sprite == sprite; });
    // The layer holds a bare pointer to the sprite, so the entry has to go before the record that
    // owns it is erased.
    if (drawn != m_layer.end()) {
        const auto at = drawn - m_layer.begin();
        std::vector<Drawn> next = m_layer;
        next.erase(next.begin() + at);
        setPlaying(next);
        m_layer = std::move(next);
        m_inDocument.erase(m_inDocument.begin() + at);
        redraw();
    }
    m_records.erase(it);
    return true;
}

void SpriteRenderer::removeRange(int from, int to) {
    const auto byIndex = [](const Record &r, int i) { return r.index < i; };
    const auto first = std::lower_bound(m_records.begin(), m_records.end(), from, byIndex);
    const auto last = std::lower_bound(first, m_records.end(), to, byIndex);
    if (first == last)
        return;
    // The layer lets go of them before they go.
    std::set<const Sprite *> going;
    for (auto it = first; it != last; ++it)
        going.insert(it->sprite.get());
    std::vector<Drawn> next;
    std::vector<QPointF> exact;
    for (size_t i = 0; i < m_layer.size(); ++i) {
        if (going.count(m_layer[i].sprite))
            continue;
        next.push_back(m_layer[i]);
        if (i < m_inDocument.size())
            exact.push_back(m_inDocument[i]);
    }
    const bool drawnGone = next.size() != m_layer.size();
    setPlaying(next);
    m_layer = std::move(next);
    m_inDocument = std::move(exact);
    m_records.erase(first, last);
    if (drawnGone)
        redraw();
}

int SpriteRenderer::countIn(int from, int to) const {
    const auto byIndex = [](const Record &r, int i) { return r.index < i; };
    const auto first = std::lower_bound(m_records.begin(), m_records.end(), from, byIndex);
    const auto last = std::lower_bound(first, m_records.end(), to, byIndex);
    return int(last - first);
}

Sprite *SpriteRenderer::getSprite(int index) const {
    settle();
    auto it = std::lower_bound(m_records.begin(), m_records.end(), index,
                               [](const Record &r, int i) { return r.index < i; });
    return it != m_records.end() && it->index == index ? it->sprite.get() : nullptr;
}

bool SpriteRenderer::adjustSpritesIndex(int changeIndex, int changeLength) {
    // With changeIndex 10 and changeLength 3 the threshold is 7: a record at 7 stays and one at 8
    // goes to 11. With changeLength -3 it is 13: a record at 13 stays and one at 14 goes to 11.
    const int threshold = changeIndex - changeLength;
    auto it = std::upper_bound(m_records.begin(), m_records.end(), threshold,
                               [](int t, const Record &r) { return t < r.index; });
    if (it == m_records.end() || changeLength == 0)
        return false;
    // Everything behind the threshold moves by the same amount, so a forward shift cannot upset
    // the order. A shift back can: in the second case above, the record from 14 passes one that
    // stayed at 12.
    for (auto moving = it; moving != m_records.end(); ++moving)
        moving->index += changeLength;
    // A shift back may pass records that stayed; keep the order, earlier insertions first.
    if (changeLength < 0)
        std::stable_sort(m_records.begin(), m_records.end(),
                         [](const Record &a, const Record &b) { return a.index < b.index; });
    return true;
}

void SpriteRenderer::clear() {
    // Comes first because it looks up the sources through the sprites, which die with the records.
    setPlaying({});
    m_layer.clear();
    m_inDocument.clear();
    m_records.clear();
    redraw();
}

std::vector<int> SpriteRenderer::indexes() const {
    settle();
    std::vector<int> out;
    out.reserve(m_records.size());
    for (const Record &r : m_records)
        out.push_back(r.index);
    return out;
}

void SpriteRenderer::paint(QPainter *painter) {
    // Bitmaps as fine as the texture they land in (the canvas may be scaled).
    const qreal scale = width() > 0 ? textureSize().width() / width() : 1.0;
    const qreal dpr = scale * (window() ? window()->effectiveDevicePixelRatio() : 1.0);
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    for (const Drawn &d : m_layer)
        painter->drawImage(QRectF(d.position, d.sprite->size()), d.sprite->bitmap(dpr));
}

} // namespace smiley
