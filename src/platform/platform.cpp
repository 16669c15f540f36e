/*
 * Builds the set of device services and shares preference stores by name. The QtPlatform
 * constructor creates each service and adopts it, so the raw pointers in Platform stay valid until
 * destruction. A store is created through createPreferences() on the first request for its name
 * and then reused.
 */
#include "platform.h"

#include "desktopdeviceservices.h"
#include "desktoppermissions.h"
#include "platformlog.h"
#include "preferencesstore.h"
#include "qthttpclient.h"
#include "qtnetworkinformation.h"
#include "qtpreferencesstore.h"
#include "systemclock.h"

#ifdef ZORVEL_ANDROID
#include "android/androiddeviceservices.h"
#include "android/androidpermissions.h"
#endif

Platform::Platform() = default;

// Services are deleted from last adopted to first, so the HTTP client and the network information
// go before the clock they were given. Clearing the vector in one go would promise no such order.
Platform::~Platform() {
    m_stores.clear();
    while (!m_owned.empty())
        m_owned.pop_back();
}

PreferencesStore *Platform::openPreferences(const QString &name) {
    auto found = m_stores.find(name);
    if (found == m_stores.end())
        found = m_stores.emplace(name, createPreferences(name)).first;
    return found->second.get();
}

// Pointers returned earlier by openPreferences() dangle after this, so callers must open their
// stores again.
void Platform::closeAllPreferences() {
    m_stores.clear();
}

namespace {

class QtPlatform : public Platform {
public:
    QtPlatform(const Settings &s, const QString &preferencesDirectory)
        : m_preferencesDirectory(preferencesDirectory) {
        settings = s;
        // The clock comes first because the HTTP client and the network information both take it.
        clock = adopt(new SystemClock);
        auto *client = adopt(new QtHttpClient(clock));
        if (!settings.caFile().isEmpty())
            client->addCaCertificateFile(settings.caFile());
        client->setWebOrigin(settings.baseUrl());
        http = client;
#ifdef ZORVEL_ANDROID
        device = adopt(new AndroidDeviceServices);
        permissions = adopt(new AndroidPermissions);
#else
        device = adopt(new DesktopDeviceServices);
        permissions = adopt(
            new DesktopPermissions(settings.cameraSource() == Settings::CameraSource::Synthetic));
#endif
        network = adopt(new QtNetworkInformation(clock));
    }

protected:
    std::unique_ptr<PreferencesStore> createPreferences(const QString &name) override {
        return std::make_unique<QtPreferencesStore>(name, m_preferencesDirectory);
    }

private:
    QString m_preferencesDirectory;
};

} // namespace

std::unique_ptr<Platform> makePlatform(const Settings &settings,
                                       const QString &preferencesDirectory) {
    return std::make_unique<QtPlatform>(settings, preferencesDirectory);
}
