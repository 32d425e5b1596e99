#pragma once
// What the IDE last read from or wrote to one of the open project's files, so that a change made by
// another program (another editor, a version-control checkout) is noticed before the IDE writes its
// own copy over it. Looking costs one stat() while nothing touched the file; the file is read only when
// its size, time or identity moved, and counts as changed only when its bytes differ. File times are
// coarse (a clock tick, on some file systems two seconds): while the file's time lies that close to
// the moment it was last looked at, a change of the same size could keep every field, so the bytes are
// compared then too.

#include <cstdint>
#include <string>

// The identity and times of a file on disk (symbolic links followed).
struct TFileStamp {
    bool Exists = false;
    std::uint64_t Device = 0;
    std::uint64_t Inode = 0;
    std::int64_t Size = 0;
    std::int64_t ModifiedNs = 0;
    std::int64_t ChangedNs = 0;

    bool operator==(const TFileStamp&) const = default;
};

TFileStamp StampOf(const std::string& path);

class TDiskCopy {
public:
    enum class TState {
        Same,    // the file holds what was last read or written
        Changed, // another program wrote other bytes into it
        Missing, // it cannot be read now (removed, replaced by a folder, no permission)
    };

    // Reads the file and remembers its content; a file that cannot be read is remembered as missing.
    // False in that case.
    bool Load(const std::string& path);
    // Remembers `bytes` as the file's content as of now (just written).
    void Remember(const std::string& path, std::string bytes);
    // Remembers that the file did not exist when it was last looked for.
    void RememberMissing(const std::string& path);
    void Forget();

    const std::string& Path() const { return path_; }
    // The content last read or written (empty when the file was missing).
    const std::string& Bytes() const { return bytes_; }
    bool WasMissing() const { return !stamp_.Exists; }

    // Compares the file with what was last read or written. `now` receives the file's bytes when they
    // changed. A file that was missing and is still missing (or cannot be read) is Same.
    TState Check(std::string* now = nullptr);
    // The bytes that the last Check found changed are now the IDE's copy (taken over, or deliberately
    // to be overwritten): later checks compare with them.
    void Accept(std::string bytes);

private:
    std::string path_;
    std::string bytes_;
    void SetStamp(const TFileStamp& stamp, std::int64_t takenNs);

    TFileStamp stamp_;
    std::int64_t takenNs_ = 0; // the clock when stamp_ was taken
    TFileStamp seen_;          // the stamp of the last Check that found a change, and its clock
    std::int64_t seenNs_ = 0;
};

// What to do about a file that another program changed.
enum class TOutsideAction {
    Nothing,      // the disk holds what the IDE has
    TakeDiskCopy, // the IDE holds no unsaved change: the disk's content replaces the IDE's, silently
    AskUser,      // both changed: the user chooses between the disk's content and the IDE's
};
TOutsideAction DecideOutsideEdit(bool changedOnDisk, bool changedInIde);

// Reads a whole regular file. False when it cannot be opened or read, or is no regular file (a FIFO, a
// device, a socket: refused at once, without waiting on it; `bytes` then empty).
bool ReadWholeFile(const std::string& path, std::string& bytes);
// True when `path` names something (links followed) that is not a regular file or a folder: a FIFO, a
// device, a socket. The IDE names such a file when it refuses to read it.
bool IsSpecialFile(const std::string& path);
