#pragma once

#include "scaledpainteditem.h"
#include "spriterenderer.h"

#include <QTextBlock>
#include <vector>

namespace smiley {

class SpriteSource;
class TextRenderer;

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
    // The pictures over it, at positions in its own coordinates; repaints when they differ.
    void setPictures(const std::vector<SpriteRenderer::Drawn> &pictures);
    bool shows(const SpriteSource *source) const;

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
};

} // namespace smiley
