#pragma once

#include "settings.h"

#include <QString>

#include <map>
#include <memory>
#include <vector>

class Clock;
class DeviceServices;
class HttpClient;
class NetworkInformation;
class Permissions;
class PreferencesStore;

// Everything the app needs from the device, in one argument. The platform owns every seam.
class Platform {
public:
    Platform();
    virtual ~Platform();
    Platform(const Platform &) = delete;
    Platform &operator=(const Platform &) = delete;

    Settings settings;
    Clock *clock = nullptr;
    HttpClient *http = nullptr;
    DeviceServices *device = nullptr;
    Permissions *permissions = nullptr;
    NetworkInformation *network = nullptr;

    // Opens (or creates) the named store; the same name gives the same store. Owned here.
    PreferencesStore *openPreferences(const QString &name);

protected:
    // Forgets every open store, so that the next open reads the device again.
    void closeAllPreferences();
    virtual std::unique_ptr<PreferencesStore> createPreferences(const QString &name) = 0;
    // Takes ownership of a seam object (deleted in reverse order of adoption).
    template <typename T> T *adopt(T *object) {
        m_owned.emplace_back(object);
        return object;
    }

private:
    std::vector<std::unique_ptr<QObject>> m_owned;
    std::map<QString, std::unique_ptr<PreferencesStore>> m_stores;
};

// The real seams for this build (desktop or Android), set up from the given settings; the
// extra CA of the settings is already added to the HTTP client. preferencesDirectory overrides
// where stores live (empty: the application data location).
std::unique_ptr<Platform> makePlatform(const Settings &settings,
                                       const QString &preferencesDirectory = QString());
