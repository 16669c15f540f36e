#include "zorvelsmiley.h"

#include "outputaccessible.h"
#include "smileylog.h"
#include "smileypictures.h"
#include "spriterenderer.h"
#include "spritesource.h"
#include "textrenderer.h"

#include <QAccessible>
#include <QFontMetricsF>
#include <QImage>
#include <QPixmap>
#include <QTextBlock>
#include <QTextDocument>

namespace smiley {

namespace {

// A view line longer than this is cut: lines come from the network.
constexpr qsizetype kMaxAppendLength = 65536;

QString describe(const QVariant &value) {
    // canConvert() also accepts types that merely convert, so the exact type is compared as well.
    if (value.canConvert<PictureKind>() && value.typeId() == qMetaTypeId<PictureKind>())
        return value.value<PictureKind>().name();
    if (!value.isValid())
        return u"undefined"_qs;
    const QString text = value.toString();
    // A value with no text form is named by its type, so an image gives "QImage"; an empty string
    // stays empty.
    return text.isEmpty() && value.typeId() != QMetaType::QString
               ? QString::fromLatin1(value.typeName())
               : text;
}

// Images are used as they are, while picture kinds and strings are looked up by name. A null image
// or any other type reaches the lookup with an empty name; nullptr means that nothing was found.
std::unique_ptr<Sprite> resolve(const QVariant &picture) {
    if (picture.typeId() == QMetaType::QImage && !picture.value<QImage>().isNull())
        return std::make_unique<Sprite>(picture.value<QImage>());
    if (picture.typeId() == QMetaType::QPixmap && !picture.value<QPixmap>().isNull())
        return std::make_unique<Sprite>(picture.value<QPixmap>().toImage());
    QString name;
    if (picture.typeId() == qMetaTypeId<PictureKind>())
        name = picture.value<PictureKind>().name();
    else if (picture.typeId() == QMetaType::QString)
        name = picture.toString();
    if (SpriteSource *source = SpriteSource::forPath(picturePath(name)))
        return std::make_unique<Sprite>(source, name);
    return nullptr;
}

bool sameLine(const RichLine &a, const RichLine &b) {
    if (a.mess != b.mess || a.faces.size() != b.faces.size())
        return false;
    for (qsizetype i = 0; i < a.faces.size(); ++i) {
        if (a.faces[i].index != b.faces[i].index || a.faces[i].src != b.faces[i].src)
            return false;
    }
    return true;
}

} // namespace

zorvelSmiley::zorvelSmiley(QQuickItem *parent)
    : QQuickItem(parent)
    , m_text(new TextRenderer(this))
    , m_sprites(new SpriteRenderer(m_text, m_placeholder, this)) {
    setClip(true);
    setAcceptedMouseButtons(Qt::NoButton);
    setSize(100, 100);
    setType(m_type);
    m_text->setSettle([this] { settle(); });
    // Back at the newest line by hand, there is nothing new below any more.
    connect(m_text, &TextRenderer::scrolledUpChanged, this, [this] {
        if (!m_text->scrolledUp())
            setNewLines(false);
    });
    connect(m_text, &TextRenderer::textChanged, this, &zorvelSmiley::announceLines);
    connect(m_text, &TextRenderer::scrolled, this, &zorvelSmiley::announceLines);
}

zorvelSmiley::~zorvelSmiley() = default;

void zorvelSmiley::setType(const QString &type) {
    // Only the display type exists: shown, never edited, pictures redrawn on every scroll.
    if (type != QLatin1String(DYNAMIC)) {
        qCWarning(lcSmiley) << "unknown view type" << type;
        return;
    }
    m_type = type;
    // Connected once only: a second connection would draw the pictures twice on each scroll.
    if (!m_scrollConnection)
        m_scrollConnection =
            connect(m_text, &TextRenderer::scrolled, m_sprites, &SpriteRenderer::render);
    emit typeChanged();
}

bool zorvelSmiley::html() const {
    return m_text->html();
}

void zorvelSmiley::setHtml(bool html) {
    if (m_text->html() == html)
        return;
    m_text->setHtml(html);
    m_paragraphs.clear();
    m_paragraphsExact = m_text->length() == 0;
    emit htmlChanged();
}

void zorvelSmiley::setAutoScroll(bool autoScroll) {
    if (m_autoScroll == autoScroll)
        return;
    m_autoScroll = autoScroll;
    emit autoScrollChanged();
}

void zorvelSmiley::setDefaultTextFormat(const TextFormat &format) {
    if (format.color)
        m_placeholderColor = *format.color;
    m_text->setDefaultTextFormat(format);
    ++m_formatGeneration;
    emit defaultTextFormatChanged();
}

QVariantMap zorvelSmiley::defaultTextFormatVariant() const {
    return m_text->defaultTextFormat().toVariant();
}

void zorvelSmiley::setDefaultTextFormatVariant(const QVariantMap &format) {
    setDefaultTextFormat(TextFormat::fromVariant(format));
}

void zorvelSmiley::setSize(qreal width, qreal height) {
    QQuickItem::setSize(QSizeF(width, height));
}

void zorvelSmiley::geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) {
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    // A pure move changes no line breaks, so the layers are left alone. After a resize the text
    // goes first, because the pictures are placed over its placeholders.
    if (newGeometry.size() == oldGeometry.size())
        return;
    m_text->setSize(newGeometry.size());
    m_sprites->setSize(newGeometry.size());
    m_sprites->render();
}

