#include "textrenderer.h"

#include "htmlsubset.h"
#include "safetextdocument.h"
#include "spriterenderer.h"
#include "textline.h"

#include <QAbstractTextDocumentLayout>
#include <QPainter>
#include <QTextCursor>
#include <QTextLayout>
#include <cmath>

namespace smiley {

namespace {

// Room between the view's edge and the text, in pixels.
constexpr qreal kGutter = 2;
// Vertical pixels a press may wander and still count as a tap.
constexpr qreal kDragThreshold = 8;
constexpr int kWheelLines = 3;

// Lays a run's style over `format`. A style can only add: a run that is not bold leaves a bold
// base bold, and an unset colour or size keeps that of the base.
QTextCharFormat styled(QTextCharFormat format, const HtmlStyle &style) {
    if (style.bold)
        format.setFontWeight(QFont::Bold);
    if (style.italic)
        format.setFontItalic(true);
    if (style.underline)
        format.setFontUnderline(true);
    if (style.color)
        format.setForeground(*style.color);
    if (style.pixelSize)
        format.setProperty(QTextFormat::FontPixelSize, *style.pixelSize);
    if (style.href) {
        format.setAnchor(true);
        format.setAnchorHref(*style.href);
    }
    return format;
}

// A run's own size (a font tag's) is its design size, not the one it was styled from.
QTextCharFormat withoutDesignSize(QTextCharFormat format) {
    if (format.hasProperty(TextRenderer::kDesignPixelSize)) {
        format.setProperty(QTextFormat::FontPixelSize,
                           format.intProperty(TextRenderer::kDesignPixelSize));
        format.clearProperty(TextRenderer::kDesignPixelSize);
    }
    return format;
}

} // namespace

TextRenderer::TextRenderer(QQuickItem *parent)
    : ScaledPaintedItem(parent)
    , m_doc(new SafeTextDocument(this))
    , m_defaultFormat(initialTextFormat())
    , m_newTextFormat(m_defaultFormat) {
    setAntialiasing(true);
    setAcceptedMouseButtons(Qt::LeftButton);
    // What it shows is drawn by one child item per visible paragraph (see TextLine), which keep
    // their textures while the view scrolls; it has no texture of its own.
    setFlag(ItemHasContents, false);
    // When the view is scrolled into the middle of a paragraph, its item starts above the top
    // edge; the clip cuts off the lines scrolled out.
    setClip(true);
    m_doc->setDocumentMargin(kGutter);
    m_doc->setTextWidth(width());
    QFont font(fontFamilies(*m_defaultFormat.font));
    font.setPixelSize(int(*m_defaultFormat.size));
    m_doc->setDefaultFont(font);
    // Connected after the margin, width and font are set, so that this setup does not run the
    // slots.
    connect(m_doc, &QTextDocument::contentsChange, this, &TextRenderer::keepGlyphs);
    connect(m_doc, &QTextDocument::contentsChanged, this, &TextRenderer::contentChanged);
}

void TextRenderer::keepGlyphs(int from, int removed, int added) {
    // A block's layout drops its shaped glyphs once laid out, and every box asked for and every
    // paint would shape its lines again: the changed blocks keep them (before their layout).
    // Each changed block also gets a new stamp (its user state, which nothing else here uses),
    // by which the picture layer knows the boxes it keeps of its characters are out of date.
    const QTextBlock last = m_doc->findBlock(from + added);
    for (QTextBlock block = m_doc->findBlock(from); block.isValid(); block = block.next()) {
        block.layout()->setCacheEnabled(true);
        block.setUserState(++m_blockStamp);
        if (block == last)
            break;
    }
    // Removed text may have taken the paragraphs of the line items with it. (A change of a
    // paragraph's text shows in its text.)
    if (removed > 0 && !m_removalSorted) {
        for (TextLine *line : m_shown)
            line->markChanged(true);
        for (TextLine *line : m_spare)
            line->markChanged(true);
    }
}

void TextRenderer::redrawPictures(const SpriteSource *source) {
    for (TextLine *line : m_shown)
        line->redrawMoving(source);
}

void TextRenderer::updatePolish() {
    // The visible paragraphs, each on a line item; an item that showed the same paragraph
    // before keeps it and only moves.
    struct Shown {
        QTextBlock block;
        QRectF rect;
        TextLine *line = nullptr;
    };
    std::vector<Shown> visible;
    const auto &all = lines();
    const qreal offset = lineOffset(m_scrollV);
    if (!all.empty() && !m_doc->isEmpty()) {
        QAbstractTextDocumentLayout *layout = m_doc->documentLayout();
        const QTextBlock first = all[std::min<size_t>(m_scrollV, all.size()) - 1].block;
        for (QTextBlock block = first; block.isValid(); block = block.next()) {
            const QRectF rect = layout->blockBoundingRect(block);
            if (rect.top() - offset >= height())
                break;
            visible.push_back({block, rect});
        }
    }
    std::vector<TextLine *> before = std::move(m_shown);
    m_shown.clear();
    for (Shown &s : visible) {
        for (TextLine *&line : before) {
            if (line && !line->isChanged() && line->block() == s.block) {
                s.line = std::exchange(line, nullptr);
                break;
            }
        }
    }
    std::erase(before, nullptr);
    for (Shown &s : visible) {
        if (!s.line) {
            if (!before.empty()) {
                s.line = before.back();
                before.pop_back();
            } else if (!m_spare.empty()) {
                s.line = m_spare.back();
                m_spare.pop_back();
            } else {
                s.line = new TextLine(this);
            }
        }
        s.line->setPosition(QPointF(0, s.rect.top() - offset));
        s.line->setSize(QSizeF(width(), s.rect.height()));
        s.line->setVisible(true);
        s.line->show(s.block);
        m_shown.push_back(s.line);
    }
    for (TextLine *line : before) {
        line->setVisible(false);
        line->setPictures({}); // its pictures may go while it waits
        m_spare.push_back(line);
    }
    // A few spare items for the next lines; the rest go.
    while (m_spare.size() > 4) {
        delete m_spare.back();
        m_spare.pop_back();
    }
    // The picture layer's pictures, on the lines they stand on, placed from where they stand in
    // the document (whole pixels of the line, as the layer has them in the view).
    if (!m_pictures)
        return;
    const std::vector<SpriteRenderer::Drawn> &drawn = m_pictures->layer();
    const std::vector<QPointF> &inDocument = m_pictures->m_inDocument;
    size_t next = 0;
    for (const Shown &s : visible) {
        const int start = s.block.position();
        const int end = start + s.block.length();
        std::vector<SpriteRenderer::Drawn> own;
        for (; next < drawn.size() && drawn[next].index < end; ++next) {
            if (drawn[next].index < start || next >= inDocument.size())
                continue;
            const QPointF at = inDocument[next] - QPointF(0, s.rect.top());
            own.push_back({drawn[next].sprite, drawn[next].index,
                           QPointF(std::floor(at.x() + 0.5), std::floor(at.y() + 0.5))});
        }
        s.line->setPictures(own);
    }
}

TextRenderer::~TextRenderer() {
    // Closes a change left open and deletes its cursor while the document, a child object, still
    // exists.
    endChange();
}

void TextRenderer::setHtml(bool html) {
    if (m_html == html)
        return;
    m_html = html;
    emit htmlChanged();
}

void TextRenderer::setSelectable(bool selectable) {
    if (m_selectable == selectable)
        return;
    m_selectable = selectable;
    emit selectableChanged();
}

QTextDocument *TextRenderer::document() const {
    return m_doc;
}

int TextRenderer::length() const {
    settle();
    if (m_doc->isEmpty())
        return 0;
    // An html paragraph owns its paragraph end, the last one too; plain text does not.
    return m_doc->characterCount() - (m_html ? 0 : 1);
}

QString TextRenderer::text() const {
    settle();
    return m_doc->toRawText();
}

QChar TextRenderer::characterAt(int index) const {
    settle();
    if (index < 0 || index >= m_doc->characterCount())
        return {};
    return m_doc->characterAt(index);
}

// The last place a cursor can stand is before the final paragraph end: for "abc" the count is 4
// and the end is 3, so both -1 and 9 give 3.
int TextRenderer::insertionPoint(int index) const {
    const int end = m_doc->characterCount() - 1;
    return index < 0 || index > end ? end : index;
}

QTextCharFormat TextRenderer::baseFormat() const {
    return scaled(m_newTextFormat.over(m_defaultFormat).charFormat());
}

QTextCharFormat TextRenderer::scaled(QTextCharFormat format) const {
    if (!format.hasProperty(QTextFormat::FontPixelSize))
        return format;
    const int design = format.hasProperty(kDesignPixelSize)
                           ? format.intProperty(kDesignPixelSize)
                           : format.intProperty(QTextFormat::FontPixelSize);
    format.setProperty(kDesignPixelSize, design);
    format.setProperty(QTextFormat::FontPixelSize, std::max(1, qRound(design * m_textScale)));
    return format;
}

void TextRenderer::setTextScale(qreal scale) {
    scale = std::clamp(scale, 0.5, 4.0);
    if (qFuzzyCompare(scale, m_textScale))
        return;
    m_textScale = scale;
    // Every run with a design size is drawn at the new one, in one change laid out once.
    std::vector<std::pair<int, int>> runs;
    for (QTextBlock block = m_doc->begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (fragment.isValid() && fragment.charFormat().hasProperty(kDesignPixelSize))
                runs.emplace_back(fragment.position(), fragment.length());
        }
    }
    const bool own = m_change == nullptr;
    if (own)
        beginChange();
    for (const auto &[position, length] : runs) {
        QTextCursor cursor(m_doc);
        cursor.setPosition(position);
        cursor.setPosition(position + length, QTextCursor::KeepAnchor);
        QTextCharFormat format = cursor.charFormat();
        QTextCharFormat size;
        size.setProperty(QTextFormat::FontPixelSize,
                         std::max(1, qRound(format.intProperty(kDesignPixelSize) * m_textScale)));
        cursor.mergeCharFormat(size);
    }
    if (own)
        endChange();
    setScrollV(m_scrollV);
}

