#pragma once

#include "amflimits.h"
#include "amfvalue.h"

#include <QByteArray>
#include <QMetaType>
#include <QTest>

Q_DECLARE_METATYPE(rtmp::AmfValue)
Q_DECLARE_METATYPE(rtmp::AmfLimits)

namespace rtmp {

// Lets QCOMPARE print values that differ.
inline char *toString(const AmfValue &value) {
    return QTest::toString(value.toDebugString());
}

} // namespace rtmp

// Hex with spaces and comments-free grouping, e.g. "02 0003 616263".
inline QByteArray hex(const char *text) {
    return QByteArray::fromHex(text);
}
