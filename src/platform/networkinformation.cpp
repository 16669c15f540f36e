/*
 * Passes the parent to QObject; listing interfaces and noticing changes are left to subclasses.
 */
#include "networkinformation.h"

NetworkInformation::NetworkInformation(QObject *parent)
    : QObject(parent) {}
