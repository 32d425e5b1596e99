#pragma once
// The IDE's project operations: open, save, reopen, build and run the current project, and the
// messages the IDE shows for them. The main window plugs in through TAppView; without one (the command
// line) the operations work the same and messages go wherever the reporters send them.

#include <functional>
#include <string>
#include <vector>

#include "ide/app/ProjectLint.h"
#include "ide/window/RunOutput.h"
#include "shared/files/SysFuncs.h"

class TAppObjects;
class TSystemFunctions;

// What the main window offers the application logic. Every method has a harmless default.
class TAppView {
public:
    virtual ~TAppView() = default;
    // True when the window exists and is visible.
    virtual bool IsShown() const { return false; }
    // Rebuilds the tabs, caption and title after a project was opened.
    virtual void RefreshProjectView() {}
    // The code editor saves the file it shows, if any.
    virtual void SaveEditorFile() {}
    // Edits still open in the window's controls (a value being typed in the option grid) are applied.
    virtual void CommitEdits() {}
    // The project's files were taken over from the disk: tabs, pages and grid show them again.
    virtual void ProjectFilesReloaded() {}
    // Settings of the project changed in memory (a build raised Version.Build): the grid shows them.
    virtual void ProjectSettingsChanged() {}
    // A run begins: the execution log box empties.
    virtual void RunStarted() {}
    // One line the running program wrote to its diagnostics channel, as it arrives.
    virtual void RunDiagnostic(const std::string& /*line*/) {}
    // Called at least every 30 ms while the program runs: the window dispatches its events.
    virtual void WhileRunning() {}
    // Called at least every 30 ms while the project's PHP files are checked before a run: the window
    // repaints but takes no input.
    virtual void WhileChecking() {}
    // The execution log box shows `text` (the run's log file) or is cleared when there is none; the
    // run's diagnostics follow below it.
    virtual void ShowRunLog(const std::string& /*text*/, bool /*exists*/) {}
};

class TAppLogic {
public:
    using TReporter = std::function<void(const std::string&)>;
    // The questions the IDE asks: whether to take another program's version of a file (true) or keep
    // the IDE's; and plain yes-or-no questions (true for Yes).
    enum class TQuestion { ReloadOrKeepMine, YesNo };
    using TAsker = std::function<bool(TQuestion, const std::string&)>;

    // Neither object is owned; both outlive this one.
    TAppLogic(TAppObjects& objects, TSystemFunctions& sys);

    void SetView(TAppView* view) { view_ = view; }
    TAppView* View() const { return view_; }
    // Where Alert texts and error messages go. Defaults: a message box captioned "Alert", and the
    // platform's error box.
    void SetAlertReporter(TReporter reporter) { alert_ = std::move(reporter); }
    void SetErrorReporter(TReporter reporter) { error_ = std::move(reporter); }
    // Who answers questions. Default: a message box; unattended or without a display the question is
    // printed and answered with true (the disk's copy, Yes).
    void SetAsker(TAsker asker) { asker_ = std::move(asker); }
    bool Ask(TQuestion question, const std::string& text) const;
    // The folder that holds the loader and the engine files; default: the folder "loader" found from
    // the program's folder (IdeFolder).
    void SetLoaderFolder(std::string folder) { loaderFolder_ = std::move(folder); }
    std::string LoaderFolder() const;
    // The loader program in that folder (its lint mode checks PHP files).
    std::string LoaderProgram() const;

    // Opens the project file as the current project, remembers it as IDE.LastProject and refreshes
    // the main window's project view when that window is shown.
    void OpenProject(const std::string& fileName);
    // Opens IDE.LastProject when that file exists.
    void OpenLastProject();
    // Takes over what other programs changed in the project's files (SyncWithDisk of the project),
    // asking where the IDE changed the same file; the view is told. True when something was taken over.
    bool SyncWithDisk();
    // Saves the current project (after SyncWithDisk); a file that could not be written is reported.
    // True when all was saved.
    bool SaveProject();
    // Open edits are applied, the editor saves its file, then the project is saved.
    bool SaveAll();
    // SaveAll, then opens the current project file again.
    void ReopenProject();

