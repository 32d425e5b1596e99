// A fresh temporary folder per object, made with mkdtemp so that parallel test programs never share one.

#include "kit/TempDir.h"

#include "kit/Files.h"

#include <cstdlib>
#include <filesystem>
#include <stdexcept>

namespace fs = std::filesystem;

namespace kit {

TTempDir::TTempDir() {
    std::string templ = (fs::temp_directory_path() / "scrivel-test-XXXXXX").string();
    if (!mkdtemp(templ.data()))
        throw std::runtime_error("mkdtemp failed for " + templ);
    dir_ = templ;
    path_ = templ + "/";
}

TTempDir::~TTempDir() {
    std::error_code ec;
    fs::remove_all(dir_, ec);
}

std::string TTempDir::Write(const std::string& relative, const std::string& content) const {
    const std::string file = path_ + relative;
    WriteFile(file, content);
    return file;
}

} // namespace kit
