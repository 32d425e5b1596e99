// The main window: tabs and caption, the pages the tabs show, New Window, Remove Window, the option
// grid and the tab restored at the next start.

#include <algorithm>
#include <chrono>
#include <filesystem>

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QTest>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTimer>

#include "UiKit.h"
#include "designer/DesignManager.h"
#include "designer/ObjectInspector.h"
#include "designer/WindowDesigner.h"
#include "editor/MegaEditor.h"
#include "ide/app/AppObjects.h"
#include "ide/dialogs/PrjList.h"
#include "ide/project/KSProject.h"
#include "ide/window/DsgnPage.h"
#include "ide/window/SrcPage.h"

using uikit::Exists;
using uikit::ReadFile;
using uikit::WriteFile;

namespace {

using Tabs = std::vector<std::string>;

// Walks the store by index and compares whole key names, case included. A key counts as present
// whatever its value, so one that exists but is empty is found too, which a test of the value
// could not show.
bool HasKey(const TKestrumINI& store, const std::string& key) {
    for (std::size_t i = 0; i < store.Count(); ++i)
        if (store.Key(i) == key)
            return true;
    return false;
}

// Adds nothing to uikit::UiTest. The project maker, Start and Stop, ide_ and the scratch folders
// root_ and projects_ all come from there, and the class gives the tests their suite name.
class MainForm : public uikit::UiTest {};

// Start gets no project file here, so the form has just the welcome page to show. The requests
// that follow must leave the tab list exactly as it was.
TEST_F(MainForm, WithoutProjectOnlyTheProjectsTab) {
    TMainForm& form = Start();
    EXPECT_EQ(form.TabTexts(), Tabs{"Projects"});
    EXPECT_EQ(form.windowTitle().toStdString(), "Scrivel");
    EXPECT_EQ(form.PageIndex(), mainrules::kWelcomePage);
    // Actions that need a project do nothing and say so.
    form.NewWindow();
    form.RunProject();
    EXPECT_EQ(form.TabTexts(), Tabs{"Projects"});
    // NewWnd01 is the first name New Window takes. With no project there is no project folder
    // either, so a class file written by mistake is looked for directly in the projects folder.
    EXPECT_FALSE(Exists(projects_ + "NewWnd01.php"));
}

// Goes from the welcome page to an open project by the name in the list. One window, Splash, has
// no class file and one PHP file, Tools.php, has no window, so the tab list shows how both kinds
// are merged.
TEST_F(MainForm, OpeningAProjectBuildsTabsCaptionAndTitle) {
    const std::string file =
        MakeProject("Calc", {"MainWnd", "Splash"}, {"Main.php", "MainWnd.php", "Tools.php"});
    TMainForm& form = Start();
    ASSERT_EQ(form.SelectedTab(), "Projects");
    form.OpenListedProject("Calc");
    EXPECT_EQ(form.windowTitle().toStdString(), "Scrivel - Project Calc.ksp - Calc.ksp");
    // Projects and the project file come first, then windows and PHP files mixed in name order.
    // MainWnd stands before MainWnd.php because the shorter name sorts first, and Splash and
    // Tools.php get one tab each.
    EXPECT_EQ(form.TabTexts(),
              (Tabs{"Projects", "Calc.ksp", "Main.php", "MainWnd", "MainWnd.php", "Splash", "Tools.php"}));
    EXPECT_EQ(form.SelectedTab(), "Calc.ksp");
    EXPECT_EQ(form.PageIndex(), mainrules::kProjectPage);
    EXPECT_EQ(form.TitlePanel()->text().toStdString(), "Project: Calc");
    // The setting holds the full path of the project file, not the listed name, so it can be
    // opened again without the list.
    EXPECT_EQ(ide_->Settings().ReadString("IDE.LastProject"), file);
    // The run-time keys are written empty; the store keeps them.
    EXPECT_NE(ReadFile(file).find("[RunTime]\r\nFileName=\r\nPrjPath=\r\n"), std::string::npos);
    // The file on disk has an empty FileName by now, yet the open project still knows its full
    // path. Code that needs the path must ask the project, not read the file.
    EXPECT_EQ(ide_->Objects().Project().FileName(), file);
}

// Each step selects a tab and then calls TabChange, and the page is checked after both. The tabs
// are visited in an order that leaves the designer with a window open before the stale tab is
// tried.
TEST_F(MainForm, TabsShowTheirPages) {
    MakeProject("Calc", {"MainWnd", "Gone"}, {"Main.php", "MainWnd.php"});
    TMainForm& form = Start(projects_ + "Calc/Calc.ksp");

    // The tab is found without regard to case. The source page then carries the spelling of the
    // tab, Main.php, and not the one asked for.
    ASSERT_TRUE(form.SelectTab("main.PHP"));
    form.TabChange();
    EXPECT_EQ(form.PageIndex(), mainrules::kSourcePage);
    EXPECT_EQ(form.SourcePage()->FileName(), "Main.php");
    EXPECT_NE(form.SourcePage()->Text().find("// Main.php"), std::string::npos);

    ASSERT_TRUE(form.SelectTab("MainWnd"));
    form.TabChange();
    EXPECT_EQ(form.PageIndex(), mainrules::kDesignerPage);
    EXPECT_EQ(form.DesignerPage()->WindowId(), "MainWnd");
    // The window is built for design with its controls.
    const TWindowDesigner& designer = form.DesignerPage()->Manager().Designer();
    // A null element would mean that no window is open in the designer. The assertion has to come
    // first because the next line looks for btnOk through this pointer.
    ASSERT_NE(designer.WindowElement(), nullptr);
    EXPECT_NE(designer.ControlOf(designer.WindowElement()->FindChild("CONTROL", "btnOk")), nullptr);

    // A window tab whose window has gone from the project shows the project page.
    TXMLNode* root = ide_->Objects().Project().Windows.Root();
    // The node is taken straight out of the tree in memory. The tabs are not rebuilt by that, so
    // Gone keeps a tab that no longer has a window behind it.
    root->DeleteChild(root->FindChild("WINDOW", "Gone"));
    ASSERT_TRUE(form.SelectTab("Gone"));
    form.TabChange();
    EXPECT_EQ(form.PageIndex(), mainrules::kProjectPage);
    // The designer still had MainWnd from the step before. Falling back to the project page must
    // let go of it too, or the page would go on holding a window that no tab shows.
    EXPECT_TRUE(form.DesignerPage()->WindowId().empty());

    ASSERT_TRUE(form.SelectTab("Projects"));
    form.TabChange();
    EXPECT_EQ(form.PageIndex(), mainrules::kWelcomePage);
}

// NewWnd01.php exists but no window has that id, so the file alone makes the number taken. New
// Window must go on to 02 and neither overwrite the file nor adopt it for a window.
TEST_F(MainForm, NewWindowSkipsAnExistingClassFile) {
    const std::string file = MakeProject("Calc", {"MainWnd"}, {"Main.php", "MainWnd.php", "NewWnd01.php"});
    TMainForm& form = Start(file);
    form.NewWindow();

    const std::string folder = projects_ + "Calc/";
    EXPECT_EQ(ReadFile(folder + "NewWnd02.php"), "<?php\r\n\r\nclass NewWnd02 extends Win32Wnd{}\r\n?>");
    TKSProject& project = ide_->Objects().Project();
    ASSERT_TRUE(project.HasWindow("NewWnd02"));
    EXPECT_FALSE(project.HasWindow("NewWnd01"));
    const TXMLNode* window = project.Windows.Root()->FindChild("WINDOW", "NewWnd02");
    ASSERT_NE(window, nullptr);
    // The exact count guards the loop below, which indexes four attributes, and also fails if New
    // Window writes an extra one.
    ASSERT_EQ(window->Attributes.size(), 4u);
    const std::pair<const char*, const char*> expected[] = {
        {"id", "NewWnd02"}, {"w", "400"}, {"h", "250"}, {"title", "NewWnd02"}};
    // Compared by position, so the order id, w, h, title is part of what is checked, not just the
    // values.
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(window->Attributes[i].Name, expected[i].first);
        EXPECT_EQ(window->Attributes[i].Value, expected[i].second);
    }
    // Saved to disk, shown as tabs, opened in the designer.
    EXPECT_NE(ReadFile(folder + "Windows.xml").find("NewWnd02"), std::string::npos);
    EXPECT_EQ(form.SelectedTab(), "NewWnd02");
    EXPECT_EQ(form.PageIndex(), mainrules::kDesignerPage);
    const Tabs tabs = form.TabTexts();
    EXPECT_NE(std::find(tabs.begin(), tabs.end(), "NewWnd02.php"), tabs.end());

