/*
 * Finds the running program through the /proc link and splits paths at the last slash.
 */
#include "platform/ProgramPath.h"

#include <filesystem>
#include <system_error>

namespace platform {

std::string ProgramFile() {
    std::error_code ec;
    auto path = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec)
        return {};
    return path.string();
}

std::string ProgramFolder() {
    const std::string name = ProgramFile();
    const auto slash = name.rfind('/');
    // Keeping the slash turns "/opt/app/prog" into "/opt/app/", so a file name can be appended
    // directly.
    return slash == std::string::npos ? std::string("/") : name.substr(0, slash + 1);
}

std::string FileNameOf(const std::string& path) {
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

} // namespace platform
