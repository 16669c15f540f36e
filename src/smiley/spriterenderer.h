#pragma once

#include "sprite.h"

#include "scaledpainteditem.h"
#include <QPointer>

#include <QtQml/qqmlregistration.h>
#include <memory>
#include <vector>

namespace smiley {

class TextRenderer;

// The picture layer over a text renderer. It keeps a record per picture (the offset of its
// placeholder character) and draws, on every render, only the pictures of the visible lines at
// their characters' boxes. It takes no taps: they reach the text below.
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
    Sprite *getSprite(int index) const;
    // Adds `changeLength` to every record past changeIndex - changeLength; true if any moved.
    bool adjustSpritesIndex(int changeIndex, int changeLength);
    void clear();

    int count() const { return int(m_records.size()); }
    // The pictures drawn at the moment, in offset order.
    const std::vector<Drawn> &layer() const { return m_layer; }
    // Offsets of all records, in order.
    std::vector<int> indexes() const;

    void paint(QPainter *painter) override;

signals:
    void rendered();

private:
    struct Record {
        int index;
        std::unique_ptr<Sprite> sprite;
    };

    void setPlaying(const std::vector<Drawn> &next);

    QPointer<TextRenderer> m_text;
    QChar m_placeholder;
    std::vector<Record> m_records; // sorted by index, earlier insertions first
    std::vector<Drawn> m_layer;
    std::vector<QMetaObject::Connection> m_frameConnections;
};

} // namespace smiley
