#pragma once

#include <QJsonObject>
#include <QString>

#include <optional>

namespace devserver {

// The fields of an admin request body, read strictly: a field that is there has the type and
// range asked for, or the first one that does not is named in error(). Absent fields take
// their fallback.
class JsonFields {
public:
    // One JSON object and nothing after it (whitespace aside); an empty body is an empty
    // object. Nothing, with *error, for anything else.
    static std::optional<QJsonObject> parseObject(const QByteArray &raw, QString *error);

    explicit JsonFields(const QJsonObject &object)
        : m_object(object) {}

    const QJsonObject &object() const { return m_object; }
    bool has(const char *name) const;
    // A whole number from min to max (1e308, "60" and 2.5 are none).
    qint64 integer(const char *name, qint64 min, qint64 max, qint64 fallback);
    bool boolean(const char *name, bool fallback);
    // Text of at most maxLength UTF-16 units.
    QString text(const char *name, int maxLength, const QString &fallback = {});

    bool ok() const { return m_error.isEmpty(); }
    QString error() const { return m_error; }

private:
    void failed(const QString &why);

    QJsonObject m_object;
    QString m_error;
};

} // namespace devserver
