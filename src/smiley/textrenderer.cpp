#include "textrenderer.h"

#include "htmlsubset.h"
#include "safetextdocument.h"

#include <QAbstractTextDocumentLayout>
#include <QPainter>
#include <QTextCursor>
#include <QTextLayout>
#include <cmath>

namespace smiley {

namespace {

// Room between the view's edge and the text, in pixels.
constexpr qreal kGutter = 2;
constexpr qreal kDragThreshold = 8;
constexpr int kWheelLines = 3;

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

} // namespace

TextRenderer::TextRenderer(QQuickItem *parent)
    : ScaledPaintedItem(parent)
    , m_doc(new SafeTextDocument(this))
    , m_defaultFormat(initialTextFormat())
    , m_newTextFormat(m_defaultFormat) {
    setAntialiasing(true);
    setAcceptedMouseButtons(Qt::LeftButton);
    m_doc->setDocumentMargin(kGutter);
    m_doc->setTextWidth(width());
    QFont font(fontFamilies(*m_defaultFormat.font));
    font.setPixelSize(int(*m_defaultFormat.size));
    m_doc->setDefaultFont(font);
    connect(m_doc, &QTextDocument::contentsChanged, this, &TextRenderer::contentChanged);
}

TextRenderer::~TextRenderer() {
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
    if (m_doc->isEmpty())
        return 0;
    // An html paragraph owns its paragraph end, the last one too; plain text does not.
    return m_doc->characterCount() - (m_html ? 0 : 1);
}

QString TextRenderer::text() const {
    return m_doc->toRawText();
}

QChar TextRenderer::characterAt(int index) const {
    if (index < 0 || index >= m_doc->characterCount())
        return {};
    return m_doc->characterAt(index);
}

int TextRenderer::insertionPoint(int index) const {
    const int end = m_doc->characterCount() - 1;
    return index < 0 || index > end ? end : index;
}

QTextCharFormat TextRenderer::baseFormat() const {
    return m_newTextFormat.over(m_defaultFormat).charFormat();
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
        cursor.insertText(run.text, styled(base, run.style));
    cursor.insertText(QString(2, kSeparator), base);
    cursor.endEditBlock();
}

void TextRenderer::appendText(const QString &text, const std::optional<TextFormat> &format) {
    const TextFormat base = m_newTextFormat.over(m_defaultFormat);
    QTextCursor cursor(m_doc);
    cursor.movePosition(QTextCursor::End);
    cursor.insertText(text, (format ? format->over(base) : base).charFormat());
}

void TextRenderer::insertCharacter(int index, QChar character, const QTextCharFormat &format) {
    QTextCursor cursor(m_doc);
    cursor.setPosition(insertionPoint(index));
    cursor.insertText(QString(character), format);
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
}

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
    update();
    emit textChanged();
}

const std::vector<TextRenderer::Line> &TextRenderer::lines() const {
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
    line = std::clamp(line, 1, numLines());
    if (m_scrollV == line)
        return;
    m_scrollV = line;
    update();
    emit scrolled();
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
    return std::pair(from, std::max(from, to));
}

int TextRenderer::lineIndexOfChar(int index) const {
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
    const QTextBlock block = m_doc->findBlock(index);
    if (!block.isValid() || index - block.position() >= block.length() - 1)
        return std::nullopt;
    lines();
    const QTextLayout *layout = block.layout();
    const int local = index - block.position();
    const QTextLine line = layout->lineForTextPosition(local);
    if (!line.isValid())
        return std::nullopt;
    const qreal x1 = line.cursorToX(local);
    const qreal x2 = line.cursorToX(local + 1);
    const QPointF origin = layout->position() - QPointF(0, lineOffset(m_scrollV));
    const QRectF rect(origin.x() + std::min(x1, x2), origin.y() + line.y(), std::abs(x2 - x1),
                      line.height());
    return CharBox{rect, line.ascent()};
}

int TextRenderer::lineAtY(qreal y) const {
    const auto &all = lines();
    const qreal docY = y + lineOffset(m_scrollV);
    auto it = std::upper_bound(all.begin(), all.end(), docY,
                               [](qreal value, const Line &line) { return value < line.top; });
    if (it == all.begin())
        return -1;
    --it;
    return docY < it->top + it->height ? int(it - all.begin()) : -1;
}

int TextRenderer::getCharIndexAtPoint(qreal x, qreal y) const {
    const int lineIndex = lineAtY(y);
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
    if (localX < std::min(x1, x2) || localX >= std::max(x1, x2))
        return -1;
    return entry.block.position() + cursor;
}

QString TextRenderer::linkAt(int index) const {
    if (index < 0 || index + 1 >= m_doc->characterCount())
        return {};
    QTextCursor cursor(m_doc);
    cursor.setPosition(index + 1);
    return cursor.charFormat().anchorHref();
}

QString TextRenderer::linkAtPoint(qreal x, qreal y) const {
    return linkAt(getCharIndexAtPoint(x, y));
}

void TextRenderer::paint(QPainter *painter) {
    const qreal offset = lineOffset(m_scrollV);
    painter->setRenderHint(QPainter::TextAntialiasing);
    painter->translate(0, -offset);
    QAbstractTextDocumentLayout::PaintContext context;
    context.clip = QRectF(0, offset, width(), height());
    context.palette.setColor(QPalette::Text, Qt::black);
    m_doc->documentLayout()->draw(painter, context);
}

void TextRenderer::geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) {
    ScaledPaintedItem::geometryChange(newGeometry, oldGeometry);
    if (newGeometry.width() != oldGeometry.width()) {
        m_doc->setTextWidth(newGeometry.width());
        m_linesValid = false;
    }
    if (newGeometry.size() != oldGeometry.size() && m_scrollV > numLines())
        setScrollV(numLines());
}

void TextRenderer::mousePressEvent(QMouseEvent *event) {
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
        setScrollV(m_scrollV - moved);
    }
}

void TextRenderer::mouseReleaseEvent(QMouseEvent *event) {
    if (!m_dragging)
        emit tapped(event->position().x(), event->position().y());
    m_dragging = false;
}

void TextRenderer::wheelEvent(QWheelEvent *event) {
    const int notches = event->angleDelta().y() / 120;
    if (notches != 0)
        setScrollV(m_scrollV - notches * kWheelLines);
    event->accept();
}

} // namespace smiley
