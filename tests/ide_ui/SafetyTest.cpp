// The main window keeps the user's work: files changed by other programs, values left in the option
// grid, the build number after builds, Remove Window's question and the trash, the caption, the
// project list under the keyboard, windows without an id and a new project's name.

#include <chrono>
#include <filesystem>
#include <thread>

#include <gmock/gmock.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QStatusBar>
#include <QTest>

#include "UiKit.h"
#include "ide/app/AppObjects.h"
#include "ide/dialogs/PrjList.h"
#include "ide/project/KSProject.h"
#include "ide/window/DsgnPage.h"
#include "ide/window/SrcPage.h"
#include "shared/progdata/LoaderIcon.h"

using ::testing::HasSubstr;
using uikit::Exists;
using uikit::ReadFile;
using uikit::WriteFile;
namespace fs = std::filesystem;

namespace {

using Tabs = std::vector<std::string>;

// Dispatches events until `done` holds or `seconds` have passed.
template <typename TDone> bool WaitFor(TDone done, double seconds = 5) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    // The condition is tested before the clock, so one that already holds returns true without
    // dispatching an event, and one that turns true during the last sleep still counts.
    while (!done()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

// Finds an option's row by comparing its caption with column 0 and returns the first match, or -1
// when no row has it. Each row must have an item in column 0, because item() returns null for an
// empty cell.
int RowOf(TValueGrid* grid, const char* caption) {
    for (int row = 0; row < grid->rowCount(); ++row)
        if (grid->item(row, 0)->text() == caption)
            return row;
    return -1;
}

// The loader helpers have to run before a test builds or runs a program; tests that only edit or
// browse leave the loader folder alone.
class Safety : public uikit::UiTest {
protected:
    // The runtime's loader and its modules in the IDE's loader folder, so that Run builds real programs.
    void RealLoader() {
        const fs::path loader = SCRIVEL_LOADER;
        fs::create_directories(root_ + "loader");
        for (const auto& e : fs::directory_iterator(loader.parent_path())) {
            const std::string name = e.path().filename().string();
            // rfind with position 0 is a starts-with test. A file libscrivel_x.so is copied, while
            // libscrivel_x.so.1 is not, because its extension is .1.
            if (name == "ScrivelLdr" || (name.rfind("libscrivel_", 0) == 0 && e.path().extension() == ".so"))
                fs::copy_file(e.path(), root_ + "loader/" + name, fs::copy_options::overwrite_existing);
        }
    }
    // A stand-in loader that builds but never runs.
    void FakeLoader() {
        WriteFile(root_ + "loader/ScrivelLdr",
                  std::string(5000, 'x') +
                      std::string(reinterpret_cast<const char*>(loadericon::LoaderIconBytes()),
                                  loadericon::kImageSize));
    }
    TKSProject& Project() { return ide_->Objects().Project(); }
};

// Run has to take the outside edit instead of writing the IDE's older tree over it. Three things
// are compared: the bytes on disk, the project's tree in memory and what the running program
// itself reads.
TEST_F(Safety, AnOutsideEditOfTheWindowFileSurvivesRunAndIsWhatTheProgramReads) {
    RealLoader();
    const std::string file = MakeProject("Calc", {"MainWnd"}, {"MainWnd.php"});
    const std::string folder = projects_ + "Calc/";
    // The program logs the description file it finds at run time, so the log shows the text that
    // was on disk when it ran, not what the IDE holds.
    WriteFile(folder + "Main.php", "<?php Rem(file_get_contents('" + folder + "Windows.xml')); ?>");
    TMainForm& form = Start(file);
    form.show();
    ASSERT_TRUE(form.SelectTab("MainWnd"));
    form.TabChange();

    // Another editor adds a window and a comment while the IDE shows the old description.
    const std::string theirs =
        "<?xml version=\"1.0\"?>\n<!-- edited outside -->\n<Windows>\n"
        " <WINDOW id=\"MainWnd\" title=\"Theirs\"/>\n <WINDOW id=\"Extra\"/>\n</Windows>\n";
    WriteFile(folder + "Windows.xml", theirs);
    form.RunProject();
    EXPECT_EQ(ReadFile(folder + "Windows.xml"), theirs);
    EXPECT_TRUE(Project().HasWindow("Extra"));
    const std::string log = form.Log()->toPlainText().toStdString();
    EXPECT_NE(log.find("edited outside"), std::string::npos) << log;
    EXPECT_NE(log.find("Extra"), std::string::npos) << log;
    // The view follows once the run is over: the new window is a tab, the designer shows the new title.
    ASSERT_TRUE(WaitFor([&] { return form.TabTexts().size() == 6; }));
    // After the first three tabs, window ids and source files share one alphabetical order, so
    // Extra comes before MainWnd.
    EXPECT_EQ(form.TabTexts(), (Tabs{"Projects", "Calc.ksp", "Main.php", "Extra", "MainWnd", "MainWnd.php"}));
}

// Nothing here calls SaveAll or CheckOutsideEdits: the changes must come in through the event loop
// that WaitFor runs.
TEST_F(Safety, WatchedFilesChangedOutsideAreReloadedWithoutASave) {
    const std::string file = MakeProject("Calc", {"MainWnd"}, {"Main.php", "MainWnd.php"});
    const std::string folder = projects_ + "Calc/";
    TMainForm& form = Start(file);
    form.show();
    ASSERT_TRUE(form.SelectTab("Main.php"));
    form.TabChange();

    WriteFile(folder + "Windows.xml", uikit::WindowsXml({"MainWnd", "Added"}));
    WriteFile(folder + "Main.php", "<?php\n// changed outside\n?>");
    WriteFile(folder + "Tools.php", "<?php ?>");
    ASSERT_TRUE(WaitFor([&] { return Project().HasWindow("Added"); }));
    // The files may be noticed at different moments, so the source text and the tab count are
    // waited for separately from the window. Seven tabs are the former five plus Added and
    // Tools.php.
    ASSERT_TRUE(WaitFor([&] {
        return form.SourcePage()->Text() == "<?php\n// changed outside\n?>" && form.TabTexts().size() == 7;
    }));
    EXPECT_EQ(form.TabTexts(),
              (Tabs{"Projects", "Calc.ksp", "Main.php", "Added", "MainWnd", "MainWnd.php", "Tools.php"}));
    EXPECT_EQ(form.SelectedTab(), "Main.php");
    // Text loaded from disk must not count as the user's change, or a later outside edit would
    // look like a conflict.
    EXPECT_FALSE(form.SourcePage()->IsModified());
}

// A description read again while its window is designed: the designer lets go of the old tree before
// it is replaced (no event may reach a designer pointing into freed nodes), then shows the new one.
TEST_F(Safety, ADescriptionChangedOutsideEndsTheDesignBeforeItsTreeIsReplaced) {
    const std::string file = MakeProject("Calc", {"MainWnd"}, {"Main.php", "MainWnd.php"});
    const std::string folder = projects_ + "Calc/";
    TMainForm& form = Start(file);
    form.show();
    ASSERT_TRUE(form.SelectTab("MainWnd"));
    form.TabChange();
    ASSERT_EQ(form.DesignerPage()->WindowId(), "MainWnd");
    // This start value tells a callback that never ran from one that found the designer already
    // empty.
    std::string designedWhenReplaced = "not called";
    const auto ide = Project().BeforeWindowsReplaced;
    // The IDE's own handler is kept and called first, so the id recorded afterwards shows what
    // that handler did to the designer before the tree goes.
    Project().BeforeWindowsReplaced = [&] {
        if (ide)
            ide();
        designedWhenReplaced = form.DesignerPage()->WindowId();
    };
    std::string xml = uikit::WindowsXml({"MainWnd"});
    // The old and the new attribute text are both 9 characters long, so only the button's caption
    // changes.
    xml.replace(xml.find("text=\"OK\""), 9, "text=\"Go\"");
    WriteFile(folder + "Windows.xml", xml);
    // Called directly, the check must end the design before it returns, so the next line needs no
    // wait. Showing the window in the designer again may take further events, hence the WaitFor
    // after it.
    form.CheckOutsideEdits();
    EXPECT_EQ(designedWhenReplaced, "");
    ASSERT_TRUE(WaitFor([&] { return form.DesignerPage()->WindowId() == "MainWnd"; }));
    EXPECT_NE(Project().Windows.SaveToString().find("text=\"Go\""), std::string::npos);
    // The replacement callback refers to this test's local variables, so the project must not keep
    // it after the test returns.
    Project().BeforeWindowsReplaced = ide;
}

// Both files are changed twice, in the IDE without saving and then on disk, so SaveAll meets a
// conflict for each. The test dispatches no events in between, which leaves finding the conflicts
// to SaveAll.
TEST_F(Safety, WhenBothChangedTheQuestionIsAskedAndUnattendedKeepsTheDiskCopy) {
    const std::string file = MakeProject("Calc", {"MainWnd"}, {"Main.php", "MainWnd.php"});
    const std::string folder = projects_ + "Calc/";
    TMainForm& form = Start(file);
    ASSERT_TRUE(form.SelectTab("Main.php"));
    form.TabChange();
    form.SourcePage()->InsertText("// mine\n");
    Project().Windows.Root()->FindChild("WINDOW", "MainWnd")->SetAttribute("w", "999");

    const std::string theirsXml = uikit::WindowsXml({"Theirs"});
    WriteFile(folder + "Windows.xml", theirsXml);
    WriteFile(folder + "Main.php", "<?php // theirs ?>");
    // With no asker set by this test yet, the question goes to stderr, which has to be captured
    // before SaveAll and read straight after it.
    testing::internal::CaptureStderr();
    form.SaveAll();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find(": Main.php was changed by another program"), std::string::npos) << err;
    EXPECT_NE(err.find(": Windows.xml was changed by another program"), std::string::npos) << err;
    EXPECT_EQ(ReadFile(folder + "Windows.xml"), theirsXml);
    EXPECT_EQ(ReadFile(folder + "Main.php"), "<?php // theirs ?>");
    EXPECT_TRUE(Project().HasWindow("Theirs"));
    EXPECT_EQ(form.SourcePage()->Text(), "<?php // theirs ?>");

    // Answered "Keep mine": the IDE's copy replaces the file, deliberately.
    ide_->Logic().SetAsker([](TAppLogic::TQuestion, const std::string&) { return false; });
    uikit::AppendToSource(form.SourcePage(), "// mine again");
    WriteFile(folder + "Main.php", "<?php // theirs, later ?>");
    form.SaveAll();
    // The editor's text is built on the copy loaded by the first SaveAll, so "theirs" followed by
    // the appended comment is expected, and "theirs, later" is overwritten.
    EXPECT_EQ(ReadFile(folder + "Main.php"), "<?php // theirs ?>// mine again");
}

TEST_F(Safety, AValueLeftInTheGridWithoutEnterSurvivesATabChange) {
    const std::string file = MakeProject("Calc", {"MainWnd"}, {"Main.php", "MainWnd.php"});
    TMainForm& form = Start(file);
    form.show();
    ASSERT_TRUE(form.SelectTab("Calc.ksp"));
    form.TabChange();
    TValueGrid* grid = form.OptionGrid();
    const int row = RowOf(grid, "Project description");
    ASSERT_GE(row, 0);
    grid->setFocus();
    grid->setCurrentCell(row, 1);
    grid->editItem(grid->item(row, 1));
    auto* editor = grid->viewport()->findChild<QLineEdit*>();
    ASSERT_NE(editor, nullptr);
    // With the old value selected, the typed keys replace it instead of adding to it.
    editor->selectAll();
    QTest::keyClicks(editor, "Typed, never entered");
    // The tab is changed while the editor is still open.
    ASSERT_TRUE(form.SelectTab("Main.php"));
    form.TabChange();
    // Changing the tab must commit the open editor to the store and write the project file too;
    // the CRLF in the next check shows that the value ends its line.
    EXPECT_EQ(Project().Store.ReadString("Project.Description"), "Typed, never entered");
    EXPECT_NE(ReadFile(file).find("Description=Typed, never entered\r\n"), std::string::npos);

    // Leaving the cell for another one applies too.
    ASSERT_TRUE(form.SelectTab("Calc.ksp"));
    form.TabChange();
    const int title = RowOf(grid, "Project Title");
    grid->setCurrentCell(title, 1);
    // Qt deletes a closed editor later, through a posted event. Until that is delivered, findChild
    // could return the old editor instead of the one opened next.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); // the closed editor goes
    grid->editItem(grid->item(title, 1));
    editor = grid->viewport()->findChild<QLineEdit*>();
    ASSERT_NE(editor, nullptr);
    editor->selectAll();
    QTest::keyClicks(editor, "Calculator");
    grid->setCurrentCell(RowOf(grid, "Author name"), 1);
    EXPECT_EQ(Project().Store.ReadString("Project.Title"), "Calculator");
    EXPECT_NE(ReadFile(file).find("Title=Calculator\r\n"), std::string::npos);
}

TEST_F(Safety, AYesNoOptionIsACheckBoxThatAClickTurns) {
    const std::string file = MakeProject("Calc", {"MainWnd"}, {"Main.php"});
    WriteFile(file, ReadFile(file) + "\r\n[Build]\r\nStandalone=yes\r\n");
    TMainForm& form = Start(file);
    form.show();
    ASSERT_TRUE(form.SelectTab("Calc.ksp"));
    form.TabChange();
    TValueGrid* grid = form.OptionGrid();
    const int row = RowOf(grid, "Standalone program");
    ASSERT_GE(row, 0);
    QTableWidgetItem* cell = grid->item(row, 1);
    // "yes" is not on: the box shows it unticked instead of a text that looks like on.
    EXPECT_EQ(cell->checkState(), Qt::Unchecked);
    EXPECT_FALSE(cell->flags().testFlag(Qt::ItemIsEditable));
    EXPECT_EQ(cell->text(), "");
    // visualItemRect gives viewport coordinates, so the click is sent to the viewport. It goes 10
    // pixels in from the left edge, where the box is drawn, rather than to the middle of the cell.
    const QRect box = grid->visualItemRect(cell);
    const auto click = [&] {
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, QPoint(box.left() + 10, box.center().y()));
        return Project().Store.ReadString("Build.Standalone");
    };
    // From "yes" the first click stores "1", not the old word, and the second stores "0"; the file
    // is checked to follow the store after the first click.
    EXPECT_EQ(click(), "1");
    EXPECT_NE(ReadFile(file).find("Standalone=1\r\n"), std::string::npos);
    EXPECT_EQ(click(), "0");
    EXPECT_EQ(grid->item(row, 1)->checkState(), Qt::Unchecked);
}