void TextRenderer::appendParagraph(const QString &html) {
    const QTextCharFormat base = baseFormat();
    QTextBlockFormat block;
    if (const auto leading = m_newTextFormat.over(m_defaultFormat).leading)
        block.setLineHeight(*leading, QTextBlockFormat::LineDistanceHeight);
    QTextCursor cursor(m_doc);
    cursor.movePosition(QTextCursor::End);
    cursor.beginEditBlock();
    if (m_doc->isEmpty()) {
        cursor.setBlockFormat(block);
        cursor.setBlockCharFormat(base);
        cursor.insertText(QString(kSeparator), base);
    } else {
        cursor.insertBlock(block, base);
    }
    for (const HtmlRun &run : parseHtml(html))
        cursor.insertText(run.text, scaled(styled(withoutDesignSize(base), run.style)));
    cursor.insertText(QString(2, kSeparator), base);
    cursor.endEditBlock();
}

void TextRenderer::appendText(const QString &text, const std::optional<TextFormat> &format) {
    const TextFormat base = m_newTextFormat.over(m_defaultFormat);
    QTextCursor cursor(m_doc);
    cursor.movePosition(QTextCursor::End);
    cursor.insertText(text, scaled((format ? format->over(base) : base).charFormat()));
}

void TextRenderer::insertCharacter(int index, QChar character, const QTextCharFormat &format) {
    QTextCursor cursor(m_doc);
    cursor.setPosition(insertionPoint(index));
    cursor.insertText(QString(character), format);
}

