#pragma once

#include "textformat.h"

#include "scaledpainteditem.h"

#include <QPointer>
#include <QTextBlock>

class QTextCursor;
class QTextDocument;
#include <QtQml/qqmlregistration.h>
#include <functional>
#include <optional>
#include <vector>

namespace smiley {

class SafeTextDocument;
class SpriteRenderer;
class SpriteSource;
class TextLine;

// The text layer of a rich text view: a multi-line, word-wrapping, read-only text field over a
// QTextDocument, scrolled by whole lines. It tells the box of a character, the ascent of its
// line, the character and the link under a point, and reports taps and scrolls. On screen each
// visible paragraph is an item of its own with the pictures on it (see TextLine), painted when it
// changes and moved when the view scrolls; paint() draws the visible text for whoever asks.
//
// Text model of an html view: the first paragraph starts with one separator; every paragraph
// ends with two separators and its paragraph end, the last one included. An empty view has
// length 0. The separators are word joiners (U+2060), which take no room on screen.
class TextRenderer : public ScaledPaintedItem {
    Q_OBJECT
    QML_NAMED_ELEMENT(TextRenderer)
    QML_UNCREATABLE("the text layer of a ZorvelSmiley")
    Q_PROPERTY(bool html READ html WRITE setHtml NOTIFY htmlChanged)
    Q_PROPERTY(bool selectable READ selectable WRITE setSelectable NOTIFY selectableChanged)
    Q_PROPERTY(int scrollV READ scrollV WRITE setScrollV NOTIFY scrolled)
    Q_PROPERTY(int maxScrollV READ maxScrollV NOTIFY textChanged)
    Q_PROPERTY(int bottomScrollV READ bottomScrollV NOTIFY scrolled)
    Q_PROPERTY(int numLines READ numLines NOTIFY textChanged)
    Q_PROPERTY(int length READ length NOTIFY textChanged)
    Q_PROPERTY(QString text READ text NOTIFY textChanged)
    Q_PROPERTY(bool scrolledUp READ scrolledUp NOTIFY scrolledUpChanged)
public:
    static constexpr QChar kSeparator = QChar(0x2060);
    // The size a text's format was designed at, kept beside the size it is drawn at, so that a
    // change of the text scale draws it afresh from the design and not from the last scale.
    static constexpr int kDesignPixelSize = QTextFormat::UserProperty + 1;

    struct CharBox {
        QRectF rect;  // in visible coordinates
        qreal ascent; // of the character's line
    };

    explicit TextRenderer(QQuickItem *parent = nullptr);
    ~TextRenderer() override;

    // Work its view has put off until the next frame, done before anything reads the text.
    void setSettle(std::function<void()> settle) { m_settle = std::move(settle); }
    void settle() const {
        if (m_settle)
            m_settle();
    }

    bool html() const { return m_html; }
    void setHtml(bool html);
    bool selectable() const { return m_selectable; }
    void setSelectable(bool selectable);

    QTextDocument *document() const;

    // Content.
    int length() const;
    QString text() const;
    QChar characterAt(int index) const;
    // Where an insertion at `index` goes: an index outside the text means its end.
    int insertionPoint(int index) const;
    void appendParagraph(const QString &html);
    void appendText(const QString &text, const std::optional<TextFormat> &format);
    void insertCharacter(int index, QChar character, const QTextCharFormat &format);
    // Removes the characters from `from` up to `to`; the paragraphs after keep their layout.
    void removeText(int from, int to);
    // The format an inserted character would take from its neighbours.
    QTextCharFormat neighbourFormat(int index) const;
    void clear();
    // Changes between these two are laid out once, at the end.
    void beginChange();
    void endChange();

    TextFormat defaultTextFormat() const { return m_defaultFormat; }
    void setDefaultTextFormat(const TextFormat &format);
    // New text takes the default format again (and not the format of a placeholder).
    void recoverDefaultFormat();
    // How much larger than designed the text is drawn (the system's large text). Text already
    // shown is drawn again at the new size; formats without a design size (the pictures'
    // placeholders) keep theirs.
    qreal textScale() const { return m_textScale; }
    void setTextScale(qreal scale);

