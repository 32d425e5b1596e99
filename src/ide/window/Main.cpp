/*
 * Runs the IDE's main window: one tab bar chooses between the project list, the project page with
 * its log, a PHP source and a window design, and a stacked widget shows the matching page.
 * TabChange is the centre of it: it saves, puts the old page away, then fills and shows the page
 * for the selected tab. The project lives in objects_; opening, saving, building and running go
 * through logic_, which calls back into this form as its view. The designer points into the
 * project's window tree, so a design must end before that tree is changed or read again.
 */
#include "ide/window/Main.h"

#include <cstring>
#include <filesystem>
#include <system_error>

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFileDialog>
#include <QFileSystemWatcher>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QSignalBlocker>
#include <QSplitter>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>

#include "designer/DsgnActions.h"
#include "designer/DsgnClipboard.h"
#include "editor/MegaEditor.h"
#include "ide/app/AppObjects.h"
#include "ide/app/Config.h"
#include "ide/app/ConfigManager.h"
#include "ide/app/IdeFolders.h"
#include "ide/app/Trash.h"
#include "ide/codenav/CodeMgr.h"
#include "ide/codenav/HelpIndex.h"
#include "ide/codenav/SourceRef.h"
#include "ide/dialogs/About.h"
#include "ide/dialogs/HelpWindow.h"
#include "ide/dialogs/NewPrj.h"
#include "ide/dialogs/PrjList.h"
#include "ide/icons/Icons.h"
#include "ide/project/Distribution.h"
#include "ide/project/KSProject.h"
#include "ide/window/DsgnPage.h"
#include "ide/window/LogView.h"
#include "ide/window/MainWindowFactory.h"
#include "ide/window/RunOutput.h"
#include "ide/window/SrcPage.h"
#include "platform/App.h"
#include "platform/Dialogs.h"
#include "platform/ProgramPath.h"
#include "platform/QtText.h"
#include "platform/Shell.h"
#include "platform/Unattended.h"
#include "shared/files/SafeSave.h"
#include "shared/files/SysFuncs.h"
#include "shared/files/WholeFile.h"
#include "shared/text/AsciiText.h"
#include "shared/text/Diag.h"

namespace fs = std::filesystem;

using mainwidgets::kCream;
using mainwidgets::kMoneyGreen;
using mainwidgets::kSkyBlue;
using mainwidgets::Paint;
using platform::FileNameOf;
using platform::ToQt;

namespace {

enum class TDistribute { DebPackage, Install, Uninstall };

// The Build menu's hand-over commands, as the command line does them (CommandLine.h): the project is
// built standalone first (not to uninstall). Returns the status bar text.
std::string Distribute(TAppLogic& logic, TKSProject& project, TDistribute what) {
    // Only EBuildError becomes a status text here; an exception of another type goes on to the
    // caller.
    try {
        if (what == TDistribute::Uninstall)
            return "Uninstalled: " + std::to_string(UninstallForUser(project, UserFolders()).size()) +
                   " files removed";
        // The steps run from left to right and stop at the first that fails. The second save
        // follows the build, so whatever the build changed in the project is on disk before a
        // package or an installation is made from it.
        if (!logic.SaveProject() || !logic.Build(true) || !logic.SaveProject())
            return "The build failed";
        if (what == TDistribute::DebPackage)
            return "Debian package written: " + WriteDebPackage(project, logic.ProgramPath());
        return "Installed for this user: " +
               InstallForUser(project, logic.ProgramPath(), UserFolders()).front();
    } catch (const EBuildError& e) {
        return e.what();
    }
}

bool IsFile(const std::string& path) {
    // The overload with an error code does not throw: a path that is missing or cannot be examined
    // counts as no file. A folder is no file either.
    std::error_code ec;
    return !path.empty() && fs::is_regular_file(path, ec);
}

} // namespace

// ---- main window ------------------------------------------------------------------------------------

TMainForm::TMainForm(TAppObjects& objects, TAppLogic& logic) : objects_(objects), logic_(logic) {
    setObjectName("MainForm");
    setWindowTitle("Scrivel");
    setWindowIcon(ideicons::Icon(ideicons::TIcon::App));
    resize(1000, 700);

    // The actions come first: the menus, the toolbar and the designer page below look them up by
    // name through Action(), which finds only what BuildActions has already put into the list.
    BuildActions();
    BuildMenusAndToolbar();
    statusBar()->setObjectName("StatusBar1");

    // The tab control with the notebook of the four pages inside it.
    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(2, 4, 2, 2);
    layout->setSpacing(0);
    tcMain_ = new TMainTabs(central);
    tcMain_->setObjectName("tcMain");
    tcMain_->setExpanding(false);
    tcMain_->setDocumentMode(false);
    tcMain_->setDrawBase(true);
    layout->addWidget(tcMain_);
    auto* frame = new QFrame(central);
    frame->setFrameShape(QFrame::StyledPanel);
    auto* frameLayout = new QVBoxLayout(frame);
    frameLayout->setContentsMargins(4, 4, 4, 4);
    nbWsp_ = new QStackedWidget(frame);
    nbWsp_->setObjectName("nbWsp");
    frameLayout->addWidget(nbWsp_);
    layout->addWidget(frame, 1);
    setCentralWidget(central);

    // The order of these addWidget calls gives each page its index in the stack. TabChange passes
    // a mainrules::TPage value straight to setCurrentIndex, so the order here and the values there
    // must stay in step: welcome, project, source, designer.
    nbWsp_->addWidget(BuildWelcomePage());
    nbWsp_->addWidget(BuildProjectPage());
    // The pages get functions instead of pointers, so the store, the folder and the window tree
    // are looked up at the time of use and not remembered from the moment this window was built.
    srcPage_ = new TSrcPage(
        nbWsp_, [this] { return &objects_.Project().Store; },
        [this] { return objects_.Project().PrjPath(); });
    nbWsp_->addWidget(srcPage_);
    srcPage_->OnNotice = [this](const QString& text) { Status(text); };
    srcPage_->SetLintProgram(logic_.LoaderProgram());
    // Completion in PHP files is on unless the settings file says "[Editor] Completion=0".
    srcPage_->SetCompletionEnabled(objects_.Settings().ReadString("Editor.Completion") != "0");
    dsgnPage_ = new TDsgnPage(
        nbWsp_, {Action("aSaveAll"), Action("aNewWnd"), Action("aMoveLock")},
        [this] { return objects_.Project().Windows.Root(); },
        [this](const std::string& name) { return objects_.Project().ReadFile(name); });
    dsgnPage_->OnHandlerRequest = [this](const std::string& windowId, const std::string& handler) {
        AnswerHandlerRequest(windowId, handler);
    };
    nbWsp_->addWidget(dsgnPage_);
    // Needs the designer page and the finished menu bar, because it puts the Format menu in front
    // of the Tools menu that BuildMenusAndToolbar added.
    ConnectDesigner();
    // A description read again (changed by another program) never leaves the designer and the
    // inspector pointing into the tree it replaces; the design is shown again once the view reloads.
    objects_.Project().BeforeWindowsReplaced = [this] { EndDesign(); };

    mmLog_->clear();
    // The grid vlePrj_ was made by BuildProjectPage above; options_ keeps working on it and on the
    // project. Both callbacks pass logic_ along, so an edited row can take effect through it.
    options_ = std::make_unique<TPrjOptions>(objects_.Project(), vlePrj_);
    vlePrj_->OnEnterReleased = [this] { options_->ApplyRow(&logic_); };
    vlePrj_->OnValueEdited = [this](const std::string& key, const std::string& value) {
        options_->ApplyValue(key, value, &logic_);
    };
    srcPage_->AskReload = [this](const std::string& text) {
        return logic_.Ask(TAppLogic::TQuestion::ReloadOrKeepMine, text);
    };

    // Files of the open project that another program changes are looked at shortly after the change
    // (editors often write a file in several steps).
    watcher_ = new QFileSystemWatcher(this);
    diskTimer_ = new QTimer(this);
    diskTimer_->setSingleShot(true);
    diskTimer_->setInterval(300);
    connect(diskTimer_, &QTimer::timeout, this, [this] { CheckOutsideEdits(); });
    // A change that arrives while the timer is still waiting starts the wait again, so several
    // quick writes end in one check. qOverload<> picks the start() without arguments; the path
    // that the signal carries is not needed, as CheckOutsideEdits looks at the whole project.
    connect(watcher_, &QFileSystemWatcher::fileChanged, diskTimer_, qOverload<>(&QTimer::start));
    connect(watcher_, &QFileSystemWatcher::directoryChanged, diskTimer_, qOverload<>(&QTimer::start));
    // Only a tab change made by the user gets through to TabChange here. SetTabs and SelectTab
    // raise changingTabs_ while they move the selection, and their callers run TabChange
    // themselves when the page has to follow.
    connect(tcMain_, &QTabBar::currentChanged, this, [this](int) {
        if (!changingTabs_)
            TabChange();
    });

    // The view is set only now because logic_ may call back into the log, the grid and the tabs,
    // which all have to exist by then.
    logic_.SetView(this);
    SetTabs({"Projects"}, 0);
    // RefreshProjectView returns early when no project is open and leaves the page alone, so the
    // welcome page is chosen here. With a project open it goes on to TabChange, which picks the
    // page itself.
    nbWsp_->setCurrentIndex(mainrules::kWelcomePage);
    RefreshProjectView();
}

