// The bounded output of a conversation and the chat screen's replay.
#include "chatoutputbuffer.h"

#include "textformat.h"
#include "textrenderer.h"
#include "textscale.h"
#include "zorvelsmiley.h"

#include <QColor>

ChatOutputBuffer::ChatOutputBuffer(Replay replay, smiley::zorvelSmiley *view)
    : m_replayKind(replay)
    , m_view(view) {}

smiley::zorvelSmiley *ChatOutputBuffer::makeView(QObject *owner, qreal width) {
    auto *view = new smiley::zorvelSmiley;
    view->setParent(owner);
    view->setObjectName(QStringLiteral("_output"));
    view->setHtml(true);
    view->setAutoScroll(true);
    view->textfield()->setSelectable(false);
    smiley::TextFormat format;
    format.font = QStringLiteral("_sans");
    format.size = 18;
    format.color = QColor(Qt::black);
    format.leading = 4;
    format.bold = format.italic = format.underline = false;
    view->setDefaultTextFormat(format);
    view->setSize(width, 420);
    // The lines grow with the system's large text, as every other text of the designs does.
    TextScale *scale = TextScale::instance();
    view->setTextScale(scale->factor());
    QObject::connect(scale, &TextScale::factorChanged, view,
                     [view, scale] { view->setTextScale(scale->factor()); });
    return view;
}

ChatOutputBuffer::Added ChatOutputBuffer::add(const QString &line, const smiley::RichLine &rich) {
    hold(rich);
    return count(line, rich, true);
}

ChatOutputBuffer::Added ChatOutputBuffer::adopt(const QString &line, const smiley::RichLine &rich) {
    return count(line, rich, false);
}

ChatOutputBuffer::Added ChatOutputBuffer::count(const QString &line, const smiley::RichLine &rich,
                                                bool show) {
    ++m_position;
    if (m_position > CHAT_BUFF_HALF) {
        m_newest.append(rich);
        m_newestLines.append(line);
    }
    if (m_position >= CHAT_BUFF_LENGTH) {
        // The view is brought back to the newest half instead of growing, keeping the
        // paragraphs it has of them.
        if (m_view)
            m_view->replaceLines(m_newest);
        m_shownLines = m_newestLines;
        m_newest.clear();
        m_newestLines.clear();
        m_position = CHAT_BUFF_LENGTH - CHAT_BUFF_HALF;
        return Added::cut;
    }
    if (show && m_view)
        m_view->append(rich);
    m_shownLines.append(line);
    return Added::appended;
}

void ChatOutputBuffer::hold(const smiley::RichLine &rich) {
    if (m_replayKind == Replay::none)
        return;
    if (m_replay.size() >= kReplayLength)
        m_replay.removeFirst();
    m_replay.append(rich);
}

void ChatOutputBuffer::erase() {
    m_replay.clear();
    hide();
}

void ChatOutputBuffer::hide() {
    clearCount();
    m_shownLines.clear();
    if (m_view)
        m_view->clear();
}

void ChatOutputBuffer::restore() {
    if (!m_view)
        return;
    for (const smiley::RichLine &line : std::as_const(m_replay))
        m_view->append(line);
}

void ChatOutputBuffer::restartCount() {
    clearCount();
}

void ChatOutputBuffer::clearCount() {
    m_newest.clear();
    m_newestLines.clear();
    m_position = 0;
}