    // The next one takes the next free number.
    form.NewWindow();
    // 01 is taken by its file and 02 by the window just made, so the search ends at 03.
    EXPECT_TRUE(Exists(folder + "NewWnd03.php"));
    EXPECT_EQ(form.SelectedTab(), "NewWnd03");
}

// Removal needs both halves, a window in the project and its class file. The loop first tries the
// tabs where one or both are lacking, then MainWnd, which has both.
TEST_F(MainForm, RemoveWindowOnlyForAWindowWithItsClassFile) {
    const std::string file =
        MakeProject("Calc", {"MainWnd", "Splash"}, {"Main.php", "MainWnd.php", "Tools.php"});
    TMainForm& form = Start(file);
    const std::string folder = projects_ + "Calc/";
    const std::string windowsBefore = ReadFile(folder + "Windows.xml");

    // Nothing happens on these tabs: no window, or a window without its class file.
    for (const char* tab : {"Calc.ksp", "Main.php", "Tools.php", "Splash", "Projects"}) {
        ASSERT_TRUE(form.SelectTab(tab)) << tab;
        form.TabChange();
        form.RemoveWindow();
        // Both windows and both files are checked after every tab, so a removal that hits
        // something other than the selected tab is caught as well, and the tab's name in the
        // message tells which one did it.
        EXPECT_TRUE(ide_->Objects().Project().HasWindow("MainWnd")) << tab;
        EXPECT_TRUE(ide_->Objects().Project().HasWindow("Splash")) << tab;
        EXPECT_TRUE(Exists(folder + "MainWnd.php")) << tab;
        EXPECT_TRUE(Exists(folder + "Tools.php")) << tab;
    }

    ASSERT_TRUE(form.SelectTab("MainWnd"));
    form.TabChange();
    form.RemoveWindow();
    EXPECT_FALSE(Exists(folder + "MainWnd.php"));
    EXPECT_FALSE(ide_->Objects().Project().HasWindow("MainWnd"));
    EXPECT_TRUE(ide_->Objects().Project().HasWindow("Splash"));
    const std::string windowsAfter = ReadFile(folder + "Windows.xml");
    EXPECT_EQ(windowsAfter.find("MainWnd"), std::string::npos);
    EXPECT_NE(windowsAfter.find("Splash"), std::string::npos);
    // One removal takes away two tabs, MainWnd and MainWnd.php. Splash and Tools.php stay,
    // although each is only half of such a pair.
    EXPECT_EQ(form.TabTexts(), (Tabs{"Projects", "Calc.ksp", "Main.php", "Splash", "Tools.php"}));
    // Whatever tab is selected after the removal, the designer must not go on holding the removed
    // window. An empty page and another window are both accepted.
    EXPECT_TRUE(form.DesignerPage()->WindowId().empty() || form.DesignerPage()->WindowId() != "MainWnd");
}

