/*
 * Turns a library packed inside the program into a path that can be opened. The constructor reads
 * and checks the list; Prepare looks a name up, remembers the outcome and leaves the work to Make.
 * Make tries up to three routes in turn: decoding straight into a mapped memory file, reading the
 * entry through the pack into a memory file, and last the cache folder. Size and CRC-32 are
 * checked before a route yields a path. The descriptors behind those paths collect in fds_ and
 * stay open until the destructor, so a /proc path must be used while the object lives.
 */
#include "runtime/loader/CarriedLibs.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "shared/archive/CRC32.h"
#include "shared/archive/Inflate.h"
#include "shared/archive/PKZIP.h"
#include "shared/files/WholeFile.h"

namespace runtime {

namespace {

// True when the file open as `fd` holds exactly `bytes`.
bool HoldsExactly(int fd, const std::string& bytes) {
    std::string buffer(1 << 16, '\0');
    std::size_t at = 0;
    for (;;) {
        // pread takes its own offset, so the descriptor's file position does not move.
        const ssize_t n = ::pread(fd, buffer.data(), buffer.size(), static_cast<off_t>(at));
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            return false;
        }
        if (n == 0) {
            // A file that is a proper prefix of the bytes matches in every block and is caught
            // here: 10 bytes read against 12 expected gives false.
            return at == bytes.size();
        }
        const auto got = static_cast<std::size_t>(n);
        // The length test comes first: it rejects a longer file and keeps memcmp from reading past
        // the end of `bytes`.
        if (at + got > bytes.size() || std::memcmp(buffer.data(), bytes.data() + at, got) != 0) {
            return false;
        }
        at += got;
    }
}

// Makes the folder `path` (one level) private to the user when it does not exist; true when it is a
// folder afterwards.
bool MakeFolder(const std::string& path) {
    // EEXIST is no failure, since another process may have made the folder meanwhile. What stands
    // there may also be a file or a link, which the lstat below rejects.
    if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) {
        return false;
    }
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Makes every folder of `path` (ending with "/") that is missing.
bool MakeFolders(const std::string& path) {
    // The search starts at 1 to skip the root slash: "/a/b/" yields "/a", then "/a/b". Without the
    // closing slash the last folder would not be made.
    for (std::size_t slash = path.find('/', 1); slash != std::string::npos;
         slash = path.find('/', slash + 1)) {
        const std::string part = path.substr(0, slash);
        struct stat st {};
        // stat follows links, so an existing parent may be a link to a folder.
        if (::stat(part.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
            continue;
        }
        if (!MakeFolder(part)) {
            return false;
        }
    }
    return true;
}

std::string Hex(std::uint64_t value, int digits) {
    // Room for the 16 hex digits of a 64-bit value and the closing NUL, so `digits` must not
    // exceed 16.
    char buf[17];
    std::snprintf(buf, sizeof buf, "%0*llx", digits, static_cast<unsigned long long>(value));
    return buf;
}

} // namespace

std::string ContentHash(const std::string& bytes) {
    std::uint64_t h = 0xcbf29ce484222325ull;
    for (const char c : bytes) {
        // The cast keeps bytes from 0x80 up from being sign-extended into the upper bits where
        // char is signed, which would change the hash. The multiplication wraps modulo 2^64 by
        // design.
        h ^= static_cast<unsigned char>(c);
        h *= 0x100000001b3ull;
    }
    return Hex(h, 16);
}

TCarriedLibs::TCarriedLibs(TZIPStrPack* pack, std::string_view archive)
    : pack_(pack), archive_(pack != nullptr ? archive : std::string_view()), cacheRoot_(DefaultCacheRoot()) {
    const char* cache = std::getenv("SCRIVEL_LIB_CACHE");
    // Just the exact value "1" selects the cache; "0", "yes" or an unset variable leaves memory
    // files on.
    useMemoryFiles_ = !(cache != nullptr && std::strcmp(cache, "1") == 0);
    if (pack_ == nullptr || !pack_->Contains(carriedlibs::kListEntry)) {
        return;
    }
    // The list's own entry is checked like a library: a damaged list names no library to trust.
    const int index = pack_->Zip().IndexOf(carriedlibs::kListEntry);
    bool complete = false;
    const std::string text = pack_->Zip().ReadEntry(static_cast<std::size_t>(index), &complete);
    if (!complete || TCRC32::Of(text.data(), text.size()) != pack_->Zip().Entries()[index].Crc32 ||
        !carriedlibs::ParseList(text, list_)) {
        // Parsing may have filled part of the list before it failed. From here on listError_ makes
        // Carries answer true and Make report the damage.
        list_.clear();
        listError_ = "the program's list of carried libraries is damaged";
    }
}

TCarriedLibs::~TCarriedLibs() {
    // Closing ends the use of the "/proc/self/fd/{n}" paths handed out, as the numbers may then be
    // reused for other files.
    for (const int fd : fds_) {
        ::close(fd);
    }
}

void TCarriedLibs::SetCacheRoot(std::string root) {
    // An empty root stays empty, which makes IntoCache fail instead of writing to "/".
    if (!root.empty() && root.back() != '/') {
        root += '/';
    }
    cacheRoot_ = std::move(root);
}

std::string TCarriedLibs::DefaultCacheRoot() {
    const char* xdg = std::getenv("XDG_CACHE_HOME");
    // As the XDG base directory rules say: a relative XDG_CACHE_HOME is not valid and is ignored.
    if (xdg != nullptr && xdg[0] == '/') {
        std::string root = xdg;
        if (root.back() != '/') {
            root += '/';
        }
        return root + "scrivel/libs/";
    }
    const char* home = std::getenv("HOME");
    // Reached for an empty XDG_CACHE_HOME too. HOME "/home/u" gives
    // "/home/u/.cache/scrivel/libs/".
    if (home != nullptr && home[0] == '/') {
        std::string root = home;
        if (root.back() != '/') {
            root += '/';
        }
        return root + ".cache/scrivel/libs/";
    }
    return {};
}

bool TCarriedLibs::Carries(const std::string& name) const {
    if (!listError_.empty()) {
        return true; // a damaged list may have named it: Prepare reports the damage
    }
    for (const carriedlibs::TCarriedLib& lib : list_) {
        if (lib.Name == name) {
            return true;
        }
    }
    return false;
}

TCarriedLibs::TResult TCarriedLibs::Prepare(const std::string& name) {
    const auto known = prepared_.find(name);
    if (known != prepared_.end()) {
        return known->second;
    }
    TResult result = Make(name);
    // Failures are remembered as well, so SetUseMemoryFiles and SetCacheRoot must come before the
    // first Prepare of a name to affect it.
    prepared_.emplace(name, result);
    return result;
}

TCarriedLibs::TResult TCarriedLibs::Make(const std::string& name) {
    TResult result;
    if (!listError_.empty()) {
        result.Status = TStatus::Damaged;
        result.Error = listError_;
        return result;
    }
    const carriedlibs::TCarriedLib* lib = nullptr;
    for (const carriedlibs::TCarriedLib& l : list_) {
        if (l.Name == name) {
            lib = &l;
        }
    }
    if (lib == nullptr) {
        // Still the default status, NotCarried.
        return result;
    }
    // Set in advance, so that the early returns below report damage unless they set something more
    // exact.
    result.Status = TStatus::Damaged;
    result.Error = "the carried library \"" + name + "\" is damaged";
    const int index = pack_->Zip().IndexOf(carriedlibs::kEntryPrefix + name);
    if (index < 0) {
        result.Error = "the carried library \"" + name + "\" is damaged (not in the package)";
        return result;
    }
    if (useMemoryFiles_ && !archive_.empty()) {
        // The usual way: decoded straight into the memory file, no copy in between.
        TResult direct = DecodeIntoMemoryFile(*lib, pack_->Zip().Entries()[static_cast<std::size_t>(index)]);
        // Ready and Damaged are final, since bad bytes would be no better by another route. Failed
        // falls through to the pack.
        if (direct.Status == TStatus::Ready || direct.Status == TStatus::Damaged) {
            if (direct.Status == TStatus::Damaged) {
                direct.Error = result.Error;
            }
            return direct;
        }
    }
    bool complete = false;
    const std::string bytes = pack_->Zip().ReadEntry(static_cast<std::size_t>(index), &complete);
    if (!complete || bytes.size() != lib->Size || TCRC32::Of(bytes.data(), bytes.size()) != lib->Crc32) {
        return result;
    }
    if (useMemoryFiles_) {
        // The reason for a failure here is dropped: the cache is tried next and its result is the
        // one returned.
        result = IntoMemoryFile(name, bytes);
        if (result.Status == TStatus::Ready) {
            return result;
        }
    }
    return IntoCache(name, bytes);
}

std::string TCarriedLibs::PathOf(int fd, const std::string& fallback) const {
    const std::string path = "/proc/self/fd/" + std::to_string(fd);
    struct stat viaProc {};
    struct stat direct {};
    // Device and inode together identify a file, so the match proves that the /proc name leads to
    // this very descriptor's file.
    if (::stat(path.c_str(), &viaProc) == 0 && ::fstat(fd, &direct) == 0 && viaProc.st_dev == direct.st_dev &&
        viaProc.st_ino == direct.st_ino) {
        return path;
    }
    return fallback;
}

TCarriedLibs::TResult TCarriedLibs::DecodeIntoMemoryFile(const carriedlibs::TCarriedLib& lib,
                                                         const TZIPEntry& entry) {
    TResult result;
    result.Status = TStatus::Failed;
    // mmap refuses a length of zero, so an empty library cannot take this route.
    if (lib.Size == 0 || lib.Size > TPKZIP::kMaxEntrySize) {
        return result; // the general way decides
    }
    const auto size = static_cast<std::size_t>(lib.Size);
    // The packed data must lie inside the archive: offset 100 with 50 packed bytes needs at least
    // 150. Methods 0 and 8 are ZIP's stored and deflated.
    if (entry.DataOffset < 0 ||
        static_cast<std::uint64_t>(entry.DataOffset) + entry.CompressedSize > archive_.size() ||
        entry.UncompressedSize != lib.Size || (entry.Method != 0 && entry.Method != 8)) {
        result.Status = TStatus::Damaged;
        return result;
    }
    const int fd = ::memfd_create(lib.Name.c_str(), MFD_CLOEXEC);
    if (fd < 0) {
        return result;
    }
    void* map = MAP_FAILED;
    // A new memory file is empty and must get its size before it is mapped, as touching pages past
    // its end raises SIGBUS. MAP_SHARED makes the writes reach the file.
    if (::ftruncate(fd, static_cast<off_t>(size)) == 0) {
        map = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    }
    if (map == MAP_FAILED) {
        ::close(fd);
        return result;
    }
    const char* packed = archive_.data() + entry.DataOffset;
    bool whole = false;
    if (entry.Method == 0) {
        // For a stored entry both sizes must agree before the copy, because the bounds check above
        // covered CompressedSize bytes, not `size`.
        whole = entry.CompressedSize == size;
        if (whole) {
            std::memcpy(map, packed, size);
        }
    } else {
        TInflater inflater;
        // The output is limited to the mapping, and the count is compared so that a stream ending
        // early is not accepted with a tail of zeros.
        whole = inflater.InflateLimited(packed, entry.CompressedSize, map, size) == TInflater::Ok &&
                inflater.OutputWritten() == size;
    }
    // The CRC is taken over the mapping itself, so it covers what the file now holds.
    whole = whole && TCRC32::Of(map, size) == lib.Crc32;
    ::munmap(map, size);
    if (!whole) {
        ::close(fd);
        result.Status = TStatus::Damaged;
        return result;
    }
    return KeepMemoryFile(fd);
}

TCarriedLibs::TResult TCarriedLibs::KeepMemoryFile(int fd) {
    TResult result;
    result.Status = TStatus::Failed;
    // The empty fallback serves as the sign of failure: a memory file has no other name to open it
    // by.
    const std::string path = PathOf(fd, "");
    if (path.empty()) {
        result.Error = "memory files cannot be opened by name (no /proc)";
        ::close(fd);
        return result;
    }
    // From here the destructor closes the descriptor; on the failure path above it is closed at
    // once, so callers give it up either way.
    fds_.push_back(fd);
    result.Status = TStatus::Ready;
    result.Path = path;
    return result;
}

TCarriedLibs::TResult TCarriedLibs::IntoMemoryFile(const std::string& name, const std::string& bytes) {
    TResult result;
    result.Status = TStatus::Failed;
    const int fd = ::memfd_create(name.c_str(), MFD_CLOEXEC);
    if (fd < 0) {
        result.Error = std::string("no memory file: ") + std::strerror(errno);
        return result;
    }
    if (!files::WriteAll(fd, bytes.data(), bytes.size())) {
        // The message is built before close, which may change errno.
        result.Error = std::string("cannot fill a memory file: ") + std::strerror(errno);
        ::close(fd);
        return result;
    }
    return KeepMemoryFile(fd);
}

TCarriedLibs::TResult TCarriedLibs::IntoCache(const std::string& name, const std::string& bytes) {
    TResult result;
    result.Status = TStatus::Failed;
    if (cacheRoot_.empty() || cacheRoot_[0] != '/') {
        result.Error = "the carried library \"" + name + "\" has no cache folder (HOME is not set)";
        return result;
    }
    // The hash in the folder name lets different builds of a library with the same file name stand
    // side by side.
    const std::string folder = cacheRoot_ + ContentHash(bytes) + "/";
    const std::string path = folder + name;
    const uid_t me = ::geteuid();

    // A file there already: used only when it is this user's own, writable by no one else, and holds
    // exactly the library.
    const int existing = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (existing >= 0) {
        // The tests use the open descriptor, not the path, so the file checked is the file kept,
        // even if the name is replaced meanwhile.
        struct stat st {};
        if (::fstat(existing, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == me &&
            (st.st_mode & (S_IWGRP | S_IWOTH)) == 0 &&
            static_cast<std::uint64_t>(st.st_size) == bytes.size() && HoldsExactly(existing, bytes)) {
            fds_.push_back(existing);
            result.Status = TStatus::Ready;
            result.Path = PathOf(existing, path);
            return result;
        }
        ::close(existing);
    }

    if (!MakeFolders(folder)) {
        result.Error = "cannot make the library cache folder \"" + folder + "\": " + std::strerror(errno);
        return result;
    }
    struct stat folderStat {};
    // MakeFolders accepts folders that exist already, whose owner and mode may be anything, so
    // both are checked before a file goes in.
    if (::lstat(folder.c_str(), &folderStat) != 0 || !S_ISDIR(folderStat.st_mode) ||
        folderStat.st_uid != me || (folderStat.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
        result.Error = "the library cache folder \"" + folder + "\" is not this user's own";
        return result;
    }
    // mkostemp replaces the X's in place with a unique ending. The temporary file sits in the
    // target's folder because rename is atomic only within one file system.
    std::string temp = path + ".XXXXXX";
    const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) {
        result.Error = "cannot write to the library cache folder \"" + folder + "\": " + std::strerror(errno);
        return result;
    }
    // Mode and data are settled before the rename, so the final name does not show a half-written
    // file; fsync makes that hold across a system crash too.
    const bool written =
        files::WriteAll(fd, bytes.data(), bytes.size()) && ::fchmod(fd, 0500) == 0 && ::fsync(fd) == 0;
    if (!written || ::rename(temp.c_str(), path.c_str()) != 0) {
        result.Error = "cannot write the library cache file \"" + path + "\": " + std::strerror(errno);
        ::close(fd);
        ::unlink(temp.c_str());
        return result;
    }
    // A rename keeps the inode, so the descriptor still refers to the file now at `path`, and
    // PathOf can fall back to that name without /proc.
    fds_.push_back(fd);
    result.Status = TStatus::Ready;
    result.Path = PathOf(fd, path);
    return result;
}

} // namespace runtime
