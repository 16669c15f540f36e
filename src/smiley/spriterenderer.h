#pragma once

#include "sprite.h"
#include "textrenderer.h"

#include "scaledpainteditem.h"
#include <QPointer>

#include <QtQml/qqmlregistration.h>
#include <memory>
#include <vector>

namespace smiley {

// The picture layer over a text renderer. It keeps a record per picture (the offset of its
// placeholder character) and places, on every render, only the pictures of the visible lines at
// their characters' boxes; the text's line items draw them, each those on its line (paint()
// draws the whole layer for whoever asks). It takes no taps: they reach the text below.
class SpriteRenderer : public ScaledPaintedItem {
    Q_OBJECT
    QML_NAMED_ELEMENT(SpriteRenderer)
    QML_UNCREATABLE("the picture layer of a ZorvelSmiley")
    Q_PROPERTY(int count READ count NOTIFY rendered)
public:
    struct Drawn {
        Sprite *sprite;
        int index;
        QPointF position;
    };

    SpriteRenderer(TextRenderer *text, QChar placeholder, QQuickItem *parent = nullptr);
    ~SpriteRenderer() override;

    void render();
    // Records `sprite` at `index`; the placeholder must already stand there.
    void insertSprite(std::unique_ptr<Sprite> sprite, int index);
    bool removeSprite(int index);
    // Drops the records from offset `from` up to `to` (their characters are going).
    void removeRange(int from, int to);
    // How many records lie from offset `from` up to `to`.
    int countIn(int from, int to) const;
    Sprite *getSprite(int index) const;
    // Adds `changeLength` to every record past changeIndex - changeLength; true if any moved.
    bool adjustSpritesIndex(int changeIndex, int changeLength);
    void clear();

    int count() const {
        settle();
        return int(m_records.size());
    }
    // The pictures drawn at the moment, in offset order.
    const std::vector<Drawn> &layer() const {
        settle();
        return m_layer;
    }
    // Offsets of all records, in order.
    std::vector<int> indexes() const;

    void paint(QPainter *painter) override;

signals:
    void rendered();

private:
    friend class TextRenderer; // its line items draw the layer

    struct Record {
        int index;
        std::unique_ptr<Sprite> sprite;
        // Its character's box in its paragraph, as last found; good while the paragraph's
        // stamp and the text's layout generation are these.
        TextRenderer::BlockBox box{};
        int stamp = -2;
        int generation = -1;
    };

    void setPlaying(const std::vector<Drawn> &next);
    // Lines the view holds back for its frame are taken in first.
    void settle() const {
        if (m_text)
            m_text->settle();
    }
    // The lines that show the layer draw it again.
    void redraw();

    QPointer<TextRenderer> m_text;
    QChar m_placeholder;
    std::vector<Record> m_records; // sorted by index, earlier insertions first
    std::vector<Drawn> m_layer;
    // Where each picture of the layer stands in the document, unrounded: a line places its
    // pictures from these, so that they stay put on it whatever the scroll.
    std::vector<QPointF> m_inDocument;
    std::vector<QMetaObject::Connection> m_frameConnections;
};

} // namespace smiley
