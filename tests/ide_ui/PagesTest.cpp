// The project list, the source text round trip, the configuration dialog and the About box.

#include <filesystem>

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>
#include <QTimer>

#include "UiKit.h"
#include "editor/MegaEditor.h"
#include "editor/completion/Completion.h"
#include "editor/search/FindBar.h"
#include "ide/app/AppObjects.h"
#include "ide/app/Config.h"
#include "ide/app/ConfigManager.h"
#include "ide/dialogs/About.h"
#include "ide/dialogs/PrjList.h"
#include "ide/project/KestrumIni.h"
#include "ide/project/VerInfo.h"
#include "ide/window/SrcPage.h"
#include "kit/QtApp.h"

using uikit::ReadFile;
using uikit::WriteFile;

namespace {

// Fixture for the list tests. File names are appended straight to projects_, so that path has to
// end in a separator.
class ProjectList : public uikit::UiTest {};

// A folder counts only when it holds a .ksp file with the folder's own name: Other fails because
// its file is Different.ksp, Loose.ksp because it lies in no project folder. The expected order
// ignores case; plain byte order would put "Calc" before "alpha", since 'C' is 0x43 and 'a' is
// 0x61.
TEST_F(ProjectList, OnlyFoldersWithTheirProjectFileAreListed) {
    MakeProject("Calc", {}, {});
    MakeProject("alpha", {}, {});
    std::filesystem::create_directories(projects_ + "Empty");
    WriteFile(projects_ + "Other/Different.ksp", "");
    WriteFile(projects_ + "Loose.ksp", "");
    EXPECT_EQ(prjlist::ListProjectFolders(projects_), (std::vector<std::string>{"alpha", "Calc"}));
    // A folder that does not exist and an empty path both give an empty list, not an exception.
    EXPECT_TRUE(prjlist::ListProjectFolders(projects_ + "missing/").empty());
    EXPECT_TRUE(prjlist::ListProjectFolders("").empty());
}

TEST_F(ProjectList, RowTextsFromTheProjectFile) {
    MakeProject("Calc", {}, {});
    prjlist::TProjectRowInfo info = prjlist::ReadProjectRowInfo(projects_, "Calc");
    EXPECT_EQ(prjlist::TitleLine("Calc", info), "Calc 1.2 (Sample)");
    // No exe/Calc.exe exists yet, so there is no build time to show.
    EXPECT_EQ(prjlist::BuildLine(info), "Last build: Never.");
    EXPECT_TRUE(info.IconPath.empty());

    // A built program gives its date; an icon is found.
    WriteFile(projects_ + "Calc/exe/Calc.exe", "program");
    WriteFile(projects_ + "Calc/appicon.bmp", "BM");
    const std::time_t when = 1700000000; // 14 November 2023, 22:13:20 UTC
    // The file clock may count from another epoch than the system clock, so the file's age is
    // worked out on the system clock and taken off the file clock's present time. The two now()
    // calls differ by a tiny amount, which can shift the stamp slightly either way; at 20 seconds
    // past the minute this does not change the minute shown.
    std::filesystem::last_write_time(
        projects_ + "Calc/exe/Calc.exe",
        std::filesystem::file_time_type::clock::now() -
            (std::chrono::system_clock::now() - std::chrono::system_clock::from_time_t(when)));
    info = prjlist::ReadProjectRowInfo(projects_, "Calc");
    // Compared with the formatter's own output, not a fixed text, because this test leaves the
    // time zone as it is on the machine.
    EXPECT_EQ(info.LastBuild, prjlist::FormatLastBuild(when));
    EXPECT_EQ(info.IconPath, projects_ + "Calc/appicon.bmp");

    // Defaults when the project file is missing.
    info = prjlist::ReadProjectRowInfo(projects_, "Nothing");
    // The missing version becomes an empty text between its two spaces, hence the double space
    // before "(?)".
    EXPECT_EQ(prjlist::TitleLine("Nothing", info), "Nothing  (?)");
}

TEST(ProjectListFormat, LastBuildDate) {
    // The formatter gives local time, so the zone is pinned for the fixed texts below; tzset makes
    // the C library take up the new value.
    setenv("TZ", "UTC", 1);
    tzset();
    // The 20 seconds of 22:13:20 are dropped, not rounded.
    EXPECT_EQ(prjlist::FormatLastBuild(1700000000), "14 November 2023, 22:13.");
    // The day has no leading zero, while the hour keeps its two digits.
    EXPECT_EQ(prjlist::FormatLastBuild(1704070800), "1 January 2024, 01:00.");
    unsetenv("TZ");
    tzset();
}

TEST_F(ProjectList, RefreshSelectsTheOpenProjectAndAsksForItsInfo) {
    MakeProject("Alpha", {}, {});
    MakeProject("Calc", {}, {});
    MakeProject("Zed", {}, {});
    std::vector<std::string> clicks;
    // The list's callback captures this string by reference, so changing it later changes the open
    // project without building a new list.
    std::string open = projects_ + "Calc/Calc.ksp";
    QWidget host;
    TProjectList list(
        &host, [this] { return projects_; }, [&open] { return open; });
    // Set before Refresh, because Refresh itself sends the request for the row it selects.
    list.OnClickRequest = [&clicks](const std::string& name) { clicks.push_back(name); };
    list.Refresh();
    EXPECT_EQ(list.rowCount(), 3);
    EXPECT_EQ(list.currentRow(), 1);
    // Exactly one request: selecting row 1 must not also ask for row 0 on the way.
    EXPECT_EQ(clicks, std::vector<std::string>{"Calc"});

    // With no project open the selection goes to the first row, even though row 1 was selected
    // before this refresh.
    open.clear();
    list.Refresh();
    EXPECT_EQ(list.currentRow(), 0);
    EXPECT_EQ(clicks.back(), "Alpha");
}

TEST_F(ProjectList, AnEmptyFolderShowsOneEmptyRowAndAsksNothing) {
    int requests = 0;
    QWidget host;
    TProjectList list(
        &host, [this] { return projects_; }, [] { return std::string(); });
    list.OnClickRequest = [&requests](const std::string&) { ++requests; };
    list.OnDblClickRequest = [&requests](const std::string&) { ++requests; };
    list.Refresh();
    EXPECT_EQ(list.rowCount(), 1);
    EXPECT_EQ(list.RowName(0), "");
    // The signals are emitted by hand, so the handlers run for the empty row without a visible
    // window or real mouse events.
    emit list.cellClicked(0, 0);
    emit list.cellDoubleClicked(0, 0);
    EXPECT_EQ(requests, 0);
    // Painting an empty row (or any row) never fails.
    host.resize(400, 200);
    // grab() renders the widget into a pixmap, which runs the paint code although nothing is
    // shown.
    list.grab();
}

// Decode turns line ends into a bare LF and remembers the file's line end and encoding; Encode
// applies these to whatever text it is given. Unedited text must therefore come back as the same
// bytes.
TEST(SourceText, RoundTripKeepsBytesAndLineEnds) {
    const std::string cases[] = {
        "<?php\r\necho 1;\r\n?>", // CR LF
        "<?php\necho 1;\n",       // LF with a final line end
        "caf\xc3\xa9\n",          // UTF-8
        "caf\xe9 \xff\xfe\r\n",   // not UTF-8: kept byte for byte
        "",                       // empty file
    };
    for (const std::string& bytes : cases) {
        const TSourceText text = TSourceText::Decode(bytes);
        EXPECT_FALSE(text.Text.contains(QChar('\r')));
        EXPECT_EQ(text.Encode(text.Text), bytes);
    }
    // 0xE9 starts a three-byte UTF-8 sequence, and here nothing follows it, so the bytes are not
    // valid UTF-8.
    EXPECT_FALSE(TSourceText::Decode("caf\xe9").Utf8);
    // The line added after decoding gets CR LF too, since the line end comes from the decoded file
    // and not from the new text.
    EXPECT_EQ(TSourceText::Decode("a\r\nb").Encode("a\nb\nc"), "a\r\nb\r\nc");
}

class SourcePage : public uikit::UiTest {};

TEST_F(SourcePage, MissingFileShowsFileNotFoundAndIsNeverSaved) {
    kit::QtApp();
    TKestrumINI store;
    const std::string folder = projects_;
    // The page reaches its settings and folder through callbacks that refer to the locals above,
    // so those are declared first and outlive it.
    TSrcPage page(
        nullptr, [&store] { return &store; }, [&folder] { return folder; });
    page.OpenSource("Nope.php");
    EXPECT_EQ(page.Text(), "File not found");
    EXPECT_TRUE(page.Editor()->ReadOnly());
    EXPECT_FALSE(page.HoldsFile());
    std::string error;
    // Saving succeeds with nothing to do. If it wrote the editor's text, the words "File not
    // found" would end up in a new file.
    EXPECT_TRUE(page.SaveFile(error));
    EXPECT_FALSE(uikit::Exists(projects_ + "Nope.php"));
    EXPECT_EQ(store.Count(), 0u);
}

TEST_F(SourcePage, TypedCharactersBeyondLatin1ReachTheFileAsUtf8AndOtherBytesStay) {
    kit::QtApp();
    TKestrumINI store;
    const std::string folder = projects_;
    // A byte that is not UTF-8 (0xE9) on the last line: it must come back as it was.
    WriteFile(folder + "Uni.php", "<?php\r\n// x\r\n$s = 'caf\xe9';\r\n?>\r\n");
    TSrcPage page(
        nullptr, [&store] { return &store; }, [&folder] { return folder; });
    page.resize(600, 300);
    page.show();
    page.OpenSource("Uni.php");
    ASSERT_TRUE(page.HoldsFile());
    EXPECT_NE(page.Editor()->Highlighter(), nullptr);
    page.FocusEditor();
    page.Editor()->SetCaret(4, 1); // after "// x"
    // Key presses as a keyboard or an input method sends them: Cyrillic, Latin-1, CJK, an emoji (a
    // surrogate pair in one key event).
    for (const char* typed : {"\xd0\xb6", "\xc3\xbc", "\xe4\xb8\xad", "\xf0\x9f\x98\x80"})
        QTest::sendKeyEvent(QTest::Click, page.Editor(), Qt::Key_unknown, QString::fromUtf8(typed),
                            Qt::NoModifier);
    EXPECT_TRUE(page.IsModified());
    // The caret started at column 4 and four characters were typed. The emoji takes two UTF-16
    // units but counts as one column; counting units would give 9.
    EXPECT_EQ(page.CaretColumn(), 8);
    std::string error;
    ASSERT_TRUE(page.SaveFile(error)) << error;
    // Encoding is not one choice for the whole file: the typed ü is saved as the two bytes C3 BC,
    // while the 0xE9 two lines of code away stays a single byte.
    EXPECT_EQ(ReadFile(folder + "Uni.php"),
              "<?php\r\n// x\xd0\xb6\xc3\xbc\xe4\xb8\xad\xf0\x9f\x98\x80\r\n$s = 'caf\xe9';\r\n?>\r\n");
    EXPECT_FALSE(page.IsModified());
}

TEST_F(SourcePage, GoToLineAndInsertTextServeTheOtherTools) {
    kit::QtApp();
    TKestrumINI store;
    const std::string folder = projects_;
    WriteFile(folder + "A.php", "<?php\r\nclass A {\r\n}\r\n?>");
    TSrcPage page(
        nullptr, [&store] { return &store; }, [&folder] { return folder; });
    page.OpenSource("A.php");
    page.GoToLine(3);
    EXPECT_EQ(page.CaretLine(), 2);
    EXPECT_EQ(page.CaretColumn(), 0);
    page.InsertText("    function f() {\n    }\n");
    EXPECT_EQ(page.Text(), "<?php\nclass A {\n    function f() {\n    }\n}\n?>");
    EXPECT_EQ(page.CaretLine(), 4);
    // Undone in one step.
    page.Editor()->ExecuteCommand(ecUndo);
    EXPECT_EQ(page.Text(), "<?php\nclass A {\n}\n?>");
}

class Dialogs : public uikit::UiTest {};

TEST_F(Dialogs, ConfigurationOkStoresTheFolderAndCancelKeepsIt) {
    TMainForm& form = Start();
    TKestrumINI& settings = ide_->Settings();
    const std::string original = settings.ReadString("IDE.ProjectsFolder");

    // The dialog shows the key's value; "Cancel" leaves the key alone.
    QTimer::singleShot(0, [] {
        auto* dialog = qobject_cast<TConfigForm*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->windowTitle(), "Builder configuration");
        // The text is changed before cancelling, to show that editing alone stores nothing.
        dialog->edProjectsFolder()->setText("/somewhere/else/");
        dialog->reject();
    });
    form.Configuration();
    EXPECT_EQ(settings.ReadString("IDE.ProjectsFolder"), original);

