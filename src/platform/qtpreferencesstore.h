#pragma once

#include "preferencesstore.h"

#include <memory>

class QSettings;

// The store on the device: an INI file "<name>.ini" in a directory, by default the
// application's data location. An unreadable or corrupt file reads as an empty store.
class QtPreferencesStore : public PreferencesStore
{
public:
    // An empty directory means QStandardPaths::AppDataLocation.
    explicit QtPreferencesStore(const QString &name, const QString &directory = QString());
    ~QtPreferencesStore() override;

    static QString defaultDirectory();
    QString fileName() const;

    QVariant value(const QString &key) const override;
    void setValue(const QString &key, const QVariant &value) override;
    bool contains(const QString &key) const override;
    bool sync() override;

private:
    std::unique_ptr<QSettings> m_settings;
};
