/*
 * Works on a copy of the device map taken at construction and writes it back only in sync(), so
 * changes not synced are lost with the store.
 */
#include "memorypreferencesstore.h"

MemoryPreferencesStore::MemoryPreferencesStore(const QString &name, QVariantMap *device)
    : PreferencesStore(name)
    , m_device(device ? device : &m_ownDevice)
    , m_memory(*m_device) {}

QVariant MemoryPreferencesStore::value(const QString &key) const {
    return m_memory.value(key);
}

void MemoryPreferencesStore::setValue(const QString &key, const QVariant &value) {
    m_memory.insert(key, value);
}

bool MemoryPreferencesStore::contains(const QString &key) const {
    return m_memory.contains(key);
}

bool MemoryPreferencesStore::sync() {
    ++m_syncCount;
    // The attempt is counted, but the device keeps its old contents.
    if (m_failWrites)
        return false;
    QVariantMap written = m_memory;
    if (m_textOnDevice) {
        for (auto it = written.begin(); it != written.end(); ++it) {
            // A null value stays null instead of becoming an empty string.
            if (!it->isNull())
                *it = it->toString();
        }
    }
    *m_device = written;
    return true;
}
