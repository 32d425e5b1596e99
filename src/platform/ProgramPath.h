#pragma once
// The running program's own path, read without any application object (and without Qt), so that a
// program that never shows a window can find its files before anything else is loaded.

#include <string>

namespace platform {

// Full path of the running program (from /proc/self/exe); empty when the system does not tell it.
std::string ProgramFile();
// Folder of the running program, ending with "/" ("/" when the path is unknown).
std::string ProgramFolder();
// The last part of a path (the text after the last "/"), the whole path when it has no "/".
std::string FileNameOf(const std::string& path);

} // namespace platform
