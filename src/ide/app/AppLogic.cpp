/*
 * Carries out the project operations, from opening and saving to checking, building and running,
 * on the one project held by TAppObjects. Alert, ReportError and Ask prefer a plugged-in handler
 * and otherwise show a dialog. Saving first takes over outside edits, and SaveBuildRun chains its
 * steps so that a failed check or build stops it. While a program runs, a flag keeps a second run
 * or a check from starting, and callbacks give the view time to work.
 */
#include "ide/app/AppLogic.h"

#include <filesystem>

#include "ide/app/AppObjects.h"
#include "ide/app/DiskCopy.h"
#include "ide/app/IdeFolders.h"
#include "ide/app/LogTail.h"
#include "ide/app/MultiLog.h"
#include "ide/dialogs/Questions.h"
#include "ide/project/ProjectBuilder.h"
#include "platform/App.h"
#include "platform/MsgBox.h"
#include "shared/files/SafeSave.h"
#include "shared/files/SysFuncs.h"

namespace fs = std::filesystem;

std::string LogFileOf(const std::string& programPath) {
    const auto slash = programPath.rfind('/');
    const std::size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    const auto dot = programPath.rfind('.');
    // The dot must lie beyond the first character of the file name. In "/p/v1.2/tool" the name
    // starts at 8 and the last dot is at 5, so ".log" is appended; "/p/.tool" becomes
    // "/p/.tool.log", and "/p/a.b.exe" becomes "/p/a.b.log".
    if (dot != std::string::npos && dot > nameStart)
        return programPath.substr(0, dot) + ".log";
    return programPath + ".log";
}

TAppLogic::TAppLogic(TAppObjects& objects, TSystemFunctions& sys) : objects_(objects), sys_(sys) {}

std::string TAppLogic::LoaderFolder() const {
    // Worked out at each call, so a folder set later counts for the next build or check.
    return loaderFolder_.empty() ? IdeFolder(sys_.GetExePath(), "loader") : loaderFolder_;
}

std::string TAppLogic::LoaderProgram() const {
    std::string folder = LoaderFolder();
    // An empty folder stays empty; adding a slash would make the path point at the root of the
    // file system.
    if (!folder.empty() && folder.back() != '/')
        folder += '/';
    return folder + "ScrivelLdr";
}

void TAppLogic::Alert(const std::string& text) const {
    if (alert_) {
        alert_(text);
        return;
    }
    platform::ShowMessage(text, "Alert", platform::TApplication::Instance().MainWindow());
}

void TAppLogic::ReportError(const std::string& text) const {
    // Logged before a handler is chosen, so the error reaches the log however it is shown.
    multilog::LogLine("Error: " + text);
    if (error_) {
        error_(text);
        return;
    }
    platform::ShowError(text, platform::TApplication::Instance().MainWindow());
}

bool TAppLogic::Ask(TQuestion question, const std::string& text) const {
    if (asker_)
        return asker_(question, text);
    // A question can come up when no application object exists; it then has no owner window.
    QWidget* owner =
        platform::TApplication::Exists() ? platform::TApplication::Current().MainWindow() : nullptr;
    return question == TQuestion::ReloadOrKeepMine ? AskReloadOrKeepMine(text, owner)
                                                   : AskYesOrNo(text, owner);
}

void TAppLogic::OpenProject(const std::string& fileName) {
    TKSProject& project = objects_.Project();
    project.Open(fileName);
    // Leftovers of saves that a kill interrupted; an hour's age keeps any save in progress safe.
    if (const std::string folder = project.Store.ValueOf("RunTime.PrjPath"); !folder.empty())
        RemoveStaleTemporaries(folder, 3600);
    if (const std::size_t deep = project.Windows.DeepElements())
        Alert("The window description nests elements deeper than " + std::to_string(TXMLTree::kMaxDepth) +
              " levels. " + std::to_string(deep) + " of them were placed at that depth.");
    // Remembered before the open problem is reported, so a project that opened with a problem is
    // still the last project. The problem does not end the method either: the view is refreshed
    // after it.
    objects_.Settings().WriteString("IDE.LastProject", project.FileName());
    if (!project.OpenProblem().empty())
        ReportError(project.OpenProblem());
    if (view_ && view_->IsShown())
        view_->RefreshProjectView();
}

void TAppLogic::OpenLastProject() {
    const std::string last = objects_.Settings().ReadString("IDE.LastProject");
    // With an error code, a path that cannot be examined counts as missing instead of throwing.
    std::error_code ec;
    if (!last.empty() && fs::is_regular_file(last, ec))
        OpenProject(last);
}

bool TAppLogic::SyncWithDisk() {
    TKSProject& project = objects_.Project();
    // Kept for comparison below, so that a problem known before this call is not reported again at
    // every save.
    const std::string problemBefore = project.OpenProblem();
    const std::vector<TKSProject::TOutsideEdit> edits = project.SyncWithDisk();
    for (const TKSProject::TOutsideEdit& edit : edits) {
        // An edit without a conflict needs no question, but it still counts for the view update
        // and the result.
        if (!edit.Conflict)
            continue;
        const std::string name = fs::path(edit.Path).filename().string();
        const bool reload = Ask(TQuestion::ReloadOrKeepMine, OutsideEditQuestion(name));
        project.ResolveOutsideEdit(edit.File, reload);
        multilog::LogLine("Changed outside: " + edit.Path + (reload ? " (reloaded)" : " (kept)"));
    }
    if (edits.empty())
        return false;
    if (!project.OpenProblem().empty() && project.OpenProblem() != problemBefore)
        ReportError(project.OpenProblem());
    if (view_)
        view_->ProjectFilesReloaded();
    return true;
}

