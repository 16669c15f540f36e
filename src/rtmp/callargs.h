#pragma once

#include "amfvalue.h"
#include "callfields.h"

#include <QList>
#include <QStringList>

namespace rtmp {

// The arguments of a server's call, read tolerantly: a missing or mistyped argument reads as
// the empty text, the empty list or false, never a crash.
class CallArgs {
public:
    CallArgs() = default;
    explicit CallArgs(const QList<AmfValue> &values)
        : m_values(values) {}

    int count() const { return int(m_values.size()); }
    const QList<AmfValue> &values() const { return m_values; }
    AmfValue value(int index) const;

    // A string as it is; a number in its shortest decimal form; a boolean as "true"/"false";
    // anything else "".
    QString text(int index) const;
    // The elements of an array, walked as CallFields walks them (strict, or ECMA by its index
    // keys, up to a gap), read as text() reads values; a lone string gives a one-element list;
    // anything else an empty list.
    QStringList texts(int index) const;
    // An argument read as a field of the table in callfields.h: bounded, or nothing.
    std::optional<QString> field(int index, CallField kind) const {
        return CallFields::read(value(index), kind);
    }
    // The leading elements of an array argument, each read as its field (CallFields::leading).
    std::optional<QStringList> fields(int index, std::initializer_list<CallField> kinds) const {
        return CallFields::leading(value(index), kinds);
    }
    // A boolean as it is; a number is true unless 0; the string "true" is true; else false.
    bool boolean(int index) const;
    double number(int index, double fallback = 0) const;

    // Texts of a single value, the rules of text() and texts().
    static QString textOf(const AmfValue &value);
    static QStringList textsOf(const AmfValue &value);

private:
    QList<AmfValue> m_values;
};

} // namespace rtmp