bool zorvelSmiley::deferring() const {
    // A view on screen takes its lines in at its next frame: lines that a trim replaces before
    // then are never laid out. Off screen nothing would come to take them.
    return window() != nullptr && html() && m_queued.size() < kMaxQueued;
}

void zorvelSmiley::settle() {
    if (m_settling || (!m_replacePending && m_queued.empty()))
        return;
    m_settling = true;
    std::vector<Queued> queued = std::move(m_queued);
    m_queued.clear();
    if (m_replacePending) {
        m_replacePending = false;
        replaceNow(std::exchange(m_target, {}), queued);
    } else {
        appendBatch(queued, m_text->scrollV());
    }
    m_settling = false;
}

void zorvelSmiley::updatePolish() {
    settle();
}

void zorvelSmiley::itemChange(ItemChange change, const ItemChangeData &value) {
    QQuickItem::itemChange(change, value);
    // On screen the lines join the accessibility tree of the window.
    if (change == ItemSceneChange && value.window)
        OutputAccessible::expose(this);
}

void zorvelSmiley::announceLines() {
    if (!QAccessible::isActive() || !window())
        return;
    QAccessibleEvent event(this, QAccessible::ObjectReorder);
    QAccessible::updateAccessibility(&event);
}

qreal zorvelSmiley::textScale() const {
    return m_text->textScale();
}

void zorvelSmiley::setTextScale(qreal scale) {
    settle();
    const qreal before = m_text->textScale();
    m_text->setTextScale(scale);
    if (m_text->textScale() == before)
        return;
    // Larger lines take more lines: the newest stays in view while the view follows it.
    if (m_autoScroll && !m_text->scrolledUp())
        m_text->setScrollV(m_text->maxScrollV());
    m_sprites->render();
    emit textScaleChanged();
}

int zorvelSmiley::paragraphCount() const {
    const_cast<zorvelSmiley *>(this)->settle();
    return m_text->length() == 0 ? 0 : m_text->document()->blockCount();
}

QString zorvelSmiley::paragraphText(int paragraph) const {
    if (paragraph < 0 || paragraph >= paragraphCount())
        return {};
    const QTextBlock block = m_text->document()->findBlockByNumber(paragraph);
    const QString raw = block.text();
    QString out;
    out.reserve(raw.size());
    for (qsizetype i = 0; i < raw.size(); ++i) {
        const QChar c = raw[i];
        if (c == TextRenderer::kSeparator)
            continue;
        if (c == m_placeholder) {
            const Sprite *sprite = m_sprites->getSprite(block.position() + int(i));
            if (sprite && !sprite->name().isEmpty())
                out += QStringLiteral(" :") + sprite->name() + QStringLiteral(": ");
            else
                out += u' ';
        } else {
            out += c;
        }
    }
    return out.simplified();
}

