#pragma once
// Lint mode of the loader: `ScrivelLdr --scrivel-lint FILE...` compiles each named PHP file with the
// engine without running any of it (nor Main.php, nor any package) and prints one line per error to
// standard output, "FILE:LINE: MESSAGE" (FILE as it was named; "-" reads the text from standard
// input). Parse errors and compile-time fatal errors count; warnings do not. A file that cannot be read
// (missing, not a regular file, too large) is reported on line 0. Exit status 0 when every file
// compiles, 1 otherwise, 2 when the engine is missing or does not start.

#include <string>
#include <vector>

namespace runtime {

// The option, first on the command line, that starts lint mode. A program's own arguments never start
// with it in practice; only the bare loader's first argument is looked at.
inline constexpr const char* kLintOption = "--scrivel-lint";
// The longest file that lint mode reads.
inline constexpr std::size_t kMaxLintBytes = 64u << 20;

// The error line lint mode prints (line breaks in `message` become blanks).
std::string LintLine(const std::string& file, int line, const std::string& message);

// Runs lint mode on `files`; returns the exit status.
int LintFiles(const std::vector<std::string>& files);

} // namespace runtime
