#pragma once

#include "amfvalue.h"

#include <QVariant>

// AMF arguments written as variants in test tables: texts, numbers and booleans as they are,
// string lists and variant lists as strict arrays, an invalid variant as undefined.
inline rtmp::AmfValue amfOf(const QVariant &value) {
    switch (value.typeId()) {
    case QMetaType::QString:
        return value.toString();
    case QMetaType::Bool:
        return value.toBool();
    case QMetaType::Int:
    case QMetaType::Double:
        return value.toDouble();
    case QMetaType::QStringList: {
        rtmp::AmfValueList items;
        for (const QString &item : value.toStringList())
            items << item;
        return rtmp::AmfValue::strictArray(items);
    }
    case QMetaType::QVariantList: {
        rtmp::AmfValueList items;
        for (const QVariant &item : value.toList())
            items << amfOf(item);
        return rtmp::AmfValue::strictArray(items);
    }
    default:
        return rtmp::AmfValue();
    }
}

inline rtmp::AmfValueList amfArgs(const QVariantList &values) {
    rtmp::AmfValueList out;
    for (const QVariant &value : values)
        out << amfOf(value);
    return out;
}
