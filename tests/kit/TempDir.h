#pragma once
// A fresh temporary folder for one test, removed with its content when the object dies.

#include <string>

namespace kit {

class TTempDir {
public:
    TTempDir();
    ~TTempDir();
    TTempDir(const TTempDir&) = delete;
    TTempDir& operator=(const TTempDir&) = delete;

    // The folder's path ending with "/".
    const std::string& Path() const { return path_; }
    // The same path without the trailing "/".
    const std::string& Dir() const { return dir_; }
    // Writes `content` to Path() + relative, creating folders; returns the file's full path.
    std::string Write(const std::string& relative, const std::string& content) const;

private:
    std::string dir_;
    std::string path_;
};

} // namespace kit