void zorvelSmiley::append(const QString &text, const std::optional<QList<Face>> &faces,
                          bool autoWordWrap, const std::optional<TextFormat> &format) {
    if (!autoWordWrap && !format && deferring()) {
        m_queued.push_back({RichLine{text, faces.value_or(QList<Face>{})}, faces.has_value()});
        polish();
        return;
    }
    settle();
    const int firstLine = m_text->scrollV();
    m_text->beginChange();
    const bool added = appendToDocument(text, faces, autoWordWrap, format);
    m_text->endChange();
    placeAfterChange(firstLine, added, faces.has_value());
}

void zorvelSmiley::appendBatch(const std::vector<Queued> &lines, int firstLine) {
    if (lines.empty())
        return;
    // One edit: the document lays the new paragraphs out once, at its end.
    bool added = false;
    bool redraw = false;
    m_text->beginChange();
    for (const Queued &q : lines) {
        added =
            appendToDocument(q.line.mess, q.withFaces ? std::optional(q.line.faces) : std::nullopt,
                             false, std::nullopt) ||
            added;
        redraw = redraw || q.withFaces;
    }
    m_text->endChange();
    placeAfterChange(firstLine, added, redraw);
}

void zorvelSmiley::placeAfterChange(int firstLine, bool added, bool redraw) {
    // A scroll places the pictures again, which the faces ask for anyway: once is enough.
    const int before = m_text->scrollV();
    {
        const QSignalBlocker quiet(m_text);
        followOrKeep(firstLine, added);
    }
    const bool scrolled = m_text->scrollV() != before;
    if (scrolled)
        emit m_text->scrolled();
    if (redraw && !scrolled)
        m_sprites->render();
}

bool zorvelSmiley::appendToDocument(const QString &text, const std::optional<QList<Face>> &faces,
                                    bool autoWordWrap, const std::optional<TextFormat> &format) {
    const int oldLength = m_text->length();
    int newLength = 0;
    // An html line of pictures only still makes its own paragraph, or its pictures would join
    // the previous line.
    const bool picturesOnly = html() && faces && !faces->isEmpty();
    if (!text.isEmpty() || autoWordWrap || picturesOnly) {
        QString line = text.left(kMaxAppendLength);
        if (line.size() < text.size())
            qCWarning(lcSmiley) << "line cut to" << kMaxAppendLength << "characters";
        line.replace(u'\r', u'\n');
        if (autoWordWrap && !html())
            line += u'\n';
        m_text->recoverDefaultFormat();
        if (html())
            m_text->appendParagraph(line);
        else
            m_text->appendText(line, format);
        newLength = m_text->length() - oldLength - ((html() || autoWordWrap) ? 1 : 0);
    }
    if (faces)
        insertFaces(*faces, oldLength, oldLength + newLength, html() && oldLength != 0);
    const bool added = m_text->length() != oldLength;
    if (added && html() && m_paragraphsExact) {
        const QTextBlock block = m_text->document()->lastBlock();
        QString shownText = block.text();
        if (block.blockNumber() == 0)
            shownText.remove(0, 1); // the view's leading separator, which stays when it trims
        m_paragraphs.push_back(
            {RichLine{text, faces.value_or(QList<Face>{})}, shownText,
             m_sprites->countIn(block.position(), block.position() + block.length()),
             m_formatGeneration});
    } else if (added) {
        m_paragraphs.clear();
        m_paragraphsExact = false;
    }
    return added;
}

void zorvelSmiley::followOrKeep(int firstLine, bool added) {
    // The newest line stays in view until the user scrolls up; then new lines wait below.
    if (m_autoScroll && !m_text->scrolledUp()) {
        if (!m_text->lastLineVisible())
            m_text->setScrollV(m_text->maxScrollV());
        return;
    }
    if (m_text->scrollV() != firstLine)
        m_text->setScrollV(firstLine);
    if (m_autoScroll && added)
        setNewLines(true);
}

void zorvelSmiley::setNewLines(bool newLines) {
    if (m_newLines == newLines)
        return;
    m_newLines = newLines;
    emit newLinesChanged();
}

