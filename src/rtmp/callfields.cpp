#include "callfields.h"

#include <cmath>

namespace rtmp {

namespace {

bool acceptsNumber(CallField field) {
    return field == CallField::Id || field == CallField::Age;
}

bool cutsLonger(CallField field) {
    return field == CallField::Age || field == CallField::Line || field == CallField::PrivateLine ||
           field == CallField::Text;
}

// Ids and ages are whole numbers, shown as their digits; a fraction as the server sent it.
QString numberText(double n) {
    if (!std::isfinite(n))
        return QString();
    if (n == std::trunc(n) && std::fabs(n) < 1e15)
        return QString::number(static_cast<qint64>(n));
    return QString::number(n, 'g', 15);
}

// The index a property name stands for, or -1: "0", "1", ..., "10" (no sign, no leading zero).
qsizetype indexOf(QByteArrayView name, qsizetype count) {
    if (name.isEmpty() || name.size() > 10 || (name.size() > 1 && name.front() == '0'))
        return -1;
    qsizetype value = 0;
    for (const char c : name) {
        if (c < '0' || c > '9')
            return -1;
        value = value * 10 + (c - '0');
    }
    return value < count ? value : -1;
}

} // namespace

QString CallFields::boundedText(QByteArrayView utf8, qsizetype maxChars, bool *longer) {
    // A UTF-16 character takes at most 3 bytes of UTF-8 (a pair 4 for two): this many bytes hold
    // more than maxChars characters whenever the text has more, with room for one character cut
    // in the middle.
    const qsizetype wanted = 3 * maxChars + 4;
    const bool cutBytes = utf8.size() > wanted;
    QString text = QString::fromUtf8(cutBytes ? utf8.first(wanted) : utf8);
    const bool more = cutBytes || text.size() > maxChars;
    if (text.size() > maxChars) {
        text.truncate(maxChars);
        if (!text.isEmpty() && text.back().isHighSurrogate())
            text.chop(1);
    }
    if (longer)
        *longer = more;
    return text;
}

std::optional<QString> CallFields::read(const AmfValue &value, CallField field) {
    if (field == CallField::Unread)
        return QString();
    if (value.isString()) {
        bool longer = false;
        QString text = boundedText(value.toUtf8(), cap(field), &longer);
        if (longer && !cutsLonger(field))
            return std::nullopt;
        return text;
    }
    if (!acceptsNumber(field))
        return std::nullopt;
    const QString text = value.isNumber() ? numberText(value.toNumber()) : QString();
    if (text.size() <= cap(field))
        return text;
    return cutsLonger(field) ? text.left(cap(field)) : std::optional<QString>();
}

std::optional<QStringList> CallFields::leading(const AmfValue &array, const CallField *fields,
                                               qsizetype count) {
    QStringList out;
    out.reserve(count);
    const CallField *field = fields;
    elements(array, count, [&](const AmfValue &element) {
        std::optional<QString> text = read(element, *field++);
        if (text)
            out.append(std::move(*text));
        return text.has_value();
    });
    if (out.size() != count)
        return std::nullopt;
    return out;
}

void CallFields::ecmaIndexes(AmfProperties properties, const AmfValue **cells, qsizetype count) {
    qsizetype found = 0;
    for (const AmfProperty &property : properties) {
        const qsizetype i = indexOf(property.name.utf8(), count);
        if (i < 0 || cells[i])
            continue;
        cells[i] = &property.value;
        if (++found == count)
            return;
    }
}

} // namespace rtmp