    // "OK" stores it and the settings file has it at once.
    const std::string moved = root_ + "moved/";
    QTimer::singleShot(0, [&moved] {
        auto* dialog = qobject_cast<TConfigForm*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        EXPECT_FALSE(dialog->edProjectsFolder()->text().isEmpty());
        // The folder browser chooses nothing in unattended mode: the text stays.
        const QString before = dialog->edProjectsFolder()->text();
        dialog->BrowseProjectsFolder();
        EXPECT_EQ(dialog->edProjectsFolder()->text(), before);
        dialog->edProjectsFolder()->setText(QString::fromStdString(moved));
        dialog->accept();
    });
    form.Configuration();
    EXPECT_EQ(settings.ReadString("IDE.ProjectsFolder"), moved);
    // Read from disk while the program is still running, so a value held only in memory would fail
    // here.
    EXPECT_NE(ReadFile(root_ + "Scrivel.ini").find("ProjectsFolder=" + moved), std::string::npos);
}

TEST_F(Dialogs, AboutShowsTheVersionAndOpensTheHomePage) {
    kit::QtApp();
    // A file without a version record expands with the defaults.
    WriteFile(root_ + "plain.bin", "no record here");
    TAboutForm about(nullptr, root_ + "plain.bin");
    EXPECT_EQ(about.windowTitle(), "Scrivel");
    EXPECT_EQ(about.lbVer()->text(), "Version 0.1");
    EXPECT_EQ(about.lbVer()->text().toStdString(),
              "Version " + TFileVersionInfo(root_ + "plain.bin").Expand("{MAJ}.{MIN}"));
    EXPECT_EQ(about.Label2()->cursor().shape(), Qt::PointingHandCursor);

    // Opening the page shows up as one "open: " line on stderr, so capturing has to start before
    // the click.
    testing::internal::CaptureStderr();
    about.Label2Click();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), std::string("open: ") + TAboutForm::kHomePage + "\n");
}

} // namespace

