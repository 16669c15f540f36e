#include "qtpreferencesstore.h"

#include "platformlog.h"

#include <QDir>
#include <QSettings>
#include <QStandardPaths>

QtPreferencesStore::QtPreferencesStore(const QString &name, const QString &directory)
    : PreferencesStore(name)
{
    const QString dir = directory.isEmpty() ? defaultDirectory() : directory;
    if (!QDir().mkpath(dir))
        qCWarning(lcPlatform) << "cannot create the preferences directory" << dir;
    m_settings = std::make_unique<QSettings>(QDir(dir).filePath(name + QStringLiteral(".ini")),
                                             QSettings::IniFormat);
    // An unreadable or corrupt file leaves an empty store; that is all the app needs.
    if (m_settings->status() != QSettings::NoError)
        qCWarning(lcPlatform) << "preferences file" << fileName()
                              << "could not be read, status" << m_settings->status();
}

QtPreferencesStore::~QtPreferencesStore() = default;

QString QtPreferencesStore::defaultDirectory()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
}

QString QtPreferencesStore::fileName() const { return m_settings->fileName(); }

QVariant QtPreferencesStore::value(const QString &key) const { return m_settings->value(key); }

void QtPreferencesStore::setValue(const QString &key, const QVariant &value)
{
    m_settings->setValue(key, value);
}

bool QtPreferencesStore::contains(const QString &key) const { return m_settings->contains(key); }

bool QtPreferencesStore::sync()
{
    m_settings->sync();
    const QSettings::Status status = m_settings->status();
    if (status != QSettings::NoError) {
        qCWarning(lcPlatform) << "preferences write to" << fileName() << "failed, status"
                              << status;
        return false;
    }
    return true;
}