// The kit's project starts at build 7 and each build adds one: 7, 8, 9. The option tab stays
// selected throughout, so its cell has to follow the store without a tab change.
TEST_F(Safety, TheGridShowsTheBuildNumberAfterEachBuild) {
    FakeLoader();
    const std::string file = MakeProject("Calc", {"MainWnd"}, {"Main.php"});
    TMainForm& form = Start(file);
    form.show();
    ASSERT_TRUE(form.SelectTab("Calc.ksp"));
    form.TabChange();
    TValueGrid* grid = form.OptionGrid();
    const int row = RowOf(grid, "Version build");
    ASSERT_EQ(grid->item(row, 1)->text(), "7");
    ASSERT_TRUE(ide_->Logic().Build());
    ASSERT_TRUE(ide_->Logic().Build());
    EXPECT_EQ(grid->item(row, 1)->text(), "9");
    // Enter on that row now keeps the new number.
    grid->setCurrentCell(row, 1);
    QTest::keyClick(grid, Qt::Key_Return);
    // A stale cell would write 7 back here and undo both counts.
    EXPECT_EQ(Project().Store.ReadString("Version.Build"), "9");
    EXPECT_NE(ReadFile(file).find("Build=9\r\n"), std::string::npos);
}

TEST_F(Safety, RemoveWindowAsksFirstAndMovesTheClassFileToTheTrash) {
    // The desktop trash under the test's own root folder: files/ holds the moved file and info/ a
    // .trashinfo record of where it came from.
    const std::string trash = root_ + ".local/share/Trash/";
    const std::string file = MakeProject("Calc", {"MainWnd", "Splash"}, {"Main.php", "MainWnd.php"});
    const std::string folder = projects_ + "Calc/";
    WriteFile(folder + "MainWnd.php", "<?php class MainWnd extends Win32Wnd{ /* work */ } ?>");
    TMainForm& form = Start(file);
    std::string asked;
    bool answer = false;
    // The asker reads answer by reference, so one asker first refuses and later agrees, and asked
    // keeps the latest question's text.
    ide_->Logic().SetAsker([&](TAppLogic::TQuestion q, const std::string& text) {
        EXPECT_EQ(q, TAppLogic::TQuestion::YesNo);
        asked = text;
        return answer;
    });
    ASSERT_TRUE(form.SelectTab("MainWnd"));
    form.TabChange();
    const std::string xmlBefore = ReadFile(folder + "Windows.xml");

    form.RemoveWindow();
    EXPECT_NE(asked.find("MainWnd"), std::string::npos) << asked;
    EXPECT_NE(asked.find("Windows.xml"), std::string::npos) << asked;
    EXPECT_NE(asked.find("MainWnd.php"), std::string::npos) << asked;
    EXPECT_TRUE(Project().HasWindow("MainWnd"));
    EXPECT_TRUE(Exists(folder + "MainWnd.php"));
    EXPECT_EQ(ReadFile(folder + "Windows.xml"), xmlBefore);

    answer = true;
    form.RemoveWindow();
    EXPECT_FALSE(Project().HasWindow("MainWnd"));
    EXPECT_FALSE(Exists(folder + "MainWnd.php"));
    EXPECT_EQ(ReadFile(folder + "Windows.xml").find("MainWnd"), std::string::npos);
    EXPECT_EQ(ReadFile(trash + "files/MainWnd.php"), "<?php class MainWnd extends Win32Wnd{ /* work */ } ?>");
    const std::string info = ReadFile(trash + "info/MainWnd.php.trashinfo");
    // Path= records the original location, which a file manager needs to restore the file.
    EXPECT_NE(info.find("Path=" + folder + "MainWnd.php"), std::string::npos) << info;
    EXPECT_EQ(form.TabTexts(), (Tabs{"Projects", "Calc.ksp", "Main.php", "Splash"}));
}