    // Builds the current project; an error is reported and gives false (Version.Build then unchanged).
    // `forceStandalone`: a standalone program whatever the project's option Build.Standalone says.
    bool Build(bool forceStandalone = false);
    // What the last build left out of a standalone program's package (links leading outside the
    // project, pipes, ...), one line each.
    const std::vector<std::string>& BuildNotes() const { return buildNotes_; }
    // Runs the built program and waits for it: "Executable is not found!" when it is missing (false).
    // The log of an earlier run is removed first (false, reported, when it cannot be). The IDE is
    // minimised meanwhile and kept responsive; what the program writes to its standard error is
    // collected (RunDiagnostics) and shown as it comes; afterwards the run's log file is loaded (RunLog).
    bool Run();
    // The main window's Run action: SaveAll, LintProject, and when every file compiles Build and, when
    // the build succeeded, Run.
    bool SaveBuildRun();
    // Checks every PHP file of the project folder (ProjectPhpFiles) with the loader's lint mode. False
    // when a file does not compile (LintErrors says where); true when all compile, and also when the
    // check could give no answer (LintProblem says why: the run itself then reports what is missing).
    bool LintProject();
    const std::vector<TLintError>& LintErrors() const { return lint_.Errors; }
    const std::string& LintProblem() const { return lint_.Problem; }

    // A modal message box with the caption "Alert".
    void Alert(const std::string& text) const;
    // The platform's error message for a failed action.
    void ReportError(const std::string& text) const;

    // {project}/exe/{Build.ExeName}, and the log file the runtime writes beside it.
    std::string ProgramPath();
    std::string LogPath();
    // The log text loaded after the last Run (empty when none was there): of a big log only its last
    // lines (LogTail.h), RunLogEarlierLines counting those before them; a log file that is not a regular
    // file is not read (RunLogProblem names it).
    const std::string& RunLog() const { return runLog_; }
    std::size_t RunLogEarlierLines() const { return runLogEarlier_; }
    const std::string& RunLogProblem() const { return runLogProblem_; }
    // The log file of the last Run.
    const std::string& RunLogPath() const { return runLogPath_; }
    // The lines the last run wrote to its diagnostics channel, and how it ended.
    const std::vector<std::string>& RunDiagnostics() const { return runOutput_.Lines(); }
    // The errors and warnings among them (counted for every line, also those not kept).
    std::size_t RunErrors() const { return runOutput_.Errors(); }
    std::size_t RunWarnings() const { return runOutput_.Warnings(); }
    const TRunOutcome& RunOutcome() const { return runOutcome_; }
    // True while Run waits for the program or LintProject for its check.
    bool Running() const { return running_ || linting_; }
    // Asks the running program to end (its whole process group: SIGTERM, then SIGKILL after 2 s); the
    // run then ends as usual. Nothing happens when no program runs.
    void RequestStop() {
        if (running_)
            stopRequested_ = true;
    }

private:
    TAppObjects& objects_;
    TSystemFunctions& sys_;
    TAppView* view_ = nullptr;
    TReporter alert_;
    TReporter error_;
    TAsker asker_;
    std::string loaderFolder_;
    std::string runLog_;
    bool runLogExists_ = false;
    std::size_t runLogEarlier_ = 0;
    std::string runLogProblem_;
    std::string runLogPath_;
    TRunOutput runOutput_;
    TRunOutcome runOutcome_;
    bool running_ = false;
    bool linting_ = false;
    TLintReport lint_;
    bool stopRequested_ = false;
    std::vector<std::string> buildNotes_;
};

// The log file of a program: its path with the extension replaced by ".log", or with ".log" appended
// when the file name has no extension.
std::string LogFileOf(const std::string& programPath);