void zorvelSmiley::showNewest() {
    settle();
    m_text->setScrolledUp(false);
    setNewLines(false);
    m_text->setScrollV(m_text->maxScrollV());
}

void zorvelSmiley::replaceLines(const QList<RichLine> &lines) {
    if (deferring()) {
        // What was waiting for the frame goes: these lines are all the view shows.
        m_target = lines;
        m_replacePending = true;
        m_queued.clear();
        polish();
        return;
    }
    settle();
    replaceNow(lines, {});
}

void zorvelSmiley::replaceNow(const QList<RichLine> &lines, const std::vector<Queued> &then) {
    // The longest run of the paragraphs at the end that the new lines start with stays.
    const int held = int(m_paragraphs.size());
    QTextDocument *doc = m_text->document();
    const bool eachAParagraph = std::all_of(lines.begin(), lines.end(), [](const RichLine &l) {
        return !l.mess.isEmpty() || !l.faces.isEmpty();
    });
    const auto stillAsMade = [this, doc](int number, const RichLine &line) {
        const Paragraph &p = m_paragraphs[size_t(number)];
        if (p.formatGeneration != m_formatGeneration || !sameLine(p.source, line))
            return false;
        const QTextBlock block = doc->findBlockByNumber(number);
        const QString text = block.text();
        const QStringView shownText = QStringView(text).mid(number == 0 ? 1 : 0);
        return shownText == p.text &&
               m_sprites->countIn(block.position(), block.position() + block.length()) ==
                   p.pictures;
    };
    int kept = 0;
    if (html() && m_paragraphsExact && eachAParagraph && held > 0 && held == doc->blockCount() &&
        m_text->length() > 0) {
        for (int k = std::min<int>(held, int(lines.size())); k > 0 && kept == 0; --k) {
            bool all = true;
            for (int j = 0; j < k && all; ++j)
                all = stillAsMade(held - k + j, lines[j]);
            if (all)
                kept = k;
        }
    }
    if (kept == 0)
        clear();
    int firstLine = m_text->scrollV();
    if (kept > 0 && kept < held) {
        // What goes lies between the leading separator and the first paragraph kept, which
        // takes the separator over (and is the one paragraph laid out again). A change of its
        // own, so that the document lays out only what it touches.
        const int from = doc->findBlockByNumber(held - kept).position();
        firstLine = std::max(1, firstLine - std::max(0, m_text->lineIndexOfChar(from) - 1));
        m_sprites->removeRange(1, from);
        m_text->removeText(1, from);
        m_sprites->adjustSpritesIndex(0, -(from - 1));
        m_paragraphs.erase(m_paragraphs.begin(), m_paragraphs.begin() + (held - kept));
        const QSignalBlocker quiet(m_text);
        m_text->setScrollV(firstLine);
    }
    std::vector<Queued> rest;
    rest.reserve(size_t(lines.size() - kept) + then.size());
    for (qsizetype i = kept; i < lines.size(); ++i)
        rest.push_back({lines[i], true});
    rest.insert(rest.end(), then.begin(), then.end());
    if (rest.empty())
        placeAfterChange(firstLine, false, true);
    else
        appendBatch(rest, firstLine);
}

// The list is taken by value because it is sorted and its indexes are rewritten.
void zorvelSmiley::insertFaces(QList<Face> faces, int start, int end, bool paragraph) {
    if (faces.isEmpty())
        return;
    const int room = end - start;
    // Missing indexes sort last; faces with an index outside the new text then move behind all
    // others, in their sorted order, and take the end of the new text.
    std::stable_sort(faces.begin(), faces.end(), [](const Face &a, const Face &b) {
        // Two missing indexes compare as equal, so the stable sort keeps them in the order they
        // came.
        return a.index.has_value() && (!b.index.has_value() || *a.index < *b.index);
    });
    QList<int> positions;
    QList<Face> placed, late;
    for (const Face &face : faces) {
        // An index equal to room is valid and means behind the last character. With room 4, the
        // indexes 9, 2, none and -1 sort to -1, 2, 9, none; 2 is placed first, and the other three
        // follow at 4.
        const bool valid = face.index && *face.index >= 0 && *face.index <= room;
        (valid ? placed : late).append(face);
    }
    for (Face &face : late)
        face.index = room;
    placed += late;
    int k = 0;
    for (const Face &face : std::as_const(placed)) {
        const int index = *face.index;
        // In a paragraph that follows other text, an index strictly inside the line is moved back
        // by one. With start 10 and room 5, index 2 gives 11 for the first face, while index 0
        // gives 10 and index 5 gives 15.
        const int position = start + index + k - (paragraph && index > 0 && index < room ? 1 : 0);
        QString error;
        // k counts the placeholders already in, so a face that fails shifts no other.
        if (insertSprite(face.src, position, false, &error))
            ++k;
        else
            emit spriteError(error);
    }
}

