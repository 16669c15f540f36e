#pragma once

#include "amfvalue.h"

#include <QList>
#include <QString>

// How the tool writes: one line per event on standard output, flushed at once so that a
// script reading the output sees each event as it happens; problems go to standard error.
namespace tooloutput {

void line(const QString &text);
void error(const QString &text);
// Compact JSON of one value or of a list of values (as a JSON array).
QString json(const rtmp::AmfValue &value);
QString json(const QList<rtmp::AmfValue> &values);
// "2 (Sorenson H.263)", "10 (AAC)": an FLV codec id with its name.
QString videoCodecName(int id);
QString audioCodecName(int id);

} // namespace tooloutput
