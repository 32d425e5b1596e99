#pragma once
// Checking a project's PHP files before a run: the loader's lint mode (ScrivelLdr --scrivel-lint) runs
// as a child process (the IDE links no PHP), and its "FILE:LINE: MESSAGE" lines become errors that name
// a project file. Display-free.

#include <functional>
#include <string>
#include <vector>

struct TLintError {
    std::string File; // as it was given to the lint run
    int Line = 0;     // 1-based; 0 when the error names no line (a file that cannot be read)
    std::string Message;
    bool operator==(const TLintError&) const = default;
};

struct TLintReport {
    // False when lint mode could not give an answer (no loader, no engine, killed); Problem says why.
    bool Ran = false;
    std::string Problem;
    std::vector<TLintError> Errors;
};

// The option that starts the loader's lint mode.
inline constexpr const char* kLintOption = "--scrivel-lint";
// How many files one lint run gets (the command line stays short); more files take more runs.
inline constexpr std::size_t kLintBatch = 400;
// Longest a lint run may take before it is killed.
inline constexpr int kLintTimeoutMs = 60000;

// The errors in lint output for the files `files` (lines naming other files are not errors of theirs).
std::vector<TLintError> ParseLintOutput(const std::string& output, const std::vector<std::string>& files);

// Every regular file of the project folder `folder` (ending with "/") whose name ends with ".php"
// (ignoring case), not in subfolders, as full paths sorted by name.
std::vector<std::string> ProjectPhpFiles(const std::string& folder);

// Runs `loader` in lint mode on `files`, waiting for it; `whileWaiting` is called at least every 30 ms.
TLintReport LintFiles(const std::string& loader, const std::vector<std::string>& files,
                      const std::function<void()>& whileWaiting = {}, int timeoutMs = kLintTimeoutMs);

// One line for an error: "{name}:{line}: {message}" where name is the file's name without its folder.
std::string LintErrorText(const TLintError& error);