TEST_F(Safety, RenameWindowAsksThenMovesClassFileClassDescriptionAndTab) {
    const std::string file = MakeProject("Calc", {"MainWnd", "Splash"}, {"Main.php", "MainWnd.php"});
    const std::string folder = projects_ + "Calc/";
    WriteFile(folder + "MainWnd.php",
              "<?php\r\nclass MainWnd extends Win32Wnd{\r\n\tfunction A(){} // MainWnd\r\n}\r\n?>");
    WriteFile(folder + "Main.php",
              "<?php Uses('KMInc'); $App = new Win32App('Windows.xml'); $App->Run('MainWnd'); ?>");
    TMainForm& form = Start(file);
    std::string asked;
    bool answer = false;
    ide_->Logic().SetAsker([&](TAppLogic::TQuestion, const std::string& text) {
        asked = text;
        return answer;
    });
    ASSERT_TRUE(form.SelectTab("MainWnd"));
    form.TabChange();
    const std::string xmlBefore = ReadFile(folder + "Windows.xml");
    const auto statusAfter = [&form](const std::string& to) {
        EXPECT_FALSE(form.RenameWindowTo(to));
        return form.statusBar()->currentMessage().toStdString();
    };
    // Refused without a question: not a class name, or a name the project has.
    EXPECT_THAT(statusAfter("1st"), HasSubstr("not a PHP class name"));
    EXPECT_THAT(statusAfter("Splash"), HasSubstr("already has a window or a file named Splash"));
    // No window is called Main; the clash is with Main.php, since a window's class file takes the
    // window's name. Splash clashes the other way, as a window without a file.
    EXPECT_THAT(statusAfter("Main"), HasSubstr("already has a window or a file named Main"));
    // These refusals come before the asker is called, so asked is still empty.
    EXPECT_EQ(asked, "");
    // Asked, and No keeps everything.
    EXPECT_FALSE(form.RenameWindowTo("Settings"));
    EXPECT_THAT(asked, HasSubstr("MainWnd.php becomes Settings.php"));
    EXPECT_EQ(ReadFile(folder + "Windows.xml"), xmlBefore);
    EXPECT_TRUE(Exists(folder + "MainWnd.php"));

    answer = true;
    ASSERT_TRUE(form.RenameWindowTo("Settings"));
    EXPECT_FALSE(Exists(folder + "MainWnd.php"));
    // Only the class name in the declaration changes: the comment after function A still says
    // MainWnd, and the CRLF line ends stay.
    EXPECT_EQ(ReadFile(folder + "Settings.php"),
              "<?php\r\nclass Settings extends Win32Wnd{\r\n\tfunction A(){} // MainWnd\r\n}\r\n?>");
    EXPECT_TRUE(Project().HasWindow("Settings"));
    EXPECT_FALSE(Project().HasWindow("MainWnd"));
    EXPECT_EQ(form.TabTexts(),
              (Tabs{"Projects", "Calc.ksp", "Main.php", "Settings", "Settings.php", "Splash"}));
    EXPECT_EQ(form.SelectedTab(), "Settings");
    // Main.php is the user's to change: it is named, not rewritten.
    EXPECT_THAT(form.statusBar()->currentMessage().toStdString(),
                HasSubstr("Main.php still names \"MainWnd\""));
    EXPECT_THAT(ReadFile(folder + "Main.php"), HasSubstr("Run('MainWnd')"));
}

