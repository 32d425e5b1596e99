#pragma once
// Small project folders written for tests: a project file, a window description, PHP files, and
// copies of the script library and the sample projects from the source tree.

#include <string>
#include <vector>

namespace kit {

// The source tree's root, without a trailing "/".
std::string SourceDir();

// A window description file with one WINDOW element (holding an OK button) per id.
std::string WindowsXml(const std::vector<std::string>& ids);
// A project file with the usual keys: exe name and title `title`, resource file Windows.xml.
std::string ProjectFile(const std::string& title, const std::string& description = "Sample");
// Writes {projectsFolder}{name}/ with {name}.ksp, Windows.xml holding `windows` and each PHP file of
// `phpFiles` (a small script naming itself); returns the project file's path. `projectsFolder` ends
// with "/".
std::string WriteProject(const std::string& projectsFolder, const std::string& name,
                         const std::vector<std::string>& windows, const std::vector<std::string>& phpFiles);

// Copies the script library (data/KM.Inc) to {folder}/KM.Inc.
void CopyScriptLibrary(const std::string& folder);
// Copies the sample project data/samples/{sample} to the folder `target` (created when missing).
void CopySample(const std::string& sample, const std::string& target);

} // namespace kit
