/*
 * Reads a sample tag by tag into memory; a bad header gives an empty list, and an error further in
 * only ends the list early.
 */
#include "flvsamples.h"

#include "flvreader.h"
#include "toolprocess.h"

#include <QFile>

namespace rtmptest {

QList<FlvTag> loadFlv(const QString &fixtureName) {
    QFile file(mediaFixture(fixtureName));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    FlvReader reader(&file);
    if (!reader.readHeader())
        return {};
    QList<FlvTag> tags;
    FlvTag tag;
    while (reader.readTag(&tag))
        tags.append(tag);
    return tags;
}

} // namespace rtmptest