bool TAppLogic::SaveProject() {
    // Must come before Save, which could otherwise write over what another program changed. The
    // result does not matter here: false only means that nothing was taken over.
    SyncWithDisk();
    const std::string err = objects_.Project().Save();
    if (err.empty())
        return true;
    ReportError("The project could not be saved.\n" + err);
    return false;
}

bool TAppLogic::SaveAll() {
    if (view_) {
        // The order matters: open edits are applied first, then the editor's file is saved, and
        // the project is saved last with both included.
        view_->CommitEdits();
        view_->SaveEditorFile();
    }
    return SaveProject();
}

void TAppLogic::ReopenProject() {
    SaveAll();
    OpenProject(objects_.Project().FileName());
}

std::string TAppLogic::ProgramPath() {
    TKSProject& project = objects_.Project();
    // With Build.ExeName empty this gives only the folder, ending in "exe/"; Run tests the name
    // itself for that case.
    return project.PrjPath() + "exe/" + project.Store.ReadString("Build.ExeName");
}

std::string TAppLogic::LogPath() {
    return LogFileOf(ProgramPath());
}

bool TAppLogic::Build(bool forceStandalone) {
    // Cleared first, so a failed build does not show the notes of an earlier one.
    buildNotes_.clear();
    try {
        TProjectBuilder builder(LoaderFolder());
        // Only true is passed on; false leaves the project's own option in force.
        if (forceStandalone)
            builder.SetStandalone(true);
        builder.BuildProject(objects_.Project());
        buildNotes_ = builder.Notes();
        if (view_)
            view_->ProjectSettingsChanged();
        return true;
    } catch (const std::exception& e) {
        ReportError(e.what());
        return false;
    }
}

bool TAppLogic::Run() {
    // WhileRunning lets the window dispatch events, so Run can be called again from inside itself;
    // the second call is refused.
    if (running_)
        return false;
    // Taken once: the project may change while the program runs.
    const std::string program = ProgramPath();
    const std::string logPath = LogFileOf(program);
    std::error_code ec;
    if (objects_.Project().Store.ReadString("Build.ExeName").empty() || !fs::is_regular_file(program, ec)) {
        Alert("Executable is not found!");
        return false;
    }
    // A log left by an earlier run must not pass for this run's.
    if (!fs::remove(logPath, ec) && ec && ec != std::errc::no_such_file_or_directory) {
        // Reached only when the removal failed: for a log that was not there, remove returns false
        // with no error set.
        ReportError("The log of the previous run cannot be removed: " + logPath + "\n" + ec.message());
        return false;
    }
    // The results are reset before the view is told, so nothing it reads during the run comes from
    // the previous one.
    runLog_.clear();
    runLogExists_ = false;
    runLogEarlier_ = 0;
    runLogProblem_.clear();
    runLogPath_ = logPath;
    runOutput_.Clear();
    runOutcome_ = {};
    running_ = true;
    stopRequested_ = false;
    // The IDE stays as it is while the program runs: its log and diagnostics stream in, and Stop works.
    if (view_)
        view_->RunStarted();
    auto onLine = [this](const std::string& line) {
        if (view_)
            view_->RunDiagnostic(line);
    };
    // Blocks until the run is over. A stop request made from an event that WhileRunning dispatches
    // sets stopRequested_, which the last callback hands back to this wait.
    runOutcome_ = sys_.RunAndCapture(
        program, objects_.Project().Store.ReadString("Run.Parameters"), 5,
        [&](std::string_view piece) { runOutput_.Add(piece, onLine); },
        [this] {
            if (view_)
                view_->WhileRunning();
        },
        [this] { return stopRequested_; });
    // Gets the same line callback as Add, so lines that come out only at the end reach the view
    // too.
    runOutput_.Finish(onLine);
    // Lowered before the log is read and shown, so the view no longer sees a running program in
    // ShowRunLog.
    running_ = false;
    stopRequested_ = false;

    TLogTail tail = ReadLogTail(logPath);
    // When the tail is neither read nor marked as not regular, the log stays empty and no problem
    // is noted.
    if (tail.Read) {
        runLog_ = std::move(tail.Text);
        runLogEarlier_ = tail.EarlierLines;
        runLogExists_ = true;
    } else if (tail.NotRegular) {
        runLogProblem_ = "The log " + logPath + " is not a regular file; it was not read.";
        multilog::LogLine(runLogProblem_);
    }
    if (view_)
        view_->ShowRunLog(runLog_, runLogExists_);
    // True does not mean that the program succeeded or even started; RunOutcome tells that.
    return true;
}

bool TAppLogic::LintProject() {
    lint_ = {};
    const std::string folder = objects_.Project().PrjPath();
    if (folder.empty() || linting_ || running_)
        return true;
    // Makes Running() true while the view repaints, and turns away a second check started
    // meanwhile.
    linting_ = true;
    lint_ = LintFiles(LoaderProgram(), ProjectPhpFiles(folder), [this] {
        if (view_)
            view_->WhileChecking();
    });
    linting_ = false;
    if (!lint_.Ran)
        multilog::LogLine("PHP check not done: " + lint_.Problem);
    return lint_.Errors.empty();
}

bool TAppLogic::SaveBuildRun() {
    SaveAll();
    // The check works on files in the project folder, so open edits are saved before it. Each
    // later step runs only when the one before gave true.
    return LintProject() && Build() && Run();
}
