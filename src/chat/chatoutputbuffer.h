#pragma once

#include "richline.h"

#include <QList>
#include <QString>
#include <QStringList>

class QObject;

namespace smiley {
class zorvelSmiley;
}

// What a conversation's output shows, bounded: the view grows to 40 lines and is then brought
// back to its newest 20, keeping the paragraphs it has of them laid out. The chat screen also
// keeps the newest 21 lines for the replay shown again when a panel closes; the private window
// replays its conversation's history instead and keeps none.
class ChatOutputBuffer {
public:
    static constexpr int CHAT_BUFF_LENGTH = 40;
    static constexpr int CHAT_BUFF_HALF = 20;
    // The replay's length: one more line than the view keeps when it is cut.
    static constexpr int kReplayLength = CHAT_BUFF_HALF + 1;

    enum class Replay { kept, none };
    // A line counted in: shown at the end of the view, or the view cut to its newest half.
    enum class Added { appended, cut };

    explicit ChatOutputBuffer(Replay replay, smiley::zorvelSmiley *view = nullptr);

    // An output view as both screens show it, `width` wide, parented to owner.
    static smiley::zorvelSmiley *makeView(QObject *owner, qreal width);

    smiley::zorvelSmiley *view() const { return m_view; }
    // The view lines go to; the lines it shows stay counted (a kept view taken over).
    void setView(smiley::zorvelSmiley *view) { m_view = view; }

    // Counts `line` in and shows it.
    Added add(const QString &line, const smiley::RichLine &rich);
    // Counts in a line the view already shows.
    Added adopt(const QString &line, const smiley::RichLine &rich);
    // Only into the replay, while the view is hidden.
    void hold(const smiley::RichLine &rich);
    // Empties the view, the count and the replay.
    void erase();
    // Empties the view and the count; the replay stays for restore().
    void hide();
    // Shows the replay again in the view.
    void restore();
    // Counting starts again from here; the view keeps what it shows.
    void restartCount();

    // How many lines have been counted since the view was last cut or emptied.
    int bufferPos() const { return m_position; }
    // The lines past the first half, which the view keeps when it is cut.
    const QList<smiley::RichLine> &buffer() const { return m_newest; }
    const QList<smiley::RichLine> &bufferAll() const { return m_replay; }
    // The lines the view shows, as they came.
    const QStringList &shownLines() const { return m_shownLines; }

private:
    Added count(const QString &line, const smiley::RichLine &rich, bool show);
    void clearCount();

    Replay m_replayKind;
    smiley::zorvelSmiley *m_view;
    int m_position = 0;
    QList<smiley::RichLine> m_newest;
    QStringList m_newestLines;
    QList<smiley::RichLine> m_replay;
    QStringList m_shownLines;
};
