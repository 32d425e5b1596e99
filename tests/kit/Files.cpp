// Whole-file reads and writes for tests.

#include "kit/Files.h"

#include <filesystem>
#include <fstream>
#include <iterator>

namespace fs = std::filesystem;

namespace kit {

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    // When the file did not open, the first iterator already equals the end iterator, so the
    // result is empty.
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteFile(const std::string& path, const std::string& content) {
    const fs::path p(path);
    // A bare file name has no parent, so there is nothing to create.
    if (p.has_parent_path())
        fs::create_directories(p.parent_path());
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out << content;
}

bool Exists(const std::string& path) {
    // With an error code passed in, exists returns false on an error instead of throwing.
    std::error_code ec;
    return fs::exists(path, ec);
}

} // namespace kit
