/*
 * Defines recv() and send() for the whole program, answering one descriptor from memory and
 * passing the rest to libc. Input is borrowed from the caller and must outlive the reads; output
 * piles up until cleared. All of it is unlocked global state, so one stream runs at a time.
 */
#include "memorysocket.h"

#include <cerrno>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

int g_fd = -1;
const char *g_input = nullptr;
std::size_t g_inputSize = 0;
std::size_t g_inputPos = 0;
std::string g_output;

using RecvFn = ssize_t (*)(int, void *, size_t, int);
using SendFn = ssize_t (*)(int, const void *, size_t, int);

// RTLD_NEXT skips this program's own definition; finding that one would recurse forever.
template <typename Fn> Fn next(const char *name) {
    return reinterpret_cast<Fn>(dlsym(RTLD_NEXT, name));
}

} // namespace

namespace memorysocket {

int open() {
    if (g_fd < 0)
        g_fd = ::open("/dev/null", O_RDWR);
    g_output.reserve(8 << 20);
    return g_fd;
}

void close() {
    if (g_fd >= 0)
        ::close(g_fd);
    g_fd = -1;
}

void setInput(const char *data, std::size_t size) {
    g_input = data;
    g_inputSize = size;
    g_inputPos = 0;
}

std::size_t inputLeft() {
    return g_inputSize - g_inputPos;
}

const std::string &output() {
    return g_output;
}

void clearOutput() {
    g_output.clear();
}

} // namespace memorysocket

// The executable's definitions win over libc's for librtmp's calls; every other descriptor
// goes on to libc.
extern "C" ssize_t recv(int fd, void *buf, size_t n, int flags) {
    // Before open(), g_fd is -1, so a call on descriptor -1 must still reach libc for its error.
    if (fd != g_fd || g_fd < 0) {
        static const RecvFn real = next<RecvFn>("recv");
        return real(fd, buf, n, flags);
    }
    const std::size_t left = g_inputSize - g_inputPos;
    // EAGAIN means no data yet, while returning 0 would mean the peer had closed.
    if (left == 0) {
        errno = EAGAIN;
        return -1;
    }
    // With 40000 bytes left and n = 16384, successive calls give 16384, 16384 and 7232.
    const std::size_t count = n < left ? n : left;
    std::memcpy(buf, g_input + g_inputPos, count);
    g_inputPos += count;
    return ssize_t(count);
}

extern "C" ssize_t send(int fd, const void *buf, size_t n, int flags) {
    if (fd != g_fd || g_fd < 0) {
        static const SendFn real = next<SendFn>("send");
        return real(fd, buf, n, flags);
    }
    g_output.append(static_cast<const char *>(buf), n);
    return ssize_t(n);
}
