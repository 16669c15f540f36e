#include "amf0.h"

#include "amf3reader_p.h"
#include "amfarena_p.h"
#include "amfbytewriter_p.h"
#include "amfdecoder_p.h"

#include <QVarLengthArray>

#include <cstdlib>
#include <memory>

namespace rtmp {

namespace {

using detail::AmfArenaStore;
using detail::AmfValueAccess;

quint16 be16(const char *p) {
    quint16 v;
    std::memcpy(&v, p, 2);
    return qFromBigEndian(v);
}

quint32 be32(const char *p) {
    quint32 v;
    std::memcpy(&v, p, 4);
    return qFromBigEndian(v);
}

double be64double(const char *p) {
    quint64 bits;
    std::memcpy(&bits, p, 8);
    return std::bit_cast<double>(qFromBigEndian(bits));
}

// The properties of the objects being read on the fast path, until each object ends and its
// properties move to the arena. They are weak (see amfarena_p.h): nothing here is destroyed.
class PropertyStack {
public:
    PropertyStack() = default;
    PropertyStack(const PropertyStack &) = delete;
    PropertyStack &operator=(const PropertyStack &) = delete;
    ~PropertyStack() {
        if (m_data != inlineSlots())
            std::free(m_data);
    }
    qsizetype size() const { return m_size; }
    AmfProperty *at(qsizetype i) { return m_data + i; }
    AmfProperty *push() {
        if (Q_UNLIKELY(m_size == m_capacity))
            grow();
        return new (m_data + m_size++) AmfProperty();
    }
    void popTo(qsizetype size) { m_size = size; }

private:
    static constexpr qsizetype inlineCount = 16;
    AmfProperty *inlineSlots() { return reinterpret_cast<AmfProperty *>(m_inline); }
    Q_NEVER_INLINE void grow() {
        // The elements are weak and relocatable: moved as bytes.
        const qsizetype capacity = 2 * m_capacity;
        void *bigger = std::malloc(size_t(capacity) * sizeof(AmfProperty));
        if (!bigger)
            qBadAlloc();
        std::memcpy(bigger, m_data, size_t(m_size) * sizeof(AmfProperty));
        if (m_data != inlineSlots())
            std::free(m_data);
        m_data = static_cast<AmfProperty *>(bigger);
        m_capacity = capacity;
    }

    alignas(AmfProperty) char m_inline[inlineCount * sizeof(AmfProperty)];
    AmfProperty *m_data = inlineSlots();
    qsizetype m_size = 0;
    qsizetype m_capacity = inlineCount;
};

// The fast path of the AMF0 decoder, for one top-level value: plain AMF0 (no references, typed
// objects or AMF3) read with one bound check per read, containers put in the message's arena.
// The caller only takes it when no limit can be reached within the bytes left (a value takes at
// least a byte, a container four, a property three), so that the totals are merely summed and
// only the depth is checked. Anything else, a malformed value included, gives nullptr: the
// general reader then reads the value again from its start, with every check and the exact
// error.
class Amf0Fast {
public:
    // `handed`: where to count the references that the results take to the arena, when no
    // other thread can see it yet; null to take them at once.
    Amf0Fast(const char *end, AmfArenaStore *arena, PropertyStack &stack, int depth, int maxDepth,
             qsizetype *handed)
        : m_end(end)
        , m_arena(arena)
        , m_stack(stack)
        , m_handed(handed)
        , m_depth(depth)
        , m_maxDepth(maxDepth) {}

    // What the values read so far add to the decoder's totals. (Values and bytes apart: read
    // together, as one wide load of two narrow stores, they would stall.)
    struct Counts {
        qsizetype values = 0;
        qsizetype containers = 0;
        qsizetype bytes = 0;
    };
    const Counts &counts() const { return m_counts; }

