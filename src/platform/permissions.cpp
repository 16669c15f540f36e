/*
 * Answers whether a capability exists by passing each kind to its own virtual query; a value
 * outside the enumeration gives false.
 */
#include "permissions.h"

Permissions::Permissions(QObject *parent)
    : QObject(parent) {}

bool Permissions::has(Kind kind) const {
    switch (kind) {
    case Kind::Camera:
        return hasCamera();
    case Kind::Microphone:
        return hasMicrophone();
    case Kind::Gallery:
        return hasGallery();
    }
    return false;
}
