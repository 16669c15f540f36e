/*
 * Hands the parent to QObject; browsing itself is left to subclasses.
 */
#include "photogallery.h"

PhotoGallery::PhotoGallery(QObject *parent)
    : QObject(parent) {}
