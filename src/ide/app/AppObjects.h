#pragma once
// The IDE's shared objects: the settings store with its file, and the one current project, which
// lives for the whole run (opening another project reloads it).

#include <string>

#include "ide/project/KSProject.h"
#include "ide/project/KestrumIni.h"

class TAppObjects {
public:
    // `settings` is the IDE settings store (not owned; it outlives this object), `settingsPath` the
    // file it is saved to.
    TAppObjects(TKestrumINI& settings, std::string settingsPath);

    TKSProject& Project() { return project_; }
    TKestrumINI& Settings() { return settings_; }

    // IDE.ProjectsFolder with a trailing "/" (empty when not set).
    std::string ProjectsFolder();

    // Writes the settings store to its file (temporary file, then replace). An empty string on
    // success, otherwise the reason.
    std::string SaveSettings();

private:
    TKestrumINI& settings_;
    std::string settingsPath_;
    TKSProject project_;
};