void TextRenderer::removeText(int from, int to) {
    if (to <= from)
        return;
    // Only the line items of the paragraphs the removal touches lose them; the others stay as
    // painted.
    const int firstGone = m_doc->findBlock(from).blockNumber();
    const int lastGone = m_doc->findBlock(to).blockNumber();
    for (auto *items : {&m_shown, &m_spare}) {
        for (TextLine *line : *items) {
            const int number = line->block().isValid() ? line->block().blockNumber() : -1;
            if (number >= firstGone && number <= lastGone)
                line->markChanged(true);
        }
    }
    m_removalSorted = true;
    QTextCursor cursor(m_doc);
    cursor.setPosition(from);
    cursor.setPosition(to, QTextCursor::KeepAnchor);
    cursor.removeSelectedText();
    m_removalSorted = false;
}

QTextCharFormat TextRenderer::neighbourFormat(int index) const {
    // Qt gives the character before, or the one after at the start of a paragraph.
    QTextCursor cursor(m_doc);
    cursor.setPosition(insertionPoint(index));
    QTextCharFormat format = cursor.charFormat();
    return format.isValid() ? format : baseFormat();
}

void TextRenderer::clear() {
    m_doc->clear();
    m_newTextFormat = m_defaultFormat;
    setScrollV(1);
    setScrolledUp(false);
}

