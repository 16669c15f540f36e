/*
 * Reads an admin request body in two steps: parseObject() turns the bytes into one JSON object,
 * then the typed getters take fields from it. A getter never stops the caller; on a bad field it
 * notes the error and returns the fallback, so ok() has to be checked after the last getter and
 * before the values are used.
 */
#include "jsonfields.h"

#include <QJsonDocument>
#include <QJsonParseError>

#include <cmath>

namespace devserver {

std::optional<QJsonObject> JsonFields::parseObject(const QByteArray &raw, QString *error) {
    if (raw.contains('\0')) {
        *error = QStringLiteral("the body holds a NUL byte");
        return std::nullopt;
    }
    // The JSON parser reports an error for blank input, so this case is settled before it.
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
