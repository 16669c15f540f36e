#pragma once

#include <QtGlobal>

namespace rtmp {

// Bounds a decoder enforces on input from the network. Going past any of them is a decode error.
// References (AMF0 references, AMF3 reference tables) share what they point at, so the totals
// count a referenced value again at every use: that keeps anything walking the result (an
// encoder, the JSON form, a debug print) bounded too.
struct AmfLimits {
    int maxDepth = 64;                           // nesting of containers (at most 1000)
    qsizetype maxStringBytes = 16 * 1024 * 1024; // one string, XML text or byte array
    qsizetype maxElements = 1024 * 1024;         // items or properties of one container
    qsizetype maxTotalValues = 4 * 1024 * 1024;  // values in one decoder's results
    qsizetype maxTotalBytes = 256 * 1024 * 1024; // text and byte-array bytes in its results
    qsizetype maxReferences = 64 * 1024;         // entries of one reference table
};

// The defaults, as one object: passing it costs no fresh copy per call.
inline constexpr AmfLimits amfDefaultLimits{};

} // namespace rtmp
