#pragma once
// The shell's default action on a file, folder or address: a folder opens in the file manager, a web
// address in the browser, a file in its associated program. In unattended mode it prints
// "open: {target}" to standard error instead.

#include <string>

namespace platform {

// A target with a scheme ("https://...", "mailto:...") is opened as an address, anything else as a
// local path (relative paths against the current folder). False when nothing could be started
// (true in unattended mode).
bool ShellOpen(const std::string& target);

} // namespace platform