// Follows one value from the grid's cell editor to the store, the file on disk and back into the
// cell, then checks that a separator row takes no part in this.
TEST_F(MainForm, EnterInTheOptionGridAppliesTheValue) {
    const std::string file = MakeProject("Calc", {"MainWnd"}, {"Main.php", "MainWnd.php"});
    TMainForm& form = Start(file);
    form.show();
    ASSERT_TRUE(form.SelectTab("Calc.ksp"));
    form.TabChange();
    TValueGrid* grid = form.OptionGrid();
    // -1 stands for not found. Both rows are asserted to be 0 or more before they are used,
    // because item() gives null for a row outside the grid.
    int buildRow = -1, separatorRow = -1;
    for (int row = 0; row < grid->rowCount(); ++row) {
        if (grid->item(row, 0)->text() == "Version build")
            buildRow = row;
        // A separator row is known by a name cell that holds a single space. The second condition
        // keeps the first such row when there are several.
        if (grid->item(row, 0)->text() == " " && separatorRow < 0)
            separatorRow = row;
    }
    ASSERT_GE(buildRow, 0);
    ASSERT_GE(separatorRow, 0);
    EXPECT_EQ(grid->item(buildRow, 1)->text(), "7");
    // Every listed key now exists in the store, the absent ones empty.
    EXPECT_EQ(grid->rowCount(), 24);

    // Typing into the value's editor and pressing Enter, as a person does.
    grid->setFocus();
    grid->setCurrentCell(buildRow, 1);
    grid->editItem(grid->item(buildRow, 1));
    // Editing an item makes Qt put a line edit inside the grid's viewport. It exists only while
    // the cell is being edited, so it has to be looked up after editItem.
    auto* editor = grid->viewport()->findChild<QLineEdit*>();
    ASSERT_NE(editor, nullptr);
    // The typed digits have to replace the old 7, not join it: the value wanted is 41, not 741 or
    // 417.
    editor->selectAll();
    QTest::keyClicks(editor, "41");
    // The editor takes the press and closes; the release reaches the grid.
    QTest::keyPress(editor, Qt::Key_Return);
    QTest::keyRelease(grid, Qt::Key_Return);

    // Enter must reach three places: the store, the project file, which is saved at once, and the
    // cell itself. The Comments line shows that keys the file did not have before are saved as
    // empty ones.
    EXPECT_EQ(ide_->Objects().Project().Store.ReadString("Version.Build"), "41");
    EXPECT_NE(ReadFile(file).find("Build=41\r\n"), std::string::npos);
    EXPECT_NE(ReadFile(file).find("[Authorship]\r\nComments=\r\n"), std::string::npos);
    EXPECT_EQ(grid->item(buildRow, 1)->text(), "41");

    // Enter on a separator row changes nothing.
    const std::string before = ReadFile(file);
    grid->setCurrentCell(separatorRow, 1);
    grid->item(separatorRow, 1)->setText("junk");
    // No cell editor is open here, so the key goes straight to the grid with the separator as its
    // current row. Comparing the whole file also catches a stray key saved for the junk text.
    QTest::keyClick(grid, Qt::Key_Return);
    EXPECT_EQ(ReadFile(file), before);
    EXPECT_EQ(ide_->Objects().Project().Store.ReadString("Version.Build"), "41");
}

// Runs the IDE twice over the same project file. What the second run knows about the last tab can
// only come from what closing the first one wrote to disk.
TEST_F(MainForm, TheTabOfLastCloseIsRestoredAtTheNextStart) {
    const std::string file = MakeProject("Calc", {"MainWnd"}, {"Main.php", "MainWnd.php"});
    {
        TMainForm& form = Start(file);
        form.show();
        ASSERT_TRUE(form.SelectTab("MainWnd.php"));
        form.TabChange();
        form.close();
        // Ends the first IDE, so the next Start begins afresh. The block keeps the first form's
        // reference from being used after this point.
        Stop();
    }
    EXPECT_NE(ReadFile(file).find("Last=MainWnd.php\r\n"), std::string::npos);
    TMainForm& form = Start(file);
    form.show();
    EXPECT_EQ(form.SelectedTab(), "MainWnd.php");
    EXPECT_EQ(form.PageIndex(), mainrules::kSourcePage);
    EXPECT_TRUE(form.windowState() & Qt::WindowMaximized);
}