// Edit blocks nest, so appendParagraph() may be called in between without ending the change. A
// second beginChange() does nothing: a single endChange() closes it, however often it was begun.
void TextRenderer::beginChange() {
    if (!m_change) {
        m_change = new QTextCursor(m_doc);
        m_change->beginEditBlock();
    }
}

void TextRenderer::endChange() {
    if (m_change) {
        m_change->endEditBlock();
        delete m_change;
        m_change = nullptr;
    }
}

// Unset fields keep the earlier default, except letter spacing, which goes back to 0. The new text
// format wins over the default in baseFormat(), so fields set there hide the new default until
// recoverDefaultFormat() or clear().
void TextRenderer::setDefaultTextFormat(const TextFormat &format) {
    TextFormat next = format;
    if (!next.letterSpacing)
        next.letterSpacing = 0;
    m_defaultFormat = next.over(m_defaultFormat);
}

void TextRenderer::recoverDefaultFormat() {
    m_newTextFormat = m_defaultFormat;
}

void TextRenderer::contentChanged() {
    // Lines are counted again only when asked: one append inserts several times.
    m_linesValid = false;
    polish();
    emit textChanged();
}

const std::vector<TextRenderer::Line> &TextRenderer::lines() const {
    settle();
    if (m_linesValid)
        return m_lines;
    m_lines.clear();
    m_doc->documentLayout()->documentSize(); // lays out what is not laid out yet
    for (QTextBlock block = m_doc->begin(); block.isValid(); block = block.next()) {
        const QTextLayout *layout = block.layout();
        const qreal y = layout->position().y();
        for (int i = 0; i < layout->lineCount(); ++i) {
            const QTextLine line = layout->lineAt(i);
            m_lines.push_back({block, i, y + line.y(), line.height()});
        }
    }
    m_linesValid = true;
    return m_lines;
}

int TextRenderer::numLines() const {
    return std::max<int>(1, int(lines().size()));
}

qreal TextRenderer::lineOffset(int line) const {
    const auto &all = lines();
    if (all.empty() || line <= 1)
        return 0;
    return all[std::min<size_t>(line, all.size()) - 1].top - all.front().top;
}

void TextRenderer::setScrollV(int line) {
    line = std::clamp(line, 1, maxScrollV());
    if (m_scrollV == line)
        return;
    m_scrollV = line;
    polish();
    emit scrolled();
}

void TextRenderer::setScrolledUp(bool up) {
    if (m_scrolledUp == up)
        return;
    m_scrolledUp = up;
    emit scrolledUpChanged();
}

void TextRenderer::scrollByUser(int line) {
    setScrollV(line);
    setScrolledUp(m_scrollV < maxScrollV());
}

int TextRenderer::maxScrollV() const {
    const auto &all = lines();
    if (all.empty())
        return 1;
    const qreal bottom = all.back().top + all.back().height + kGutter;
    int line = int(all.size());
    while (line > 1 && bottom - (all[line - 2].top - all.front().top) <= height())
        --line;
    return line;
}

bool TextRenderer::lastLineVisible() const {
    const auto &all = lines();
    if (all.empty())
        return true;
    const qreal offset = lineOffset(m_scrollV);
    return all.back().top + all.back().height + kGutter - offset <= height();
}

int TextRenderer::bottomScrollV() const {
    const auto &all = lines();
    const qreal offset = lineOffset(m_scrollV);
    int last = std::min(m_scrollV, std::max(1, int(all.size())));
    // As `last` counts from 1, all[last] is the line after it. A line cut by the bottom edge
    // counts: with tops 2, 22, 42, 62, 82, 102 and a height of 100 the result is 5, though
    // lastLineVisible() asks for a line wholly inside.
    while (last < int(all.size()) && all[last].top - offset < height())
        ++last;
    return last;
}

