/*
 * Treats an absent key and a stored null value alike.
 */
#include "preferencesstore.h"

bool PreferencesStore::isNull(const QString &key) const {
    return !contains(key) || value(key).isNull();
}
