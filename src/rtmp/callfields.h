#pragma once

#include "amfvalue.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVarLengthArray>

#include <initializer_list>
#include <optional>

namespace rtmp {

// What one field of a server's call may be. Every callback reads its fields through
// CallFields, so that each is bounded by the same table before anything stores or converts it:
// a text longer than its field's cap is converted only as far as the cap (the rest of its UTF-8
// is never read) and then either cut (what is only shown: lines, ages) or refused with the whole
// call (what names someone or something: nothing longer is a user's, a status or a room).
enum class CallField : quint8 {
    Id,          // a user's id: text or number, anything else reads as empty; refused past the cap
    Nick,        // text; refused past the cap
    Status,      // a status code, text; refused past the cap
    Age,         // text or number, anything else reads as empty; refused past the cap
    Room,        // a room name, text; refused past the cap
    Line,        // a public line or notice (HTML), text; cut at the cap
    PrivateLine, // a private line (HTML), text; cut at the cap
    Text,        // any other text the client shows (ban times and reasons), text; cut at the cap
    Unread,      // an element the client never reads: anything, read as empty
};

class CallFields {
public:
    // The most UTF-16 characters a field keeps.
    static constexpr qsizetype cap(CallField field) {
        switch (field) {
        case CallField::Id:
            return 32;
        case CallField::Nick:
            return 64;
        case CallField::Status:
            return 16;
        case CallField::Age:
            return 16;
        case CallField::Room:
            return 200;
        case CallField::Line:
            return 8192;
        case CallField::PrivateLine:
            return 2048;
        case CallField::Text:
            return 1024;
        case CallField::Unread:
            return 0;
        }
        return 0;
    }

    // One value read as `field`: nothing when it has the wrong kind or is refused.
    static std::optional<QString> read(const AmfValue &value, CallField field);

    // The first fields.size() elements of an array, each read as its field: a strict array by
    // position, an ECMA array by its index keys "0", "1", ... (in any order; the first of a
    // repeated key counts). Nothing when the value is no array or an element is missing,
    // mistyped or refused. Elements after them are never looked at.
    static std::optional<QStringList> leading(const AmfValue &array, const CallField *fields,
                                              qsizetype count);
    static std::optional<QStringList> leading(const AmfValue &array,
                                              std::initializer_list<CallField> fields) {
        return leading(array, fields.begin(), qsizetype(fields.size()));
    }
    static std::optional<QStringList> leading(const AmfValue &array,
                                              const QList<CallField> &fields) {
        return leading(array, fields.constData(), fields.size());
    }

    // Calls visit(element) for elements 0, 1, ... of a strict or ECMA array (ECMA by its index
    // keys) in index order, until a gap, `max` elements, or visit returning false.
    template <typename Visit>
    static void elements(const AmfValue &array, qsizetype max, Visit visit) {
        if (array.isStrictArray()) {
            const AmfItems items = array.items();
            const qsizetype n = qMin(items.size(), max);
            for (qsizetype i = 0; i < n && visit(items.at(i)); ++i) {
            }
        } else if (array.isEcmaArray()) {
            QVarLengthArray<const AmfValue *, 16> cells(qMin(array.size(), max), nullptr);
            ecmaIndexes(array.properties(), cells.data(), cells.size());
            for (const AmfValue *slot : cells) {
                if (!slot || !visit(*slot))
                    return;
            }
        }
    }

    // At most maxChars UTF-16 characters of UTF-8 text, converting no more of it than that
    // needs; `longer` tells whether the text had more. A surrogate pair is never split.
    static QString boundedText(QByteArrayView utf8, qsizetype maxChars, bool *longer = nullptr);

private:
    // Points cells[i] at the first property named i (canonical decimal), for i < count: one
    // pass, whatever the order of the keys.
    static void ecmaIndexes(AmfProperties properties, const AmfValue **cells, qsizetype count);
};

} // namespace rtmp
