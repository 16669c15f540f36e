#include "callargs.h"

#include <QLocale>

#include <limits>

namespace rtmp {

AmfValue CallArgs::value(int index) const {
    // Out of range, even negative, QList::value() gives a default AmfValue, which is undefined, so
    // the other readers need no bounds check.
    return m_values.value(index);
}

QString CallArgs::textOf(const AmfValue &value) {
    switch (value.type()) {
    case AmfValue::Type::String:
        return value.toString();
    case AmfValue::Type::Number:
        return QString::number(value.toNumber(), 'g', QLocale::FloatingPointShortest);
    case AmfValue::Type::Boolean:
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    default:
        return {};
    }
}

QStringList CallArgs::textsOf(const AmfValue &value) {
    QStringList out;
    if (value.isString()) {
        out.append(value.toString());
        return out;
    }
    CallFields::elements(value, std::numeric_limits<qsizetype>::max(),
                         [&out](const AmfValue &item) {
                             out.append(textOf(item));
                             return true;
                         });
    return out;
}

QString CallArgs::text(int index) const {
    return textOf(value(index));
}

QStringList CallArgs::texts(int index) const {
    return textsOf(value(index));
}

bool CallArgs::boolean(int index) const {
    const AmfValue v = value(index);
    if (v.isBool())
        return v.toBool();
    if (v.isNumber())
        return v.toNumber() != 0;
    // The match is exact: "True" and "1" read as false.
    return v.isString() && v.toString() == QLatin1String("true");
}

double CallArgs::number(int index, double fallback) const {
    return value(index).toNumber(fallback);
}

} // namespace rtmp
