#pragma once

#include <QList>

namespace mediabench {

// Milliseconds from a picture entering the encoder to it being decoded, ready to be shown, for
// every picture of about `seconds` of a live stream through the relay on the port, ours played
// with a jitter buffer of bufferMs. *shown gets, for ours, the milliseconds from the encoder to
// the picture shown at its time in the buffer.
QList<double> ourLatencies(quint16 relayPort, int seconds, int bufferMs, QList<double> *shown);
QList<double> ffmpegLatencies(quint16 relayPort, int seconds);

} // namespace mediabench
