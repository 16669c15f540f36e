// Preloaded into every arm64 test program run under qemu-user (see the CMakeLists beside it).
//
// Qt starts child processes (QProcess) with clone(CLONE_PIDFD) once it has seen that the kernel
// knows pidfds, which it learns from waitid(P_PIDFD) failing with EBADF. qemu-user 7.2 passes
// that waitid to the host kernel, which knows pidfds, but refuses CLONE_PIDFD itself (EINVAL):
// every QProcess::start then fails with "fork failure". Answering the probe with ENOSYS makes
// Qt use its plain fork and SIGCHLD path, which qemu runs. Phones run Qt on a real kernel and
// never meet this.
#include <cerrno>
#include <cstdarg>
#include <cstdlib>
#include <dlfcn.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

constexpr long kPidfdIdType = 3; // P_PIDFD

using SyscallFunction = long (*)(long, ...);

SyscallFunction realSyscall() {
    static const auto real = reinterpret_cast<SyscallFunction>(dlsym(RTLD_NEXT, "syscall"));
    return real;
}

// The children of a test (nginx, ffmpeg, the shell of a wrapper script) are native programs:
// they must not try to preload this arm64 library. Arm64 children get it again from the
// emulator's own command line.
__attribute__((constructor)) void forgetPreload() {
    unsetenv("LD_PRELOAD");
}

} // namespace

extern "C" long syscall(long number, ...) noexcept {
    va_list ap;
    va_start(ap, number);
    long a[6];
    for (long &v : a)
        v = va_arg(ap, long);
    va_end(ap);
    if (number == SYS_waitid && a[0] == kPidfdIdType) {
        errno = ENOSYS;
        return -1;
    }
    const SyscallFunction real = realSyscall();
    if (!real) {
        errno = ENOSYS;
        return -1;
    }
    return real(number, a[0], a[1], a[2], a[3], a[4], a[5]);
}
