#pragma once
// Helpers of the main-window tests: a temporary home with a projects folder and a settings file, small
// projects written into it, and the IDE objects with the main window on top.

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "kit/Files.h"
#include "kit/Projects.h"
#include "kit/TempDir.h"

#include "ide/app/Startup.h"
#include "ide/window/Main.h"

namespace uikit {

using kit::Exists;
using kit::ProjectFile;
using kit::ReadFile;
using kit::WindowsXml;
using kit::WriteFile;

// Puts the caret after the last character of the source page's text and inserts `utf8` there.
void AppendToSource(TSrcPage* page, const std::string& utf8);

class UiTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // {projects}/{name}/ with {name}.ksp, Windows.xml holding `windows` and the given PHP files.
    std::string MakeProject(const std::string& name, const std::vector<std::string>& windows,
                            const std::vector<std::string>& phpFiles);
    // Start-up (settings file in the temporary home) and the main window; `lastProject` is opened.
    TMainForm& Start(const std::string& lastProject = {});
    // Shutdown: frees the window and saves the settings.
    void Stop();

    std::unique_ptr<kit::TTempDir> home_;
    std::string root_;     // the temporary home, ending with "/"
    std::string projects_; // the projects folder, ending with "/"
    std::unique_ptr<TIDE> ide_;
    TMainForm* form_ = nullptr;
};

} // namespace uikit