    // A value at the top level, into the undefined `out`: its texts hold their own references,
    // and a container its reference to the arena.
    const char *top(const char *p, AmfValue &out) {
        p = value<true>(p, out);
        if (p && AmfValueAccess::isWeakSpan(out)) {
            if (m_handed) {
                AmfValueAccess::claim(out);
                ++*m_handed;
            } else {
                AmfValueAccess::strengthen(out);
            }
        }
        return p;
    }
    // A bare name and a value, as a shared object's change lists its slots.
    const char *top(const char *p, AmfProperty &out) {
        if (m_end - p < 2)
            return nullptr;
        const qsizetype n = be16(p);
        p += 2;
        if (n > m_end - p)
            return nullptr;
        text<true>(p, n, out.name);
        return top(p + n, out.value);
    }

private:
    static bool isContainer(quint8 marker) {
        return marker == quint8(Amf0Marker::Object) || marker == quint8(Amf0Marker::EcmaArray) ||
               marker == quint8(Amf0Marker::StrictArray);
    }

    // n bytes of text at p, which the caller made sure are there.
    template <bool Strong> void text(const char *p, qsizetype n, AmfText &out) {
        m_counts.bytes += n;
        if (n <= AmfText::inlineCapacity)
            AmfByteReader::inlineText(out, p, n, m_end - p >= AmfText::inlineCapacity);
        else if (Strong)
            AmfByteReader::sharedText(out, m_arena, p, n);
        else
            AmfByteReader::weakText(out, m_arena, p, n);
    }

    // One value into `out`, which is undefined and stays where it is while the value is read.
    // Strings, most of what a chat message holds, inline; the rest out of line.
    template <bool Strong> Q_ALWAYS_INLINE const char *value(const char *p, AmfValue &out) {
        if (Q_LIKELY(m_end - p >= 3 && *p == char(Amf0Marker::String))) {
            const qsizetype n = be16(p + 1);
            p += 3;
            if (n > m_end - p)
                return nullptr;
            ++m_counts.values;
            text<Strong>(p, n, AmfValueAccess::initText(out, AmfValue::Type::String));
            return p + n;
        }
        return other<Strong>(p, out);
    }

    template <bool Strong> Q_NEVER_INLINE const char *other(const char *p, AmfValue &out) {
        using Type = AmfValue::Type;
        if (p == m_end)
            return nullptr;
        const auto marker = Amf0Marker(quint8(*p++));
        ++m_counts.values;
        switch (marker) {
        case Amf0Marker::String: // value() reads every string whose length is there
            return nullptr;
        case Amf0Marker::Number: {
            if (m_end - p < 8)
                return nullptr;
            AmfValueAccess::initScalar(out, Type::Number, be64double(p));
            return p + 8;
        }
        case Amf0Marker::Boolean:
            if (p == m_end)
                return nullptr;
            AmfValueAccess::initScalar(out, Type::Boolean, *p != 0 ? 1 : 0);
            return p + 1;
        case Amf0Marker::Null:
            AmfValueAccess::initScalar(out, Type::Null);
            return p;
        case Amf0Marker::Undefined:
            return p;
        case Amf0Marker::Unsupported:
            AmfValueAccess::initScalar(out, Type::Unsupported);
            return p;
        case Amf0Marker::Date: {
            if (m_end - p < 10)
                return nullptr;
            AmfValueAccess::initScalar(out, Type::Date, be64double(p), qint16(be16(p + 8)));
            return p + 10;
        }
        case Amf0Marker::LongString:
        case Amf0Marker::XmlDocument: {
            if (m_end - p < 4)
                return nullptr;
            const qsizetype n = be32(p);
            p += 4;
            if (n > m_end - p)
                return nullptr;
            const Type type = marker == Amf0Marker::LongString ? Type::String : Type::XmlDocument;
            text<Strong>(p, n, AmfValueAccess::initText(out, type));
            return p + n;
        }
        case Amf0Marker::StrictArray:
            return strictArray(p, out);
        case Amf0Marker::Object:
            return properties(p, out, Type::Object, 0);
        case Amf0Marker::EcmaArray: {
            if (m_end - p < 4)
                return nullptr;
            const quint32 count = be32(p);
            return properties(p + 4, out, Type::EcmaArray, count);
        }
        default:
            return nullptr;
        }
    }

    bool enter() {
        ++m_counts.containers;
        return ++m_depth <= m_maxDepth;
    }

