/*
 * Holds only the constructor, which hands the parent to the base.
 */
#include "fakenetworkinformation.h"

FakeNetworkInformation::FakeNetworkInformation(QObject *parent)
    : NetworkInformation(parent) {}
