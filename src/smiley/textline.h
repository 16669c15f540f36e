#pragma once

#include "scaledpainteditem.h"
#include "spriterenderer.h"

#include <QTextBlock>
#include <vector>

namespace smiley {

class SpriteSource;
class TextRenderer;

// A moving picture over a line: a small texture of its own, so that a new frame of it paints
// only the picture, not its line's text and still pictures. Internal to TextLine.
class MovingPicture final : public ScaledPaintedItem {
    Q_OBJECT
public:
    explicit MovingPicture(QQuickItem *parent);
    // The picture shown; valid from one polish of the text to its paint.
    void show(Sprite *sprite);
    const SpriteSource *source() const { return m_source; }
    void paint(QPainter *painter) override;

private:
    Sprite *m_sprite = nullptr;
    const SpriteSource *m_source = nullptr;
};

// One paragraph of a text renderer on screen, with the pictures drawn on it: a texture of its
// own, painted when the paragraph or its pictures change, and only moved when the view scrolls
// or new lines push it up. The view thus paints a new line once, not all that it shows. Internal
// to TextRenderer.
class TextLine final : public ScaledPaintedItem {
    Q_OBJECT
public:
    explicit TextLine(TextRenderer *text);

    const QTextBlock &block() const { return m_block; }
    bool isChanged() const { return m_changed; }
    // Its paragraph's layout is no longer what it painted (a change of its text shows in the
    // text); with `forget`, the paragraph may be gone.
    void markChanged(bool forget) {
        m_changed = true;
        if (forget)
            m_block = QTextBlock();
    }
    // Shows `block`, painting it again unless it shows it already as it is.
    void show(const QTextBlock &block);
    // The pictures over it, at positions in its own coordinates; repaints when the still ones
    // differ. Moving pictures stand on items of their own over it.
    void setPictures(const std::vector<SpriteRenderer::Drawn> &pictures);
    // The moving pictures of `source` moved to their next frame: only they paint again.
    void redrawMoving(const SpriteSource *source);
    // Times its text and still pictures were painted, for whoever checks what a change costs.
    int paintCount() const { return m_paints; }

    void paint(QPainter *painter) override;

private:
    TextRenderer *m_text;
    QTextBlock m_block;
    QString m_painted; // the paragraph's text as painted
    bool m_changed = true;
    // As painted; the sprites are valid from one polish of the text to its paint.
    struct Picture {
        Sprite *sprite;
        const SpriteSource *source;
        QPointF position;
        QSizeF size;
    };
    std::vector<Picture> m_pictures;
    std::vector<MovingPicture *> m_moving;
    int m_paints = 0;
};

} // namespace smiley