TMainForm::~TMainForm() {
    // The project is held by reference and can live longer than this window. Its callback captures
    // this, so it has to be taken back before the window is gone.
    objects_.Project().BeforeWindowsReplaced = nullptr;
    // Another view may have been set in the meantime; only this window's own registration is
    // withdrawn.
    if (logic_.View() == this)
        logic_.SetView(nullptr);
}

QAction* TMainForm::MakeAction(const char* name, const char* caption, const char* hint,
                               const QKeySequence& shortcut, ideicons::TIcon icon,
                               void (TMainForm::*slot)()) {
    // The window is the parent and so owns the action. Its place in actions_ is what lets Action()
    // find it and RunStarted switch it off during a run.
    auto* action = new QAction(ideicons::Icon(icon), caption, this);
    action->setObjectName(name);
    action->setToolTip(hint);
    action->setStatusTip(hint);
    if (!shortcut.isEmpty())
        action->setShortcut(shortcut);
    connect(action, &QAction::triggered, this, [this, slot] { (this->*slot)(); });
    actions_.push_back(action);
    return action;
}

// Compares object names one by one and gives nullptr for an unknown name. Callers such as
// RunStarted use the result at once, so a name passed here must match one set in BuildActions
// exactly, including its case.
QAction* TMainForm::Action(const std::string& name) const {
    for (QAction* action : actions_)
        if (action->objectName().toStdString() == name)
            return action;
    return nullptr;
}

void TMainForm::BuildActions() {
    using ideicons::TIcon;
    MakeAction("aNew", "New Project", "New Project", QKeySequence("Ctrl+N"), TIcon::NewProject,
               &TMainForm::NewProject);
    MakeAction("aOpenPrj", "Open Project...", "Open Project", QKeySequence("Ctrl+O"), TIcon::OpenProject,
               &TMainForm::OpenProjectDialog);
    MakeAction("aSaveAll", "Save All", "Save All", QKeySequence("Ctrl+S"), TIcon::SaveAll,
               &TMainForm::SaveAll);
    MakeAction("aExit", "Exit", "Exit", QKeySequence("Alt+X"), TIcon::Exit, &TMainForm::Exit);
    MakeAction("aNewWnd", "New Window", "New Window", QKeySequence(), TIcon::NewWindow,
               &TMainForm::NewWindow);
    MakeAction("aRemWnd", "Remove Window", "Remove Window", QKeySequence(), TIcon::RemoveWindow,
               &TMainForm::RemoveWindow);
    auto* rename = new QAction("Rename Window...", this);
    rename->setObjectName("aRenWnd");
    rename->setStatusTip("Rename the window: its class file, its class and its description follow");
    connect(rename, &QAction::triggered, this, [this] { RenameWindow(); });
    actions_.push_back(rename);
    // A checkable action flips its state before it sends triggered, so ToggleMoveLock already
    // reads the new state from isChecked().
    QAction* lock = MakeAction("aMoveLock", "Move Lock", "Move Lock", QKeySequence(), TIcon::MoveLock,
                               &TMainForm::ToggleMoveLock);
    lock->setCheckable(true);
    // Run stays enabled until RunStarted switches it off. Stop works the other way round: it
    // starts disabled, is enabled by RunStarted and disabled again by ShowRunLog.
    MakeAction("aRun", "Run", "Run Project", QKeySequence("F5"), TIcon::Run, &TMainForm::RunProject);
    MakeAction("aStop", "Stop", "Stop the running program", QKeySequence("Ctrl+F2"), TIcon::Stop,
               &TMainForm::StopProgram)
        ->setEnabled(false);
    MakeAction("aConfig", "Configuration...", "Builder configuration...", QKeySequence("F10"), TIcon::Config,
               &TMainForm::Configuration);
    MakeAction("aAbout", "About", "About", QKeySequence(), TIcon::About, &TMainForm::About);
    // F1: the reference at the entry for the word at the editor's caret (the contents elsewhere).
    auto* help = new QAction("Reference", this);
    help->setObjectName("aHelp");
    help->setStatusTip("The reference, at the entry for the word at the caret");
    help->setShortcut(QKeySequence("F1"));
    connect(help, &QAction::triggered, this, [this] { ShowHelp(); });
    actions_.push_back(help);
    // Go to Line has no picture: it lives in the menu only.
    auto* goToLine = new QAction("Go to Line...", this);
    goToLine->setObjectName("aGoToLine");
    goToLine->setToolTip("Go to Line");
    goToLine->setStatusTip("Go to Line");
    goToLine->setShortcut(QKeySequence("Ctrl+G"));
    connect(goToLine, &QAction::triggered, this, [this] { GoToLineDialog(); });
    actions_.push_back(goToLine);
    // Find and Replace open the bar below the source page's editor.
    const auto searchAction = [this](const char* name, const char* text, const char* keys, auto open) {
        auto* action = new QAction(text, this);
        action->setObjectName(name);
        action->setStatusTip(QString(text).remove("..."));
        action->setShortcut(QKeySequence(keys));
        // The shortcuts are active in the whole window, so the page is tested at the moment of
        // use. On another page, or with no file in the editor, the command does nothing. The
        // argument open is a pointer to a member function of TSrcPage, called through ->*.
        connect(action, &QAction::triggered, this, [this, open] {
            if (PageIndex() == mainrules::kSourcePage && srcPage_->HoldsFile())
                (srcPage_->*open)();
        });
        actions_.push_back(action);
    };
    const auto distributeAction = [this](const char* name, const char* text, TDistribute what) {
        auto* action = new QAction(text, this);
        action->setObjectName(name);
        action->setStatusTip(QString(text).remove("..."));
        // A build would work on the same project as a running program, so all three commands wait
        // for it to end. RequireProject tells the user when no project is open; during a run the
        // command does nothing.
        connect(action, &QAction::triggered, this, [this, what] {
            if (RequireProject() && !logic_.Running())
                Status(ToQt(Distribute(logic_, objects_.Project(), what)));
        });
        actions_.push_back(action);
    };
    distributeAction("aBuildDeb", "Build Debian package...", TDistribute::DebPackage);
    distributeAction("aInstallUser", "Install for this user", TDistribute::Install);
    distributeAction("aUninstallUser", "Uninstall", TDistribute::Uninstall);
    searchAction("aFind", "Find...", "Ctrl+F", &TSrcPage::OpenFind);
    searchAction("aReplace", "Replace...", "Ctrl+H", &TSrcPage::OpenReplace);
    // Ctrl+Page Down / Ctrl+Tab and Ctrl+Page Up / Ctrl+Shift+Tab show the next and the previous tab
    // (going round at the ends), wherever the focus is in the window. They have no menu item: the
    // window itself holds them.
    const auto tabAction = [this](const char* name, int step, const QList<QKeySequence>& keys) {
        auto* action = new QAction(this);
        action->setObjectName(name);
        action->setShortcuts(keys);
        connect(action, &QAction::triggered, this, [this, step] {
            // Adding n before the remainder keeps the number from going below zero. With 4 tabs
            // and the first one selected, step -1 gives (0 - 1 + 4) % 4 = 3, the last tab; from
            // the last tab, step 1 gives (3 + 1 + 4) % 4 = 0. With a single tab there is nowhere
            // to go.
            const int n = tcMain_->count();
            if (n > 1)
                tcMain_->setCurrentIndex((tcMain_->currentIndex() + step + n) % n);
        });
        addAction(action);
        actions_.push_back(action);
    };
    tabAction("aNextTab", 1, {QKeySequence("Ctrl+PgDown"), QKeySequence("Ctrl+Tab")});
    // Qt reports Tab pressed together with Shift as the key Backtab, so the backward shortcut is
    // listed in that form too.
    tabAction(
        "aPrevTab", -1,
        {QKeySequence("Ctrl+PgUp"), QKeySequence("Ctrl+Shift+Tab"), QKeySequence("Ctrl+Shift+Backtab")});
}

