#pragma once
// Saving a whole file so that a crash or a full disk never leaves it truncated: the text goes to a
// temporary file in the same folder, which then replaces the file in one step.

#include <functional>
#include <string>

// What becomes of a symbolic link at the path written.
enum class TLinkWrite {
    Follow,  // the file it names is replaced, the link stays
    Replace, // the link itself is replaced by the new file; nothing is written where it pointed
};

// Writes `data` as the file `path`. Returns an empty string on success, otherwise a one-line reason
// (the file keeps its previous content). A file that exists but may not be written (read-only) is not
// replaced. `mode` gives the new file's permission bits (the process's umask still applies); by default
// an existing file keeps its bits and a new one gets 0666 less the umask.
std::string WriteFileAtomically(const std::string& path, const std::string& data, int mode = -1,
                                TLinkWrite links = TLinkWrite::Follow);

// The same for content too large to hold in memory: `fill` gets the path of the temporary file (empty,
// in the same folder) and writes the content into it itself, making sure it reached the file (a
// stream's flush) before it returns. An exception from `fill` removes the temporary file and passes on
// to the caller; the file at `path` then keeps its previous content.
std::string WriteFileAtomicallyWith(const std::string& path,
                                    const std::function<void(const std::string& tempPath)>& fill,
                                    int mode = -1, TLinkWrite links = TLinkWrite::Follow);

// Removes the temporary files an interrupted save left in `folder` (not below it): regular files named
// "{name}.tmp-XXXXXX" (six letters or digits, as the saves above make them) whose file {name} exists
// beside them and that were last written at least `minAgeSeconds` ago, so that a save in progress is
// never touched. Returns how many were removed; a folder that cannot be read removes nothing.
int RemoveStaleTemporaries(const std::string& folder, long minAgeSeconds);