TEST_F(Safety, TheCaptionFollowsTheSelectedTab) {
    const std::string file = MakeProject("Calc", {"MainWnd"}, {"Main.php", "MainWnd.php"});
    TMainForm& form = Start();
    EXPECT_EQ(form.windowTitle().toStdString(), "Scrivel");
    form.OpenProjectFile(file);
    EXPECT_EQ(form.windowTitle().toStdString(), "Scrivel - Project Calc.ksp - Calc.ksp");
    // Projects stands last in the loop to show that the project's part stays in the caption even
    // on the tab that lists the projects.
    for (const char* tab : {"Main.php", "MainWnd", "Projects"}) {
        ASSERT_TRUE(form.SelectTab(tab));
        form.TabChange();
        EXPECT_EQ(form.windowTitle().toStdString(), std::string("Scrivel - Project Calc.ksp - ") + tab);
    }
}

TEST_F(Safety, ArrowKeysInTheProjectListShowTheInformationAsAClickDoes) {
    MakeProject("Alpha", {}, {});
    MakeProject("Beta", {}, {});
    WriteFile(projects_ + "Alpha/Info.html", "<p>About Alpha</p>");
    WriteFile(projects_ + "Beta/Info.html", "<p>About Beta</p>");
    TMainForm& form = Start();
    form.show();
    TProjectList* list = form.ProjectList();
    list->Refresh();
    // After Refresh the first row, Alpha, already has its information shown, so one Down leads to
    // row 1.
    ASSERT_EQ(form.InfoProject(), "Alpha");
    list->setFocus();
    QTest::keyClick(list, Qt::Key_Down);
    EXPECT_EQ(list->currentRow(), 1);
    EXPECT_EQ(form.InfoProject(), "Beta");
    QTest::keyClick(list, Qt::Key_Up);
    EXPECT_EQ(form.InfoProject(), "Alpha");
}