// Menus and toolbar share the same QAction objects, so enabling, disabling or checking an action
// shows in both places without further code.
void TMainForm::BuildMenusAndToolbar() {
    QMenuBar* menu = menuBar();
    menu->setObjectName("MainMenu1");
    QMenu* file = menu->addMenu("File");
    file->addAction(Action("aNew"));
    file->addSeparator();
    file->addAction(Action("aOpenPrj"));
    file->addSeparator();
    file->addAction(Action("aSaveAll"));
    file->addSeparator();
    file->addAction(Action("aExit"));
    QMenu* project = menu->addMenu("Project");
    project->addAction(Action("aNewWnd"));
    project->addAction(Action("aRemWnd"));
    project->addAction(Action("aRenWnd"));
    QMenu* search = menu->addMenu("Search");
    search->addAction(Action("aFind"));
    search->addAction(Action("aReplace"));
    search->addSeparator();
    search->addAction(Action("aGoToLine"));
    QMenu* run = menu->addMenu("Run");
    run->addAction(Action("aRun"));
    run->addAction(Action("aStop"));
    QMenu* build = menu->addMenu("Build");
    build->addAction(Action("aBuildDeb"));
    build->addSeparator();
    build->addAction(Action("aInstallUser"));
    build->addAction(Action("aUninstallUser"));
    menu->addMenu("Tools")->addAction(Action("aConfig"));
    BuildHelpMenu(menu->addMenu("Help"));

    QToolBar* bar = addToolBar("ToolBar1");
    bar->setObjectName("ToolBar1");
    bar->setMovable(false);
    bar->setIconSize(QSize(24, 24));
    // Each row is one group of buttons, filled up with nullptr to the fixed width of three. A
    // separator goes before each group except the first, so six groups get five separators.
    const char* const groups[][3] = {{"aNew", nullptr, nullptr},          {"aOpenPrj", "aSaveAll", nullptr},
                                     {"aNewWnd", "aRemWnd", "aMoveLock"}, {"aRun", "aStop", nullptr},
                                     {"aConfig", nullptr, nullptr},       {"aAbout", nullptr, nullptr}};
    bool first = true;
    for (const auto& group : groups) {
        if (!first)
            bar->addSeparator();
        first = false;
        for (const char* name : group)
            if (name)
                bar->addAction(Action(name));
    }
}

QWidget* TMainForm::BuildWelcomePage() {
    auto* page = new QWidget;
    page->setObjectName("Welcome");
    auto* layout = new QHBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* splitter = new QSplitter(Qt::Horizontal, page);
    layout->addWidget(splitter);

    auto* left = new QWidget(splitter);
    auto* leftLayout = new QVBoxLayout(left);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    leftLayout->setSpacing(0);
    auto* header = new QLabel("Available projects:", left);
    header->setObjectName("pnProjectsHeader");
    QFont headerFont = header->font();
    headerFont.setBold(true);
    header->setFont(headerFont);
    header->setMargin(6);
    Paint(header, kMoneyGreen);
    leftLayout->addWidget(header);
    auto* lbProjects = new QFrame(left);
    lbProjects->setObjectName("lbProjects");
    leftLayout->addWidget(lbProjects, 1);
    // The list asks for the folder each time through the function, so a projects folder changed in
    // the configuration takes effect at the next Refresh.
    projectList_ = new TProjectList(
        lbProjects, [this] { return objects_.ProjectsFolder(); },
        [this] { return objects_.Project().FileName(); });
    // A single click only fills the information panel through ShowInfo; a double-click opens the
    // project at once. The button below opens the project whose information is shown.
    projectList_->OnClickRequest = [this](const std::string& name) { ShowInfo(name); };
    projectList_->OnDblClickRequest = [this](const std::string& name) { OpenListedProject(name); };

    auto* right = new QFrame(splitter);
    right->setObjectName("pnPrjInfo");
    right->setFrameShape(QFrame::Panel);
    right->setFrameShadow(QFrame::Sunken);
    auto* rightLayout = new QVBoxLayout(right);
    rightLayout->setContentsMargins(1, 1, 1, 1);
    wbPrjInfo_ = new QTextBrowser(right);
    wbPrjInfo_->setObjectName("wbPrjInfo");
    // A link that leads out of the page opens in the desktop's browser instead of replacing the
    // text in this panel.
    wbPrjInfo_->setOpenExternalLinks(true);
    rightLayout->addWidget(wbPrjInfo_, 1);
    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(6, 6, 6, 6);
    buttons->addStretch(1);
    auto* open = new QPushButton("Open project", right);
    open->setObjectName("btnOpenProject");
    connect(open, &QPushButton::clicked, this, [this] { OpenInfoProject(); });
    buttons->addWidget(open);
    rightLayout->addLayout(buttons);

    splitter->addWidget(left);
    splitter->addWidget(right);
    splitter->setStretchFactor(0, 1);
    splitter->setStretchFactor(1, 1);
    // The two widths add up to the 1000 pixels the window starts with. The equal stretch factors
    // then share out the space gained when the window grows.
    splitter->setSizes({520, 480});
    return page;
}

QWidget* TMainForm::BuildProjectPage() {
    auto* page = new QWidget;
    page->setObjectName("Project");
    auto* layout = new QHBoxLayout(page);
    layout->setContentsMargins(4, 4, 4, 4);

    auto* settings = new QWidget(page);
    auto* settingsLayout = new QVBoxLayout(settings);
    settingsLayout->setContentsMargins(0, 0, 0, 0);
    settingsLayout->addWidget(new QLabel("Project settings:", settings));
    pnTitle_ = new QLabel("PROJECT", settings);
    pnTitle_->setObjectName("pnTitle");
    pnTitle_->setAlignment(Qt::AlignCenter);
    pnTitle_->setFrameShape(QFrame::Panel);
    pnTitle_->setFrameShadow(QFrame::Raised);
    pnTitle_->setMinimumHeight(34);
    QFont titleFont = pnTitle_->font();
    titleFont.setBold(true);
    // Sized relative to the user's own font: 10 points become 12.5.
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.25);
    pnTitle_->setFont(titleFont);
    Paint(pnTitle_, kCream);
    settingsLayout->addWidget(pnTitle_);
    vlePrj_ = new TValueGrid(settings);
    settingsLayout->addWidget(vlePrj_, 1);
    // The settings column stays between 360 and 460 pixels wide and has stretch 0 in the layout,
    // so a wider window gives its extra room to the log.
    settings->setMinimumWidth(360);
    settings->setMaximumWidth(460);

    auto* logBox = new QWidget(page);
    auto* logLayout = new QVBoxLayout(logBox);
    logLayout->setContentsMargins(0, 0, 0, 0);
    logLayout->addWidget(new QLabel("Execution log:", logBox));
    mmLog_ = new TLogView(logBox);
    mmLog_->setObjectName("mmLog");
    // The log view passes on a chosen line as text only; OpenLogLine decides what it leads to.
    mmLog_->OnLineChosen = [this](const std::string& line) { OpenLogLine(line); };
    mmLog_->setLineWrapMode(QPlainTextEdit::NoWrap);
    mmLog_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    mmLog_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    // Base is the palette role for the background of a text area, so the colour goes behind the
    // text itself.
    Paint(mmLog_, kSkyBlue, QPalette::Base);
    logLayout->addWidget(mmLog_, 1);

    layout->addWidget(settings, 0);
    layout->addWidget(logBox, 1);
    return page;
}

// ---- project view and tabs --------------------------------------------------------------------------

std::vector<std::string> TMainForm::TabTexts() const {
    std::vector<std::string> texts;
    for (int i = 0; i < tcMain_->count(); ++i)
        texts.push_back(tcMain_->tabText(i).toStdString());
    return texts;
}

std::string TMainForm::SelectedTab() const {
    // The index is -1 while the bar has no tab. The empty text returned then stands for no
    // selection.
    const int index = tcMain_->currentIndex();
    return index < 0 ? std::string() : tcMain_->tabText(index).toStdString();
}

int TMainForm::PageIndex() const {
    return nbWsp_->currentIndex();
}

