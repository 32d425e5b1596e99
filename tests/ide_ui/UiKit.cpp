/*
 * Builds a throwaway IDE session for a window test. SetUp makes the temporary home and a first
 * settings file, Start creates the IDE objects and then the main window from them, and Stop takes
 * both down. Start uses the paths SetUp has stored, so projects and other files are written
 * between the two.
 */
#include "UiKit.h"

#include <cstdlib>
#include <filesystem>

#include "editor/MegaEditor.h"
#include "ide/window/MainWindowFactory.h"
#include "ide/window/SrcPage.h"
#include "kit/QtApp.h"

namespace fs = std::filesystem;

namespace uikit {

void AppendToSource(TSrcPage* page, const std::string& utf8) {
    TMegaEditor* editor = page->Editor();
    // Held at 0 or above in case the text reports no rows: 5 rows give row 4, 0 rows give row 0.
    const int last = std::max(0, editor->Lines().TotalRows() - 1);
    editor->SetCaret(editor->Lines().RowLength(last), last);
    page->InsertText(utf8);
}

void UiTest::SetUp() {
    kit::QtApp();
    home_ = std::make_unique<kit::TTempDir>();
    root_ = home_->Path();
    projects_ = root_ + "projects/";
    fs::create_directories(projects_);
    setenv("HOME", root_.c_str(), 1);
    // The desktop's trash (Remove Window) lies in the temporary home too.
    setenv("XDG_DATA_HOME", (root_ + ".local/share").c_str(), 1);
    setenv("SCRIVEL_UNATTENDED", "1", 1);
    WriteFile(root_ + "Scrivel.ini", "[IDE]\r\nProjectsFolder=" + projects_ + "\r\n\r\n");
}

void UiTest::TearDown() {
    Stop();
}

std::string UiTest::MakeProject(const std::string& name, const std::vector<std::string>& windows,
                                const std::vector<std::string>& phpFiles) {
    return kit::WriteProject(projects_, name, windows, phpFiles);
}

TMainForm& UiTest::Start(const std::string& lastProject) {
    // Without a project the settings file stays as it is on disk.
    if (!lastProject.empty())
        WriteFile(root_ + "Scrivel.ini",
                  "[IDE]\r\nLastProject=" + lastProject + "\r\nProjectsFolder=" + projects_ + "\r\n\r\n");
    TIDEPaths paths;
    paths.SettingsFile = root_ + "Scrivel.ini";
    paths.DocumentsFolder = root_ + "docs/";
    paths.SampleFolder = root_ + "prjzip/";
    paths.LoaderFolder = root_ + "loader/";
    ide_ = std::make_unique<TIDE>(paths);
    form_ = static_cast<TMainForm*>(CreateMainWindow(ide_->Objects(), ide_->Logic()));
    return *form_;
}

void UiTest::Stop() {
    // A test may call Stop itself; the call from TearDown then finds ide_ empty and does nothing
    // more.
    if (ide_) {
        ide_->Shutdown();
        ide_.reset();
    }
    form_ = nullptr;
}

} // namespace uikit