    Q_NEVER_INLINE const char *strictArray(const char *p, AmfValue &out) {
        if (m_end - p < 4 || !enter())
            return nullptr;
        const qsizetype count = be32(p);
        p += 4;
        // Every item takes a byte at least.
        if (count > m_end - p)
            return nullptr;
        if (count == 0) {
            AmfValueAccess::items(out); // an empty list, which allocates nothing
        } else {
            // The items are read in their final place, so nested containers need no care.
            auto *items = static_cast<AmfValue *>(
                m_arena->take(count * qsizetype(sizeof(AmfValue)), m_end - p));
            for (qsizetype i = 0; i < count; ++i) {
                p = value<false>(p, *new (items + i) AmfValue());
                if (!p)
                    return nullptr;
            }
            AmfValueAccess::weakSpan(out, AmfValue::Type::StrictArray, m_arena, items,
                                     quint32(count));
        }
        --m_depth;
        return p;
    }

    // The properties of an object or ECMA array, up to its end marker. They are written where
    // they will stay, at the end of the arena, until something else takes room there (a nested
    // container, or a new chunk): from then on they gather on the stack, moved there once, and
    // go to the arena when the object ends.
    Q_NEVER_INLINE const char *properties(const char *p, AmfValue &out, AmfValue::Type type,
                                          quint64 countHint) {
        if (!enter())
            return nullptr;
        constexpr qsizetype size = sizeof(AmfProperty);
        AmfProperty *placed = nullptr; // the properties in place, while they are
        qsizetype count = 0;
        const qsizetype base = m_stack.size();
        bool stacked = false;
        auto toStack = [&] {
            for (qsizetype i = 0; i < count; ++i)
                std::memcpy(static_cast<void *>(m_stack.push()), placed + i, size);
            stacked = true;
        };
        for (;;) {
            if (m_end - p < 3)
                return nullptr;
            const qsizetype n = be16(p);
            p += 2;
            if (n == 0 && *p == char(Amf0Marker::ObjectEnd)) {
                ++p;
                break;
            }
            if (n >= m_end - p)
                return nullptr;
            const bool nested = isContainer(quint8(p[n]));
            if (!stacked) {
                if (nested) // it takes room in the arena behind these properties
                    toStack();
                else if (count == 0)
                    placed = static_cast<AmfProperty *>(m_arena->take(size, m_end - p));
                else if (!m_arena->extend(placed + count, size))
                    toStack();
            }
            AmfProperty *prop = stacked ? m_stack.push() : new (placed + count++) AmfProperty();
            const qsizetype index = m_stack.size() - 1;
            text<false>(p, n, prop->name);
            p += n;
            if (!nested) {
                p = value<false>(p, prop->value);
            } else {
                // A nested container grows the stack, which may move: read it aside, then
                // move its bytes into the slot (weak values own nothing).
                AmfValue aside;
                p = value<false>(p, aside);
                if (p) {
                    std::memcpy(static_cast<void *>(&m_stack.at(index)->value), &aside,
                                sizeof(AmfValue));
                    new (&aside) AmfValue(); // forget it without destroying what it pointed at
                }
            }
            if (!p)
                return nullptr;
        }
        if (stacked) {
            count = m_stack.size() - base;
            placed = static_cast<AmfProperty *>(m_arena->take(count * size, m_end - p));
            std::memcpy(static_cast<void *>(placed), m_stack.at(base), size_t(count * size));
            m_stack.popTo(base);
        }
        if (count == 0) {
            if (type == AmfValue::Type::Object)
                AmfValueAccess::object(out);
            else
                AmfValueAccess::ecmaArray(out, qint64(countHint));
        } else {
            AmfValueAccess::weakSpan(out, type, m_arena, placed, quint32(count), countHint);
        }
        --m_depth;
        return p;
    }

    const char *const m_end;
    AmfArenaStore *const m_arena; // also the keeper of the texts
    PropertyStack &m_stack;
    qsizetype *const m_handed;
    int m_depth;
    const int m_maxDepth;
    Counts m_counts;
};

struct Amf0Private final : AmfDecoder::Private {
    template <typename... Args>
    explicit Amf0Private(Args &&...args)
        : AmfDecoder::Private(std::forward<Args>(args)...) {}

