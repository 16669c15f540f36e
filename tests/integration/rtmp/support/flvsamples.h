#pragma once

#include "flvtag.h"

#include <QList>
#include <QString>

namespace rtmptest {

// Every tag of a sample FLV from tests/fixtures/media; empty when the file is missing.
QList<FlvTag> loadFlv(const QString &fixtureName);

} // namespace rtmptest
