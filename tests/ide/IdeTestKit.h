#pragma once
// Helpers of the IDE tests: temporary folders, files, archives made with Info-ZIP's zip or Python's
// zipfile, pictures, and running a program with its output captured.

#include <string>
#include <vector>

namespace idekit {

// A fresh temporary folder, removed with its content when the object dies.
class TTempDir {
public:
    TTempDir();
    ~TTempDir();
    TTempDir(const TTempDir&) = delete;
    TTempDir& operator=(const TTempDir&) = delete;
    // The folder's path ending with "/".
    const std::string& Path() const { return path_; }
    // Writes Path() + relative, creating folders; returns the full path.
    std::string Write(const std::string& relative, const std::string& content) const;

private:
    std::string path_;
};

std::string ReadFile(const std::string& path);
bool Exists(const std::string& path);

// Runs a shell command line; returns its exit status (-1 when it could not run).
int Shell(const std::string& command);
// Single-quotes a text for the shell.
std::string Quote(const std::string& text);

struct TRunResult {
    int ExitCode = -1;
    std::string Stdout;
    std::string Stderr;
};
// Runs `program` with `args`, with the variables `env` ("NAME=value") added, from `folder`.
TRunResult Run(const std::string& program, const std::vector<std::string>& args,
               const std::vector<std::string>& env = {}, const std::string& folder = {});

// Writes a 24-bit BMP of w x h pixels whose pixel (x, y) has the colour colourAt(x, y) = 0xRRGGBB.
void WriteBmp(const std::string& path, int w, int h, unsigned (*colourAt)(int x, int y));

// The little-endian 32-bit value at `at`.
unsigned U32(const std::string& bytes, std::size_t at);

} // namespace idekit