std::optional<std::pair<int, int>> TextRenderer::visibleRange() const {
    const auto &all = lines();
    if (all.empty() || m_doc->isEmpty())
        return std::nullopt;
    const Line &first = all[std::min<size_t>(m_scrollV, all.size()) - 1];
    const Line &last = all[bottomScrollV() - 1];
    const QTextLine lastLine = last.block.layout()->lineAt(last.index);
    const int from = first.block.position() + first.block.layout()->lineAt(first.index).textStart();
    const int to = last.block.position() + lastLine.textStart() + lastLine.textLength() - 1;
    // Both ends are inclusive. An empty line has length 0, which would put `to` one before its
    // start, hence the maximum.
    return std::pair(from, std::max(from, to));
}

int TextRenderer::lineIndexOfChar(int index) const {
    settle();
    const QTextBlock block = m_doc->findBlock(index);
    if (!block.isValid())
        return -1;
    const auto &all = lines();
    const int inBlock = block.layout()->lineForTextPosition(index - block.position()).lineNumber();
    for (size_t i = 0; i < all.size(); ++i) {
        if (all[i].block == block && all[i].index == std::max(0, inBlock))
            return int(i) + 1;
    }
    return -1;
}

std::optional<TextRenderer::CharBox> TextRenderer::charBox(int index) const {
    settle();
    const QTextBlock block = m_doc->findBlock(index);
    const std::optional<BlockBox> box = boxInBlock(block, index);
    if (!box)
        return std::nullopt;
    return placed(block, *box);
}

std::optional<QRectF> TextRenderer::paragraphBox(int paragraph) const {
    settle();
    const QTextBlock block = m_doc->findBlockByNumber(paragraph);
    if (!block.isValid() || m_doc->isEmpty())
        return std::nullopt;
    const qreal offset = lineOffset(m_scrollV);
    const QRectF box = m_doc->documentLayout()
                           ->blockBoundingRect(block)
                           .translated(0, -offset)
                           .intersected(QRectF(0, 0, width(), height()));
    if (box.isEmpty())
        return std::nullopt;
    return box;
}

std::optional<TextRenderer::BlockBox> TextRenderer::boxInBlock(const QTextBlock &block,
                                                               int index) const {
    // The last position of a block is its paragraph end, which has no box.
    if (!block.isValid() || index - block.position() >= block.length() - 1)
        return std::nullopt;
    // Called for its layout of the document; the table itself is not used here.
    lines();
    const QTextLayout *layout = block.layout();
    const int local = index - block.position();
    const QTextLine line = layout->lineForTextPosition(local);
    if (!line.isValid())
        return std::nullopt;
    const qreal x1 = line.cursorToX(local);
    const qreal x2 = line.cursorToX(local + 1);
    // In right-to-left text the second edge lies left of the first, hence the minimum and the
    // absolute width.
    return BlockBox{std::min(x1, x2), std::abs(x2 - x1), line.y(), line.height(), line.ascent()};
}

TextRenderer::CharBox TextRenderer::placed(const QTextBlock &block, const BlockBox &box) const {
    // The scroll offset enters only here: a block at 42 with a box at 20 and an offset of 40 is
    // seen at 22.
    const QPointF origin = block.layout()->position() - QPointF(0, lineOffset(m_scrollV));
    return {QRectF(origin.x() + box.left, origin.y() + box.top, box.width, box.height), box.ascent};
}

int TextRenderer::lineAtY(qreal y) const {
    const auto &all = lines();
    const qreal docY = y + lineOffset(m_scrollV);
    // Finds the first line starting below the point and steps back to the one before. A point in
    // the space between two lines belongs to neither and gives -1. The result counts from 0,
    // unlike that of lineIndexOfChar().
    auto it = std::upper_bound(all.begin(), all.end(), docY,
                               [](qreal value, const Line &line) { return value < line.top; });
    if (it == all.begin())
        return -1;
    --it;
    return docY < it->top + it->height ? int(it - all.begin()) : -1;
}

