#pragma once

#include "preferencesstore.h"

#include <QVariantMap>

// Test double: the "device" is a map (owned by the caller so that it outlives a store, which
// lets a test reopen it as after a restart). Writes can be told to fail.
class MemoryPreferencesStore : public PreferencesStore {
public:
    // device may be null: then the store keeps its own device map.
    explicit MemoryPreferencesStore(const QString &name, QVariantMap *device = nullptr);

    QVariant value(const QString &key) const override;
    void setValue(const QString &key, const QVariant &value) override;
    bool contains(const QString &key) const override;
    bool sync() override;

    // Writes every value to the device as text, the way the INI file keeps it.
    void setTextOnDevice(bool on) { m_textOnDevice = on; }
    void setFailWrites(bool fail) { m_failWrites = fail; }
    bool failWrites() const { return m_failWrites; }
    int syncCount() const { return m_syncCount; }
    // What the last successful sync wrote.
    QVariantMap deviceContents() const { return *m_device; }

private:
    QVariantMap m_ownDevice;
    QVariantMap *m_device;
    QVariantMap m_memory;
    bool m_failWrites = false;
    bool m_textOnDevice = false;
    int m_syncCount = 0;
};
