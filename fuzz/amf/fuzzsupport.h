#pragma once

#include "amflimits.h"
#include "amfvalue.h"

#include <QByteArray>

#include <cstdio>
#include <cstdlib>
#include <limits>

// Tighter than the defaults so that runs reach the limits often and stay small.
inline rtmp::AmfLimits fuzzLimits() {
    rtmp::AmfLimits limits;
    limits.maxStringBytes = 1 << 16;
    limits.maxElements = 4096;
    limits.maxTotalValues = 1 << 13;
    limits.maxTotalBytes = 1 << 18;
    limits.maxReferences = 1024;
    return limits;
}

// For reading back what was re-encoded: references have become copies, so more containers.
inline rtmp::AmfLimits reencodedLimits() {
    rtmp::AmfLimits limits = fuzzLimits();
    limits.maxReferences = std::numeric_limits<qsizetype>::max();
    return limits;
}

[[noreturn]] inline void fuzzFailure(const char *what, const rtmp::AmfValue &value) {
    std::fprintf(stderr, "%s: %s\n", what, qPrintable(value.toDebugString()));
    std::abort();
}

// AMF0 counts names and class names in 16 bits: longer ones (possible from AMF3) are cut.
inline bool namesFitAmf0(const rtmp::AmfValue &v) {
    if (v.classNameText().size() > 0xFFFF)
        return false;
    for (const rtmp::AmfProperty &p : v.properties()) {
        if (p.name.size() > 0xFFFF || !namesFitAmf0(p.value))
            return false;
    }
    for (const rtmp::AmfValue &item : v.items()) {
        if (!namesFitAmf0(item))
            return false;
    }
    return true;
}