int TextRenderer::getCharIndexAtPoint(qreal x, qreal y) const {
    const int lineIndex = lineAtY(y);
    // The table also holds lines scrolled out of sight, so a point outside the view has to be
    // refused here.
    if (lineIndex < 0 || y < 0 || y >= height())
        return -1;
    const Line &entry = lines()[lineIndex];
    const QTextLine line = entry.block.layout()->lineAt(entry.index);
    const qreal localX = x - entry.block.layout()->position().x();
    const int cursor = line.xToCursor(localX, QTextLine::CursorOnCharacter);
    if (cursor < line.textStart() || cursor >= line.textStart() + line.textLength())
        return -1;
    const qreal x1 = line.cursorToX(cursor);
    const qreal x2 = line.cursorToX(cursor + 1);
    // xToCursor() answers with the nearest character for a point beside the text too, so the point
    // is checked against that character's edges.
    if (localX < std::min(x1, x2) || localX >= std::max(x1, x2))
        return -1;
    return entry.block.position() + cursor;
}

QString TextRenderer::linkAt(int index) const {
    settle();
    if (index < 0 || index + 1 >= m_doc->characterCount())
        return {};
    QTextCursor cursor(m_doc);
    cursor.setPosition(index + 1);
    return cursor.charFormat().anchorHref();
}

QString TextRenderer::linkAtPoint(qreal x, qreal y) const {
    // A miss gives -1, for which linkAt() returns an empty string.
    return linkAt(getCharIndexAtPoint(x, y));
}

void TextRenderer::paint(QPainter *painter) {
    const qreal offset = lineOffset(m_scrollV);
    painter->setRenderHint(QPainter::TextAntialiasing);
    painter->translate(0, -offset);
    QAbstractTextDocumentLayout::PaintContext context;
    // The clip is in document coordinates, as the painter has been moved up by the offset.
    context.clip = QRectF(0, offset, width(), height());
    context.palette.setColor(QPalette::Text, Qt::black);
    m_doc->documentLayout()->draw(painter, context);
}

void TextRenderer::geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) {
    ScaledPaintedItem::geometryChange(newGeometry, oldGeometry);
    if (newGeometry.width() != oldGeometry.width()) {
        m_doc->setTextWidth(newGeometry.width());
        m_linesValid = false;
        ++m_layoutGeneration;
        for (TextLine *line : m_shown)
            line->markChanged(false);
    }
    if (newGeometry.size() != oldGeometry.size())
        polish();
    // A taller or wider view may hold the last page from an earlier line on.
    if (newGeometry.size() != oldGeometry.size() && m_scrollV > maxScrollV())
        setScrollV(maxScrollV());
}

void TextRenderer::mousePressEvent(QMouseEvent *event) {
    settle();
    m_pressPos = event->position();
    m_dragRest = 0;
    m_dragging = false;
    event->accept();
}

void TextRenderer::mouseMoveEvent(QMouseEvent *event) {
    const qreal dy = event->position().y() - m_pressPos.y();
    if (!m_dragging && std::abs(dy) < kDragThreshold)
        return;
    m_dragging = true;
    // Dragging up shows later lines; a whole line moves once the finger has passed its height.
    m_dragRest += dy;
    m_pressPos = event->position();
    const auto &all = lines();
    const qreal step = all.empty() ? 20 : all[std::min<size_t>(m_scrollV, all.size()) - 1].height;
    const int moved = int(m_dragRest / std::max<qreal>(1, step));
    if (moved != 0) {
        m_dragRest -= moved * step;
        scrollByUser(m_scrollV - moved);
    }
}

void TextRenderer::mouseReleaseEvent(QMouseEvent *event) {
    // A press that became a drag is not a tap, even if it ends where it began.
    if (!m_dragging)
        emit tapped(event->position().x(), event->position().y());
    m_dragging = false;
}

void TextRenderer::wheelEvent(QWheelEvent *event) {
    settle();
    const int notches = event->angleDelta().y() / 120;
    if (notches != 0)
        scrollByUser(m_scrollV - notches * kWheelLines);
    event->accept();
}

} // namespace smiley
