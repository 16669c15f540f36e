#pragma once

#include "amfvalue.h"

#include <QByteArray>

namespace rtmp::detail {

// Where a decoder puts the containers of one message: the elements of each container side by
// side, written once and never changed, in chunks that never move. The values in it are weak:
// they hold no references and are never destroyed one by one. Their texts point into the input,
// which the arena keeps alive (it is their keeper); their containers are spans of the arena
// itself. A value taken out
// of it (a decoder's result, any copy) is strong and holds a reference; the arena goes with the
// last one, so one kept element keeps its whole message. Internal.
class AmfArenaStore final : public AmfArena {
public:
    // One reference, its maker's. `input`: the bytes the texts point into, which the arena holds
    // as a copy of the QByteArray holds them.
    static AmfArenaStore *create(const QByteArray &input);
    // Room for `bytes` (a multiple of 8) that stays in place; `hint` is how much input is left,
    // which sizes a new chunk.
    void *take(qsizetype bytes, qsizetype hint) {
        if (Q_UNLIKELY(m_end - m_pos < bytes))
            return grow(bytes, hint);
        void *at = m_pos;
        m_pos += bytes;
        return at;
    }
    // Grows by `bytes` the room that ends at `end`, when that was the last taken and the chunk
    // has the bytes.
    bool extend(const void *end, qsizetype bytes) {
        if (end != m_pos || m_end - m_pos < bytes)
            return false;
        m_pos += bytes;
        return true;
    }
    void destroy() noexcept;
    const QByteArray &input() const { return m_input; }

private:
    struct Chunk {
        Chunk *next;
    };
    AmfArenaStore() = default;
    ~AmfArenaStore() = default;
    void *grow(qsizetype bytes, qsizetype hint);

    QByteArray m_input;
    Chunk *m_chunks = nullptr; // chunks after the first, newest first
    char *m_pos = nullptr;
    char *m_end = nullptr;
    qsizetype m_last = 0; // size of the newest chunk
};

} // namespace rtmp::detail