// Follows the caret and an edit through a change of tabs: leaving a file saves its text and its
// place, and coming back puts the caret where it was.
TEST_F(MainForm, EditorKeepsItsPlacePerFileAndSavesEdits) {
    const std::string file = MakeProject("Calc", {"MainWnd"}, {"Main.php", "MainWnd.php"});
    TMainForm& form = Start(file);
    TKSProject& project = ide_->Objects().Project();
    ASSERT_TRUE(form.SelectTab("Main.php"));
    form.TabChange();
    // A file opened for the first time starts at the top, and its keys exist afterwards.
    EXPECT_EQ(form.SourcePage()->Editor()->CaretY(), 0);
    // The file name is part of the key, its dot included, as in Editor.Files.Main.php.Cursor.X.
    // Only the existence of the four keys is checked here; their values are checked after the
    // edit.
    for (const char* key : {"Origin.X", "Origin.Y", "Cursor.X", "Cursor.Y"})
        EXPECT_TRUE(HasKey(project.Store, std::string("Editor.Files.Main.php.") + key)) << key;

    TMegaEditor* editor = form.SourcePage()->Editor();
    editor->SetCaret(3, 2);
    form.SourcePage()->InsertText("X");

    // Nothing is saved by hand in this test: changing to another tab is what writes the text and
    // the caret's place.
    ASSERT_TRUE(form.SelectTab("MainWnd.php"));
    form.TabChange();
    // The edit reached the disk, with the file's own line ends.
    EXPECT_EQ(ReadFile(projects_ + "Calc/Main.php"), "<?php\r\n// Main.php\r\nechXo 'hello';\r\n?>");
    EXPECT_EQ(project.Store.ReadString("Editor.Files.Main.php.Cursor.Y"), "2");
    EXPECT_EQ(project.Store.ReadString("Editor.Files.Main.php.Cursor.X"), "4");

    ASSERT_TRUE(form.SelectTab("Main.php"));
    form.TabChange();
    EXPECT_EQ(editor->CaretY(), 2);
    EXPECT_EQ(editor->CaretX(), 4);
}

