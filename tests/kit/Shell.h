#pragma once
// Shell command lines for tests that drive outside tools (zip, python3) or built programs.

#include <string>

namespace kit {

// Single-quotes a text for the shell.
std::string Quote(const std::string& text);
// Runs a shell command line; returns its exit status (-1 when it could not run or was killed).
int Shell(const std::string& command);

} // namespace kit
