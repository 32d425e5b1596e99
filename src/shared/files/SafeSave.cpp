/*
 * Builds the new content in a temporary file beside the destination and renames it over the
 * destination as the last step, so a failure before that leaves the old content in place. Both
 * save functions hand Replace a callback that fills the file; Replace settles path and permission
 * bits first, then fills, sets the bits, syncs, closes and renames. Errors travel as errno values
 * and come back as text, empty for success. A process that dies in between leaves its temporary
 * file behind, which RemoveStaleTemporaries finds by name and age.
 */
#include "shared/files/SafeSave.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string_view>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

std::string Reason(const std::string& path, int err) {
    return "Cannot write \"" + path + "\": " + std::strerror(err);
}

mode_t CurrentUmask() {
    // The umask can only be read by setting it, hence the second call that puts it back.
    const mode_t mask = umask(0);
    umask(mask);
    return mask;
}

// The common part: `write` fills the temporary file (through its descriptor or by its path) and
// returns 0 or an errno value; it may also throw, which removes the temporary file and passes on.
std::string Replace(const std::string& pathIn, int newMode, TLinkWrite links,
                    const std::function<int(int fd, const std::string& temp)>& write) {
    std::string path = pathIn;
    std::error_code ec;
    const bool link = fs::is_symlink(path, ec);
    if (link && links == TLinkWrite::Follow) {
        const fs::path target = fs::weakly_canonical(path, ec);
        if (!ec)
            path = target.string();
    }

    struct stat st {};
    mode_t mode = 0666 & ~CurrentUmask();
    // A link that is replaced says nothing about the new file: it gets the default bits.
    if (!(link && links == TLinkWrite::Replace) && ::stat(path.c_str(), &st) == 0) {
        if (!S_ISREG(st.st_mode))
            return Reason(pathIn, EISDIR);
        // A rename needs write permission on the folder only, so without this check a read-only
        // file would be replaced.
        if (::access(path.c_str(), W_OK) != 0)
            return Reason(pathIn, errno);
        mode = st.st_mode & 07777;
    }
    // An explicit mode overrides the bits of an existing file too: 0644 under umask 077 gives
    // 0600.
    if (newMode >= 0)
        mode = static_cast<mode_t>(newMode) & ~CurrentUmask() & 07777;

    // The same folder means the same file system, which rename requires; mkstemp fills in the X's
    // in place.
    std::string temp = path + ".tmp-XXXXXX";
    const int fd = ::mkstemp(temp.data());
    if (fd < 0)
        return Reason(pathIn, errno);
    auto fail = [&](int err) {
        ::close(fd);
        ::unlink(temp.c_str());
        return Reason(pathIn, err);
    };
    int written = 0;
    try {
        written = write(fd, temp);
    } catch (...) {
        ::close(fd);
        ::unlink(temp.c_str());
        throw;
    }
    if (written != 0)
        return fail(written);
    // mkstemp creates the file as 0600, so the bits are set here. The sync comes before the rename
    // so that the final name does not point to content not yet on disk.
    if (::fchmod(fd, mode) != 0 || ::fsync(fd) != 0)
        return fail(errno);
    if (::close(fd) != 0) {
        // Saved first, since unlink may change errno.
        const int err = errno;
        ::unlink(temp.c_str());
        return Reason(pathIn, err);
    }
    if (::rename(temp.c_str(), path.c_str()) != 0) {
        const int err = errno;
        ::unlink(temp.c_str());
        return Reason(pathIn, err);
    }
    return {};
}

} // namespace

std::string WriteFileAtomically(const std::string& path, const std::string& data, int newMode,
                                TLinkWrite links) {
    return Replace(path, newMode, links, [&data](int fd, const std::string&) {
        std::size_t done = 0;
        while (done < data.size()) {
            const ssize_t n = ::write(fd, data.data() + done, data.size() - done);
            if (n < 0) {
                if (errno == EINTR)
                    continue;
                return errno;
            }
            done += static_cast<std::size_t>(n);
        }
        return 0;
    });
}

std::string WriteFileAtomicallyWith(const std::string& path,
                                    const std::function<void(const std::string&)>& fill, int newMode,
                                    TLinkWrite links) {
    return Replace(path, newMode, links, [&fill](int, const std::string& temp) {
        // The callback must write into the existing file, not put another in its place: the mode
        // and sync that follow act on the descriptor already open.
        fill(temp);
        return 0;
    });
}

int RemoveStaleTemporaries(const std::string& folder, long minAgeSeconds) {
    constexpr std::string_view kInfix = ".tmp-";
    constexpr std::size_t kSuffixLength = 6;
    const auto isSuffixChar = [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    };
    int removed = 0;
    std::error_code ec;
    const auto now = fs::file_time_type::clock::now();
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.size() <= kInfix.size() + kSuffixLength)
            continue;
        // "a.txt.tmp-Ab12Cd" has 16 characters: 16 - 6 - 5 = 5, so the name before the infix is
        // "a.txt".
        const std::size_t infixAt = name.size() - kSuffixLength - kInfix.size();
        if (name.compare(infixAt, kInfix.size(), kInfix) != 0 || infixAt == 0)
            continue;
        if (!std::all_of(name.end() - kSuffixLength, name.end(), isSuffixChar))
            continue;
        std::error_code fileEc;
        // Not through a link: only a file of our own that sits here.
        if (!fs::is_regular_file(fs::symlink_status(it->path(), fileEc)))
            continue;
        if (!fs::is_regular_file(it->path().parent_path() / name.substr(0, infixAt), fileEc))
            continue;
        const auto written = fs::last_write_time(it->path(), fileEc);
        if (fileEc || now - written < std::chrono::seconds(minAgeSeconds))
            continue;
        if (fs::remove(it->path(), fileEc))
            ++removed;
    }
    return removed;
}
