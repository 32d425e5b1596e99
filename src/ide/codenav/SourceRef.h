#pragma once
// Places in the code that a running program's diagnostics name: the engine reports an error "in
// MainWnd.php on line 12" (the script's name as the program loaded it, or its full path), an uncaught
// exception "in /path/MainWnd.php:12", a stack trace lists calls as "#0 /path/MainWnd.php(12): ...",
// and the script library reports a failed handler with "(MainWnd.php, line 12)". The execution log
// opens the named project file at that line.

#include <optional>
#include <string>
#include <string_view>

struct TSourceRef {
    std::string File; // as the line names it: a bare or relative name, or a full path
    int Line = 0;     // 1-based
    bool operator==(const TSourceRef&) const = default;
};

// The place a diagnostics line names, if any.
std::optional<TSourceRef> FindSourceRef(std::string_view line);

// The name of `file` relative to the project folder (which ends with "/"): a relative name stays as it
// is (without a leading "./"); a full path must lie inside the folder. Empty when the file is not one of
// the project's, or the name climbs out of the folder ("..").
std::string ProjectFileName(const std::string& file, const std::string& projectFolder);
