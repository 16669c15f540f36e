/*
 * Keeps preferences in a map that is filled once from an INI file and written back by sync().
 * value(), setValue() and contains() touch only the map, so changes are lost if the store is
 * destroyed before sync().
 */
#include "qtpreferencesstore.h"

#include "platformlog.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QStandardPaths>

QtPreferencesStore::QtPreferencesStore(const QString &name, const QString &directory)
    : PreferencesStore(name) {
    const QString dir = directory.isEmpty() ? defaultDirectory() : directory;
    if (!QDir().mkpath(dir))
        qCWarning(lcPlatform) << "cannot create the preferences directory" << dir;
    m_fileName = QDir(dir).filePath(name + QStringLiteral(".ini"));
    load();
}

QtPreferencesStore::~QtPreferencesStore() = default;

QString QtPreferencesStore::defaultDirectory() {
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
}

void QtPreferencesStore::load() {
    QSettings settings(m_fileName, QSettings::IniFormat);
    switch (settings.status()) {
    case QSettings::NoError:
        break;
    case QSettings::AccessError:
        qCWarning(lcPlatform) << "preferences file" << m_fileName << "cannot be read";
        return;
    case QSettings::FormatError: {
        qCWarning(lcPlatform) << "preferences file" << m_fileName << "is corrupt; starting empty";
        const QString aside = m_fileName + QStringLiteral(".corrupt");
        // QFile::rename() does not overwrite, so an earlier copy has to go first.
        QFile::remove(aside);
        // Left in place, the corrupt file would give the QSettings in sync() a format error too,
        // and writes would keep failing.
        if (!QFile::rename(m_fileName, aside))
            QFile::remove(m_fileName);
        return;
    }
    }
    const QStringList keys = settings.allKeys();
    for (const QString &key : keys)
        m_values.insert(key, settings.value(key));
}

QVariant QtPreferencesStore::value(const QString &key) const {
    // An absent key gives an invalid QVariant, which also counts as null; contains() tells it from
    // a stored null.
    return m_values.value(key);
}

void QtPreferencesStore::setValue(const QString &key, const QVariant &value) {
    m_values.insert(key, value);
}

bool QtPreferencesStore::contains(const QString &key) const {
    return m_values.contains(key);
}

bool QtPreferencesStore::sync() {
    QSettings settings(m_fileName, QSettings::IniFormat);
    // Writes every value, changed or not. Keys found only in the file stay there, since nothing is
    // removed.
    for (auto it = m_values.cbegin(); it != m_values.cend(); ++it)
        settings.setValue(it.key(), it.value());
    // Forces the write now, so that the status read next includes its outcome.
    settings.sync();
    const QSettings::Status status = settings.status();
    if (status != QSettings::NoError) {
        qCWarning(lcPlatform) << "preferences write to" << m_fileName << "failed, status" << status;
        return false;
    }
    return true;
}