// Each open file keeps its undo and redo while the project is open: a tab change, Save All and a
// return to the file (which save it and read it again) take none of it away; a file changed on disk
// meanwhile starts afresh.
TEST_F(MainForm, UndoAndRedoSurviveTabChangesAndSaveAll) {
    const std::string file = MakeProject("Calc", {"MainWnd"}, {"Main.php", "MainWnd.php"});
    const std::string folder = projects_ + "Calc/";
    TMainForm& form = Start(file);
    form.show();
    form.activateWindow();
    // Tells Qt that the form is the active window without waiting for the window system. Focus,
    // and with it the keys and shortcuts sent below, depends on an active window.
    QApplication::setActiveWindow(&form);
    // Returns nothing, as ASSERT_TRUE requires of the function it stands in. The tab change is
    // made by hand after the selection, as in the other tests.
    const auto show = [&form](const char* tab) {
        ASSERT_TRUE(form.SelectTab(tab));
        form.TabChange();
    };
    show("Main.php");
    TMegaEditor* editor = form.SourcePage()->Editor();
    editor->setFocus();
    const std::string original = form.SourcePage()->Text();
    QTest::keyClicks(editor, "abc");
    const std::string typed = form.SourcePage()->Text();
    // If the keys had not reached the editor, both texts would be equal and the undo checks below
    // would pass without showing anything.
    ASSERT_NE(typed, original);

    // Goes through another source file and then the designer, so the editor loses both its text
    // and its page before Main.php is shown again.
    show("MainWnd.php");
    show("MainWnd");
    show("Main.php");
    EXPECT_EQ(form.SourcePage()->Text(), typed);
    form.SaveAll();
    // The editor is asked for again instead of keeping the old pointer, so the test does not rest
    // on the page holding on to the same object.
    editor = form.SourcePage()->Editor();
    editor->setFocus();
    QTest::keyClick(editor, Qt::Key_Z, Qt::ControlModifier);
    // One Ctrl+Z takes back all of "abc": letters typed in a row form a single undo step. Ctrl+Y
    // then brings the three back together.
    EXPECT_EQ(form.SourcePage()->Text(), original);
    QTest::keyClick(editor, Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(form.SourcePage()->Text(), typed);

    // Changed by another program while another file is shown: nothing to undo into the old text.
    show("MainWnd.php");
    // The file is written while its tab is not shown, so the change is met when the tab is opened
    // again. The undo after that must find nothing, or it would bring the old text back over the
    // new one.
    uikit::WriteFile(folder + "Main.php", "<?php // theirs ?>");
    show("Main.php");
    editor = form.SourcePage()->Editor();
    editor->setFocus();
    QTest::keyClick(editor, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(form.SourcePage()->Text(), "<?php // theirs ?>");
}

// The window's shortcuts win over the editor's keys: Ctrl+N is New Project (not a line break), and
// Ctrl+Page Up/Down, Ctrl+Tab and Ctrl+Shift+Tab step through the tabs from the editor too.
TEST_F(MainForm, WindowShortcutsWinOverTheEditor) {
    const std::string file = MakeProject("Calc", {"MainWnd"}, {"Main.php", "MainWnd.php"});
    TMainForm& form = Start(file);
    form.show();
    form.activateWindow();
    QApplication::setActiveWindow(&form);
    ASSERT_TRUE(form.SelectTab("Main.php"));
    form.TabChange();
    TMegaEditor* editor = form.SourcePage()->Editor();
    editor->setFocus();
    const std::string text = form.SourcePage()->Text();

    QAction* newProject = form.Action("aNew");
    ASSERT_NE(newProject, nullptr);
    // With null for receiver and slot this drops every connection of the signal. The counter
    // connected below is then the only thing that runs when the action is triggered.
    QObject::disconnect(newProject, &QAction::triggered, nullptr, nullptr); // no dialog in the test
    int newProjects = 0;
    QObject::connect(newProject, &QAction::triggered, [&newProjects] { ++newProjects; });
    QTest::keyClick(editor, Qt::Key_N, Qt::ControlModifier);
    EXPECT_EQ(newProjects, 1);
    // An unchanged text shows that the editor did not handle the key as well. The counter alone
    // would not reveal a line break added beside the triggered action.
    EXPECT_EQ(form.SourcePage()->Text(), text);

    const auto current = [&form] { return form.Tabs()->tabText(form.Tabs()->currentIndex()).toStdString(); };
    const auto press = [&form](Qt::Key key, Qt::KeyboardModifiers mods) {
        // The focus moves with the page that is shown, so it is asked for before each key. When
        // nothing has the focus, the key goes to the form itself.
        QWidget* focus = QApplication::focusWidget();
        QTest::keyClick(focus ? focus : &form, key, mods);
    };
    const Qt::KeyboardModifiers C = Qt::ControlModifier, CS = Qt::ControlModifier | Qt::ShiftModifier;
    // The tabs are Projects, Calc.ksp, Main.php, MainWnd and MainWnd.php, and the walk starts at
    // Main.php. The third Ctrl+Tab wraps from the last tab to Projects and the Backtab after it
    // wraps back. Qt reports Tab with Shift held as Key_Backtab, hence that name in the table.
    const struct {
        Qt::Key key;
        Qt::KeyboardModifiers mods;
        const char* tab;
    } steps[] = {
        {Qt::Key_PageDown, C, "MainWnd"}, {Qt::Key_PageUp, C, "Main.php"},
        {Qt::Key_Tab, C, "MainWnd"},      {Qt::Key_Tab, C, "MainWnd.php"},
        {Qt::Key_Tab, C, "Projects"},     {Qt::Key_Backtab, CS, "MainWnd.php"},
        {Qt::Key_PageUp, C, "MainWnd"},   {Qt::Key_Backtab, CS, "Main.php"},
    };
    for (const auto& step : steps) {
        press(step.key, step.mods);
        EXPECT_EQ(current(), step.tab);
    }
    EXPECT_EQ(form.PageIndex(), mainrules::kSourcePage);
    // The walk ends at Main.php, where it began, so this compares the same file and shows that
    // none of the stepping keys left a tab character or other change in it.
    EXPECT_EQ(form.SourcePage()->Text(), text);
}

TEST_F(MainForm, AFailedEditorSaveIsReportedAndTheTextKept) {
    const std::string file = MakeProject("Calc", {"MainWnd"}, {"Main.php", "MainWnd.php"});
    TMainForm& form = Start(file);
    ASSERT_TRUE(form.SelectTab("Main.php"));
    form.TabChange();
    uikit::AppendToSource(form.SourcePage(), "\n// more");
    // Something else took the file's place: a folder of that name cannot be replaced.
    const std::string source = projects_ + "Calc/Main.php";
    std::filesystem::remove(source);
    std::filesystem::create_directory(source);
    // The failure is reported on the error stream, which is caught here so that the message can be
    // searched for the file's name.
    testing::internal::CaptureStderr();
    form.SaveAll();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("Main.php"), std::string::npos) << err;
    // The modified flag must outlive the failed save. It is what makes the second Save All write
    // the text again.
    EXPECT_TRUE(form.SourcePage()->IsModified());

    // Once the way is clear the kept text is saved.
    std::filesystem::remove(source);
    form.SaveAll();
    EXPECT_FALSE(form.SourcePage()->IsModified());
    // The text was appended with a bare line feed, but the file uses CR LF, so the save writes
    // that line end like the others.
    EXPECT_EQ(ReadFile(source), "<?php\r\n// Main.php\r\necho 'hello';\r\n?>\r\n// more");
}

// Shows an information page, then a project that has none, then the first again. The one in the
// middle must clear what was remembered, or opening would still bring up Calc.
TEST_F(MainForm, WelcomePageShowsInfoAndOpensTheClickedProject) {
    MakeProject("Calc", {"MainWnd"}, {"Main.php"});
    MakeProject("Notes", {"MainWnd"}, {"Main.php"});
    WriteFile(projects_ + "Calc/Info.html", "<html><body><h2>About Calc</h2></body></html>");
    TMainForm& form = Start();

    form.ShowInfo("Calc");
    EXPECT_EQ(form.InfoProject(), "Calc");
    EXPECT_NE(form.InfoBrowser()->toPlainText().toStdString().find("About Calc"), std::string::npos);
    // A project without an information page shows an empty page and is not remembered.
    form.ShowInfo("Notes");
    EXPECT_EQ(form.InfoProject(), "");
    EXPECT_TRUE(form.InfoBrowser()->toPlainText().isEmpty());
    // With no project remembered this has nothing to open, so the tab list stays at Projects.
    form.OpenInfoProject();
    EXPECT_EQ(form.TabTexts(), Tabs{"Projects"});

    form.ShowInfo("Calc");
    form.OpenInfoProject();
    EXPECT_EQ(form.SelectedTab(), "Calc.ksp");
    EXPECT_EQ(form.ProjectList()->OpenProjectName(), "Calc");
}

// The template's project file is called New.ksp, whatever the new project is called. The title
// then names both the new folder and the project file in it, spaces included.
TEST_F(MainForm, NewProjectComesFromTheTemplateAndOpens) {
    const std::string templ = projects_ + "KM.NewPrj/";
    WriteFile(templ + "New.ksp", uikit::ProjectFile("Template"));
    WriteFile(templ + "Windows.xml", uikit::WindowsXml({"MainWnd"}));
    WriteFile(templ + "Main.php", "<?php ?>");
    WriteFile(templ + "MainWnd.php", "<?php class MainWnd extends Win32Wnd{} ?>");
    TMainForm& form = Start();
    form.NewProjectTitled("My Project");
    EXPECT_EQ(ide_->Objects().Project().FileName(), projects_ + "My Project/My Project.ksp");
    EXPECT_EQ(form.TabTexts(), (Tabs{"Projects", "My Project.ksp", "Main.php", "MainWnd", "MainWnd.php"}));
    form.NewProjectTitled("My Project");
    // The same title a second time gets the suffix _2 instead of overwriting the first project.
    // Index 1 is the project file's tab, just after Projects.
    EXPECT_EQ(form.TabTexts()[1], "My Project_2.ksp");
}

TEST_F(MainForm, StopEndsAHungProgramWhileTheWindowStaysUsable) {
    const std::string file = MakeProject("Calc", {"MainWnd"}, {"Main.php"});
    // A stand-in program that never ends and ignores the polite request, with a child of its own.
    const std::string program = projects_ + "Calc/exe/Calc.exe";
    // The empty trap makes the shell ignore SIGTERM, and the sleep it starts inherits that.
    // Neither ends on the polite request, so only a forced end of both gets Run to return in time.
    WriteFile(program, "#!/bin/sh\ntrap '' TERM\nsleep 60 &\nwhile :; do sleep 0.05; done\n");
    std::filesystem::permissions(program, std::filesystem::perms::owner_all);
    TMainForm& form = Start(file);
    form.show();
    QAction* run = form.findChild<QAction*>("aRun");
    QAction* stop = form.findChild<QAction*>("aStop");
    ASSERT_TRUE(run && stop);
    EXPECT_FALSE(stop->isEnabled());
    bool seenWhileRunning = false;
    // Run does not return until the program has ended, but it keeps handling events meanwhile. A
    // timer set beforehand is therefore the way to look at the form and press Stop in the middle
    // of the run.
    QTimer::singleShot(300, &form, [&] {
        seenWhileRunning = !run->isEnabled() && stop->isEnabled() && form.isVisible() &&
                           !(form.windowState() & Qt::WindowMinimized);
        stop->trigger();
    });
    const auto before = std::chrono::steady_clock::now();
    // Starts the program already in the exe folder. RunProject would build it first, for which
    // this test has no loader. A stopped run still counts as started, so the result is true.
    EXPECT_TRUE(ide_->Logic().Run());
    // Ten seconds lies well below the child's 60, so a Run that waits for the child to end by
    // itself fails here.
    EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(10));
    // Stays false if the timer never fired during the run, so this also shows that events were
    // handled while the program was going.
    EXPECT_TRUE(seenWhileRunning);
    EXPECT_TRUE(ide_->Logic().RunOutcome().Stopped);
    EXPECT_TRUE(run->isEnabled());
    EXPECT_FALSE(stop->isEnabled());
}

