#pragma once

#include <QObject>

// Device permissions for the camera, the microphone and gallery browsing.
class Permissions : public QObject {
    Q_OBJECT
public:
    enum class Kind { Camera, Microphone, Gallery };
    Q_ENUM(Kind)
    enum class Status { Granted, Denied, Undetermined };
    Q_ENUM(Status)

    explicit Permissions(QObject *parent = nullptr);

    // Whether the capability exists on this device at all.
    virtual bool hasCamera() const = 0;
    virtual bool hasMicrophone() const = 0;
    virtual bool hasGallery() const = 0;
    bool has(Kind kind) const;

    virtual Status status(Kind kind) const = 0;

    // Asks the user (or the system) for access. Returns false when the request could not be
    // made; otherwise requestFinished() follows later, never inside this call.
    virtual bool request(Kind kind) = 0;

signals:
    void requestFinished(Permissions::Kind kind, bool granted);
};
