/*
 * Holds one volume for the whole process and signals real changes.
 */
#include "soundvolume.h"

namespace media {

SoundVolume *SoundVolume::instance() {
    static SoundVolume volume;
    return &volume;
}

void SoundVolume::setVolume(qreal volume) {
    volume = qBound<qreal>(0, volume, 1);
    // Adding 1 keeps the relative comparison usable when either volume is 0.
    if (qFuzzyCompare(volume + 1, m_volume + 1))
        return;
    m_volume = volume;
    emit volumeChanged(volume);
}

} // namespace media
