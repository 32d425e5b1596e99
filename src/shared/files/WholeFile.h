#pragma once
// Reading a whole file into memory: the one reader behind the system functions' ReadFileData, the XML
// tree's LoadFromFile, the version record search and the loader's folder resources. Qt-free and
// header-only, so that every library (and the loader) can use it without another link.

#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <memory>
#include <string>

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

} // namespace files
