#pragma once

#include <QList>
#include <QObject>
#include <QString>

struct NetworkInterfaceInfo {
    QString name;
    // Empty when the interface has none (loopback, tunnels).
    QString hardwareAddress;
    bool operator==(const NetworkInterfaceInfo &) const = default;
};

// The device's network interfaces and a notification when they change.
class NetworkInformation : public QObject {
    Q_OBJECT
public:
    explicit NetworkInformation(QObject *parent = nullptr);

    // Whether the device reports network information at all.
    virtual bool isSupported() const = 0;
    virtual QList<NetworkInterfaceInfo> interfaces() const = 0;

signals:
    void changed();
};