// Covers the way from the program's log file to the log box, the box's link to the open project,
// and a build that cannot succeed.
TEST_F(MainForm, RunShowsTheProgramsLog) {
    const std::string file = MakeProject("Calc", {"MainWnd"}, {"Main.php"});
    // A stand-in program that writes its log beside itself, as the runtime does.
    const std::string program = projects_ + "Calc/exe/Calc.exe";
    WriteFile(program, "#!/bin/sh\nprintf '10:00:00.00 started\\n' > \"$(dirname \"$0\")/Calc.log\"\n");
    std::filesystem::permissions(program, std::filesystem::perms::owner_all);
    TMainForm& form = Start(file);
    form.show();
    EXPECT_TRUE(ide_->Logic().Run());
    EXPECT_EQ(form.Log()->toPlainText().toStdString(), "10:00:00.00 started\n");
    EXPECT_FALSE(form.windowState() & Qt::WindowMinimized);
    // Another project does not show this project's run log.
    const std::string other = MakeProject("Other", {"MainWnd"}, {"Main.php"});
    // The box must be emptied on the change of project, as Other has had no run of its own.
    form.OpenProjectFile(other);
    EXPECT_EQ(form.Log()->toPlainText().toStdString(), "");
    form.OpenProjectFile(file);

    // Building needs the loader: without one the failure is reported and nothing runs.
    std::filesystem::remove(projects_ + "Calc/exe/Calc.log");
    testing::internal::CaptureStderr();
    form.RunProject();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_FALSE(err.empty());
    EXPECT_FALSE(Exists(projects_ + "Calc/exe/Calc.log"));
}

