#pragma once
// The diagnostics channel of a running program: one-line messages for the program's developer
// ("[?] Files::NoSuchMethod() is not defined", "[:] ...", "[>] ...") written to standard error,
// unbuffered, one write per line so that lines from several places never interleave. The IDE reads
// this stream from the programs it starts. Any embedded line break is written as a blank, so a
// message is always exactly one line. A channel that is closed or whose reader has gone is given up
// for the rest of the process (the program must ignore SIGPIPE, or the first such write ends it).

#include <cerrno>
#include <string>
#include <string_view>

#include <unistd.h>

inline void WriteDiagLine(std::string_view message) {
    static bool broken = false;
    if (broken) {
        return;
    }
    std::string line;
    line.reserve(message.size() + 1);
    for (char c : message) {
        line.push_back(c == '\n' || c == '\r' ? ' ' : c);
    }
    line.push_back('\n');
    const char* p = line.data();
    std::size_t left = line.size();
    while (left > 0) {
        const ssize_t n = ::write(STDERR_FILENO, p, left);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            if (errno == EBADF || errno == EPIPE) {
                broken = true;
            }
            return; // a closed or broken channel is not the program's problem
        }
        p += n;
        left -= static_cast<std::size_t>(n);
    }
}
