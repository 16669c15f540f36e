#pragma once

#include "permissions.h"

// Android runtime permissions through Qt's private permission calls (QPermission arrives only
// in Qt 6.5); capabilities from the package manager's system features.
class AndroidPermissions : public Permissions {
    Q_OBJECT
public:
    explicit AndroidPermissions(QObject *parent = nullptr);

    bool hasCamera() const override;
    bool hasMicrophone() const override;
    bool hasGallery() const override { return true; }
    Status status(Kind kind) const override;
    bool request(Kind kind) override;
};