    // Lines, counted from 1 as the scroll position is.
    int numLines() const;
    int scrollV() const {
        settle();
        return m_scrollV;
    }
    // Clamped to the lines there are, never past the last full page.
    void setScrollV(int line);
    int maxScrollV() const;
    // The user has scrolled away from the last page (by wheel or drag) and not come back.
    bool scrolledUp() const { return m_scrolledUp; }
    void setScrolledUp(bool up);
    int bottomScrollV() const;
    // Whether the last line is wholly inside the view.
    bool lastLineVisible() const;
    // First and last character offsets of the visible lines; empty when there is no text.
    std::optional<std::pair<int, int>> visibleRange() const;
    int lineIndexOfChar(int index) const;
    std::optional<CharBox> charBox(int index) const;
    // The part of a paragraph (counted from 0) inside the view, in view coordinates; none when
    // it is scrolled out of view.
    std::optional<QRectF> paragraphBox(int paragraph) const;

    Q_INVOKABLE int getCharIndexAtPoint(qreal x, qreal y) const;
    Q_INVOKABLE QString linkAt(int index) const;
    Q_INVOKABLE QString linkAtPoint(qreal x, qreal y) const;

    void paint(QPainter *painter) override;

signals:
    void htmlChanged();
    void selectableChanged();
    void scrolled();
    void scrolledUpChanged();
    void textChanged();
    void tapped(qreal x, qreal y);

protected:
    void geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) override;
    void updatePolish() override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;

private:
    friend class SpriteRenderer; // the picture layer whose pictures the shown lines draw

    struct Line {
        QTextBlock block;
        int index; // within the block's layout
        qreal top;
        qreal height;
    };

    void keepGlyphs(int from, int removed, int added);
    // A scroll by the user's hand: it tells whether the view still follows the newest line.
    void scrollByUser(int line);
    void contentChanged();
    // A character's box in its block's layout, and the same box in the view: what charBox()
    // does in two steps, so that the picture layer can keep the first while the block stays.
    struct BlockBox {
        qreal left, width, top, height, ascent;
    };
    std::optional<BlockBox> boxInBlock(const QTextBlock &block, int index) const;
    CharBox placed(const QTextBlock &block, const BlockBox &box) const;
    // The shown lines of the pictures of `source`, which moved to their next frame.
    void redrawPictures(const SpriteSource *source);
    const std::vector<Line> &lines() const;
    qreal lineOffset(int line) const;
    int lineAtY(qreal y) const;
    QTextCharFormat baseFormat() const;
    // A format to insert text with: its pixel size drawn at the text scale.
    QTextCharFormat scaled(QTextCharFormat format) const;

    std::function<void()> m_settle;
    SafeTextDocument *m_doc;
    TextFormat m_defaultFormat;
    TextFormat m_newTextFormat;
    bool m_html = false;
    qreal m_textScale = 1.0;
    bool m_selectable = true;
    bool m_scrolledUp = false;
    bool m_removalSorted = false; // removeText() has told the line items which paragraphs go
    int m_scrollV = 1;
    mutable std::vector<Line> m_lines;
    mutable bool m_linesValid = false;
    int m_layoutGeneration = 0; // moves on when every paragraph is laid out anew
    int m_blockStamp = 0;       // the last stamp given to a changed block (see keepGlyphs)
    QTextCursor *m_change = nullptr;
    // On screen: one item per visible paragraph, in order, and items kept for reuse.
    std::vector<TextLine *> m_shown;
    std::vector<TextLine *> m_spare;
    QPointer<SpriteRenderer> m_pictures;
    QPointF m_pressPos;
    qreal m_dragRest = 0;
    bool m_dragging = false;
};

} // namespace smiley
