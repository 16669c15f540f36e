#pragma once

#include <QList>

namespace mediabench {

// Milliseconds from a picture entering the encoder to it being decoded, ready to be shown, for
// every picture of about `seconds` of a live stream through the relay on the port. Ours then
// waits in the player's jitter buffer (a second, the stream's buffer time) until its time comes:
// *buffered gets that added wait, per picture, from decoded to shown.
QList<double> ourLatencies(quint16 relayPort, int seconds, QList<double> *buffered);
QList<double> ffmpegLatencies(quint16 relayPort, int seconds);

} // namespace mediabench
