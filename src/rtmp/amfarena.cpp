#include "amfarena_p.h"

#include <cstdlib>
#include <new>
#include <utility>

namespace rtmp::detail {

namespace {

// The first chunk comes with the arena, in one allocation that a short command fills; later
// chunks grow with what is left of the input, up to a cap.
constexpr qsizetype firstAllocation = 1024;
constexpr qsizetype maxChunk = 256 * 1024;

constexpr qsizetype headerSize(qsizetype size) {
    return (size + 15) & ~qsizetype(15);
}

// The first allocation of the arena freed last on this thread, for the next message: messages
// come one after the other and are mostly done with before the next, so that most arenas reuse
// one block. (Initial-exec: the library is linked into programs, never loaded at run time.)
struct SpareBlock {
    void *block = nullptr;
    ~SpareBlock() { std::free(block); }
};
[[gnu::tls_model("initial-exec")]] thread_local SpareBlock spare;

} // namespace

AmfArenaStore *AmfArenaStore::create(const QByteArray &input) {
    constexpr qsizetype header = headerSize(sizeof(AmfArenaStore));
    static_assert(header < firstAllocation);
    void *memory = std::exchange(spare.block, nullptr);
    if (!memory)
        memory = std::malloc(firstAllocation);
    if (!memory)
        qBadAlloc();
    auto *arena = new (memory) AmfArenaStore;
    arena->ref.storeRelaxed(1);
    arena->free = [](AmfKeeper *keeper) noexcept {
        static_cast<AmfArenaStore *>(keeper)->destroy();
    };
    arena->m_input = input;
    arena->m_pos = static_cast<char *>(memory) + header;
    arena->m_end = static_cast<char *>(memory) + firstAllocation;
    arena->m_last = firstAllocation;
    return arena;
}

void *AmfArenaStore::grow(qsizetype bytes, qsizetype hint) {
    constexpr qsizetype header = headerSize(sizeof(Chunk));
    // A decoded element takes a few times the bytes it came in.
    const qsizetype wanted = qMin(qMax(2 * m_last, 4 * hint), maxChunk);
    const qsizetype size = qMax(wanted, header + bytes);
    void *memory = std::malloc(size_t(size));
    if (!memory)
        qBadAlloc();
    m_chunks = new (memory) Chunk{m_chunks};
    m_pos = static_cast<char *>(memory) + header + bytes;
    m_end = static_cast<char *>(memory) + size;
    m_last = size;
    return static_cast<char *>(memory) + header;
}

void AmfArenaStore::destroy() noexcept {
    for (Chunk *c = m_chunks; c;) {
        Chunk *next = c->next;
        std::free(c);
        c = next;
    }
    this->~AmfArenaStore(); // with it the input goes
    if (!spare.block)
        spare.block = this;
    else
        std::free(this);
}

void releaseArena(AmfArena *arena) noexcept {
    static_cast<AmfArenaStore *>(arena)->destroy();
}

} // namespace rtmp::detail
