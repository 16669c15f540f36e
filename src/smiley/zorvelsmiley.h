#pragma once

#include "richline.h"
#include "textformat.h"

#include <QColor>
#include <QFont>
#include <QHash>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>
#include <optional>
#include <utility>
#include <vector>

namespace smiley {

class SpriteRenderer;
class TextRenderer;

// The rich text view of the chat outputs: a text renderer with a picture layer over it. Each
// picture stands in the text as one placeholder character as wide as the picture, so pictures
// flow with the text; the layer draws the pictures of the visible lines over their placeholders.
class zorvelSmiley : public QQuickItem {
    Q_OBJECT
    QML_NAMED_ELEMENT(ZorvelSmiley)
    Q_PROPERTY(QString type READ type WRITE setType NOTIFY typeChanged)
    Q_PROPERTY(bool html READ html WRITE setHtml NOTIFY htmlChanged)
    Q_PROPERTY(bool autoScroll READ autoScroll WRITE setAutoScroll NOTIFY autoScrollChanged)
    Q_PROPERTY(QVariantMap defaultTextFormat READ defaultTextFormatVariant WRITE
                   setDefaultTextFormatVariant NOTIFY defaultTextFormatChanged)
    Q_PROPERTY(QColor placeholderColor READ placeholderColor NOTIFY defaultTextFormatChanged)
    Q_PROPERTY(smiley::TextRenderer *textfield READ textfield CONSTANT)
    Q_PROPERTY(smiley::SpriteRenderer *sprites READ sprites CONSTANT)
    // Lines came in below while the user had scrolled up.
    Q_PROPERTY(bool newLines READ newLines NOTIFY newLinesChanged)
    // How much larger than designed the text is drawn: the system's large text.
    Q_PROPERTY(qreal textScale READ textScale WRITE setTextScale NOTIFY textScaleChanged)
public:
    static constexpr auto DYNAMIC = "dynamic";
    static constexpr qreal kPictureHeight = 20;

    explicit zorvelSmiley(QQuickItem *parent = nullptr);
    ~zorvelSmiley() override;

    QString type() const { return m_type; }
    void setType(const QString &type);
    bool html() const;
    void setHtml(bool html);
    bool autoScroll() const { return m_autoScroll; }
    void setAutoScroll(bool autoScroll);
    void setDefaultTextFormat(const TextFormat &format);
    QColor placeholderColor() const { return m_placeholderColor; }
    QChar placeholder() const { return m_placeholder; }
    // Whoever reads the layers sees every line appended so far.
    TextRenderer *textfield() const {
        const_cast<zorvelSmiley *>(this)->settle();
        return m_text;
    }
    SpriteRenderer *sprites() const {
        const_cast<zorvelSmiley *>(this)->settle();
        return m_sprites;
    }

    void setSize(qreal width, qreal height);
    // Adds text with its pictures at the end. Without `faces` the pictures are not redrawn.
    void append(const QString &text, const std::optional<QList<Face>> &faces = std::nullopt,
                bool autoWordWrap = false, const std::optional<TextFormat> &format = std::nullopt);
    void append(const RichLine &line) { append(line.mess, line.faces); }
    Q_INVOKABLE void clear();
    // Shows exactly `lines`, as clear() and an append of each would, but the paragraphs it
    // already holds of them stay as they are laid out: a buffer that drops its oldest lines
    // pays only for the lines that are new.
    void replaceLines(const QList<RichLine> &lines);
    bool newLines() const { return m_newLines; }
    qreal textScale() const;
    void setTextScale(qreal scale);
    // The lines as an assistive technology reads them: one paragraph each, as plain text with
    // every picture by its name between colons, as it is typed.
    int paragraphCount() const;
    QString paragraphText(int paragraph) const;
    // Back to the newest line, following it again.
    Q_INVOKABLE void showNewest();
    // Inserts one picture at `index`; on failure the text is unchanged and `error` tells why.
    bool insertSprite(const QVariant &picture, int index, bool autoRender = true,
                      QString *error = nullptr);
    bool isSpriteAt(int index) const;
    // The placeholder format for a picture of `size` at `index`.
    QTextCharFormat placeholderFormat(int index, const QSizeF &size) const;

    static RichLine converStringToRich(const QString &str) {
        return smiley::converStringToRich(str);
    }

    // QML forms: {mess, faces: [{src, index}]}.
    Q_INVOKABLE QVariantMap convert(const QString &str) const;
    Q_INVOKABLE void appendRich(const QVariantMap &rich);

signals:
    void typeChanged();
    void htmlChanged();
    void autoScrollChanged();
    void defaultTextFormatChanged();
    // A face could not be shown; the rest of its line still is.
    void spriteError(const QString &message);
    void newLinesChanged();
    void textScaleChanged();

protected:
    void geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) override;
    void updatePolish() override;
    void itemChange(ItemChange change, const ItemChangeData &value) override;

private:
    // What made a paragraph of an html view, and how it looked once made: a paragraph is taken
    // again for the same line only while it still looks so.
    struct Paragraph {
        RichLine source;
        QString text;
        int pictures;
        int formatGeneration;
    };
    // A line appended while the view waits for its frame.
    struct Queued {
        RichLine line;
        bool withFaces;
    };
    static constexpr size_t kMaxQueued = 64;
    bool deferring() const;
    // Does what waits for the frame: the last replaceLines() and the appends after it.
    void settle();
    void replaceNow(const QList<RichLine> &lines, const std::vector<Queued> &then);
    bool appendToDocument(const QString &text, const std::optional<QList<Face>> &faces,
                          bool autoWordWrap, const std::optional<TextFormat> &format);
    void appendBatch(const std::vector<Queued> &lines, int firstLine);
    void placeAfterChange(int firstLine, bool added, bool redraw);
    void setNewLines(bool newLines);
    void followOrKeep(int firstLine, bool added);
    void insertFaces(QList<Face> faces, int start, int end, bool paragraph);
    QVariantMap defaultTextFormatVariant() const;
    void setDefaultTextFormatVariant(const QVariantMap &format);
    qreal placeholderWidth(const QFont &font) const;
    // Tells assistive technologies that the lines changed, while one listens.
    void announceLines();

    QChar m_placeholder = QChar(0xA0); // before the layers, which are made with it
    TextRenderer *m_text;
    SpriteRenderer *m_sprites;
    QString m_type = QString::fromLatin1(DYNAMIC);
    QColor m_placeholderColor = QColor(0xFFFFFF);
    int m_horizontalMargin = 1;
    int m_verticalMargin = 0;
    bool m_autoScroll = false;
    bool m_newLines = false;
    std::vector<Queued> m_queued;
    QList<RichLine> m_target;
    bool m_replacePending = false;
    bool m_settling = false;
    // One per paragraph while the view holds only appended html lines; otherwise empty and
    // m_paragraphsExact false.
    std::vector<Paragraph> m_paragraphs;
    bool m_paragraphsExact = true;
    int m_formatGeneration = 0;
    QMetaObject::Connection m_scrollConnection;
    mutable std::vector<std::pair<QFont, qreal>> m_placeholderWidths;
};

} // namespace smiley
