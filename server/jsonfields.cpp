#include "jsonfields.h"

#include <QJsonDocument>
#include <QJsonParseError>
#include <QList>
#include <QSet>

#include <cmath>

namespace devserver {
namespace {

// A JSON string token from its opening quote, unescaped enough to compare keys; `at` ends
// past the closing quote. False on an escaped NUL.
bool readString(const QByteArray &raw, qsizetype &at, QString *out) {
    QByteArray plain;
    QString text;
    ++at; // opening quote
    while (at < raw.size() && raw.at(at) != '"') {
        if (raw.at(at) != '\\') {
            plain += raw.at(at++);
            continue;
        }
        text += QString::fromUtf8(plain);
        plain.clear();
        const char kind = at + 1 < raw.size() ? raw.at(at + 1) : '\0';
        if (kind == 'u' && at + 6 <= raw.size()) {
            bool ok = false;
            const ushort unit = raw.mid(at + 2, 4).toUShort(&ok, 16);
            if (ok && unit == 0)
                return false;
            text += QChar(unit);
            at += 6;
        } else {
            text += QLatin1Char(kind);
            at += 2;
        }
    }
    text += QString::fromUtf8(plain);
    ++at; // closing quote
    *out = text;
    return true;
}

// What a JSON parser takes without a word but a reader of the request should not: a key twice
// in one object (which one counts?) and an escaped NUL inside a string.
QString ambiguity(const QByteArray &raw) {
    struct Frame {
        bool object = false;
        bool expectKey = false;
        QSet<QString> keys;
    };
    QList<Frame> stack;
    qsizetype at = 0;
    while (at < raw.size()) {
        const char c = raw.at(at);
        if (c == '"') {
            QString text;
            if (!readString(raw, at, &text))
                return QStringLiteral("a string holds \\u0000");
            if (!stack.isEmpty() && stack.last().object && stack.last().expectKey) {
                if (stack.last().keys.contains(text))
                    return QStringLiteral("the key \"%1\" comes twice").arg(text.left(40));
                stack.last().keys.insert(text);
                stack.last().expectKey = false;
            }
            continue;
        }
        if (c == '{')
            stack.append({true, true, {}});
        else if (c == '[')
            stack.append({false, false, {}});
        else if ((c == '}' || c == ']') && !stack.isEmpty())
            stack.removeLast();
        else if (c == ',' && !stack.isEmpty() && stack.last().object)
            stack.last().expectKey = true;
        ++at;
    }
    return {};
}

} // namespace

std::optional<QJsonObject> JsonFields::parseObject(const QByteArray &raw, QString *error) {
    if (raw.contains('\0')) {
        *error = QStringLiteral("the body holds a NUL byte");
        return std::nullopt;
    }
    if (raw.trimmed().isEmpty())
        return QJsonObject();
    QJsonParseError parse;
    const QJsonDocument doc = QJsonDocument::fromJson(raw, &parse);
    if (parse.error != QJsonParseError::NoError) {
        *error = QStringLiteral("the body is no JSON: %1 at byte %2")
                     .arg(parse.errorString())
                     .arg(parse.offset);
        return std::nullopt;
    }
    if (!doc.isObject()) {
        *error = QStringLiteral("the body must be a JSON object");
        return std::nullopt;
    }
    const QString problem = ambiguity(raw);
    if (!problem.isEmpty()) {
        *error = QStringLiteral("the body is refused: %1").arg(problem);
        return std::nullopt;
    }
    return doc.object();
}

bool JsonFields::has(const char *name) const {
    return m_object.contains(QLatin1String(name));
}

// Later failures leave the first message in place, so error() follows the order of the getter
// calls, not that of the fields in the body.
void JsonFields::failed(const QString &why) {
    if (m_error.isEmpty())
        m_error = why;
}

qint64 JsonFields::integer(const char *name, qint64 min, qint64 max, qint64 fallback) {
    const QJsonValue value = m_object.value(QLatin1String(name));
    // An explicit null is not undefined: it goes on to the type test and is refused.
    if (value.isUndefined())
        return fallback;
    const double number = value.toDouble();
    if (!value.isDouble() || !std::isfinite(number) || number != std::floor(number) ||
        number < double(min) || number > double(max)) {
        failed(QStringLiteral("\"%1\" must be a whole number from %2 to %3")
                   .arg(QLatin1String(name))
                   .arg(min)
                   .arg(max));
        return fallback;
    }
    return qint64(number);
}

bool JsonFields::boolean(const char *name, bool fallback) {
    const QJsonValue value = m_object.value(QLatin1String(name));
    if (value.isUndefined())
        return fallback;
    if (!value.isBool()) {
        failed(QStringLiteral("\"%1\" must be true or false").arg(QLatin1String(name)));
        return fallback;
    }
    return value.toBool();
}

QString JsonFields::text(const char *name, int maxLength, const QString &fallback) {
    const QJsonValue value = m_object.value(QLatin1String(name));
    if (value.isUndefined())
        return fallback;
    if (!value.isString() || value.toString().size() > maxLength) {
        failed(QStringLiteral("\"%1\" must be text of at most %2 characters")
                   .arg(QLatin1String(name))
                   .arg(maxLength));
        return fallback;
    }
    return value.toString();
}

} // namespace devserver
