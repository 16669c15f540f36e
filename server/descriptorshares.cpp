/*
 * Divides the descriptors this process may still open among its listeners, from the soft limit and
 * the entries in /proc/self/fd. raiseOpenFileLimit() has to run before forThisProcess() to enlarge
 * the shares.
 */
#include "descriptorshares.h"

#include <QDir>

#include <algorithm>

#include <sys/resource.h>

namespace devserver {
namespace {

// An unlimited or unreadable limit counts as 1048576, which is also the cap, so the result fits an
// int.
int openFileLimit() {
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
        return 1 << 20;
    return int(std::min<rlim_t>(limit.rlim_cur, 1 << 20));
}

int openDescriptors() {
    const int entries = int(QDir(QStringLiteral("/proc/self/fd"))
                                .entryList(QDir::Files | QDir::System | QDir::NoDotAndDotDot)
                                .size());
    // Without /proc, guess the usual few.
    return entries > 0 ? entries : 16;
}

} // namespace

DescriptorShares DescriptorShares::forThisProcess() {
    return split(openFileLimit(), openDescriptors());
}

DescriptorShares DescriptorShares::split(int limit, int openNow) {
    DescriptorShares out;
    // With a limit of 1024 and 24 open, the reserve is 64 and 936 remain: admin gets 64, web 327
    // and RTMP 545.
    const int reserve = std::clamp(limit / 8, 8, 64);
    out.available = std::max(6, limit - openNow - reserve);
    out.admin = std::clamp(out.available / 10, 2, 64);
    out.web = std::clamp(out.available * 35 / 100, 2, 1024);
    out.rtmp = std::clamp(out.available - out.admin - out.web, 2, 4096);
    return out;
}

int raiseOpenFileLimit() {
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < limit.rlim_max) {
        limit.rlim_cur = limit.rlim_max;
        setrlimit(RLIMIT_NOFILE, &limit);
    }
    return openFileLimit();
}

} // namespace devserver
