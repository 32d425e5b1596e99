#pragma once
// The large project of the Save All kill test, shared by the test and its child program: each file's
// content is a function of a generation number, so a file read back after a kill can be checked whole.

#include <string>

namespace saveallkit {

constexpr int kWindows = 300;
constexpr int kKeys = 4000;

// The PHP file the editor shows: its first line names the generation.
std::string SourceText(int generation);
// Writes generation 0 of the project "Big" into `projectsFolder` (ending with "/"); returns the
// project file's path.
std::string WriteProject(const std::string& projectsFolder);

// Checks one file as found after a kill. Returns an empty string when it is generation g's whole
// content for some g (then `generation` is g), otherwise what is wrong.
std::string CheckSource(const std::string& bytes, int& generation);
std::string CheckWindows(const std::string& bytes, int& generation);
std::string CheckProjectFile(const std::string& bytes, int& generation);

} // namespace saveallkit
