#pragma once

#include "audiobuffer.h"
#include "flvtag.h"

#include <QColor>
#include <QImage>
#include <QList>
#include <QString>

// Pictures, sounds and samples for the media tests.
namespace mediatest {

// A picture of one colour.
QImage solid(QSize size, QColor color);
// The mean colour of an area of a picture (all of it by default).
QColor meanColor(const QImage &image, QRect area = {});
// True when every channel of a is within tolerance of b's.
bool near(QColor a, QColor b, int tolerance);
// The frequency a sound's first channel crosses zero at, in Hz; 0 for silence.
double toneFrequency(const media::AudioBuffer &samples);
// Root mean square of the first channel, in 16-bit units.
double loudness(const media::AudioBuffer &samples);
// One sound made of several buffers of the same format.
media::AudioBuffer joined(const QList<media::AudioBuffer> &parts);
// A tone as 16-bit mono samples.
media::AudioBuffer tone(double frequency, int sampleRate, int milliseconds, qint64 startMs = 0);

// Every tag of a sample FLV made at build time (h263-nellymoser.flv, h264-aac.flv); empty when
// the file is missing.
QList<FlvTag> fixtureTags(const QString &name);
bool haveFixtures();

} // namespace mediatest