// Names from the unnamed namespace stay visible in the rest of the file, so this test uses the
// same SourcePage fixture and belongs to the same suite.
TEST_F(SourcePage, PhpFilesCompleteTheProjectsNamesAndTheFindBarServesEveryFile) {
    kit::QtApp();
    TKestrumINI store;
    const std::string folder = projects_;
    WriteFile(folder + "Engine.php",
              "<?php\r\nclass CalcEngine {\r\n    function AddDigit($d) {}\r\n}\r\n?>");
    WriteFile(folder + "Main.php", "<?php\r\n$total = 1;\r\n$total = 2;\r\n?>");
    WriteFile(folder + "notes.txt", "total\r\n");
    TSrcPage page(
        nullptr, [&store] { return &store; }, [&folder] { return folder; });
    page.resize(600, 300);
    page.show();
    std::vector<QString> notices;
    page.OnNotice = [&notices](const QString& text) { notices.push_back(text); };

    // An entry is the name, a tab and further text. Searching for name plus tab at position 0
    // matches whole names only: "Calc" would not match the entry for "CalcEngine". The list is
    // read afresh on each call, so it reflects the latest open or save.
    const auto offered = [&page](const char* name) {
        for (const TCompactString& entry : page.Editor()->Completion().Identifiers())
            if (entry.ToUtf8().rfind(std::string(name) + "\t", 0) == 0)
                return true;
        return false;
    };
    page.OpenSource("Main.php");
    EXPECT_TRUE(page.Editor()->Completion().Enabled);
    EXPECT_TRUE(offered("CalcEngine"));   // another file of the project
    EXPECT_TRUE(offered("AddDigit"));     // its method
    EXPECT_TRUE(offered("$total"));       // the open file's own variable
    EXPECT_TRUE(offered("str_contains")); // the engine's functions

    // A name the open file declares is offered after the save.
    page.Editor()->SetCaret(0, 3);
    page.InsertText("function ShowSum() {}\n");
    std::string error;
    ASSERT_TRUE(page.SaveFile(error)) << error;
    EXPECT_TRUE(offered("ShowSum"));

    // Switched off by the setting; other files never complete.
    page.SetCompletionEnabled(false);
    EXPECT_FALSE(page.Editor()->Completion().Enabled);
    // Switched on again first, so that the next check depends on the file type and not on the
    // setting.
    page.SetCompletionEnabled(true);
    page.OpenSource("notes.txt");
    EXPECT_FALSE(page.Editor()->Completion().Enabled);

    // The find bar: every match of "total" found in turn, with a notice when the search wraps.
    page.OpenSource("Main.php");
    page.OpenFind();
    ASSERT_TRUE(page.FindBar()->isVisible());
    page.FindBar()->FindEdit()->setText("total");
    EXPECT_TRUE(page.FindBar()->FindNext());
    EXPECT_TRUE(page.FindBar()->FindNext());
    // The file holds "total" twice, so the third search has to wrap; it still counts as found.
    EXPECT_TRUE(page.FindBar()->FindNext());
    EXPECT_FALSE(notices.empty());
    // Opening a file that does not exist closes the find bar left open by the previous one.
    page.OpenSource("Missing.php");
    EXPECT_FALSE(page.FindBar()->isVisible());
}