// Triggers the three Build menu actions in turn. The uninstall is judged by comparing the whole
// tree below .local with what was there before the install.
TEST_F(MainForm, BuildMenuPackagesInstallsAndUninstallsTheProgram) {
    const std::string file = MakeProject("Calc", {"MainWnd"}, {"Main.php"});
    WriteFile(root_ + "loader/ScrivelLdr", "a stand-in loader");
    TMainForm& form = Start(file);
    ide_->Logic().SetLoaderFolder(root_ + "loader/");
    const auto tree = [this] {
        std::vector<std::string> paths;
        // The order in which a folder is listed is not fixed, so the paths are sorted before two
        // such lists are compared.
        for (const auto& e : std::filesystem::recursive_directory_iterator(root_ + ".local"))
            paths.push_back(e.path().string());
        std::sort(paths.begin(), paths.end());
        return paths;
    };
    // The folder has to exist before the first listing, because the iterator throws when its start
    // folder is missing.
    std::filesystem::create_directories(root_ + ".local/share");
    const std::vector<std::string> before = tree();

    QMenu* build = nullptr;
    for (QAction* a : form.menuBar()->actions())
        if (a->text() == "Build")
            build = a->menu();
    ASSERT_NE(build, nullptr);
    std::vector<std::string> items;
    for (QAction* a : build->actions())
        if (!a->isSeparator())
            items.push_back(a->objectName().toStdString());
    // Object names are compared, not captions, and the order counts too. Separators are left out
    // because they have no part in the list.
    EXPECT_EQ(items, (std::vector<std::string>{"aBuildDeb", "aInstallUser", "aUninstallUser"}));

    form.Action("aBuildDeb")->trigger();
    std::vector<std::string> packages;
    // The package's full file name is not known here, so the folder is searched by extension. The
    // name has to start with the project's name in lower case, followed by an underscore.
    for (const auto& e : std::filesystem::directory_iterator(projects_ + "Calc/exe"))
        if (e.path().extension() == ".deb")
            packages.push_back(e.path().filename().string());
    ASSERT_EQ(packages.size(), 1u);
    EXPECT_EQ(packages[0].rfind("calc_", 0), 0u) << packages[0];
    form.Action("aInstallUser")->trigger();
    EXPECT_EQ(ReadFile(root_ + ".local/bin/calc").substr(0, 17), "a stand-in loader");
    EXPECT_TRUE(Exists(root_ + ".local/share/applications/calc.desktop"));
    form.Action("aUninstallUser")->trigger();
    // The lists must be equal, folders included: any that the install had to create, such as one
    // for the program or its menu entry, must be gone again.
    EXPECT_EQ(tree(), before);
}

TEST_F(MainForm, RunShowsTheDiagnosticsBelowTheLogInColour) {
    const std::string file = MakeProject("Calc", {"MainWnd"}, {"Main.php"});
    // A stand-in program: a log line, three lines on its diagnostics channel, a failing exit status.
    // The log of an earlier run is gone before it starts.
    const std::string program = projects_ + "Calc/exe/Calc.exe";
    WriteFile(projects_ + "Calc/exe/Calc.log", "an earlier run\r\n");
    // The script uses Calc.log without a path, so it relies on being started in the exe folder. If
    // the earlier log were still there, an extra line on the diagnostics channel would upset the
    // exact comparison below. The last message has no line end on purpose: the count must still
    // start on a line of its own.
    WriteFile(program, "#!/bin/sh\n"
                       "test -e Calc.log && echo '[x] stale log' >&2\n"
                       "printf '10:00:00.00 [#] hi\\r\\n\\r\\n' > Calc.log\n"
                       "echo '[>] out' >&2; echo '[?] Files::Nope() is not defined' >&2\n"
                       "printf '[:] PHP Warning:  w in Main.php on line 2' >&2\n"
                       "exit 3\n");
    std::filesystem::permissions(program, std::filesystem::perms::owner_all);
    TMainForm& form = Start(file);
    form.show();
    EXPECT_TRUE(ide_->Logic().Run());
    // The log comes first, with its CR LF shown as plain line ends and its blank line kept, then
    // the diagnostics in the order written. The [?] and [:] lines make the 2 warnings; the [>]
    // line is plain output and is not counted.
    EXPECT_EQ(form.Log()->toPlainText().toStdString(),
              "10:00:00.00 [#] hi\n\n[>] out\n[?] Files::Nope() is not defined\n[:] PHP Warning:  w in "
              "Main.php on line 2\nThe program reported 2 warnings.");
    EXPECT_EQ(ide_->Logic().RunOutcome().ExitCode, 3);
    // Log lines keep the box's colour; findings and warnings stand out.
    const QTextDocument* doc = form.Log()->document();
    // Gives the colour of the first piece of text in a block. The blocks count from 0: the log
    // line, its blank line, then [>] in 2, [?] in 3 and [:] in 4.
    auto colourOf = [&](int block) {
        return doc->findBlockByNumber(block).begin().fragment().charFormat().foreground().color();
    };
    const QTextCharFormat logLine = doc->findBlockByNumber(0).begin().fragment().charFormat();
    // The property must be missing altogether, not merely set to the usual colour, so that the
    // line follows the box's palette.
    EXPECT_FALSE(logLine.hasProperty(QTextFormat::ForegroundBrush));
    EXPECT_FALSE(logLine.font().bold());
    EXPECT_EQ(colourOf(3), colourOf(4));
    EXPECT_NE(colourOf(3), colourOf(2));
    EXPECT_NE(colourOf(3), form.Log()->palette().color(QPalette::Text));
    // A failing exit status must not leave Run greyed out.
    EXPECT_TRUE(form.Action("aRun")->isEnabled());
}

} // namespace

