#pragma once
// Builds program files the way the IDE's builder does (a copy of the loader with a package appended:
// ZIP archive, 32-bit little-endian length, marker) and runs them unattended in a temporary folder.

#include <initializer_list>
#include <map>
#include <string>
#include <vector>

namespace rtkit {

// A fresh temporary folder, removed with its content when the object dies.
class TTempDir {
public:
    TTempDir();
    ~TTempDir();
    TTempDir(const TTempDir&) = delete;
    TTempDir& operator=(const TTempDir&) = delete;
    // Path ending without "/".
    const std::string& Path() const { return path_; }
    // Writes `content` to Path()/relative, creating folders.
    void Write(const std::string& relative, const std::string& content) const;

private:
    std::string path_;
};

std::string ReadFile(const std::string& path);
bool FileExists(const std::string& path);

// The loader program and the engine and window modules beside it (from the build tree).
std::string LoaderFile();
std::string ModuleFile();
std::string GuiModuleFile();

// A ZIP archive of `entries` (name -> content) written by Python's zipfile, deflated or stored.
std::string MakeZip(const std::vector<std::pair<std::string, std::string>>& entries, bool deflate);
// Package bytes as the builder appends them: archive, length, marker.
std::string Trailer(const std::string& archive);

// Writes a program file `dir/name`: the loader followed by `appended` (nothing: a bare loader), and
// copies the engine module beside it. Returns the program's path.
std::string MakeProgram(const std::string& dir, const std::string& name, const std::string& appended);

struct TRunResult {
    int ExitCode = -1;
    std::string Stdout;
    std::string Stderr;
};

// Runs `program` with `args` in its folder with SCRIVEL_UNATTENDED=1, QT_QPA_PLATFORM=offscreen and
// `env` ("NAME=value" each; "NAME=" clears a variable).
TRunResult RunProgram(const std::string& program, const std::vector<std::string>& env = {},
                      const std::vector<std::string>& args = {});

// The messages of a log file text: every line must have the form "hh:mm:ss.cc message"; the text must
// end with an empty line. A malformed text gives {"<malformed log>", ...}.
std::vector<std::string> LogMessages(const std::string& logText);

// Lines of standard error (alerts print "caption: text").
std::vector<std::string> Lines(const std::string& text);

// Lines of standard error that are alerts of the program ("caption: text"), without the caption.
std::vector<std::string> Alerts(const TRunResult& r, const std::string& caption);
// Lines of standard error that the diagnostics channel wrote: those with a prefix "[>]", "[:]", "[x]",
// "[!]" or "[?]".
std::vector<std::string> Diagnostics(const TRunResult& r);

// A project folder with the given files (under Prj/) and a program exe/{exeName} whose package names
// that folder, as the builder writes it.
struct TFolderProject {
    TTempDir dir;
    std::string program;
    using TFiles = std::vector<std::pair<std::string, std::string>>;
    TFolderProject(std::initializer_list<std::pair<std::string, std::string>> files,
                   const std::string& exeName = "Calc.exe")
        : TFolderProject(TFiles(files), exeName) {}
    TFolderProject(const TFiles& files, const std::string& exeName);
    std::string LogFile() const { return program.substr(0, program.rfind('.')) + ".log"; }
    std::string Log() const { return ReadFile(LogFile()); }
};

} // namespace rtkit
