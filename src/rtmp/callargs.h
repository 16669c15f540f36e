#pragma once

#include "amfvalue.h"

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
    // The elements of an array (strict, or ECMA by its indices) read as text() reads values;
    // a lone string gives a one-element list; anything else an empty list.
    QStringList texts(int index) const;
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
