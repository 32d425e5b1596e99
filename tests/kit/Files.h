#pragma once
// Whole-file reads and writes for tests: bytes in, bytes out, no text conversion.

#include <string>

namespace kit {

// The file's bytes; empty when it cannot be read.
std::string ReadFile(const std::string& path);
// Writes `content` to `path`, creating missing folders and replacing an existing file.
void WriteFile(const std::string& path, const std::string& content);
// True when something exists at `path` (errors count as "no").
bool Exists(const std::string& path);

} // namespace kit
