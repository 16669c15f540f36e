#pragma once

#include "audiobuffer.h"

#include <QObject>

namespace media {

// Where a microphone's samples come from: the default input device or a synthetic tone.
class AudioInput : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    virtual void start() = 0;
    virtual void stop() = 0;
    virtual bool isActive() const = 0;

signals:
    void captured(const media::AudioBuffer &samples);
    // The device cannot open or went away; no more samples come.
    void failed(const QString &reason);
};

} // namespace media
