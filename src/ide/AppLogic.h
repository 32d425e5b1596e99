#pragma once
// The IDE's project operations: open, save, reopen, build and run the current project, and the
// messages the IDE shows for them. The main window plugs in through TAppView; without one (the command
// line) the operations work the same and messages go wherever the reporters send them.

#include <functional>
#include <string>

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
    // The execution log box shows `text` (the run's log file) or is cleared when there is none.
    virtual void ShowRunLog(const std::string& /*text*/, bool /*exists*/) {}
    // Minimise and restore the IDE around a run.
    virtual void Minimize() {}
    virtual void Restore() {}
};

class TAppLogic {
public:
    using TReporter = std::function<void(const std::string&)>;

    // Neither object is owned; both outlive this one.
    TAppLogic(TAppObjects& objects, TSystemFunctions& sys);

    void SetView(TAppView* view) { view_ = view; }
    TAppView* View() const { return view_; }
    // Where Alert texts and error messages go. Defaults: a message box captioned "Alert", and the
    // platform's error box.
    void SetAlertReporter(TReporter reporter) { alert_ = std::move(reporter); }
    void SetErrorReporter(TReporter reporter) { error_ = std::move(reporter); }
    // The folder that holds the loader and the engine files; default: the folder "loader" found from
    // the program's folder (IdeFolder).
    void SetLoaderFolder(std::string folder) { loaderFolder_ = std::move(folder); }
    std::string LoaderFolder() const;

    // Opens the project file as the current project, remembers it as IDE.LastProject and refreshes
    // the main window's project view when that window is shown.
    void OpenProject(const std::string& fileName);
    // Opens IDE.LastProject when that file exists.
    void OpenLastProject();
    // Saves the current project; a file that could not be written is reported. True when all was saved.
    bool SaveProject();
    // The editor saves its file, then the project is saved.
    bool SaveAll();
    // SaveAll, then opens the current project file again.
    void ReopenProject();

    // Builds the current project; an error is reported and gives false (Version.Build then unchanged).
    bool Build();
    // Runs the built program and waits for it: "Executable is not found!" when it is missing (false).
    // The IDE is minimised meanwhile; afterwards the run's log file is loaded (RunLog).
    bool Run();
    // The main window's Run action: SaveAll, Build and, when the build succeeded, Run.
    bool SaveBuildRun();

    // A modal message box with the caption "Alert".
    void Alert(const std::string& text) const;
    // The platform's error message for a failed action.
    void ReportError(const std::string& text) const;

    // {project}/exe/{Build.ExeName}, and the log file the runtime writes beside it.
    std::string ProgramPath();
    std::string LogPath();
    // The log text loaded after the last Run (empty when none was there).
    const std::string& RunLog() const { return runLog_; }
    bool RunLogExists() const { return runLogExists_; }

private:
    TAppObjects& objects_;
    TSystemFunctions& sys_;
    TAppView* view_ = nullptr;
    TReporter alert_;
    TReporter error_;
    std::string loaderFolder_;
    std::string runLog_;
    bool runLogExists_ = false;
};

// The log file of a program: its path with the extension replaced by ".log", or with ".log" appended
// when the file name has no extension.
std::string LogFileOf(const std::string& programPath);
