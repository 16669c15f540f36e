#pragma once

#include <QtGlobal>

class QProcess;

// Loopback ports for the servers a test starts.
namespace rtmptest {

// A port that was free a moment ago; callers retry on the rare collision.
quint16 freePort();

// True when some socket listens on 127.0.0.1:port (or any address). Reads the kernel's table
// instead of connecting, because a one-shot listener such as `ffmpeg -listen 1` would take
// the probe for its client.
bool isListening(quint16 port);

// Spins the event loop until the port listens, the process (if any) exits, or timeoutMs passes.
bool waitForListening(quint16 port, int timeoutMs, const QProcess *process = nullptr);

} // namespace rtmptest