TEST_F(Safety, WindowsWithoutAnIdAreNamedInTheStatusBar) {
    const std::string file = MakeProject("Calc", {"MainWnd"}, {"Main.php"});
    WriteFile(projects_ + "Calc/Windows.xml",
              "<?xml version=\"1.0\"?>\r\n<Windows>\r\n <WINDOW id=\"MainWnd\"/>\r\n"
              " <WINDOW title=\"no id\"/>\r\n</Windows>\r\n");
    TMainForm& form = Start();
    form.OpenProjectFile(file);
    // The window without an id gets no tab, but the one beside it still does.
    EXPECT_EQ(form.TabTexts(), (Tabs{"Projects", "Calc.ksp", "Main.php", "MainWnd"}));
    const std::string status = form.statusBar()->currentMessage().toStdString();
    EXPECT_NE(status.find("A window in Windows.xml has no id"), std::string::npos) << status;
}

TEST_F(Safety, ANewProjectShowsItsName) {
    fs::copy(std::string(SCRIVEL_SOURCE_DIR) + "/data/KM.NewPrj", projects_ + "KM.NewPrj");
    TMainForm& form = Start();
    form.NewProjectTitled("Inventory");
    EXPECT_EQ(form.TitlePanel()->text().toStdString(), "Project: Inventory");
    // The one title given is used twice, in the title panel and as the name of the program to
    // build.
    EXPECT_EQ(Project().Store.ReadString("Build.ExeName"), "Inventory");
}

} // namespace
