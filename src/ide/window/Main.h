#pragma once
// The IDE's main window: menus, toolbar and status bar; a row of tabs (the fixed "Projects" tab, the
// project file, Main.php, then the project's windows and PHP files) over four pages: the welcome page
// with the project list and the project's information page, the project page with the option grid and
// the execution log, the source page and the designer page.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QMainWindow>

#include "ide/app/AppLogic.h"
#include "ide/dialogs/PrjOptions.h"
#include "ide/window/LogView.h"
#include "ide/window/MainRules.h"
#include "ide/window/MainWidgets.h"

class QAction;
class QFileSystemWatcher;
class QLabel;
class QMenu;
class QTimer;
class QPlainTextEdit;
class QStackedWidget;
class QTextBrowser;
class TAppObjects;
class TDsgnPage;
class THelpWindow;
class TProjectList;
class TSrcPage;

namespace ideicons {
enum class TIcon;
}

class TMainForm : public QMainWindow, public TAppView {
    Q_OBJECT
public:
    TMainForm(TAppObjects& objects, TAppLogic& logic);
    ~TMainForm() override;

    // TAppView
    bool IsShown() const override { return isVisible(); }
    void RefreshProjectView() override;
    void SaveEditorFile() override;
    void CommitEdits() override;
    void ProjectFilesReloaded() override;
    void ProjectSettingsChanged() override;
    void RunStarted() override;
    void RunDiagnostic(const std::string& line) override;
    void WhileRunning() override;
    void WhileChecking() override;
    void ShowRunLog(const std::string& text, bool exists) override;

    // The actions' work.
    void NewProject();                                 // asks for the title, then NewProjectTitled
    void NewProjectTitled(const std::string& title);   // makes and opens the project
    void OpenProjectDialog();                          // asks for the file, then OpenProjectFile
    void OpenProjectFile(const std::string& fileName); // ends the design, opens, refreshes
    void SaveAll();
    void Exit();
    void NewWindow();
    void RemoveWindow();
    void RenameWindow(); // asks for the new id of the selected window, then RenameWindowTo
    // Renames the selected window (after a question): its class file and class, its description and
    // its tab. False when refused (not a class name, a name taken) or when nothing could be written.
    bool RenameWindowTo(const std::string& to);
    void ToggleMoveLock();
    void RunProject();
    void StopProgram();
    void Configuration();
    void About();
    void ShowHelp(); // F1: the reference at the word at the caret, or its contents

    // The tab change: saves, then shows the page of the selected tab.
    void TabChange();
    // The designer's request for a handler (`handler`, "Ctl_Button1_onClick()") of the window
    // `windowId`: selects the window's "{id}.php" tab (letter case ignored) and performs the tab change.
    // Then the code manager places the editor's caret in that handler of the window's class, writing
    // the handler first when the class has none of that name.
    void AnswerHandlerRequest(const std::string& windowId, const std::string& handler);
    // A line of the execution log that names a place in the code: the project file's tab is shown with
    // the caret at the start of that line. False (with a status-bar notice) when the line names no
    // place or a file that is not among the project's tabs.
    bool OpenLogLine(const std::string& line);
    // Shows the project file `tabText` on the source page with the caret at the start of the 1-based
    // line; false when no tab shows that file.
    bool OpenSourceAt(const std::string& tabText, int line);
    // Go to Line: asks for a line number of the editor's file (a dialog that does not block; Enter
    // takes the number) and moves the caret there. Nothing when the source page holds no file.
    void GoToLineDialog();
    // Selects the last tab whose text equals `text` ignoring case (no tab change); false when none.
    bool SelectTab(const std::string& text);
    // The welcome page: the project list's click and double-click, the "Open project" button.
    void ShowInfo(const std::string& folderName);
    void OpenListedProject(const std::string& folderName);
    void OpenInfoProject();
    // Takes over what other programs changed in the open project's files (the editor's file too),
    // asking where the IDE changed the same file, and shows the result. Runs when a watched file
    // changes, when the window is activated and before every save.
    void CheckOutsideEdits();
    // Rebuilds the tabs and shows the selected tab again (the project page when it is gone).
    void ReloadProjectView();
    // First activation: restores the tab of Project.Last and maximises the window (once).
    void FirstActivate();
    // What closing the window does before it goes.
    void FormClose();

    // Parts, for the pages of later tools and for tests.
    std::vector<std::string> TabTexts() const;
    std::string SelectedTab() const;
    int PageIndex() const;
    TMainTabs* Tabs() const { return tcMain_; }
    TValueGrid* OptionGrid() const { return vlePrj_; }
    TLogView* Log() const { return mmLog_; }
    QLabel* TitlePanel() const { return pnTitle_; }
    QTextBrowser* InfoBrowser() const { return wbPrjInfo_; }
    TProjectList* ProjectList() const { return projectList_; }
    TSrcPage* SourcePage() const { return srcPage_; }
    TDsgnPage* DesignerPage() const { return dsgnPage_; }
    const std::string& InfoProject() const { return infoProject_; }
    // The action whose object name is `name` ("aRun", ...), or nullptr.
    QAction* Action(const std::string& name) const;

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    QAction* MakeAction(const char* name, const char* caption, const char* hint, const QKeySequence& shortcut,
                        ideicons::TIcon icon, void (TMainForm::*slot)());
    void BuildActions();
    void BuildMenusAndToolbar();
    void BuildHelpMenu(QMenu* help);
    // The designer's ties to the project and the Format menu.
    void ConnectDesigner();
    QWidget* BuildWelcomePage();
    QWidget* BuildProjectPage();
    void EndDesign();
    void StoreEditorState();
    // Saves and forgets the editor's file before another project takes the place of the current one.
    void LeaveProject();
    void SetTabs(const std::vector<std::string>& texts, int selected);
    std::vector<std::string> ProjectTabs();
    void UpdateCaption();
    // The status-bar notice for windows left out of the tabs, empty when there are none.
    std::string WindowNotice();
    // The open project's files, its folder and the editor's file are watched.
    void WatchProjectFiles();
    void Report(const std::string& text);
    // Adds one diagnostics line to the execution log, coloured by its kind.
    void AppendDiagnostic(const std::string& line);
    // A PHP file that does not compile stopped Run: every error in the execution log, the first one in
    // the status bar, and its file in the editor with the caret on its line.
    void ShowLintErrors();
    // Above the run's log: how many earlier lines are not shown (the line opens the whole file); below
    // it: a log file that was not read.
    void ShowLogNotes();
    void Status(const QString& text);
    bool RequireProject();

    TAppObjects& objects_;
    TAppLogic& logic_;
    TMainTabs* tcMain_ = nullptr;
    QStackedWidget* nbWsp_ = nullptr;
    TProjectList* projectList_ = nullptr;
    QTextBrowser* wbPrjInfo_ = nullptr;
    QLabel* pnTitle_ = nullptr;
    TValueGrid* vlePrj_ = nullptr;
    TLogView* mmLog_ = nullptr;
    TSrcPage* srcPage_ = nullptr;
    TDsgnPage* dsgnPage_ = nullptr;
    std::unique_ptr<TPrjOptions> options_;
    THelpWindow* help_ = nullptr; // made on first use; a Qt child of the window
    std::vector<QAction*> actions_;
    std::string infoProject_;
    bool activated_ = false;
    bool changingTabs_ = false;
    QFileSystemWatcher* watcher_ = nullptr;
    QTimer* diskTimer_ = nullptr;
    bool checkingDisk_ = false;
    bool reloadPending_ = false;
    // The actions that were enabled when the run began (disabled while it runs).
    std::vector<QAction*> actionsBeforeRun_;
};
