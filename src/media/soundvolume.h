#pragma once

#include <QObject>

namespace media {

// The app's one sound volume, applied to every AudioOutput at once (0 mutes the app, 1 is full;
// the options screen's sound switch sets one or the other).
class SoundVolume : public QObject {
    Q_OBJECT
public:
    static SoundVolume *instance();

    qreal volume() const { return m_volume; }
    // Clamped to 0..1.
    void setVolume(qreal volume);

signals:
    void volumeChanged(qreal volume);

private:
    SoundVolume() = default;
    qreal m_volume = 1.0;
};

} // namespace media
