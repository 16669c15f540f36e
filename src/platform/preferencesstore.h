#pragma once

#include <QString>
#include <QVariant>

// A named store of values kept on the device. Changes live in memory until sync() writes them;
// a failed write keeps them in memory, so later reads in the same process still see them.
// Values written as Booleans may come back as the texts "true"/"false" after a restart: read
// them with QVariant::toBool().
class PreferencesStore {
public:
    explicit PreferencesStore(const QString &name)
        : m_name(name) {}
    virtual ~PreferencesStore() = default;
    PreferencesStore(const PreferencesStore &) = delete;
    PreferencesStore &operator=(const PreferencesStore &) = delete;

    QString name() const { return m_name; }

    virtual QVariant value(const QString &key) const = 0;
    virtual void setValue(const QString &key, const QVariant &value) = 0;
    virtual bool contains(const QString &key) const = 0;
    // Absent, or present with a null value.
    bool isNull(const QString &key) const;

    // Writes the store to the device now; false when the write failed.
    virtual bool sync() = 0;

private:
    QString m_name;
};