    bool readValue(AmfValue &out) override;
    bool readTop(AmfValue &out) override;
    std::optional<AmfValueList> readAll() override;
    std::optional<AmfPropertyList> readNamedAll();
    bool readGeneral(AmfValue &out);
    bool rebuildReferences();
    bool readContainer(Amf0Marker marker, AmfValue &out);
    bool readProperties(AmfPropertyList &props);
    Q_ALWAYS_INLINE bool readText16(AmfText &out) {
        quint16 n;
        return in.u16(n) && in.text(n, out);
    }
    bool readText32(AmfText &out) {
        quint32 n;
        return in.u32(n) && in.text(n, out);
    }

    // References are rare in AMF0, and keeping every container for them costs: until the first
    // reference turns up, the table only counts containers and remembers which top-level values
    // began some. At that reference the decoder reads those values again to fill the table
    // (values are deterministic, so they come out the same), then reads the current one anew.
    AmfReferenceTable references{in};
    bool eager = false;
    bool restart = false; // a reference turned up while not eager: unwind to readGeneral()
    qsizetype containers = 0;
    QVarLengthArray<qsizetype, 8> containerValues; // top-level values holding containers
    std::unique_ptr<Amf3Reader> amf3;              // made at the first switch to AMF3

    // The fast path (see Amf0Fast), until a reference turns up.
    bool fastFits() const;
    template <typename T> qsizetype readFast(T *cells, qsizetype max, qsizetype *handed);
    template <typename T> bool readSequence(QList<T> &list);
    PropertyStack stack;
    bool handedOut = false; // a result went to the caller, maybe on to other threads
};

// The fast path takes what is left of the input only when no limit can be reached within it:
// every value costs a byte at least, every container four, so that the bytes left bound the
// values, texts, elements and containers to come. (Only the depth needs checking as it goes.)
bool Amf0Private::fastFits() const {
    const qsizetype left = in.remaining();
    const AmfLimits &limits = in.limits();
    const AmfByteReader::Weight totals = in.total();
    return !eager && left > 0 && left <= limits.maxStringBytes && left <= limits.maxElements &&
           left <= limits.maxTotalValues - totals.values &&
           left <= limits.maxTotalBytes - totals.bytes &&
           containers + left / 4 <= limits.maxReferences;
}

// Reads up to `max` top-level values (or named pairs) into `cells`, default values, on the fast
// path and returns how many; it stops before the first one the fast path does not take, which
// the general reader then reads from its start.
template <typename T> qsizetype Amf0Private::readFast(T *cells, qsizetype max, qsizetype *handed) {
    AmfArenaStore *arena = in.arena(); // first: it may move the cursor into a copy of a view
    Amf0Fast fast(in.end(), arena, stack, in.depth(), in.maxDepth(), handed);
    const char *const begin = in.cursor() - in.position();
    const char *p = in.cursor();
    // What the values read whole add up to.
    qsizetype values = 0, bytes = 0, made = 0;
    qsizetype n = 0;
    while (n < max && p != in.end()) {
        T *cell = cells + n;
        const char *next = fast.top(p, *cell);
        if (!next) {
            *cell = T(); // a pair's name may hold a reference
            break;
        }
        const Amf0Fast::Counts &counts = fast.counts();
        if (counts.containers != made) {
            // Where the value begins, for reading it again (a pair's value follows its name).
            const char *at = p;
            if constexpr (std::is_same_v<T, AmfProperty>)
                at += 2 + be16(p);
            containerValues.append(at - begin);
        }
        values = counts.values;
        bytes = counts.bytes;
        made = counts.containers;
        p = next;
        ++n;
    }
    in.advance(p, {values, bytes});
    containers += made;
    return n;
}

// Top-level values (or pairs) up to the end: runs of them on the fast path, with the general
// reader for each one it does not take.
template <typename T> bool Amf0Private::readSequence(QList<T> &list) {
    // A command body has a handful of values: the first allocation takes up to 16, as many as
    // the bytes left could hold, and the fast path reads them in their final place.
    constexpr qsizetype first = 16;
    // Until the decoder hands out its first result, the arena stays on this thread: the
    // results' references to it are counted here and set in one go at the end, without atomic
    // operations.
    const bool fresh = !handedOut;
    qsizetype handed = 0;
    qsizetype used = 0;
    while (!in.failed() && !in.atEnd()) {
        // Default elements, which the readers fill in place; they move by their bytes as the
        // list grows (values are relocatable), so no reference count changes.
        if (used == list.size())
            list.resize(used == 0 ? qMin(in.remaining(), first) : 2 * used);
        T *const cell = list.data() + used;
        if (fastFits()) {
            const qsizetype n = readFast(cell, list.size() - used, fresh ? &handed : nullptr);
            if (n > 0) {
                used += n;
                continue;
            }
        }
        ++used;
        if constexpr (std::is_same_v<T, AmfProperty>) {
            if (!readText16(cell->name) || !readGeneral(cell->value))
                break;
        } else if (!readGeneral(*cell)) {
            break;
        }
    }
    list.resize(used);
    if (fresh && in.hasArena()) {
        AmfArenaStore *arena = in.arena();
        arena->ref.storeRelaxed(arena->ref.loadRelaxed() + int(handed));
    }
    handedOut = true;
    return !in.failed();
}

std::optional<AmfValueList> Amf0Private::readAll() {
    std::optional<AmfValueList> values(std::in_place);
    if (!readSequence(*values))
        values.reset();
    return values;
}

std::optional<AmfPropertyList> Amf0Private::readNamedAll() {
    std::optional<AmfPropertyList> pairs(std::in_place);
    if (in.failed() || !readSequence(*pairs))
        pairs.reset();
    return pairs;
}

bool Amf0Private::readTop(AmfValue &out) {
    handedOut = true; // what it reads goes to the caller
    if (fastFits() && readFast(&out, 1, nullptr) == 1)
        return true;
    return readGeneral(out);
}

bool Amf0Private::readGeneral(AmfValue &out) {
    const qsizetype start = in.position();
    const AmfByteReader::Weight totals = in.total();
    const Amf3Reader::Mark amf3Mark = amf3 ? amf3->mark() : Amf3Reader::Mark();
    const qsizetype before = containers;
    if (readValue(out)) {
        if (!eager && containers != before)
            containerValues.append(start);
        return true;
    }
    if (!restart)
        return false;
    restart = false;
    // Forget what the partial read of this value put into the AMF3 tables.
    if (amf3)
        amf3->truncate(amf3Mark);
    if (!rebuildReferences())
        return false;
    in.rewind(start, totals);
    out = AmfValue();
    return readValue(out);
}

bool Amf0Private::rebuildReferences() {
    eager = true;
    // Reading a value again defines its AMF3 entries again, at the end of the tables; its AMF3
    // references still resolve as the first time. The duplicates go once the table is built.
    const Amf3Reader::Mark amf3Mark = amf3 ? amf3->mark() : Amf3Reader::Mark();
    AmfByteReader::Weight totals;
    for (const qsizetype position : std::as_const(containerValues)) {
        in.rewind(position, totals);
        AmfValue again;
        if (!readValue(again))
            return false;
        totals = in.total();
    }
    containerValues.clear();
    if (amf3)
        amf3->truncate(amf3Mark);
    return true;
}

bool Amf0Private::readValue(AmfValue &out) {
    quint8 byte;
    if (!in.u8(byte))
        return false;
    const auto marker = Amf0Marker(byte);
    // The switch to AMF3 is no value of its own: the AMF3 reader counts the one that follows.
    if (marker != Amf0Marker::AvmPlus && !in.countValue())
        return false;
    // Strings are most of what a chat message holds: a branch of their own, ahead of the
    // table jump that the other kinds take.
    if (marker == Amf0Marker::String)
        return readText16(detail::AmfValueAccess::text(out, AmfValue::Type::String));
    switch (marker) {
    case Amf0Marker::Number: {
        double n;
        if (!in.f64(n))
            return false;
        detail::AmfValueAccess::scalar(out, AmfValue::Type::Number, n);
        return true;
    }
    case Amf0Marker::Boolean:
        if (!in.u8(byte))
            return false;
        detail::AmfValueAccess::scalar(out, AmfValue::Type::Boolean, byte != 0 ? 1 : 0);
        return true;
    case Amf0Marker::String: // read above
        Q_UNREACHABLE();
    case Amf0Marker::LongString:
        return readText32(detail::AmfValueAccess::text(out, AmfValue::Type::String));
    case Amf0Marker::XmlDocument:
        return readText32(detail::AmfValueAccess::text(out, AmfValue::Type::XmlDocument));
    case Amf0Marker::Null:
        detail::AmfValueAccess::scalar(out, AmfValue::Type::Null);
        return true;
    case Amf0Marker::Undefined:
        detail::AmfValueAccess::scalar(out, AmfValue::Type::Undefined);
        return true;
    case Amf0Marker::Unsupported:
        detail::AmfValueAccess::scalar(out, AmfValue::Type::Unsupported);
        return true;
    case Amf0Marker::Reference: {
        quint16 index;
        if (!in.u16(index))
            return false;
        if (!eager) {
            restart = true;
            return false;
        }
        return references.resolve(index, out);
    }
    case Amf0Marker::Object:
    case Amf0Marker::TypedObject:
    case Amf0Marker::EcmaArray:
    case Amf0Marker::StrictArray:
        return readContainer(marker, out);
    case Amf0Marker::Date: {
        double ms;
        quint16 tz;
        if (!in.f64(ms) || !in.u16(tz))
            return false;
        detail::AmfValueAccess::scalar(out, AmfValue::Type::Date, ms, qint16(tz));
        return true;
    }
    case Amf0Marker::AvmPlus:
        if (!amf3)
            amf3 = std::make_unique<Amf3Reader>(in);
        return amf3->readValue(out);
    case Amf0Marker::ObjectEnd:
        return in.fail(QStringLiteral("object end outside an object"));
    case Amf0Marker::MovieClip:
    case Amf0Marker::RecordSet:
        break;
    }
    return in.fail(QStringLiteral("unknown AMF0 marker 0x%1").arg(byte, 2, 16, QLatin1Char('0')));
}

// Objects, typed objects, ECMA and strict arrays: the values a reference may point at. Out of
// line, so that the scalars that make up most of a message keep readValue's frame small.
Q_NEVER_INLINE bool Amf0Private::readContainer(Amf0Marker marker, AmfValue &out) {
    if (!in.enter())
        return false;
    qsizetype slot = -1;
    if (eager) {
        slot = references.reserve();
        if (slot < 0)
            return false;
    } else if (!in.checkTable(++containers)) {
        return false;
    }
    const AmfByteReader::Weight start = in.total();
    // Each container is built in its place in `out`: nothing below touches it until it is done.
    bool ok = false;
    switch (marker) {
    case Amf0Marker::Object:
        ok = readProperties(detail::AmfValueAccess::object(out));
        break;
    case Amf0Marker::TypedObject: {
        AmfText className;
        ok = readText16(className) &&
             readProperties(detail::AmfValueAccess::typedObject(out, std::move(className)));
        break;
    }
    case Amf0Marker::EcmaArray: {
        // The count is only a hint (peers get it wrong): the end marker closes the array.
        quint32 count;
        ok = in.u32(count) && readProperties(detail::AmfValueAccess::ecmaArray(out, count));
        break;
    }
    default: {
        quint32 count;
        ok = in.u32(count) && in.checkCount(count, 1);
        if (ok && count > 0) {
            // A head start of up to 16 items, whatever the count says: the rest grows with what
            // really comes, so a false count costs no large allocation.
            AmfListFiller<AmfValueList> items(detail::AmfValueAccess::items(out),
                                              qMin<quint32>(count, 16));
            for (quint32 i = 0; ok && i < count; ++i)
                ok = readValue(items.next(count));
        } else if (ok) {
            detail::AmfValueAccess::items(out);
        }
        break;
    }
    }
    in.leave();
    if (ok && slot >= 0)
        references.finish(slot, start, out);
    return ok;
}

bool Amf0Private::readProperties(AmfPropertyList &list) {
    // Every property takes at least 3 bytes (name length and marker): a head start of up to 16
    // that the input could hold, as a command object's properties mostly fit.
    AmfListFiller<AmfPropertyList> props(list, qMin<qsizetype>(in.remaining() / 3, 16));
    for (;;) {
        quint16 n;
        if (!in.u16(n))
            return false;
        if (n == 0) {
            quint8 marker;
            if (!in.peek(marker))
                return false;
            if (marker == quint8(Amf0Marker::ObjectEnd)) {
                in.u8(marker);
                props.finish();
                return true;
            }
        }
        if (props.used() >= in.limits().maxElements)
            return in.fail(QStringLiteral("more than %1 properties").arg(in.limits().maxElements));
        AmfProperty &prop = props.next();
        if (!in.text(n, prop.name) || !readValue(prop.value))
            return false;
    }
}

} // namespace

Amf0Decoder::Amf0Decoder(const QByteArray &data, const AmfLimits &limits) {
    emplace<Amf0Private>(data, 0, data.size(), limits);
}

Amf0Decoder::Amf0Decoder(const QByteArray &data, qsizetype offset, qsizetype length,
                         const AmfLimits &limits) {
    emplace<Amf0Private>(data, offset, length, limits);
}

Amf0Decoder::Amf0Decoder(QByteArrayView data, const AmfLimits &limits) {
    emplace<Amf0Private>(data, limits);
}

std::optional<AmfText> Amf0Decoder::readUtf8() {
    auto *p = static_cast<Amf0Private *>(d);
    p->handedOut = true;
    std::optional<AmfText> text(std::in_place);
    if (p->in.failed() || !p->readText16(*text))
        text.reset();
    return text;
}

std::optional<AmfPropertyList> Amf0Decoder::readNamedAll() {
    return static_cast<Amf0Private *>(d)->readNamedAll();
}

std::optional<AmfValue> Amf0Decoder::decode(const QByteArray &data, QString *error,
                                            const AmfLimits &limits) {
    Amf0Private p(data, 0, data.size(), limits);
    return p.decodeWhole(error);
}

std::optional<AmfValueList> Amf0Decoder::decodeAll(const QByteArray &data, QString *error,
                                                   const AmfLimits &limits) {
    Amf0Private p(data, 0, data.size(), limits);
    std::optional<AmfValueList> values = p.readAll();
    if (!values && error)
        *error = p.in.error();
    return values;
}

// --- encoding ---

namespace {

using W = AmfByteWriter;

// Names are 16-bit counted; a longer one cannot be sent whole.
qsizetype keySize(const AmfText &name) {
    return qMin<qsizetype>(name.size(), 0xFFFF);
}

// Room to ask for a text of n bytes: short texts are copied in one fixed-size piece.
qsizetype textRoom(qsizetype n) {
    return qMax(n, AmfText::inlineCapacity);
}

// The first n bytes of the text.
char *putText(char *p, const AmfText &text, qsizetype n) {
    const char *bytes = text.utf8().data();
    if (n <= AmfText::inlineCapacity)
        std::memcpy(p, bytes, AmfText::inlineCapacity);
    else
        std::memcpy(p, bytes, size_t(n));
    return p + n;
}

char *putKey(char *p, const AmfText &name) {
    const qsizetype n = keySize(name);
    return putText(W::put16(p, quint16(n)), name, n);
}

void writeValue(W &w, const AmfValue &v, const AmfText *name = nullptr);

void writeProperties(W &w, const AmfValue &v) {
    for (const AmfProperty &p : v.properties())
        writeValue(w, p.value, &p.name);
    char *p = w.room(3);
    p = W::put16(p, 0);
    w.done(W::put8(p, quint8(Amf0Marker::ObjectEnd)));
}

// Room for the property name (when there is one) and n bytes of value, the name and the
// marker written: the value's first bytes go where the returned cursor points.
Q_ALWAYS_INLINE char *begin(W &w, const AmfText *name, qsizetype n, Amf0Marker marker) {
    if (!name)
        return W::put8(w.room(n), quint8(marker));
    char *p = w.room(2 + textRoom(keySize(*name)) + n);
    return W::put8(putKey(p, *name), quint8(marker));
}

// Writes the value, preceded by its property name when it has one: one room check for both.
void writeValue(W &w, const AmfValue &v, const AmfText *name) {
    using Type = AmfValue::Type;
    char *p = nullptr;
    switch (v.type()) {
    case Type::Undefined:
        p = begin(w, name, 1, Amf0Marker::Undefined);
        break;
    case Type::Null:
        p = begin(w, name, 1, Amf0Marker::Null);
        break;
    case Type::Unsupported:
        p = begin(w, name, 1, Amf0Marker::Unsupported);
        break;
    case Type::Boolean:
        p = begin(w, name, 2, Amf0Marker::Boolean);
        p = W::put8(p, v.toBool() ? 1 : 0);
        break;
    case Type::Number:
        p = begin(w, name, 9, Amf0Marker::Number);
        p = W::putDouble(p, v.toNumber());
        break;
    case Type::String: {
        const AmfText &text = v.text();
        const qsizetype n = text.size();
        if (n <= 0xFFFF) {
            p = begin(w, name, 3 + textRoom(n), Amf0Marker::String);
            p = W::put16(p, quint16(n));
        } else {
            p = begin(w, name, 5 + n, Amf0Marker::LongString);
            p = W::put32(p, quint32(n));
        }
        p = putText(p, text, n);
        break;
    }
    case Type::XmlDocument: {
        const AmfText &text = v.text();
        p = begin(w, name, 5 + textRoom(text.size()), Amf0Marker::XmlDocument);
        p = putText(W::put32(p, quint32(text.size())), text, text.size());
        break;
    }
    case Type::Date:
        p = begin(w, name, 11, Amf0Marker::Date);
        p = W::putDouble(p, v.dateMs());
        p = W::put16(p, quint16(v.dateTimezone()));
        break;
    case Type::Object:
        w.done(begin(w, name, 1, Amf0Marker::Object));
        writeProperties(w, v);
        return;
    case Type::TypedObject: {
        const AmfText &className = v.classNameText();
        p = begin(w, name, 3 + textRoom(keySize(className)), Amf0Marker::TypedObject);
        w.done(putKey(p, className));
        writeProperties(w, v);
        return;
    }
    case Type::EcmaArray:
        p = begin(w, name, 5, Amf0Marker::EcmaArray);
        w.done(W::put32(p, quint32(qBound<qint64>(0, v.countHint(), 0xFFFFFFFF))));
        writeProperties(w, v);
        return;
    case Type::StrictArray:
        p = begin(w, name, 5, Amf0Marker::StrictArray);
        w.done(W::put32(p, quint32(v.items().size())));
        for (const AmfValue &item : v.items())
            writeValue(w, item);
        return;
    case Type::ByteArray: {
        // AMF0 has no byte array: send it as one AMF3 value.
        const QByteArray bytes = v.toByteArray();
        p = begin(w, name, 6 + bytes.size(), Amf0Marker::AvmPlus);
        w.done(W::put8(p, 0x0C));
        w.need(4);
        w.u29(quint32(bytes.size()) << 1 | 1);
        w.bytes(bytes);
        return;
    }
    }
    w.done(p);
}

} // namespace

Amf0Encoder::Amf0Encoder() = default;
Amf0Encoder::~Amf0Encoder() = default;

void Amf0Encoder::write(const AmfValue &value) {
    AmfByteWriter w(m_buffer, m_pos, m_end);
    writeValue(w, value);
}

void Amf0Encoder::writeAll(const AmfValueList &values) {
    AmfByteWriter w(m_buffer, m_pos, m_end);
    for (const AmfValue &v : values)
        writeValue(w, v);
}

void Amf0Encoder::writeUtf8(const AmfText &text) {
    AmfByteWriter w(m_buffer, m_pos, m_end);
    w.done(putKey(w.room(2 + textRoom(keySize(text))), text));
}

qsizetype Amf0Encoder::size() const {
    return AmfByteWriter::written(m_buffer, m_pos);
}

QByteArray Amf0Encoder::data() const {
    return AmfByteWriter::copy(m_buffer, m_pos);
}

QByteArray Amf0Encoder::take() {
    return AmfByteWriter::take(m_buffer, m_pos, m_end);
}

QByteArray Amf0Encoder::encode(const AmfValue &value) {
    Amf0Encoder e;
    e.write(value);
    return e.take();
}

QByteArray Amf0Encoder::encodeAll(const AmfValueList &values) {
    Amf0Encoder e;
    e.writeAll(values);
    return e.take();
}

} // namespace rtmp
