#pragma once

#include <QList>

namespace mediabench {

// Milliseconds from a picture entering the encoder to it being shown (ours) or decoded (ffmpeg's
// player), for every picture of about `seconds` of a live stream through the relay on the port.
QList<double> ourLatencies(quint16 relayPort, int seconds);
QList<double> ffmpegLatencies(quint16 relayPort, int seconds);

} // namespace mediabench
