/*
 * Works out paths for the program's data folders and its settings file from where the program
 * lies. IdeFolder probes candidate folders on disk, while IdeSettingsFile asks whether the
 * program's folder is writable and otherwise falls back to the user's configuration folder.
 * Neither creates anything.
 */
#include "ide/app/IdeFolders.h"

#include <cstdlib>
#include <filesystem>

#include <unistd.h>

#include "ide/app/Startup.h"

namespace fs = std::filesystem;

namespace {

std::string WithSlash(std::string folder) {
    if (folder.empty() || folder.back() != '/')
        folder += '/';
    return folder;
}

// A relative XDG_CONFIG_HOME is ignored. With HOME unset or empty the result is "/.config/".
std::string ConfigFolder() {
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    if (xdg && xdg[0] == '/')
        return WithSlash(xdg);
    const char* home = std::getenv("HOME");
    return WithSlash(home && *home ? home : "/") + ".config/";
}

} // namespace

std::string IdeFolder(const std::string& programFolder, const std::string& name) {
    const std::string beside = WithSlash(programFolder) + name + "/";
    std::error_code ec;
    if (fs::is_directory(beside, ec))
        return beside;
    for (const char* tree : {"../lib/scrivel/", "../share/scrivel/"}) {
        // The ".." is resolved in the text alone, without following links: "/usr/bin/" and
        // "loader" give "/usr/lib/scrivel/loader/".
        const std::string installed =
            fs::path(WithSlash(programFolder) + tree + name + "/").lexically_normal().string();
        if (fs::is_directory(installed, ec))
            return installed;
    }
    return beside;
}

TSettingsLocation IdeSettingsFile(const std::string& programPath) {
    const auto slash = programPath.rfind('/');
    // The folder keeps its slash, so a program directly under "/" yields "/" and not an empty
    // string. A bare file name is looked up in the current folder.
    const std::string folder = slash == std::string::npos ? "." : programPath.substr(0, slash + 1);
    if (::access(folder.c_str(), W_OK) == 0)
        return {ReplaceExtension(programPath, ".ini"), false};
    const std::string name = slash == std::string::npos ? programPath : programPath.substr(slash + 1);
    return {ConfigFolder() + "scrivel/" + ReplaceExtension(name, ".ini"), true};
}
