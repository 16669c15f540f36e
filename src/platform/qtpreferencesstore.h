#pragma once

#include "preferencesstore.h"

#include <QVariantMap>

// The store on the device: an INI file "<name>.ini" in a directory, by default the
// application's data location. The values live in memory; sync() writes them all through a
// fresh QSettings, whose status then tells about that write alone (QSettings keeps the first
// error it ever met). An unreadable file reads as an empty store; a corrupt one too, and it is
// moved aside to "<name>.ini.corrupt" so that the next write starts a clean file.
class QtPreferencesStore : public PreferencesStore {
public:
    // An empty directory means QStandardPaths::AppDataLocation.
    explicit QtPreferencesStore(const QString &name, const QString &directory = QString());
    ~QtPreferencesStore() override;

    static QString defaultDirectory();
    QString fileName() const { return m_fileName; }

    QVariant value(const QString &key) const override;
    void setValue(const QString &key, const QVariant &value) override;
    bool contains(const QString &key) const override;
    bool sync() override;

private:
    void load();

    QString m_fileName;
    QVariantMap m_values;
};
