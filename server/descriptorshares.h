#pragma once

namespace devserver {

// How many sockets each service may hold at once, so that no service can use up the
// descriptors the others need: shares of what the process may still open, less a reserve for
// files, pipes and the log.
struct DescriptorShares {
    int available = 0;
    int rtmp = 0;
    int web = 0;
    int admin = 0;

    // From the limit on open files and the descriptors open now.
    static DescriptorShares forThisProcess();
    static DescriptorShares split(int openFileLimit, int openNow);
};

// Raises the soft limit on open files as far as the hard limit allows (servers are given a
// low soft limit by default); gives the soft limit afterwards.
int raiseOpenFileLimit();

} // namespace devserver
