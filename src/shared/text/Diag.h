#pragma once
// The diagnostics channel of a running program: one-line messages for the program's developer
// ("[?] Files::NoSuchMethod() is not defined", "[:] ...", "[>] ...") written to standard error,
// unbuffered, one write per line so that lines from several places never interleave. The IDE reads
// this stream from the programs it starts. Any embedded line break is written as a blank, so a
// message is always exactly one line. A channel that is closed or whose reader has gone is given up
// for the rest of the process (the program must ignore SIGPIPE, or the first such write ends it).

#include <cerrno>
#include <cstddef>
#include <string>
#include <string_view>

#include <unistd.h>

// Writes all `size` bytes to standard error, going on after partial writes and interruptions (safe in
// a signal handler). Returns false when the channel is closed or its reader has gone (the caller
// gives it up); any other failure drops the rest of the bytes but keeps the channel.
inline bool WriteAllToStderr(const char* p, std::size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(STDERR_FILENO, p, size);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return errno != EBADF && errno != EPIPE;
        }
        p += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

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
    // A closed or broken channel is not the program's problem: it is given up silently.
    broken = !WriteAllToStderr(line.data(), line.size());
}
