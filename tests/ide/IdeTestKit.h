#pragma once
// Helpers of the IDE tests: pictures, little-endian values and running a program with its output
// captured, beside the shared test kit (temporary folders, files, shell commands).

#include <string>
#include <vector>

#include "kit/Files.h"
#include "kit/Shell.h"
#include "kit/TempDir.h"

namespace idekit {

using kit::Exists;
using kit::Quote;
using kit::ReadFile;
using kit::Shell;
using kit::TTempDir;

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