namespace {

// Has the same base as MainForm and adds nothing. It only groups the tests that work through the
// designer's page.
class DesignerPage : public uikit::UiTest {};

// Follows a change made in the designer to Windows.xml, first through Save All and then through
// the tab change that a double-click brings about.
TEST_F(DesignerPage, EditsReachWindowsXmlAndAHandlerRequestOpensTheClassTab) {
    const std::string file = MakeProject("Calc", {"MainWnd"}, {"Main.php", "MainWnd.php"});
    TMainForm& form = Start(file);
    form.show();
    ASSERT_TRUE(form.SelectTab("MainWnd"));
    form.TabChange();
    TWindowDesigner& designer = form.DesignerPage()->Manager().Designer();
    QWidget* ok = designer.ControlOf(designer.WindowElement()->FindChild("CONTROL", "btnOk"));
    ASSERT_NE(ok, nullptr);

    // Move Lock reaches the designer.
    form.Action("aMoveLock")->trigger();
    EXPECT_TRUE(form.DesignerPage()->MoveLock());
    designer.Select(ok);
    designer.MoveSelection(33, 44);
    // With the lock on, the move is ignored and the button stays at 10,10, where the project's
    // description puts it.
    EXPECT_EQ(ok->pos(), QPoint(10, 10));
    form.Action("aMoveLock")->trigger();
    // The two numbers are the new position, not a distance: from 10,10 the button goes to 33,44,
    // the values looked for in the saved file.
    designer.MoveSelection(33, 44);

    // Save All writes the changed description.
    form.SaveAll();
    const std::string folder = projects_ + "Calc/";
    EXPECT_NE(ReadFile(folder + "Windows.xml").find("x=\"33\" y=\"44\""), std::string::npos);

    // A double-click asks for the handler: the class file's tab is shown, and the tab change saved the
    // handler's name into the description.
    QTest::mousePress(ok, Qt::LeftButton);
    QTest::mouseRelease(ok, Qt::LeftButton);
    QTest::mouseDClick(ok, Qt::LeftButton);
    QTest::mouseRelease(ok, Qt::LeftButton);
    // The tab has not changed yet, because the request is answered from the event loop. The change
    // empties the designer page, so it waits until the button has finished with its own mouse
    // event.
    EXPECT_EQ(form.SelectedTab(), "MainWnd");
    QApplication::processEvents();
    EXPECT_EQ(form.SelectedTab(), "MainWnd.php");
    EXPECT_EQ(form.PageIndex(), mainrules::kSourcePage);
    EXPECT_TRUE(form.DesignerPage()->WindowId().empty());
    // The handler's name is put together from Ctl_, the control's id and the event, here btnOk and
    // onClick.
    EXPECT_NE(ReadFile(folder + "Windows.xml").find("onClick=\"Ctl_btnOk_onClick\""), std::string::npos);
}

// Sends the undo and redo keys to the inspector instead of the designer, as happens after a value
// has been edited there.
TEST_F(DesignerPage, UndoWorksWhereverTheFocusIsOnThePage) {
    const std::string file = MakeProject("Calc", {"MainWnd"}, {"Main.php", "MainWnd.php"});
    TMainForm& form = Start(file);
    form.show();
    form.activateWindow();
    QApplication::setActiveWindow(&form);
    ASSERT_TRUE(form.SelectTab("MainWnd"));
    form.TabChange();
    TDesignManager& manager = form.DesignerPage()->Manager();
    TWindowDesigner& designer = manager.Designer();
    QWidget* ok = designer.ControlOf(designer.WindowElement()->FindChild("CONTROL", "btnOk"));
    designer.Select(ok);
    designer.MoveSelection(33, 44);
    manager.Inspector().setFocus();
    // Without the focus on the inspector the test would not cover the case it is for.
    ASSERT_TRUE(manager.Inspector().hasFocus());
    QTest::keyClick(&manager.Inspector(), Qt::Key_Z, Qt::ControlModifier);
    // The button is looked up anew from its description after undo and redo, so the check does not
    // depend on the widget in ok living through them.
    EXPECT_EQ(designer.ControlOf(designer.WindowElement()->FindChild("CONTROL", "btnOk"))->pos(),
              QPoint(10, 10));
    QTest::keyClick(&manager.Inspector(), Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(designer.ControlOf(designer.WindowElement()->FindChild("CONTROL", "btnOk"))->pos(),
              QPoint(33, 44));
}

// The project has the window but no MainWnd.php, so the request has no tab to go to. It is made by
// a direct call, without a double-click, and must leave both the tab and the page as they were.
TEST_F(DesignerPage, HandlerRequestWithoutAClassTabStaysOnTheDesigner) {
    const std::string file = MakeProject("Calc", {"MainWnd"}, {"Main.php"});
    TMainForm& form = Start(file);
    ASSERT_TRUE(form.SelectTab("MainWnd"));
    form.TabChange();
    form.AnswerHandlerRequest("MainWnd", "Ctl_Unknown_onClick()");
    EXPECT_EQ(form.SelectedTab(), "MainWnd");
    EXPECT_EQ(form.PageIndex(), mainrules::kDesignerPage);
}

} // namespace
