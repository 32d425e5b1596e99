#pragma once
// Builds program files the way the IDE's builder does (a copy of the loader with a package appended:
// ZIP archive, 32-bit little-endian length, marker) and runs them unattended in a temporary folder.

#include <initializer_list>
#include <map>
#include <string>
#include <vector>

#include "kit/Files.h"
#include "kit/TempDir.h"

namespace rtkit {

using kit::Exists;
using kit::ReadFile;
using kit::TTempDir;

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

// A projects folder holding the script library (KM.Inc) and one project "Prj" (a copy of a sample of
// data/samples, or files written), built into Prj/exe/T.exe as the builder does.
class TLibraryProject {
public:
    explicit TLibraryProject(const std::string& sample = {});
    // The project folder, without a trailing "/".
    std::string Prj() const { return dir_.Dir() + "/Prj"; }
    void Write(const std::string& name, const std::string& content) const {
        dir_.Write("Prj/" + name, content);
    }
    // Builds the program and runs it (see RunProgram).
    TRunResult Run(const std::vector<std::string>& env = {}) const;
    // The messages of the run's log.
    std::vector<std::string> Log() const;
    // What the run recorded with Rem, without the library's own notes ("[#] KM.Inc: ...").
    std::vector<std::string> Recorded() const;

private:
    TTempDir dir_;
};

} // namespace rtkit
