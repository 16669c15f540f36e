#pragma once

#include "chatmodule.h"

class opzioniDevices;

// Plugs the options screen into the chat screen's menu.
class optionsModule : public chatModule {
public:
    // devices: what the screen switches on the device side; not owned, outlives the module.
    explicit optionsModule(opzioniDevices &devices)
        : m_devices(devices) {}

    QObject *newPanel(chatPanelKind kind, sfondochat &chat) override;
    QUrl panelDesign(chatPanelKind kind) const override;

private:
    opzioniDevices &m_devices;
};
