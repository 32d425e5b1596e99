#pragma once
// Reading a whole file into memory (and the descriptor helpers around it): the one reader behind the system
// functions' ReadFileData, the XML tree's LoadFromFile, the version record search and the loader's folder
// resources. Qt-free and header-only, so that every library (and the loader) can use it without another link.

#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <memory>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace files {

enum class TReadStatus {
    Read,     // Data holds the whole file
    Failed,   // the file could not be opened or read (Error holds errno); a folder fails too
    TooLarge, // the file is longer than the limit (or endless, like /dev/zero)
};

struct TWholeFile {
    TReadStatus Status = TReadStatus::Failed;
    int Error = 0;
    std::string Data;
    // Set by ReadRegularFile for a path that names no regular file (a FIFO, device, socket, folder).
    bool NotRegular = false;
    explicit operator bool() const { return Status == TReadStatus::Read; }
};

// The whole file at `path`, NUL bytes included, of at most `maxBytes` bytes: a longer or endless file
// is given up after reading no more than one buffer beyond the limit.
inline TWholeFile ReadWholeFile(const std::string& path, std::size_t maxBytes = std::string().max_size()) {
    struct TCloser {
        void operator()(std::FILE* f) const { std::fclose(f); }
    };
    TWholeFile result;
    std::unique_ptr<std::FILE, TCloser> f(std::fopen(path.c_str(), "rb"));
    if (!f) {
        result.Error = errno;
        return result;
    }
    // A folder opens but cannot be read; fseek/ftell would report nonsense for it, so read to the end.
    char buf[65536];
    for (;;) {
        const std::size_t n = std::fread(buf, 1, sizeof buf, f.get());
        if (n > maxBytes - result.Data.size()) {
            result.Status = TReadStatus::TooLarge;
            result.Data.clear();
            return result;
        }
        result.Data.append(buf, n);
        if (n < sizeof buf) {
            if (std::ferror(f.get())) {
                result.Error = errno ? errno : EIO;
                result.Data.clear();
                return result;
            }
            break;
        }
    }
    result.Status = TReadStatus::Read;
    return result;
}

// A descriptor closed when it goes (-1: none).
class TFd {
public:
    explicit TFd(int fd = -1) : fd_(fd) {}
    ~TFd() { Reset(); }
    TFd(const TFd&) = delete;
    TFd& operator=(const TFd&) = delete;
    int Get() const { return fd_; }
    // Closes the descriptor held (errno is kept) and holds `fd` instead.
    void Reset(int fd = -1) {
        if (fd_ >= 0) {
            const int saved = errno;
            ::close(fd_);
            errno = saved;
        }
        fd_ = fd;
    }

private:
    int fd_;
};

// A regular file opened for reading: the path is opened without blocking (a FIFO without a writer
// would otherwise wait for one) and the open file's type is checked, so a FIFO, a device such as
// /dev/zero, a socket or a folder is refused at once (no descriptor, NotRegular, Error EINVAL or
// EISDIR).
struct TRegularFile {
    TFd Fd;
    int Error = 0;
    bool NotRegular = false;
    off_t Size = 0;
};

inline void OpenRegularFile(const std::string& path, TRegularFile& file) {
    file.Fd.Reset(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    struct stat st {};
    if (file.Fd.Get() < 0 || ::fstat(file.Fd.Get(), &st) != 0) {
        file.Error = errno;
        file.Fd.Reset();
        return;
    }
    if (!S_ISREG(st.st_mode)) {
        file.NotRegular = true;
        file.Error = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
        file.Fd.Reset();
        return;
    }
    file.Size = st.st_size;
}

// Writes all `size` bytes at `p` to `fd`, going on after partial writes and interruptions; false (errno
// set) when a write fails.
inline bool WriteAll(int fd, const char* p, std::size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, p, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        p += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

// Like ReadWholeFile, but only a regular file is read (see OpenRegularFile).
inline TWholeFile ReadRegularFile(const std::string& path, std::size_t maxBytes = std::string().max_size()) {
    TWholeFile result;
    TRegularFile file;
    OpenRegularFile(path, file);
    if (file.Fd.Get() < 0) {
        result.Error = file.Error;
        result.NotRegular = file.NotRegular;
        return result;
    }
    const int fd = file.Fd.Get();
    char buf[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            result.Error = errno;
            result.Data.clear();
            return result;
        }
        if (n == 0) {
            break;
        }
        if (static_cast<std::size_t>(n) > maxBytes - result.Data.size()) {
            result.Status = TReadStatus::TooLarge;
            result.Data.clear();
            return result;
        }
        result.Data.append(buf, static_cast<std::size_t>(n));
    }
    result.Status = TReadStatus::Read;
    return result;
}

} // namespace files
