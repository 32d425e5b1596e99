#pragma once
// The resource manager of a run: serves Main.php, script units, images and whatever scripts fetch by
// name. It reads the package appended to the program file once, at construction, and then answers
// lookups from a folder (the project folder the package names, or a fixed folder under the documents
// folder when the program carries no package) or from the package's own entries.

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

class TMemoryStream;
class TStream;
class TZIPStrPack;

namespace runtime {

// Marker at the very end of a program file that carries a package.
inline constexpr char kPackageMarker[] = "*KestrumBuilder*";
// Entry of the package naming the project folder.
inline constexpr char kProjectPathEntry[] = "scrivel.project.path";
// The largest resource served: a package entry is extracted to at most this many bytes and a larger
// file is not read (each with a diagnostic line).
inline constexpr std::size_t kMaxResourceSize = std::size_t{64} << 20;

class TResManager {
public:
    using TLogFunc = std::function<void(const std::string&)>;

    // `programFile` is the running program's full path; `documentsFolder` the user's documents folder
    // ending with "/"; `log` receives the manager's messages.
    TResManager(const std::string& programFile, std::string documentsFolder, TLogFunc log);
    // The same over the bytes of a program file already open (read from its end, as the file is).
    TResManager(TStream& program, std::string documentsFolder, TLogFunc log);
    ~TResManager();
    TResManager(const TResManager&) = delete;
    TResManager& operator=(const TResManager&) = delete;

    // The content of resource `name`; empty when it cannot be found.
    std::string GetResource(const std::string& name);

    bool HasPackage() const { return pack_ != nullptr; }
    // True when the program file ends with the marker but its package cannot be read whole. Nothing is
    // served then: the run must not take its scripts from another place.
    bool Damaged() const { return damaged_; }
    // The package's string pack; nullptr without a package.
    TZIPStrPack* Pack() const { return pack_.get(); }
    // The package's bytes, which the pack reads (empty without a package).
    std::string_view PackageBytes() const;
    const std::string& ProjectPath() const { return projectPath_; }
    // Folder mode when there is no package or it names a project folder.
    bool FolderMode() const { return !damaged_ && (pack_ == nullptr || !projectPath_.empty()); }
    // The folder that folder mode reads from, ending with "/".
    std::string BaseFolder() const;

    // Receives the manager's diagnostic lines ("[?] ..."); the diagnostics channel by default.
    TLogFunc Diag;

private:
    void ReadPackage(TStream& program);

    std::string documentsFolder_;
    TLogFunc log_;
    std::unique_ptr<TMemoryStream> packStream_;
    std::unique_ptr<TZIPStrPack> pack_;
    std::string projectPath_;
    bool damaged_ = false;
};

} // namespace runtime
