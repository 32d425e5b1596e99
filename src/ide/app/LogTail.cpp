#include "ide/app/LogTail.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "shared/files/WholeFile.h"

namespace {

// Reads up to `size` bytes at `offset`; fewer when the file ends sooner. -1 on failure.
long long ReadAt(int fd, char* buffer, std::size_t size, off_t offset) {
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = ::pread(fd, buffer + done, size - done, offset + static_cast<off_t>(done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return -1;
        if (n == 0)
            break;
        done += static_cast<std::size_t>(n);
    }
    return static_cast<long long>(done);
}

} // namespace

TLogTail ReadLogTail(const std::string& path, std::size_t maxLines, std::size_t maxBytes) {
    TLogTail tail;
    files::TRegularFile file;
    files::OpenRegularFile(path, file);
    if (file.Fd.Get() < 0) {
        tail.NotRegular = file.NotRegular;
        tail.Error = file.NotRegular ? 0 : file.Error;
        return tail;
    }
    const int fd = file.Fd.Get();
    const std::size_t size = static_cast<std::size_t>(std::max<off_t>(0, file.Size));
    const std::size_t start = size > maxBytes ? size - maxBytes : 0;
    std::string text(size - start, '\0');
    const long long got = ReadAt(fd, text.data(), text.size(), static_cast<off_t>(start));
    if (got < 0) {
        tail.Error = errno;
        return tail;
    }
    text.resize(static_cast<std::size_t>(got));
    // The kept part starts at a line start: a cut inside a line drops that line's piece.
    std::size_t from = 0;
    if (start > 0) {
        char before = '\n';
        if (ReadAt(fd, &before, 1, static_cast<off_t>(start - 1)) == 1 && before != '\n') {
            const std::size_t lf = text.find('\n');
            from = lf == std::string::npos ? text.size() : lf + 1;
        }
    }
    // At most maxLines lines: back from the end to the start of the maxLines-th line.
    std::size_t keepFrom = text.size();
    std::size_t lines = 0;
    for (std::size_t i = text.size(); i > from && lines < maxLines; --i) {
        if (i - 1 == from || text[i - 2] == '\n') {
            keepFrom = i - 1;
            ++lines;
        }
    }
    // Lines not shown: every line ended before the kept part (and a last line never ended, when
    // nothing of it is kept).
    std::size_t earlier = static_cast<std::size_t>(
        std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(keepFrom), '\n'));
    if (keepFrom == text.size() && !text.empty() && text.back() != '\n')
        ++earlier;
    std::vector<char> chunk(std::min<std::size_t>(start, std::size_t{1} << 20));
    for (std::size_t at = 0; at < start;) {
        const long long n =
            ReadAt(fd, chunk.data(), std::min(chunk.size(), start - at), static_cast<off_t>(at));
        if (n <= 0)
            break;
        earlier += static_cast<std::size_t>(std::count(chunk.begin(), chunk.begin() + n, '\n'));
        at += static_cast<std::size_t>(n);
    }
    tail.EarlierLines = earlier;
    tail.Text = text.substr(keepFrom);
    tail.Read = true;
    return tail;
}
