/*
 * Detects changes to a file by remembering its bytes together with a stat stamp and the clock
 * reading taken just before that stamp. Load, Remember and RememberMissing set this state; Check
 * compares the disk with it, cheaply by stamp and, if that doesn't settle it, by content. A change
 * that Check finds is kept aside in seen_ and seenNs_ and becomes the remembered state only
 * through Accept, which therefore belongs after a Check that returned Changed. DecideOutsideEdit
 * turns the outcome into an action.
 */
#include "ide/app/DiskCopy.h"

#include <cerrno>
#include <ctime>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// How close to the moment it was looked at a file's time must be for an unseen change to hide in it.
constexpr std::int64_t kCoarseTimeNs = 2'000'000'000;

std::int64_t ClockNs() {
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    return static_cast<std::int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
}

} // namespace

// A failed stat and an empty path both give the default stamp, so two missing files compare equal.
TFileStamp StampOf(const std::string& path) {
    TFileStamp stamp;
    struct stat st {};
    if (path.empty() || ::stat(path.c_str(), &st) != 0)
        return stamp;
    stamp.Exists = true;
    stamp.Device = static_cast<std::uint64_t>(st.st_dev);
    stamp.Inode = static_cast<std::uint64_t>(st.st_ino);
    stamp.Size = static_cast<std::int64_t>(st.st_size);
    stamp.ModifiedNs = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    stamp.ChangedNs = static_cast<std::int64_t>(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec;
    return stamp;
}

// A path that cannot be examined gives false, as does a missing one. Nothing is opened here, so a
// FIFO cannot block the call.
bool IsSpecialFile(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode);
}

bool ReadWholeFile(const std::string& path, std::string& bytes) {
    bytes.clear();
    // Without blocking: a FIFO in the file's place must not wait for a writer (it is refused below).
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return false;
    struct stat st {};
    // Checks the opened descriptor rather than the path, so the file tested is the one read even
    // if the name is replaced meanwhile.
    bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    // The size is just a reservation; the loop reads to the end of the file, whatever length that
    // turns out to be.
    if (ok && st.st_size > 0)
        bytes.reserve(static_cast<std::size_t>(st.st_size));
    char buf[65536];
    while (ok) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            ok = false;
        else if (n == 0)
            break;
        else
            bytes.append(buf, static_cast<std::size_t>(n));
    }
    ::close(fd);
    if (!ok)
        bytes.clear();
    return ok;
}

void TDiskCopy::SetStamp(const TFileStamp& stamp, std::int64_t takenNs) {
    stamp_ = stamp;
    takenNs_ = takenNs;
}

bool TDiskCopy::Load(const std::string& path) {
    // The stamp is taken before reading: a change made while reading shows at the next check.
    const std::int64_t taken = ClockNs();
    const TFileStamp stamp = StampOf(path);
    std::string bytes;
    if (!stamp.Exists || !ReadWholeFile(path, bytes)) {
        // The path is kept, so a later Check reports Changed once the file can be read.
        RememberMissing(path);
        return false;
    }
    path_ = path;
    bytes_ = std::move(bytes);
    SetStamp(stamp, taken);
    return true;
}

void TDiskCopy::Remember(const std::string& path, std::string bytes) {
    path_ = path;
    bytes_ = std::move(bytes);
    // The clock is read before the stamp: a write falling between the two gets a time later than
    // `taken`, and Check then compares bytes.
    const std::int64_t taken = ClockNs();
    SetStamp(StampOf(path), taken);
}

void TDiskCopy::RememberMissing(const std::string& path) {
    path_ = path;
    bytes_.clear();
    SetStamp(TFileStamp(), 0);
}

void TDiskCopy::Forget() {
    path_.clear();
    bytes_.clear();
    SetStamp(TFileStamp(), 0);
}

TDiskCopy::TState TDiskCopy::Check(std::string* now) {
    if (path_.empty())
        return TState::Same;
    const std::int64_t taken = ClockNs();
    const TFileStamp stamp = StampOf(path_);
    // With a stamp taken at 100 s, a file time of 99 s is above 98 s and forces a byte comparison;
    // 97 s does not, and an equal stamp is then enough.
    const bool racy = stamp_.Exists && stamp_.ModifiedNs > takenNs_ - kCoarseTimeNs;
    if (stamp == stamp_ && !racy)
        return TState::Same;
    std::string bytes;
    if (!stamp.Exists || !ReadWholeFile(path_, bytes))
        return stamp_.Exists ? TState::Missing : TState::Same;
    // The Exists test matters for an empty file: one that appears where none was has the same
    // bytes as the remembered nothing, yet counts as Changed.
    if (stamp_.Exists && bytes == bytes_) {
        // Touched or rewritten with the same content: nothing to take over.
        SetStamp(stamp, taken);
        return TState::Same;
    }
    // stamp_ is left alone, so until Accept is called further Checks keep reporting the change.
    seen_ = stamp;
    seenNs_ = taken;
    if (now)
        *now = std::move(bytes);
    return TState::Changed;
}

void TDiskCopy::Accept(std::string bytes) {
    bytes_ = std::move(bytes);
    // Uses the stamp from Check, not a new one, so that a write made while the user was deciding
    // is noticed next time.
    SetStamp(seen_, seenNs_);
}

TOutsideAction DecideOutsideEdit(bool changedOnDisk, bool changedInIde) {
    if (!changedOnDisk)
        return TOutsideAction::Nothing;
    return changedInIde ? TOutsideAction::AskUser : TOutsideAction::TakeDiskCopy;
}