void TMainForm::SetTabs(const std::vector<std::string>& texts, int selected) {
    // Replaces the whole tab bar and selects one tab without running TabChange. The flag and the
    // signal blocker both keep the currentChanged signals of each removal and insertion from
    // loading pages in between; the page shown stays as it is until the caller acts.
    changingTabs_ = true;
    // Filled while hidden and without signals: laid out once when shown again.
    const bool shown = tcMain_->isVisible();
    const QSignalBlocker blocker(tcMain_);
    if (shown)
        tcMain_->hide();
    while (tcMain_->count() > 0)
        tcMain_->removeTab(tcMain_->count() - 1);
    // Qt lays every tab out again for each one inserted, passing quickly over hidden tabs only: each
    // new tab stays hidden until all are in.
    for (const std::string& text : texts)
        tcMain_->setTabVisible(tcMain_->addTab(ToQt(text)), false);
    for (int i = 0; i < tcMain_->count(); ++i)
        tcMain_->setTabVisible(i, true);
    tcMain_->setCurrentIndex(selected);
    if (shown)
        tcMain_->show();
    changingTabs_ = false;
}

// Moves the selection only. The page, the saving and the caption follow when the caller runs
// TabChange, which lets a caller check first whether the tab exists at all.
bool TMainForm::SelectTab(const std::string& text) {
    const int index = mainrules::FindText(TabTexts(), text);
    if (index < 0)
        return false;
    changingTabs_ = true;
    tcMain_->setCurrentIndex(index);
    changingTabs_ = false;
    return true;
}

std::vector<std::string> TMainForm::ProjectTabs() {
    TKSProject& project = objects_.Project();
    // The order is relied on elsewhere: index 1, the project file, is the tab that
    // RefreshProjectView selects and that ReloadProjectView falls back to. CheckOutsideEdits
    // compares this list with the tabs on show, so a different order would count as a change too.
    std::vector<std::string> tabs = {"Projects", FileNameOf(project.FileName()), "Main.php"};
    for (const std::string& item : project.Items())
        tabs.push_back(item);
    return tabs;
}

std::string TMainForm::WindowNotice() {
    // Joins two separate notices about windows with missing or unusable ids. A space is put
    // between them only when both are there, and an empty result tells callers that there is
    // nothing to say.
    TKSProject& project = objects_.Project();
    const std::string file = project.Store.ReadString("Resource.File");
    std::string notice = mainrules::WindowNotice(project.WindowsWithoutId(), file);
    const std::string unusable = mainrules::UnusableIdNotice(project.UnusableWindowIds(), file);
    if (!unusable.empty())
        notice += (notice.empty() ? "" : " ") + unusable;
    return notice;
}

void TMainForm::UpdateCaption() {
    const std::string file = objects_.Project().FileName();
    setWindowTitle(file.empty() ? QStringLiteral("Scrivel")
                                : ToQt(mainrules::ProjectCaption(file, SelectedTab())));
}

// Shows a project from its beginning, with the project file's tab selected. ReloadProjectView is
// the counterpart for the same project read again, which keeps the user's tab where it can.
void TMainForm::RefreshProjectView() {
    TKSProject& project = objects_.Project();
    const std::string file = project.FileName();
    // With no project only the project list remains. The watcher is still brought up to date,
    // which here means that the paths of the earlier project are dropped.
    if (file.empty()) {
        SetTabs({"Projects"}, 0);
        UpdateCaption();
        WatchProjectFiles();
        return;
    }
    // A file of another project still in the editor is saved and put away first.
    if (srcPage_->HoldsFile() && srcPage_->FilePath().rfind(project.PrjPath(), 0) != 0) {
        // rfind with start position 0 can match only at the very beginning, so this is reached
        // when the file's path does not start with the project's folder. The save has to come
        // before Clear, which makes the editor let go of the file.
        SaveEditorFile();
        srcPage_->Clear();
    }
    UpdateCaption();
    pnTitle_->setText(ToQt("Project: " + project.Store.ReadString("Project.Title")));
    SetTabs(ProjectTabs(), 1);
    TabChange();
    if (const std::string notice = WindowNotice(); !notice.empty())
        Status(ToQt(notice));
}

void TMainForm::ReloadProjectView() {
    TKSProject& project = objects_.Project();
    if (project.FileName().empty())
        return;
    // Read before SetTabs empties the bar. If the selected file or window is gone from the new
    // list, the project file's tab at index 1 takes its place.
    const std::string selected = SelectedTab();
    const std::vector<std::string> tabs = ProjectTabs();
    const int index = mainrules::FindText(tabs, selected);
    pnTitle_->setText(ToQt("Project: " + project.Store.ReadString("Project.Title")));
    SetTabs(tabs, index < 0 ? 1 : index);
    TabChange();
    if (const std::string notice = WindowNotice(); !notice.empty())
        Status(ToQt(notice));
}

void TMainForm::ProjectFilesReloaded() {
    // Shown once the current operation (a save inside a tab change, a run) has finished.
    if (reloadPending_)
        return;
    // The flag merges several reports into one reload. The zero timer fires when control is back
    // in the event loop, and with this as its context it does not fire once the window is
    // destroyed.
    reloadPending_ = true;
    QTimer::singleShot(0, this, [this] {
        // Lowered before the reload, so that a change noticed during the reload can ask for
        // another one.
        reloadPending_ = false;
        ReloadProjectView();
        Status("The project's files were changed by another program.");
    });
}

void TMainForm::ProjectSettingsChanged() {
    pnTitle_->setText(ToQt("Project: " + objects_.Project().Store.ReadString("Project.Title")));
    if (!objects_.Project().FileName().empty())
        options_->FillGrid();
}

void TMainForm::CheckOutsideEdits() {
    // A question to the user about a changed file may run its own event loop, in which the disk
    // timer can fire again. The flag turns that second call away until the first is through.
    if (checkingDisk_)
        return;
    checkingDisk_ = true;
    // The file in the editor is compared with the disk first, then logic_ does the same for the
    // project's own files.
    if (srcPage_->SyncWithDisk())
        Status(ToQt(srcPage_->FileName() + " was changed by another program and has been reloaded."));
    logic_.SyncWithDisk();
    // PHP files made or removed by another program come and go as tabs.
    TKSProject& project = objects_.Project();
    // Compares the tabs the project should have now with those on show. While a reload is already
    // waiting, nothing is asked for, because that reload rebuilds the tabs anyway.
    if (!project.FileName().empty() && !reloadPending_ && ProjectTabs() != TabTexts())
        ProjectFilesReloaded();
    // Qt stops watching a file once it is deleted or replaced by another one, which is how many
    // editors save. Setting the watches anew keeps later changes from going unnoticed.
    WatchProjectFiles();
    checkingDisk_ = false;
}

void TMainForm::WatchProjectFiles() {
    if (!watcher_)
        return;
    // The list is built from nothing each time, so paths of a closed project or of a file that
    // left the editor do not stay behind. Qt prints a warning when it is given an empty list to
    // remove, hence the test.
    const QStringList watched = watcher_->files() + watcher_->directories();
    if (!watched.isEmpty())
        watcher_->removePaths(watched);
    TKSProject& project = objects_.Project();
    if (project.FileName().empty())
        return;
    QStringList paths;
    auto add = [&paths](const std::string& path) {
        if (!path.empty() && IsFile(path))
            paths << ToQt(path);
    };
    add(project.FileName());
    // WindowFilePath wants a place for its refusal text. Here only the path matters: when it is
    // empty or no file, add leaves it out.
    std::string refused;
    add(project.WindowFilePath(refused));
    add(srcPage_->FilePath());
    // Watching the folder itself is what reports files being created or removed; the single file
    // watches report changes to their contents.
    paths << ToQt(project.PrjPath());
    watcher_->addPaths(paths);
}

void TMainForm::TabChange() {
    // Saving and storing the editor's state come first, while the editor still holds the file of
    // the tab being left. Then the design ends, and only after that is the new source or window
    // loaded.
    logic_.SaveAll();
    StoreEditorState();
    UpdateCaption();
    const std::string tab = SelectedTab();
    EndDesign();
    mainrules::TPage page = mainrules::PageForTab(tab);
    if (page == mainrules::kSourcePage)
        srcPage_->OpenSource(tab);
    if (page == mainrules::kDesignerPage) {
        // A tab can lead to the designer although the project has no window of that name. The
        // project page is shown in that case, so the designer is never asked for a window that is
        // not there.
        TKSProject& project = objects_.Project();
        if (project.HasWindow(tab))
            dsgnPage_->ShowWindow(tab);
        else
            page = mainrules::kProjectPage;
    }
    nbWsp_->setCurrentIndex(page);
    // The focus call comes after the page switch, because a widget on a hidden page cannot take
    // the keyboard at once. List and grid are filled again at each visit, so they show the present
    // state.
    try {
        switch (page) {
        case mainrules::kSourcePage:
            srcPage_->FocusEditor();
            break;
        case mainrules::kWelcomePage:
            projectList_->Refresh();
            break;
        case mainrules::kProjectPage:
            options_->FillGrid();
            break;
        default:
            break;
        }
    } catch (const std::exception&) {
        // Focus, list and grid are conveniences; the page is shown either way.
    }
    WatchProjectFiles();
}

