/*
 * Fills the platform's seams with fakes and keeps a typed pointer to each, so a test drives the
 * same object that the code under test uses. Preference stores write to maps kept here, which
 * outlast the stores.
 */
#include "testplatform.h"

#include "fakedeviceservices.h"
#include "fakehttpclient.h"
#include "fakenetworkinformation.h"
#include "fakepermissions.h"
#include "manualclock.h"
#include "memorypreferencesstore.h"

TestPlatform::TestPlatform() {
    clock = manualClock = adopt(new ManualClock);
    http = fakeHttp = adopt(new FakeHttpClient);
    device = fakeDevice = adopt(new FakeDeviceServices);
    permissions = fakePermissions = adopt(new FakePermissions);
    network = fakeNetwork = adopt(new FakeNetworkInformation);
}

TestPlatform::~TestPlatform() {
    // Stores point into m_devices, which is destroyed before the base class, so they are closed
    // here first.
    closeAllPreferences();
}

MemoryPreferencesStore *TestPlatform::memoryStore(const QString &name) {
    // The cast holds because createPreferences() makes only this type.
    return static_cast<MemoryPreferencesStore *>(openPreferences(name));
}

std::unique_ptr<PreferencesStore> TestPlatform::createPreferences(const QString &name) {
    auto store = std::make_unique<MemoryPreferencesStore>(name, &m_devices[name]);
    store->setTextOnDevice(m_textOnDevice);
    return store;
}

std::unique_ptr<TestPlatform> makeTestPlatform() {
    return std::make_unique<TestPlatform>();
}
