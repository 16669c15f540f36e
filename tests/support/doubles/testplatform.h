#pragma once

#include "platform.h"

#include <QVariantMap>

#include <map>

class FakeDeviceServices;
class FakeHttpClient;
class FakeNetworkInformation;
class FakePermissions;
class ManualClock;
class MemoryPreferencesStore;

// All seams as test doubles, with typed access to each.
class TestPlatform : public Platform {
public:
    TestPlatform();
    ~TestPlatform() override;

    ManualClock *manualClock = nullptr;
    FakeHttpClient *fakeHttp = nullptr;
    FakeDeviceServices *fakeDevice = nullptr;
    FakePermissions *fakePermissions = nullptr;
    FakeNetworkInformation *fakeNetwork = nullptr;

    // The store opened under that name (opening it if needed).
    MemoryPreferencesStore *memoryStore(const QString &name);
    // The "device" contents of a store: seed it before opening, or inspect what was written.
    QVariantMap &deviceContents(const QString &name) { return m_devices[name]; }
    // Closes the open stores as a restart would: the next open reads what was synced.
    void restartPreferences() { closeAllPreferences(); }
    // Makes stores written to the device read back the way the INI store does after a
    // restart: every value as text ("true"/"false" for Booleans).
    void setTextOnDevice(bool on) { m_textOnDevice = on; }

protected:
    std::unique_ptr<PreferencesStore> createPreferences(const QString &name) override;

private:
    std::map<QString, QVariantMap> m_devices; // stable addresses: stores point into it
    bool m_textOnDevice = false;
};

std::unique_ptr<TestPlatform> makeTestPlatform();
