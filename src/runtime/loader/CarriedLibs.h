#pragma once
// The libraries that a one-file program carries in its package (the engine, our engine module and the
// window module) and how they become loadable without any file beside the program.
//
// The package holds each library and a list of them with their sizes and CRC-32s
// (shared/progdata/CarriedLibList.h). A library is made
// loadable only when its entry decodes whole to the size and CRC-32 that the list gives; the bytes then
// go into an anonymous memory file (memfd) that the caller opens as "/proc/self/fd/{n}". Where memory
// files are not available (or SCRIVEL_LIB_CACHE=1 asks for the cache), they go into a per-user cache
// folder, $XDG_CACHE_HOME/scrivel/libs/{content hash}/{name} ($HOME/.cache when XDG_CACHE_HOME is not
// set), written atomically (a temporary file renamed over the name). A file found there is used only
// when it is a regular file of this user, writable by no one else, holding exactly the library's bytes;
// anything else in its place is replaced, never loaded.

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "shared/progdata/CarriedLibList.h"

class TZIPStrPack;
struct TZIPEntry;

namespace runtime {

// A 64-bit FNV-1a hash of `bytes` in 16 hex digits: the name of a library's cache folder.
std::string ContentHash(const std::string& bytes);

class TCarriedLibs {
public:
    enum class TStatus {
        NotCarried, // the package does not list the library
        Ready,      // Path opens it
        Damaged,    // the carried bytes are not the library the list describes
        Failed      // neither a memory file nor the cache could take it
    };
    struct TResult {
        TStatus Status = TStatus::NotCarried;
        std::string Path;  // what to open, when Ready
        std::string Error; // one-line reason, when Damaged or Failed
    };

    // `pack` is the program's package, nullptr for none; `archive` the bytes it reads (its entries'
    // offsets count from their start), so that a library is decoded straight into its memory file;
    // empty: decoded through the pack. Neither is owned: both must outlive this object.
    explicit TCarriedLibs(TZIPStrPack* pack, std::string_view archive = {});
    // Closes the memory files and cache files held open (libraries opened from them stay loaded).
    ~TCarriedLibs();
    TCarriedLibs(const TCarriedLibs&) = delete;
    TCarriedLibs& operator=(const TCarriedLibs&) = delete;

    // Whether the package lists library `name`.
    bool Carries(const std::string& name) const;
    // Checks the carried library `name` and makes it loadable; the same answer for later calls.
    TResult Prepare(const std::string& name);

    // Memory files or the cache folder (by default memory files, unless SCRIVEL_LIB_CACHE=1).
    void SetUseMemoryFiles(bool use) { useMemoryFiles_ = use; }
    // The cache folder's root, ending with "/" (by default DefaultCacheRoot()).
    void SetCacheRoot(std::string root);
    // "$XDG_CACHE_HOME/scrivel/libs/" or "$HOME/.cache/scrivel/libs/"; empty when neither is set.
    static std::string DefaultCacheRoot();

private:
    TResult Make(const std::string& name);
    TResult IntoMemoryFile(const std::string& name, const std::string& bytes);
    // Keeps the filled memory file `fd` open for the process's life, named by its /proc path (closed,
    // and Failed, when there is none).
    TResult KeepMemoryFile(int fd);
    // Decodes and checks `entry` straight into a new memory file; Failed when no memory file can be
    // made (the caller then takes the general way), Damaged when the bytes are not the library.
    TResult DecodeIntoMemoryFile(const carriedlibs::TCarriedLib& lib, const TZIPEntry& entry);
    TResult IntoCache(const std::string& name, const std::string& bytes);
    // The path that opens `fd`'s file: "/proc/self/fd/{fd}", or `fallback` when /proc is not there.
    std::string PathOf(int fd, const std::string& fallback) const;

    TZIPStrPack* pack_;
    std::string_view archive_;
    std::vector<carriedlibs::TCarriedLib> list_;
    std::string listError_; // set when the package has a list that cannot be read
    bool useMemoryFiles_ = true;
    std::string cacheRoot_;
    std::vector<int> fds_;
    std::map<std::string, TResult> prepared_;
};

} // namespace runtime
