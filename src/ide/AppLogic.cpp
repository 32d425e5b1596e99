/*
 * Carries out the project commands of the IDE on the project held by the application objects.
 * SaveBuildRun chains them: saving, building, then running the program and loading its log into
 * the state that RunLog exposes. The view is optional, so its uses are guarded by a null check.
 * Messages go to an installed reporter or else to a message box.
 */
#include "AppLogic.h"

#include <filesystem>
#include <fstream>
#include <iterator>

#include "App.h"
#include "AppObjects.h"
#include "MsgBox.h"
#include "MultiLog.h"
#include "ProjectBuilder.h"
#include "SysFuncs.h"

namespace fs = std::filesystem;

std::string LogFileOf(const std::string& programPath) {
    const auto slash = programPath.rfind('/');
    const std::size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    const auto dot = programPath.rfind('.');
    // The dot must lie behind the first character of the file name. "/p/exe/game.exe" gives
    // "/p/exe/game.log", while "/p.x/game" and "/p/.game" have no extension in this sense and get
    // ".log" appended.
    if (dot != std::string::npos && dot > nameStart)
        return programPath.substr(0, dot) + ".log";
    return programPath + ".log";
}

TAppLogic::TAppLogic(TAppObjects& objects, TSystemFunctions& sys) : objects_(objects), sys_(sys) {}

std::string TAppLogic::LoaderFolder() const {
    // The default is worked out on each call and joined without a separator, so GetExePath has to
    // end with a slash.
    return loaderFolder_.empty() ? sys_.GetExePath() + "loader/" : loaderFolder_;
}

void TAppLogic::Alert(const std::string& text) const {
    if (alert_) {
        alert_(text);
        return;
    }
    platform::ShowMessage(text, "Alert", platform::TApplication::Instance().MainWindow());
}

void TAppLogic::ReportError(const std::string& text) const {
    // Logged before the reporter is chosen, so the log has the error whichever way it is shown.
    multilog::LogLine("Error: " + text);
    if (error_) {
        error_(text);
        return;
    }
    platform::ShowError(text, platform::TApplication::Instance().MainWindow());
}

void TAppLogic::OpenProject(const std::string& fileName) {
    TKSProject& project = objects_.Project();
    project.Open(fileName);
    if (const std::size_t deep = project.Windows.DeepElements())
        Alert("The window description nests elements deeper than " + std::to_string(TXMLTree::kMaxDepth) +
              " levels. " + std::to_string(deep) + " of them were placed at that depth.");
    // Uses the name the project holds after opening, not the argument, because Open turns a
    // relative name into an absolute path.
    objects_.Settings().WriteString("IDE.LastProject", project.FileName());
    if (view_ && view_->IsShown())
        view_->RefreshProjectView();
}

void TAppLogic::OpenLastProject() {
    const std::string last = objects_.Settings().ReadString("IDE.LastProject");
    std::error_code ec;
    // The error_code overload does not throw, so a path that cannot be examined counts as missing
    // and the current project stays open.
    if (!last.empty() && fs::is_regular_file(last, ec))
        OpenProject(last);
}

bool TAppLogic::SaveProject() {
    // Save returns the error text. It is also empty for a project without a file name, which
    // therefore counts as saved.
    const std::string err = objects_.Project().Save();
    if (err.empty())
        return true;
    ReportError("The project could not be saved.\n" + err);
    return false;
}

// SaveEditorFile returns nothing, so the result tells only about the project's own files.
bool TAppLogic::SaveAll() {
    if (view_)
        view_->SaveEditorFile();
    return SaveProject();
}

void TAppLogic::ReopenProject() {
    // Saving has to come first because opening clears the store and the window tree before it
    // loads.
    SaveAll();
    OpenProject(objects_.Project().FileName());
}

std::string TAppLogic::ProgramPath() {
    TKSProject& project = objects_.Project();
    // With an empty Build.ExeName this is just the exe folder, so Run tests the name as well as
    // the file.
    return project.PrjPath() + "exe/" + project.Store.ReadString("Build.ExeName");
}

std::string TAppLogic::LogPath() {
    return LogFileOf(ProgramPath());
}

// Turns exceptions from the builder into a reported message and false, so callers need only test
// the result.
bool TAppLogic::Build() {
    try {
        TProjectBuilder builder(LoaderFolder());
        builder.BuildProject(objects_.Project());
        return true;
    } catch (const std::exception& e) {
        ReportError(e.what());
        return false;
    }
}

bool TAppLogic::Run() {
    const std::string program = ProgramPath();
    std::error_code ec;
    if (objects_.Project().Store.ReadString("Build.ExeName").empty() || !fs::is_regular_file(program, ec)) {
        Alert("Executable is not found!");
        return false;
    }
    if (view_)
        view_->Minimize();
    sys_.RunAndWait(program, objects_.Project().Store.ReadString("Run.Parameters"), 5);
    if (view_)
        view_->Restore();

    // The previous run's text is dropped first, so a missing log file leaves an empty text and a
    // false flag. The flag tells an empty log from none at all.
    runLog_.clear();
    runLogExists_ = false;
    std::ifstream in(LogPath(), std::ios::binary);
    if (in) {
        runLog_.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        runLogExists_ = true;
    }
    if (view_)
        view_->ShowRunLog(runLog_, runLogExists_);
    return true;
}

bool TAppLogic::SaveBuildRun() {
    SaveAll();
    // Run is reached only when Build returned true, so a failed build does not start an older
    // executable.
    return Build() && Run();
}
