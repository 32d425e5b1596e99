#pragma once
// Reading the end of a run's log file for the execution log box: only a regular file is read (a FIFO
// or a link to a device such as /dev/zero in its place is refused at once, never waited on nor read
// without end), and of a big log only the last lines, with the number of lines before them.
// Display-free.

#include <cstddef>
#include <string>

struct TLogTail {
    bool Read = false;            // the file was read (Text holds its last part)
    bool NotRegular = false;      // something other than a regular file is in its place
    int Error = 0;                // errno when it could not be read
    std::string Text;             // the last lines, whole lines only
    std::size_t EarlierLines = 0; // lines before Text that are not in it
};

inline constexpr std::size_t kLogTailLines = 5000;
inline constexpr std::size_t kLogTailBytes = std::size_t{1} << 20;

// The last `maxLines` lines of the file at `path`, but no more than `maxBytes` bytes of them; the
// file's size as it is when opened bounds what is read (a log still growing is not followed).
TLogTail ReadLogTail(const std::string& path, std::size_t maxLines = kLogTailLines,
                     std::size_t maxBytes = kLogTailBytes);
