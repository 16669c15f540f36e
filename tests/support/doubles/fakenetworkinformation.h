/*
 * Serves network state from plain members that the test sets, and reports a change only when told
 * to.
 */
#pragma once

#include "networkinformation.h"

// Test double: the test sets the interfaces and emits changes.
class FakeNetworkInformation : public NetworkInformation {
    Q_OBJECT
public:
    explicit FakeNetworkInformation(QObject *parent = nullptr);

    bool isSupported() const override { return m_supported; }
    QList<NetworkInterfaceInfo> interfaces() const override { return m_interfaces; }

    void setSupported(bool on) { m_supported = on; }
    // Replaces the list silently; listeners hear of it only through simulateChange().
    void setInterfaces(const QList<NetworkInterfaceInfo> &list) { m_interfaces = list; }
    void simulateChange() { emit changed(); }

private:
    bool m_supported = true;
    QList<NetworkInterfaceInfo> m_interfaces;
};