bool zorvelSmiley::insertSprite(const QVariant &picture, int index, bool autoRender,
                                QString *error) {
    settle();
    std::unique_ptr<Sprite> sprite = resolve(picture);
    if (!sprite) {
        const QString message =
            u"Specific sprite:"_qs + describe(picture) + u" is not a valid display object!"_qs;
        qCWarning(lcSmiley).noquote() << message;
        if (error)
            *error = message;
        return false;
    }
    sprite->scaleToHeight(kPictureHeight);
    const int at = m_text->insertionPoint(index);
    m_text->insertCharacter(at, m_placeholder, placeholderFormat(at, sprite->size()));
    m_sprites->adjustSpritesIndex(at, 1);
    m_sprites->insertSprite(std::move(sprite), at);
    if (autoRender)
        m_sprites->render();
    return true;
}

bool zorvelSmiley::isSpriteAt(int index) const {
    const_cast<zorvelSmiley *>(this)->settle();
    return index >= 0 && index < m_text->length() && m_text->characterAt(index) == m_placeholder;
}

qreal zorvelSmiley::placeholderWidth(const QFont &font) const {
    // Measuring resolves the font each time; a view meets only a few fonts and sizes, most
    // often the one it met last. (Fonts compare faster than their keys are made.)
    for (auto it = m_placeholderWidths.rbegin(); it != m_placeholderWidths.rend(); ++it) {
        if (it->first == font)
            return it->second;
    }
    const qreal width = QFontMetricsF(font).horizontalAdvance(m_placeholder);
    // Bounds the cache: once 64 fonts are held, all are dropped and it fills again.
    if (m_placeholderWidths.size() >= 64)
        m_placeholderWidths.clear();
    m_placeholderWidths.emplace_back(font, width);
    return width;
}

QTextCharFormat zorvelSmiley::placeholderFormat(int index, const QSizeF &size) const {
    QTextCharFormat format = m_text->neighbourFormat(index);
    // A picture keeps its size whatever the text scale.
    format.clearProperty(TextRenderer::kDesignPixelSize);
    const int pixelSize = qRound(size.height()) + 2 * m_verticalMargin;
    format.setProperty(QTextFormat::FontPixelSize, pixelSize);
    format.setFontWeight(QFont::Normal);
    format.setFontItalic(false);
    format.setFontUnderline(false);
    format.setFontKerning(false);
    format.setForeground(m_placeholderColor);
    QFont measuring = format.font();
    measuring.setLetterSpacing(QFont::AbsoluteSpacing, 0);
    measuring.setPixelSize(pixelSize);
    format.setFontLetterSpacingType(QFont::AbsoluteSpacing);
    format.setFontLetterSpacing(size.width() - placeholderWidth(measuring) +
                                2 * m_horizontalMargin);
    return format;
}

void zorvelSmiley::clear() {
    m_queued.clear();
    m_replacePending = false;
    m_target.clear();
    m_sprites->clear();
    m_text->clear();
    m_paragraphs.clear();
    m_paragraphsExact = true;
    setNewLines(false);
}

QVariantMap zorvelSmiley::convert(const QString &str) const {
    return richLineToVariant(converStringToRich(str));
}

void zorvelSmiley::appendRich(const QVariantMap &rich) {
    // A missing "mess" gives an empty text.
    append(rich.value(u"mess"_qs).toString(), facesFromVariant(rich.value(u"faces"_qs)));
}

} // namespace smiley
