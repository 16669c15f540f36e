#pragma once

#include <cstddef>
#include <string>

// librtmp reads and writes through recv() and send() on its socket. The benchmark puts it on a
// descriptor whose recv() and send() are answered from memory, so both sides of the comparison
// parse and serialise the same bytes without system calls in the way.
namespace memorysocket {

// A descriptor served from memory (a real open descriptor, so nothing else reuses its number).
int open();
void close();

// What recv() on the descriptor hands out next; it answers EAGAIN once this is used up.
void setInput(const char *data, std::size_t size);
std::size_t inputLeft();

// Everything send() took since the last clearOutput().
const std::string &output();
void clearOutput();

} // namespace memorysocket