void TMainForm::ConnectDesigner() {
    // Pasted controls keep a handler only when the target window's class file already has it.
    dsgnPage_->HasHandler = [this](const std::string& windowId, const std::string& handler) {
        // The class file is read at each question, so the answer follows what is on disk at that
        // moment.
        return dsgn::ClassHasMethod(objects_.Project().ReadFile(windowId + ".php"), handler);
    };
    // The Format menu holds the designer's arranging commands, before Tools.
    auto* format = new QMenu("Format", menuBar());
    format->setObjectName("FormatMenu");
    // A null entry in the designer's list stands for a separator.
    for (QAction* action : dsgnPage_->Actions().Format()) {
        if (action)
            format->addAction(action);
        else
            format->addSeparator();
    }
    // If no menu is called Tools, before stays null and Qt adds the Format menu at the end.
    QAction* before = nullptr;
    for (QAction* entry : menuBar()->actions())
        if (entry->text() == "Tools")
            before = entry;
    menuBar()->insertMenu(before, format);
}

void TMainForm::EndDesign() {
    dsgnPage_->EndDesign();
}

void TMainForm::AnswerHandlerRequest(const std::string& windowId, const std::string& handler) {
    // The window's class file is shown: its tab is selected and the tab change performed.
    if (!SelectTab(windowId + ".php"))
        return;
    // SelectTab keeps the signal back, so the change is carried out here. It saves the project and
    // loads the class file into the editor.
    TabChange();
    const std::string file = windowId + ".php";
    // Opening the source may have failed. Without this test the handler could be written into
    // whatever file the editor holds.
    if (!srcPage_->HoldsFile() || mainrules::FindText({srcPage_->FileName()}, file) < 0)
        return;
    // The code manager works directly on the source page: it goes to an existing method or writes
    // a new one into the class. Each refusal gets its own status text, and the editor gets the
    // focus in all cases, so the user can go on from there.
    TCodeManager manager(*srcPage_);
    switch (manager.GoToHandler(windowId, handler)) {
    case TCodeManager::TResult::Found:
        break;
    case TCodeManager::TResult::Written:
        Status(ToQt("The handler " + handler + " was added to " + file + "."));
        break;
    case TCodeManager::TResult::NoClass:
        Status(ToQt(file + " declares no class " + windowId + ": no handler was written."));
        break;
    case TCodeManager::TResult::NoBody:
        Status(ToQt("The class " + windowId + " in " + file + " has no body: no handler was written."));
        break;
    case TCodeManager::TResult::BadName:
        Status(ToQt("\"" + handler + "\" is not a method name: no handler was written."));
        break;
    }
    srcPage_->FocusEditor();
}

// Has to run after the log text is set and before the diagnostics are added: the note goes to the
// very top, the problem line to the end.
void TMainForm::ShowLogNotes() {
    if (const std::size_t earlier = logic_.RunLogEarlierLines()) {
        // Above the lines shown: a line that opens the whole file.
        QTextCursor cursor(mmLog_->document());
        cursor.movePosition(QTextCursor::Start);
        // The line break pushes the former first line down, so the note gets a line of its own.
        // OpenLogLine recognises it again with IsEarlierLinesNote.
        cursor.insertText(ToQt(mainrules::EarlierLinesNote(earlier)) + "\n");
    }
    if (!logic_.RunLogProblem().empty()) {
        AppendDiagnostic("[x] " + logic_.RunLogProblem());
        Status(ToQt(logic_.RunLogProblem()));
    }
}

bool TMainForm::OpenLogLine(const std::string& line) {
    if (mainrules::IsEarlierLinesNote(line)) {
        // The note is tested before FindSourceRef, as it stands for the whole log file and not for
        // a place in the code. The result is true even if the file cannot be opened, because the
        // line was understood and the status bar tells the outcome.
        const std::string path = logic_.RunLogPath();
        Status(ToQt((platform::ShellOpen(path) ? "Opening the whole log " : "Cannot open the log ") + path));
        return true;
    }
    const auto ref = FindSourceRef(line);
    if (!ref) {
        Status("This line names no place in the code.");
        return false;
    }
    // A log line can name a file by a full path or one from outside the project. ProjectFileName
    // turns it into the project's own name for it, which is also its tab text; an empty result
    // means it does not belong to the project.
    const std::string name = ProjectFileName(ref->File, objects_.Project().PrjPath());
    if (name.empty() || !OpenSourceAt(name, ref->Line)) {
        Status(ToQt(ref->File + " is not a file of the project."));
        return false;
    }
    Status(ToQt(name + ", line " + std::to_string(ref->Line)));
    return true;
}

// Opens a tab's source with the caret on a line counted from 1. False means that the tab is
// missing, leads to another kind of page or could not be loaded.
bool TMainForm::OpenSourceAt(const std::string& tabText, int line) {
    if (mainrules::PageForTab(tabText) != mainrules::kSourcePage)
        return false;
    // When the file is already in front, only the caret moves. A TabChange would save the project
    // and open the file again for nothing.
    const bool shown = PageIndex() == mainrules::kSourcePage && srcPage_->HoldsFile() &&
                       mainrules::FindText({SelectedTab()}, tabText) == 0;
    if (!shown) {
        if (!SelectTab(tabText))
            return false;
        TabChange();
        if (!srcPage_->HoldsFile())
            return false;
    }
    srcPage_->GoToLine(line);
    srcPage_->FocusEditor();
    return true;
}

void TMainForm::GoToLineDialog() {
    if (PageIndex() != mainrules::kSourcePage || !srcPage_->HoldsFile())
        return;
    // Window-modal without blocking: the event loop goes on, and so do unattended runs.
    auto* dialog = new QInputDialog(this);
    dialog->setObjectName("dlgGoToLine");
    // The dialog deletes itself when it closes, so no pointer to it is kept.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowTitle("Go to Line");
    dialog->setInputMode(QInputDialog::IntInput);
    dialog->setIntRange(1, std::max(1, srcPage_->LineCount()));
    // CaretLine counts from 0 and the user from 1: a caret on line index 11 is offered as 12. The
    // lower limit of the range is 1 even if the line count is 0.
    dialog->setIntValue(srcPage_->CaretLine() + 1);
    dialog->setLabelText(ToQt("Line number (1-" + std::to_string(srcPage_->LineCount()) + "):"));
    // The event loop goes on while the dialog is open, so the editor may hold another file by the
    // time a number is chosen. The path taken now is compared then, and the number is dropped if
    // file or page has changed.
    const std::string file = srcPage_->FilePath();
    connect(dialog, &QInputDialog::intValueSelected, this, [this, file](int line) {
        if (srcPage_->HoldsFile() && srcPage_->FilePath() == file && PageIndex() == mainrules::kSourcePage) {
            srcPage_->GoToLine(line);
            srcPage_->FocusEditor();
        }
    });
    dialog->open();
}

void TMainForm::StoreEditorState() {
    srcPage_->StoreEditorState();
}

void TMainForm::LeaveProject() {
    EndDesign();
    // The run log belongs to the project that ran: another project starts with an empty one.
    mmLog_->clear();
    // With no project open there is nothing to store or save, only the editor to empty.
    if (objects_.Project().FileName().empty()) {
        srcPage_->Clear();
        return;
    }
    // Clear comes last, since storing the state and saving both need the file still in the editor.
    StoreEditorState();
    logic_.SaveAll();
    srcPage_->Clear();
}

// ---- TAppView ---------------------------------------------------------------------------------------

void TMainForm::SaveEditorFile() {
    // A failed save is told through Report; the caller gets no result and goes on.
    std::string error;
    if (!srcPage_->SaveFile(error))
        Report(error);
}

void TMainForm::CommitEdits() {
    // A value still being typed in the grid counts only once it is committed, so it has to be
    // taken over before the project is used.
    vlePrj_->CommitEdit();
}

void TMainForm::RunStarted() {
    mmLog_->clear();
    // While the program runs: no second run and no other project, only Stop.
    actionsBeforeRun_.clear();
    for (QAction* action : actions_) {
        if (action->isEnabled() && action->objectName() != "aStop") {
            // Only actions enabled at this moment are remembered, so ShowRunLog brings back
            // exactly these. One that was disabled for another reason stays disabled. The tab
            // shortcuts are in the same list and rest as well.
            actionsBeforeRun_.push_back(action);
            action->setEnabled(false);
        }
    }
    Action("aStop")->setEnabled(true);
}

void TMainForm::RunDiagnostic(const std::string& line) {
    AppendDiagnostic(line);
}

void TMainForm::WhileRunning() {
    // Called over and over during a run, for up to 20 milliseconds of waiting events each time.
    // User input is included, otherwise a click on Stop would not arrive before the program ended
    // by itself.
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

void TMainForm::WhileChecking() {
    // Clicks and keys are held back during the check, so nobody can change the project under it,
    // while repainting goes on. Qt keeps the held events and delivers them later.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents, 20);
}

void TMainForm::ShowLintErrors() {
    const std::vector<TLintError>& errors = logic_.LintErrors();
    if (errors.empty())
        return;
    mmLog_->clear();
    // In the engine's own words, so that the log line opens its place like any other error line.
    for (const TLintError& error : errors)
        AppendDiagnostic("[x] " + error.Message + " in " + FileNameOf(error.File) + " on line " +
                         std::to_string(error.Line));
    const TLintError& first = errors.front();
    OpenSourceAt(FileNameOf(first.File), std::max(1, first.Line));
    std::string text = "Not run: " + LintErrorText(first);
    // The first error is spelled out, so the count names the rest: 3 errors give "(2 more in the
    // log)".
    if (errors.size() > 1)
        text += " (" + std::to_string(errors.size() - 1) + " more in the log)";
    Status(ToQt(text));
}

void TMainForm::AppendDiagnostic(const std::string& line) {
    // The kind of the line, found from its text by DiagKindOf, decides the colour, and errors and
    // warnings are bold as well. The format belongs to this insertion only.
    QTextCharFormat format;
    switch (DiagKindOf(line)) {
    case TDiagKind::Error:
        format.setForeground(QColor(0xB0, 0x00, 0x00));
        format.setFontWeight(QFont::Bold);
        break;
    case TDiagKind::Warning:
        format.setForeground(QColor(0x9A, 0x50, 0x00));
        format.setFontWeight(QFont::Bold);
        break;
    case TDiagKind::Output:
        format.setForeground(QColor(0x30, 0x30, 0x30));
        break;
    case TDiagKind::Other:
        format.setForeground(QColor(0x50, 0x50, 0x50));
        break;
    }
    std::string shown = line;
    // A line that ended in "\r\n" can still carry the carriage return; one is taken off so that it
    // does not reach the log.
    if (!shown.empty() && shown.back() == '\r')
        shown.pop_back();
    QTextCursor cursor(mmLog_->document());
    cursor.movePosition(QTextCursor::End);
    // A new block starts only when the last one has text. The first line of an empty log therefore
    // goes into the block already there, without a blank line above it.
    if (!cursor.block().text().isEmpty())
        cursor.insertBlock(QTextBlockFormat(), format);
    cursor.insertText(TSourceText::Decode(shown).Text, format);
    // Writing was done through a separate cursor, so the view's own caret is moved to the end to
    // bring the newest line into sight.
    mmLog_->moveCursor(QTextCursor::End);
}

void TMainForm::ShowRunLog(const std::string& text, bool exists) {
    // Undoes what RunStarted did. Clearing the list afterwards keeps a later call without a run
    // from enabling anything.
    for (QAction* action : actionsBeforeRun_)
        action->setEnabled(true);
    actionsBeforeRun_.clear();
    Action("aStop")->setEnabled(false);
    // The log file's lines in the box's own format, then what the program wrote to its diagnostics
    // channel.
    mmLog_->setCurrentCharFormat(QTextCharFormat());
    // This replaces the whole text, including the lines that RunDiagnostic added while the program
    // ran. They are added again below the log file's lines from RunDiagnostics(), so each appears
    // once and after the log.
    mmLog_->setPlainText(exists ? TSourceText::Decode(text).Text : QString());
    ShowLogNotes();
    for (const std::string& line : logic_.RunDiagnostics())
        AppendDiagnostic(line);
    if (const std::string counts = mainrules::DiagCountText(logic_.RunErrors(), logic_.RunWarnings());
        !counts.empty())
        AppendDiagnostic("The program reported " + counts + ".");
    mmLog_->moveCursor(QTextCursor::End);
}

// ---- actions ----------------------------------------------------------------------------------------

void TMainForm::Report(const std::string& text) {
    // The status bar has a single line, so only the text up to the first line break goes there.
    // For "The window W could not be created.\nDisk full" it shows the first sentence, while
    // ReportError gets both.
    Status(ToQt(text).section('\n', 0, 0));
    logic_.ReportError(text);
}

void TMainForm::Status(const QString& text) {
    // The message goes away by itself after 10 seconds.
    statusBar()->showMessage(text, 10000);
}

bool TMainForm::RequireProject() {
    if (!objects_.Project().FileName().empty())
        return true;
    Status("No project is open.");
    return false;
}

void TMainForm::NewProject() {
    TNewPrjForm form(this);
    if (form.exec() == QDialog::Accepted)
        NewProjectTitled(form.Title());
}

void TMainForm::NewProjectTitled(const std::string& title) {
    const std::string folder = objects_.ProjectsFolder();
    std::string name;
    try {
        // Returns the name the folder really got, which is used for the path instead of the title
        // the user typed. On failure nothing has been closed yet, so the project that was open
        // stays open.
        name = CreateProjectFolder(folder, title);
    } catch (const std::exception& e) {
        Report(e.what());
        return;
    }
    // Folder and project file share one name: for the name Shop the path ends in Shop/Shop.ksp.
    // The projects folder has to end with a slash, as none is added here.
    OpenProjectFile(folder + name + "/" + name + ".ksp");
    Status(ToQt("New project " + name + " created."));
}

void TMainForm::OpenProjectDialog() {
    // A modal dialog would wait for an answer that nobody gives in an unattended run, so the
    // command ends at once as if nothing had been chosen.
    if (platform::IsUnattended()) {
        Status("Open Project: no file chosen.");
        return;
    }
    QFileDialog dialog(this, "Open Project", ToQt(objects_.ProjectsFolder()), "KS Projects (*.ksp)");
    dialog.setObjectName("odProject");
    dialog.setDefaultSuffix("ksp");
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    OpenProjectFile(dialog.selectedFiles().first().toStdString());
}

void TMainForm::OpenProjectFile(const std::string& fileName) {
    // Has to run while objects_ still holds the old project, since it saves that project's files
    // and the editor's state.
    LeaveProject();
    logic_.OpenProject(fileName);
    // OpenProject refreshes the view itself while the window is shown.
    if (!IsShown())
        RefreshProjectView();
    // The status bar holds one message at a time, so the notice about window ids is worked out
    // again and joined to this one, which would otherwise replace it.
    const std::string notice = WindowNotice();
    Status(ToQt("Project " + FileNameOf(fileName) + " opened." + (notice.empty() ? "" : " " + notice)));
}

void TMainForm::SaveAll() {
    if (logic_.SaveAll() && !objects_.Project().FileName().empty())
        Status("All files saved.");
}

void TMainForm::Exit() {
    logic_.SaveAll();
    // close() goes through closeEvent and so through FormClose, which remembers the selected tab
    // and saves once more.
    close();
    if (platform::TApplication::Exists())
        platform::TApplication::Instance().Terminate();
}

void TMainForm::NewWindow() {
    if (!RequireProject())
        return;
    TKSProject& project = objects_.Project();
    const std::string folder = project.PrjPath();
    // A candidate is refused if either a class file or a window of that name exists. Testing both
    // keeps a new window from overwriting a class file that no description mentions.
    const std::string id = mainrules::NewWindowId([&](const std::string& candidate) {
        return IsFile(folder + candidate + ".php") || project.HasWindow(candidate);
    });
    // The class file first: when it cannot be written, the project is left as it was.
    const std::string error = WriteFileAtomically(folder + id + ".php", mainrules::NewWindowClassText(id));
    if (!error.empty()) {
        Report("The window " + id + " could not be created.\n" + error);
        return;
    }
    // The new element starts at 400 by 250 with its id as its title, and the tree takes over
    // ownership of it. With no root nothing is added, and only the class file has been written.
    if (TXMLNode* root = project.Windows.Root()) {
        auto window = std::make_unique<TXMLNode>("WINDOW");
        window->SetAttribute("id", id);
        window->SetAttribute("w", "400");
        window->SetAttribute("h", "250");
        window->SetAttribute("title", id);
        root->AddChild(std::move(window));
    }
    // State and description are written before ReopenProject, and the design ends before it,
    // because the tree that the designer points into is replaced. After that the new window has a
    // tab, which is then selected.
    StoreEditorState();
    logic_.SaveAll();
    EndDesign();
    logic_.ReopenProject();
    if (!IsShown())
        RefreshProjectView();
    SelectTab(id);
    TabChange();
    Status(ToQt("Window " + id + " created."));
}

void TMainForm::RenameWindow() {
    TKSProject& project = objects_.Project();
    const std::string tab = SelectedTab();
    if (project.FileName().empty() || !project.HasWindow(tab)) {
        Status("Select the tab of the window to rename (its designer tab).");
        return;
    }
    const std::optional<std::string> to =
        platform::AskText("New name (a PHP class name) of the window " + tab + ":", tab, "Rename Window");
    // An empty optional means the user cancelled. The same name again needs no work.
    if (to && *to != tab)
        RenameWindowTo(*to);
}

bool TMainForm::RenameWindowTo(const std::string& to) {
    TKSProject& project = objects_.Project();
    const std::string from = SelectedTab();
    const std::string folder = project.PrjPath();
    const std::string oldFile = folder + from + ".php";
    const std::string newFile = folder + to + ".php";
    if (project.FileName().empty() || !project.HasWindow(from) || !IsFile(oldFile))
        return false;
    // True when the names differ only in upper and lower case, as in mainwnd and MainWnd. The test
    // for a name already taken would then find this very window, so it is skipped, and the class
    // file is changed in place and renamed at the end.
    const bool caseOnly = ascii::SameText(from, to);
    std::string refusal;
    if (!TCodeManager::IsIdentifier(to))
        refusal = "\"" + to + "\" is not a PHP class name: letters, digits and _, not starting with a digit.";
    else if (!caseOnly && (project.HasWindow(to) || fs::exists(fs::u8path(newFile))))
        refusal = "The project already has a window or a file named " + to + ".";
    if (!refusal.empty()) {
        Status(ToQt("Window " + from + " not renamed: " + refusal));
        return false;
    }
    if (!logic_.Ask(TAppLogic::TQuestion::YesNo,
                    "Rename the window " + from + " to " + to + "?\nIts class file " + from +
                        ".php becomes " + to + ".php with its class renamed, and its description follows.")) {
        Status(ToQt("Window " + from + " kept its name."));
        return false;
    }
    EndDesign();
    if (srcPage_->FilePath() == oldFile) {
        // The editor's last changes must be in the file before it is read below. After that the
        // editor lets the file go, so that it cannot write the old name back to disk.
        SaveEditorFile();
        srcPage_->Clear();
    }
    const files::TWholeFile old = files::ReadWholeFile(oldFile);
    // Empty when the text declares no class of the old name. The file is then carried over
    // unchanged, and the closing status message says so.
    const std::optional<std::string> renamed =
        old ? mainrules::RenamedClassText(old.Data, from, to) : std::optional<std::string>();
    // The new class file first; the old one goes only once the description names the new one.
    std::string error = !old ? std::string(std::strerror(old.Error)) : std::string();
    if (error.empty())
        error = WriteFileAtomically(caseOnly ? oldFile : newFile, renamed.value_or(old.Data));
    if (!error.empty()) {
        // Nothing in the description has changed at this point. The project is opened again
        // because the design was ended and the editor possibly emptied.
        Report("The window " + from + " could not be renamed.\n" + error);
        logic_.OpenProject(project.FileName());
        if (!IsShown())
            RefreshProjectView();
        return false;
    }
    if (TXMLNode* root = project.Windows.Root())
        if (TXMLNode* window = root->FindChild("WINDOW", from))
            window->SetAttribute("id", to);
    if (!logic_.SaveAll()) {
        // The description could not be saved, so the copy under the new name is removed and the
        // project is read again from disk, which also drops the changed id from memory. In the
        // case-only form there is no second file to remove.
        std::error_code ec;
        if (!caseOnly)
            fs::remove(fs::u8path(newFile), ec);
        logic_.OpenProject(project.FileName());
        if (!IsShown())
            RefreshProjectView();
        return false;
    }
    // Both the new class file and the description are on disk now, so the old file is no longer
    // needed. In the case-only form its text is already the new one and only the name of the file
    // changes.
    std::error_code ec;
    if (caseOnly)
        fs::rename(fs::u8path(oldFile), fs::u8path(newFile), ec);
    else
        fs::remove(fs::u8path(oldFile), ec);
    logic_.OpenProject(project.FileName());
    if (!IsShown())
        RefreshProjectView();
    SelectTab(to);
    TabChange();
    // The program may still name the window by its old id (Run("MainWnd")): said, not rewritten.
    std::string still;
    std::error_code listEc;
    // Looks through the project folder itself, not its subfolders, and stops at the first PHP file
    // that still has the old name in quotes. An error while listing ends the search quietly, as it
    // serves only for a hint in the status bar.
    for (fs::directory_iterator it(fs::u8path(folder), listEc), end; !listEc && it != end && still.empty();
         it.increment(listEc)) {
        std::error_code typeEc;
        const std::string name = it->path().filename().string();
        if (!it->is_regular_file(typeEc) || !ascii::SameText(mainrules::Extension(name), ".php"))
            continue;
        const files::TWholeFile text = files::ReadWholeFile(folder + name, 16u << 20);
        if (text && mainrules::NamesInQuotes(text.Data, from))
            still = name;
    }
    Status(ToQt("Window " + from + " renamed to " + to + "." +
                (renamed ? std::string() : " " + to + ".php declares no class " + from + " to rename.") +
                (still.empty() ? std::string() : " " + still + " still names \"" + from + "\".")));
    return true;
}

void TMainForm::RemoveWindow() {
    TKSProject& project = objects_.Project();
    const std::string tab = SelectedTab();
    // The command works on the selected tab and does nothing unless that is a window of the
    // project with its class file in place.
    const std::string classFile = project.PrjPath() + tab + ".php";
    if (project.FileName().empty() || !project.HasWindow(tab) || !IsFile(classFile))
        return;
    const std::string resource = project.Store.ReadString("Resource.File");
    if (!logic_.Ask(TAppLogic::TQuestion::YesNo,
                    "Remove the window " + tab + "?\nIts description is taken out of " + resource +
                        ", and its class file " + tab + ".php is moved to the trash.")) {
        Status(ToQt("Window " + tab + " kept."));
        return;
    }
    // Nothing may show the element while it goes.
    EndDesign();
    // The class file goes to the trash with the editor's last changes; the editor then lets it go, so
    // that nothing writes it back.
    if (srcPage_->FilePath() == classFile) {
        SaveEditorFile();
        srcPage_->Clear();
    }
    // The description goes first and is saved before the class file is touched. If that save
    // fails, the class file is still where it was and the window is whole again once the project
    // has been read back.
    if (TXMLNode* root = project.Windows.Root())
        root->DeleteChild(root->FindChild("WINDOW", tab));
    if (!logic_.SaveAll()) {
        // The description could not be written: the window stays as the disk has it.
        logic_.OpenProject(project.FileName());
        if (!IsShown())
            RefreshProjectView();
        return;
    }
    std::string where, error;
    std::string done = "Window " + tab + " removed; " + tab + ".php is in the trash.";
    if (!MoveToTrash(classFile, where, error)) {
        std::error_code ec;
        if (!logic_.Ask(TAppLogic::TQuestion::YesNo,
                        tab + ".php could not be moved to the trash (" + error + ").\nDelete it for good?"))
            done = "Window " + tab + " removed; its class file " + tab + ".php was kept.";
        else if (fs::remove(classFile, ec))
            done = "Window " + tab + " removed; " + tab + ".php was deleted.";
        else
            Report("Cannot delete " + classFile + ": " + ec.message());
    }
    logic_.OpenProject(project.FileName());
    if (!IsShown())
        RefreshProjectView();
    Status(ToQt(done));
}

void TMainForm::ToggleMoveLock() {
    QAction* lock = Action("aMoveLock");
    dsgnPage_->SetMoveLock(lock->isChecked());
}

void TMainForm::RunProject() {
    if (!RequireProject())
        return;
    if (logic_.Running())
        return;
    Status("Building and running...");
    mainrules::TRunEnd end;
    // Returns after the program has ended; in the meantime WhileRunning keeps the window alive,
    // which is why the outcome can be read directly below. False means that there was no run.
    end.Ran = logic_.SaveBuildRun();
    // Errors found by the check beforehand are shown in the log and in the source instead of a
    // closing message. A failure for another reason goes on to RunEndText.
    if (!end.Ran && !logic_.LintErrors().empty()) {
        ShowLintErrors();
        return;
    }
    // The outcome is copied only after a real run. Otherwise end keeps its initial values, and
    // RunEndText has only Ran to go by.
    if (end.Ran) {
        const TRunOutcome& outcome = logic_.RunOutcome();
        end.Started = outcome.Started;
        end.Exited = outcome.Exited;
        end.Signal = outcome.Signal;
        end.ExitCode = outcome.ExitCode;
        end.Stopped = outcome.Stopped;
    }
    std::string done = mainrules::RunEndText(end);
    if (const std::string counts = mainrules::DiagCountText(logic_.RunErrors(), logic_.RunWarnings());
        end.Ran && !counts.empty())
        done += " " + counts + ".";
    // What a standalone package left out: every line on standard error, the first in the status bar.
    const std::vector<std::string>& notes = logic_.BuildNotes();
    for (const std::string& note : notes)
        WriteDiagLine("Scrivel: " + note);
    if (!notes.empty())
        done += " " + mainrules::LeftOutText(notes);
    Status(ToQt(done));
}

void TMainForm::StopProgram() {
    if (!logic_.Running())
        return;
    Status("Stopping the program...");
    // This only asks for the end. The actions come back when the run is over and ShowRunLog is
    // called.
    logic_.RequestStop();
}

void TMainForm::Configuration() {
    TConfigManager manager(objects_.Settings());
    TConfigForm form(this, manager);
    // The controls have to exist before they can be filled, so this follows the making of the
    // form. StoreControls runs only after the dialog is accepted; Cancel leaves the settings as
    // they were.
    manager.LoadControls();
    if (form.exec() != QDialog::Accepted)
        return;
    manager.StoreControls();
    // Kept in the settings file at once, so a crash cannot lose the new folder.
    const std::string error = objects_.SaveSettings();
    if (!error.empty())
        Report("The settings could not be saved.\n" + error);
    // The projects folder may be a different one now, so the list is read again.
    projectList_->Refresh();
}

void TMainForm::About() {
    TAboutForm form(this);
    form.exec();
}

// ---- help -------------------------------------------------------------------------------------------

void TMainForm::BuildHelpMenu(QMenu* help) {
    help->addAction(Action("aHelp"));
    // The sample projects (installed into the projects folder at the first start), listed when shown.
    QMenu* samples = help->addMenu("Samples");
    samples->setObjectName("mnSamples");
    connect(samples, &QMenu::aboutToShow, this, [this, samples] {
        // The entries are made anew each time the menu opens, so samples added or removed since
        // the last time are taken into account.
        samples->clear();
        const QDir folder(ToQt(IdeFolder(platform::TApplication::ExePath(), "prjzip")));
        for (const QString& zip : folder.entryList({"*.zip"}, QDir::Files, QDir::Name)) {
            // Cuts off the four characters of ".zip": Demo.zip becomes Demo, which is looked for
            // as Demo/Demo.ksp in the projects folder. A sample whose project file is not there is
            // listed but cannot be chosen.
            const std::string name = platform::FromQt(zip.chopped(4));
            const std::string file =
                prjlist::JoinPath(prjlist::JoinPath(objects_.ProjectsFolder(), name), name + ".ksp");
            QAction* open = samples->addAction(ToQt(name), this, [this, name] { OpenListedProject(name); });
            open->setEnabled(IsFile(file));
        }
        if (samples->isEmpty())
            samples->addAction("(no samples installed)")->setEnabled(false);
    });
    help->addSeparator();
    help->addAction(Action("aAbout"));
}

void TMainForm::ShowHelp() {
    // Made at the first use and kept for later ones; as its parent, this window deletes it.
    if (help_ == nullptr)
        help_ = new THelpWindow(this);
    std::string word;
    if (PageIndex() == mainrules::kSourcePage && srcPage_->HoldsFile()) {
        // Converted to UTF-32, where each character code is one element, so that a character
        // outside the basic plane does not count as two.
        const std::u32string line = ToQt(srcPage_->LineText(srcPage_->CaretLine())).toStdU32String();
        word = WordAt(line, srcPage_->CaretColumn());
    }
    // Without a word at the caret the contents are shown. For a word without an entry only the
    // status bar answers, and the help window is neither opened nor brought to the front.
    if (word.empty()) {
        help_->ShowContents();
    } else if (!help_->ShowWord(word)) {
        Status(ToQt("No reference entry for \"" + word + "\""));
        return;
    }
    help_->show();
    help_->raise();
    help_->activateWindow();
}

// ---- welcome page -----------------------------------------------------------------------------------

void TMainForm::ShowInfo(const std::string& folderName) {
    // Emptied first, so that the button below does nothing for a project without Info.html instead
    // of opening the one shown before.
    infoProject_.clear();
    wbPrjInfo_->clear();
    const std::string folder = prjlist::JoinPath(objects_.ProjectsFolder(), folderName);
    const std::string info = prjlist::JoinPath(folder, "Info.html");
    if (!IsFile(info))
        return;
    infoProject_ = folderName;
    try {
        std::string html;
        if (SystemFunctions)
            html = SystemFunctions->ReadFileData(info);
        // Pictures and links of the page are found beside it.
        wbPrjInfo_->setSearchPaths({ToQt(folder)});
        // The search paths must be set before the text, because the browser looks for pictures
        // while it lays out the page.
        wbPrjInfo_->setHtml(TSourceText::Decode(html).Text);
    } catch (const std::exception&) {
        // A page that cannot be read leaves the browser empty.
    }
}

void TMainForm::OpenListedProject(const std::string& folderName) {
    // A listed project is a folder with a project file of the same name in it. If that file is
    // missing, the call does nothing and the current project stays open.
    const std::string file =
        prjlist::JoinPath(prjlist::JoinPath(objects_.ProjectsFolder(), folderName), folderName + ".ksp");
    if (IsFile(file))
        OpenProjectFile(file);
}

void TMainForm::OpenInfoProject() {
    if (!infoProject_.empty())
        OpenListedProject(infoProject_);
}

// ---- window events ----------------------------------------------------------------------------------

void TMainForm::FirstActivate() {
    // Runs once, at the first showing of the window; being hidden and shown again later must not
    // move the user to another tab or change the window's size.
    if (activated_)
        return;
    activated_ = true;
    TKSProject& project = objects_.Project();
    if (!project.FileName().empty())
        SelectTab(project.Store.ReadString("Project.Last"));
    // Runs with or without a project. If the tab remembered by FormClose no longer exists,
    // SelectTab changes nothing and the page for the present selection is shown.
    TabChange();
    // Without a window manager a maximised state has no effect: the window then takes the screen's
    // free area itself.
    if (QScreen* current = screen())
        setGeometry(current->availableGeometry());
    setWindowState(windowState() | Qt::WindowMaximized);
}

void TMainForm::FormClose() {
    // The editor's state and the selected tab go into the project before SaveAll, so that the same
    // save writes them out. FirstActivate reads Project.Last back at the next start.
    StoreEditorState();
    TKSProject& project = objects_.Project();
    if (!project.FileName().empty())
        project.Store.WriteString("Project.Last", SelectedTab());
    logic_.SaveAll();
    EndDesign();
}

void TMainForm::closeEvent(QCloseEvent* event) {
    // The IDE waits for the program it started; it closes after that.
    if (logic_.Running()) {
        Status("The program is still running: close it first.");
        event->ignore();
        return;
    }
    FormClose();
    event->accept();
}

void TMainForm::showEvent(QShowEvent* event) {
    // The base class handles the event first, so the window counts as shown by the time the tabs
    // and the size are set.
    QMainWindow::showEvent(event);
    if (!activated_)
        FirstActivate();
}

void TMainForm::changeEvent(QEvent* event) {
    QMainWindow::changeEvent(event);
    // Coming back to the IDE from another program: look whether it changed the project's files.
    if (event->type() == QEvent::ActivationChange && isActiveWindow() && diskTimer_)
        diskTimer_->start(0);
}

// The window gets no parent, so the caller has to delete it. It keeps references to both arguments
// and uses them in its destructor too, so they must outlive it.
QWidget* CreateMainWindow(TAppObjects& objects, TAppLogic& logic) {
    return new TMainForm(objects, logic);
}
