// The project model: open and save, the item list, the option grid, new projects.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "IdeTestKit.h"
#include "ide/dialogs/NewPrj.h"
#include "ide/dialogs/PrjOptions.h"
#include "ide/project/KSProject.h"

using namespace idekit;
namespace fs = std::filesystem;

namespace {

// Tag names come in both letter cases and both count as windows; the CONTROL entry has an id too
// but must not.
const char* kWindows = "<?xml version=\"1.0\"?>\r\n<Windows>\r\n"
                       " <WINDOW id=\"MainWnd\" w=\"400\" h=\"250\"/>\r\n"
                       " <window id=\"Splash\"/>\r\n"
                       " <CONTROL id=\"NotAWindow\"/>\r\n"
                       "</Windows>\r\n";

// extraKeys lands right after the [Resource] keys, so callers begin it with a blank line and a
// section header; a bare key would end up in [Resource].
std::string WriteProject(const TTempDir& dir, const std::string& extraKeys = {}) {
    dir.Write("Calc/Windows.xml", kWindows);
    return dir.Write("Calc/Calc.ksp",
                     "[Project]\r\nTitle=Calc\r\n\r\n[Resource]\r\nFile=Windows.xml\r\n" + extraKeys);
}

// directory_iterator gives no fixed order, so the names are sorted before tests compare them.
// Folders are listed too.
std::vector<std::string> Files(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace

// FileName and PrjPath say where the file is now, so they are held in memory and written empty; a
// saved path would go stale once the folder is moved.
TEST(Project, OpenSetsRunTimeKeysAndSaveWritesThemEmpty) {
    TTempDir dir;
    const std::string file = WriteProject(dir);
    TKSProject p;
    p.Open(file);
    EXPECT_EQ(p.FileName(), file);
    EXPECT_EQ(p.PrjPath(), dir.Path() + "Calc/");
    EXPECT_TRUE(p.HasWindow("mainwnd"));
    EXPECT_TRUE(p.HasWindow("Splash"));
    EXPECT_FALSE(p.HasWindow("NotAWindow"));

    p.Store.WriteString("Project.Title", "Calculator");
    // Save returns an empty text on success and the error message otherwise, so comparing with ""
    // also prints the reason for a failure.
    ASSERT_EQ(p.Save(), "");
    const std::string text = ReadFile(file);
    EXPECT_NE(text.find("[RunTime]\r\nFileName=\r\nPrjPath=\r\n"), std::string::npos) << text;
    EXPECT_NE(text.find("Title=Calculator"), std::string::npos);
    EXPECT_EQ(p.FileName(), file); // still held in memory
    EXPECT_EQ(p.PrjPath(), dir.Path() + "Calc/");
    // Nothing but the two files: no temporary file is left behind.
    EXPECT_EQ(Files(dir.Path() + "Calc"), (std::vector<std::string>{"Calc.ksp", "Windows.xml"}));

    TKSProject again;
    again.Open(file);
    EXPECT_EQ(again.Store.ReadString("Project.Title"), "Calculator");
    EXPECT_TRUE(again.HasWindow("Splash"));
}

TEST(Project, MissingFilesOpenEmptyAndAFailedSaveIsReportedAndKeepsTheOldFile) {
    TTempDir dir;
    TKSProject p;
    // Open has no result to look at: a missing file simply gives an empty store and no root node,
    // so callers must expect Root() to be null.
    p.Open(dir.Path() + "Gone/Gone.ksp");
    EXPECT_EQ(p.Store.ReadString("Project.Title"), "");
    EXPECT_EQ(p.Windows.Root(), nullptr);
    EXPECT_TRUE(p.Items().empty());
    const std::string err = p.Save(); // the folder does not exist
    EXPECT_NE(err.find("Gone.ksp"), std::string::npos) << err;

    // A window file that cannot be replaced (a folder is in the way) is reported too, while the
    // project file itself is saved.
    const std::string file = WriteProject(dir);
    TKSProject q;
    q.Open(file);
    // The file is swapped for a folder after Open has read it. The tree is unchanged, yet Save
    // must still notice and name Windows.xml.
    fs::remove(dir.Path() + "Calc/Windows.xml");
    fs::create_directory(dir.Path() + "Calc/Windows.xml");
    const std::string err2 = q.Save();
    EXPECT_NE(err2.find("Windows.xml"), std::string::npos) << err2;
    EXPECT_EQ(err2.find("Calc.ksp"), std::string::npos) << err2;
}

TEST(Project, ReadFileGivesProjectFilesAndEmptyForMissingOnes) {
    TTempDir dir;
    const std::string file = WriteProject(dir);
    // The explicit length 4 is needed because the text holds a zero byte; built from the bare
    // literal, the string would stop after "BM", and the test would no longer show that ReadFile
    // carries binary data.
    dir.Write("Calc/img/logo.bmp", std::string("BM\0\1", 4));
    TKSProject p;
    p.Open(file);
    EXPECT_EQ(p.ReadFile("img/logo.bmp"), std::string("BM\0\1", 4));
    EXPECT_EQ(p.ReadFile("none.txt"), "");
}

TEST(Project, ItemListHoldsWindowsAndPhpFilesExceptMainSortedIgnoringCase) {
    TTempDir dir;
    const std::string file = WriteProject(dir);
    for (const char* name : {"Main.php", "MainWnd.php", "Tools.php", "alpha.PHP", "notes.txt"})
        dir.Write(std::string("Calc/") + name, "<?php ?>");
    fs::create_directory(dir.Path() + "Calc/dir.php");
    TKSProject p;
    p.Open(file);
    // "alpha.PHP" comes first only because case is ignored; by byte value the capitals M, S and T
    // would precede it. Window ids and file names share the one list, with Main.php and the folder
    // dir.php left out.
    EXPECT_EQ(p.Items(),
              (std::vector<std::string>{"alpha.PHP", "MainWnd", "MainWnd.php", "Splash", "Tools.php"}));
}

TEST(Project, WindowIdsThatAreNotClassNamesAreNeverTabsNorPaths) {
    // A downloaded description may name a window "../Other/Main": as a tab, Remove Window would then
    // reach another project's file.
    TTempDir dir;
    const std::string file = WriteProject(dir);
    dir.Write("Calc/Windows.xml", "<Windows><WINDOW id=\"../Other/Main\"/><WINDOW id=\"MainWnd\"/>"
                                  "<WINDOW id=\"a b\"/><WINDOW id=\"9x\"/><WINDOW id=\"/etc/x\"/></Windows>");
    TKSProject p;
    p.Open(file);
    EXPECT_EQ(p.Items(), (std::vector<std::string>{"MainWnd"}));
    // Refused ids are kept in file order and counted apart from windows without an id, hence the 0
    // below. The space, the leading digit and the slashes each rule an id out as a class name.
    EXPECT_EQ(p.UnusableWindowIds(), (std::vector<std::string>{"../Other/Main", "a b", "9x", "/etc/x"}));
    EXPECT_EQ(p.WindowsWithoutId(), 0);
}

namespace {

// Stands in for the grid on screen. A test types a value by writing to Rows directly and selects a
// row through Current; TPrjOptions then reads both back through CurrentKey and Value.
class TFakeGrid : public TOptionGrid {
public:
    void SetRows(const std::vector<TOptionRow>& rows) override {
        // Replacing the rows wipes whatever a test typed into them, so a value seen after a refill
        // comes from the project.
        Rows = rows;
        ++Fills;
    }
    std::string CurrentKey() const override { return Rows.at(Current).Key; }
    std::string Value(const std::string& key) const override {
        for (const auto& r : Rows)
            if (r.Key == key)
                return r.Value;
        return {};
    }
    std::vector<TOptionRow> Rows;
    std::size_t Current = 0;
    int Fills = 0;
};

} // namespace

TEST(PrjOptions, FillGridListsEveryOptionAndCreatesMissingKeys) {
    TTempDir dir;
    const std::string file = WriteProject(dir, "\r\n[Version]\r\nBuild=7\r\n\r\n[Build]\r\nStandalone=1\r\n");
    TKSProject p;
    p.Open(file);
    TFakeGrid grid;
    TPrjOptions options(p, &grid);
    options.FillGrid();
    // The checks below index fixed rows up to 23, so a wrong count must end the test here.
    // Separators are rows too and belong to the 24.
    ASSERT_EQ(grid.Rows.size(), 24u);
    EXPECT_EQ(grid.Rows[0].Key, "Project description");
    EXPECT_EQ(grid.Rows[1].Key, " ");
    EXPECT_EQ(grid.Rows[4].Key, "Version build");
    EXPECT_EQ(grid.Rows[4].Value, "7");
    EXPECT_EQ(grid.Rows[7].Key, "Project Title");
    EXPECT_EQ(grid.Rows[7].Value, "Calc");
    EXPECT_EQ(grid.Rows[8].Key, "Produced exe-file");
    EXPECT_EQ(grid.Rows[9].Key, "Standalone program");
    EXPECT_EQ(grid.Rows[9].Value, "1");
    EXPECT_EQ(grid.Rows[11].Key, "Package name");
    EXPECT_EQ(grid.Rows[15].Key, "Package depends on");
    EXPECT_EQ(grid.Rows[23].Key, "Author comments");
    ASSERT_EQ(p.Save(), "");
    // The file had neither of these sections. Filling the grid creates the absent options as empty
    // keys, which the save then writes out.
    EXPECT_NE(ReadFile(file).find("[Package]\r\n"), std::string::npos);
    EXPECT_NE(ReadFile(file).find("[Authorship]\r\nComments=\r\n"), std::string::npos);
}

TEST(PrjOptions, ApplyRowStoresSavesAndRefillsButIgnoresSeparators) {
    TTempDir dir;
    const std::string file = WriteProject(dir);
    TKSProject p;
    p.Open(file);
    TFakeGrid grid;
    TPrjOptions options(p, &grid);
    options.FillGrid();

    grid.Current = 1; // a separator
    grid.Rows[1].Value = "ignored";
    EXPECT_FALSE(options.ApplyRow());
    // The count still at 1 shows that a separator is turned away before any refill.
    EXPECT_EQ(grid.Fills, 1);

    grid.Current = 4;
    grid.Rows[4].Value = "42";
    EXPECT_TRUE(options.ApplyRow());
    EXPECT_EQ(p.Store.ReadString("Version.Build"), "42");
    // This test makes no call to Save, so the file can only have changed through ApplyRow.
    EXPECT_NE(ReadFile(file).find("[Version]\r\nBuild=42"), std::string::npos);
    EXPECT_EQ(grid.Fills, 2);
    EXPECT_EQ(grid.Rows[4].Value, "42");
}

TEST(NewProject, FolderNamesFollowTheTitle) {
    struct Case {
        std::string title, folder;
    };
    // Characters that file names cannot hold on Windows become "_" one for one, seven of them in
    // the third row. The empty title leads to the projects folder, which exists, so counting
    // begins at 2 and gives "_2". Letters outside ASCII and the outer blanks stay as typed.
    const Case cases[] = {
        {"My Project", "My Project"},
        {"a/b:c", "a_b_c"},
        {"q\"*<>?\\|z", "q_______z"},
        {"", "_2"},     // the first candidate is the projects folder itself
        {"..", ".._2"}, // and this one its parent
        {"\tCaf\xC3\xA9 ", "\tCaf\xC3\xA9 "},
    };
    for (const Case& c : cases) {
        TTempDir dir;
        const std::string name = CreateProjectFolder(dir.Path(), c.title);
        EXPECT_EQ(name, c.folder) << "title \"" << c.title << "\"";
        EXPECT_TRUE(fs::is_directory(dir.Path() + name)) << name;
    }
}

TEST(NewProject, CopiesTheTemplateAndCountsUpForTakenNames) {
    TTempDir dir;
    dir.Write("KM.NewPrj/NEW.KSP", "[Project]\r\nTitle=Template\r\n");
    dir.Write("KM.NewPrj/Main.php", "<?php ?>");
    dir.Write("KM.NewPrj/sub/ignored.txt", "x");
    // NEW.KSP is renamed after the folder, its Title is replaced and Build.ExeName is added.
    // Subfolders of the template are not copied.
    EXPECT_EQ(CreateProjectFolder(dir.Path(), "My Project"), "My Project");
    EXPECT_EQ(Files(dir.Path() + "My Project"), (std::vector<std::string>{"Main.php", "My Project.ksp"}));
    // The copy carries the new project's name.
    EXPECT_EQ(ReadFile(dir.Path() + "My Project/My Project.ksp"),
              "[Build]\r\nExeName=My Project\r\n\r\n[Project]\r\nTitle=My Project\r\n\r\n");

    // A plain file makes a name taken just as a folder does. The first "Taken" is free; the second
    // call finds it in use, skips Taken_2 because of this file, and ends at Taken_3.
    dir.Write("Taken_2", "a file, not a folder");
    EXPECT_EQ(CreateProjectFolder(dir.Path(), "Taken"), "Taken");
    EXPECT_EQ(CreateProjectFolder(dir.Path(), "Taken"), "Taken_3");
    EXPECT_TRUE(Exists(dir.Path() + "Taken_3/Taken_3.ksp"));
}

TEST(NewProject, WithoutTemplateTheFolderStaysEmptyAndWithoutProjectsFolderItFails) {
    TTempDir dir;
    EXPECT_EQ(CreateProjectFolder(dir.Path(), "Bare"), "Bare");
    EXPECT_TRUE(fs::is_empty(dir.Path() + "Bare"));
    // Only the project's own folder is created; the projects folder must exist already, or the
    // call throws instead of making it.
    EXPECT_THROW(CreateProjectFolder("", "Anything"), std::runtime_error);
    EXPECT_THROW(CreateProjectFolder(dir.Path() + "missing/", "Anything"), std::runtime_error);
}

TEST(ProjectSafety, RunTimeKeysComeFromTheOpenedFileNeverFromItsText) {
    // A second run-time section in other letter case, whatever order: the folder stays the project's.
    const char* const crafted[] = {
        "[RunTime]\r\nFileName=\r\nPrjPath=\r\n\r\n[runtime]\r\nprjpath=VICTIM/\r\nfilename=VICTIM/x.ksp\r\n",
        "[runtime]\r\nprjpath=VICTIM/\r\n\r\n[RunTime]\r\nPrjPath=\r\n",
        "[RUNTIME]\r\nPRJPATH=VICTIM/\r\nOther=1\r\n",
    };
    for (const char* text : crafted) {
        TTempDir dir;
        fs::create_directory(dir.Path() + "victim");
        std::string ksp = text;
        // The search is case-sensitive and the inserted path ends in lower-case "victim", so each
        // pass removes one VICTIM and the loop ends.
        for (auto at = ksp.find("VICTIM"); at != std::string::npos; at = ksp.find("VICTIM"))
            ksp.replace(at, 6, dir.Path() + "victim");
        dir.Write("Calc/Windows.xml", kWindows);
        const std::string file = dir.Write(
            "Calc/Calc.ksp", ksp + "\r\n[Resource]\r\nFile=Windows.xml\r\n\r\n[Project]\r\nTitle=T\r\n");
        TKSProject p;
        p.Open(file);
        EXPECT_EQ(p.PrjPath(), dir.Path() + "Calc/") << text;
        EXPECT_EQ(p.FileName(), file) << text;
        // The added node makes the tree differ from the file, so Save has to write it. Without
        // that no window file would be written, and the check for an empty folder below would
        // prove little.
        p.Windows.Root()->AddChild(std::make_unique<TXMLNode>("WINDOW"));
        ASSERT_EQ(p.Save(), "") << text;
        EXPECT_TRUE(fs::is_empty(dir.Path() + "victim")) << text;
        // One run-time section, written empty; nothing else of the file's run-time keys survives.
        const std::string saved = ReadFile(file);
        EXPECT_NE(saved.find("[RunTime]\r\nFileName=\r\nPrjPath=\r\n\r\n"), std::string::npos) << saved;
        EXPECT_EQ(saved.find("victim"), std::string::npos) << saved;
        EXPECT_EQ(saved.find("Other="), std::string::npos) << saved;
    }
}

TEST(ProjectSafety, WindowFilesOutsideTheProjectAreRefused) {
    TTempDir dir;
    const std::string victim = dir.Write("victim.cpp", "int main() {}\n");
    dir.Write("outside/Windows.xml", kWindows);
    fs::create_directories(dir.Path() + "Calc/sub");
    fs::create_directory_symlink(dir.Path() + "outside", dir.Path() + "Calc/linkdir");
    fs::create_symlink(victim, dir.Path() + "Calc/link.xml");
    // The names leave the folder in different ways: ".." at the start, an absolute path, ".."
    // behind a real folder, a backslash path, a link to a file and a link to a folder. Looking at
    // the text cannot catch the last two; the links have to be followed.
    const std::string names[] = {"../victim.cpp",  victim,     "sub/../../victim.cpp",
                                 "..\\victim.cpp", "link.xml", "linkdir/Windows.xml"};
    for (const std::string& name : names) {
        const std::string file = dir.Write("Calc/Calc.ksp", "[Resource]\r\nFile=" + name + "\r\n");
        TKSProject p;
        p.Open(file);
        EXPECT_EQ(p.Windows.Root(), nullptr) << name;
        EXPECT_NE(p.OpenProblem().find("\"" + name + "\""), std::string::npos) << p.OpenProblem();
        EXPECT_NE(p.OpenProblem().find("outside the project folder"), std::string::npos) << p.OpenProblem();
        // A tree made in memory is not written there either.
        p.Windows.SetRoot(std::make_unique<TXMLNode>("Windows"));
        // Open left no tree, so one was set by hand: Save has to check the path itself and not
        // count on Open's refusal.
        EXPECT_NE(p.Save().find("outside the project folder"), std::string::npos) << name;
        EXPECT_EQ(ReadFile(victim), "int main() {}\n") << name;
        EXPECT_EQ(ReadFile(dir.Path() + "outside/Windows.xml"), kWindows) << name;
    }
    // Links that stay inside the folder are fine.
    dir.Write("Calc/sub/real.xml", kWindows);
    // The relative target is resolved from Calc, the link's own folder. It stays inside, so the
    // rule judges where a link leads and not that it is a link.
    fs::create_symlink("sub/real.xml", dir.Path() + "Calc/inside.xml");
    const std::string file = dir.Write("Calc/Calc.ksp", "[Resource]\r\nFile=inside.xml\r\n");
    TKSProject p;
    p.Open(file);
    EXPECT_EQ(p.OpenProblem(), "");
    EXPECT_TRUE(p.HasWindow("Splash"));
}

TEST(ProjectSafety, AWindowFileIsWrittenOnlyWhenTheTreeChanged) {
    TTempDir dir;
    // The comment, the single quotes and "&#233;" are details that writing the tree afresh could
    // lose, so equal bytes after two saves show that the file was left alone.
    const std::string xml = "<?xml version=\"1.0\"?>\n<!-- kept by hand -->\n<Windows>\n"
                            "  <WINDOW id='Old' w=\"1\"/>\n  <WINDOW id=\"MainWnd\" title=\"Caf&#233;\"/>\n"
                            "</Windows>\n";
    dir.Write("Calc/Windows.xml", xml);
    const std::string file = dir.Write("Calc/Calc.ksp", "[Resource]\r\nFile=Windows.xml\r\n");
    TKSProject p;
    p.Open(file);
    p.Store.WriteString("Project.Title", "changed");
    ASSERT_EQ(p.Save(), "");
    ASSERT_EQ(p.Save(), "");
    EXPECT_EQ(ReadFile(dir.Path() + "Calc/Windows.xml"), xml);
    EXPECT_NE(ReadFile(file).find("Title=changed"), std::string::npos);

    // A changed tree is written; saving it again without a change writes nothing.
    p.Windows.Root()->FindChild("WINDOW", "MainWnd")->SetAttribute("w", "300");
    ASSERT_EQ(p.Save(), "");
    const std::string written = ReadFile(dir.Path() + "Calc/Windows.xml");
    EXPECT_NE(written.find("w=\"300\""), std::string::npos) << written;
    const auto stamp = fs::last_write_time(dir.Path() + "Calc/Windows.xml");
    // Setting the time back an hour makes any new write visible, however coarse the file system's
    // time stamps are.
    fs::last_write_time(dir.Path() + "Calc/Windows.xml", stamp - std::chrono::hours(1));
    ASSERT_EQ(p.Save(), "");
    EXPECT_EQ(fs::last_write_time(dir.Path() + "Calc/Windows.xml"), stamp - std::chrono::hours(1));
}

TEST(ProjectDisk, OutsideEditsAreTakenOverWhenScrivelChangedNothing) {
    TTempDir dir;
    const std::string file = WriteProject(dir);
    TKSProject p;
    p.Open(file);
    ASSERT_EQ(p.Save(), "");
    EXPECT_TRUE(p.SyncWithDisk().empty());

    // Another program rewrites both files (a checkout).
    const std::string xml = "<?xml version=\"1.0\"?>\r\n<Windows>\r\n <!-- theirs -->\r\n"
                            " <WINDOW id=\"Theirs\"/>\r\n</Windows>\r\n";
    dir.Write("Calc/Windows.xml", xml);
    dir.Write("Calc/Calc.ksp", "[Project]\r\nTitle=Theirs\r\n\r\n[Resource]\r\nFile=Windows.xml\r\n");
    const auto edits = p.SyncWithDisk();
    ASSERT_EQ(edits.size(), 2u);
    EXPECT_FALSE(edits[0].Conflict);
    EXPECT_FALSE(edits[1].Conflict);
    EXPECT_EQ(p.Store.ReadString("Project.Title"), "Theirs");
    EXPECT_TRUE(p.HasWindow("Theirs"));
    EXPECT_FALSE(p.HasWindow("MainWnd"));
    // The reloaded text has no run-time keys, so these must be set anew after taking over the
    // disk's copy.
    EXPECT_EQ(p.PrjPath(), dir.Path() + "Calc/");
    ASSERT_EQ(p.Save(), "");
    // The taken-over tree counts as unchanged, so saving must leave their comment and layout as
    // they are.
    EXPECT_EQ(ReadFile(dir.Path() + "Calc/Windows.xml"), xml);
}

TEST(ProjectDisk, ProjectFileChangesOfBothSidesMergeByKeyOrAreLeftToTheUser) {
    TTempDir dir;
    const std::string file = WriteProject(dir, "\r\n[Version]\r\nBuild=7\r\n");
    TKSProject p;
    p.Open(file);
    // Scrivel: a build raised the number, the grid read keys that were absent.
    p.Store.WriteString("Version.Build", "8");
    // Reading an absent key may create it empty; that must not count as a change by Scrivel.
    p.Store.ReadString("Authorship.Comments");
    // Another program: a new title.
    dir.Write("Calc/Calc.ksp", "[Project]\r\nTitle=Renamed\r\n\r\n[Resource]\r\nFile=Windows.xml\r\n"
                               "\r\n[Version]\r\nBuild=7\r\n");
    // Each key is compared with its value at the last common state. Build was 7, is 8 here and 7
    // on disk, so 8 stays; Title was Calc, is still Calc here and Renamed on disk, so Renamed is
    // taken.
    auto edits = p.SyncWithDisk();
    ASSERT_EQ(edits.size(), 1u);
    EXPECT_FALSE(edits[0].Conflict);
    EXPECT_EQ(p.Store.ReadString("Project.Title"), "Renamed");
    EXPECT_EQ(p.Store.ReadString("Version.Build"), "8");
    ASSERT_EQ(p.Save(), "");
    EXPECT_NE(ReadFile(file).find("Title=Renamed"), std::string::npos);
    EXPECT_NE(ReadFile(file).find("Build=8"), std::string::npos);

    // Both change the same key: nothing is taken, the save refuses to write over theirs.
    p.Store.WriteString("Project.Title", "Mine");
    const std::string theirs = "[Project]\r\nTitle=Theirs\r\n\r\n[Resource]\r\nFile=Windows.xml\r\n";
    dir.Write("Calc/Calc.ksp", theirs);
    edits = p.SyncWithDisk();
    ASSERT_EQ(edits.size(), 1u);
    // After the save above, Title was Renamed on both sides; now it is Mine here and Theirs on
    // disk. Neither matches the old value, so no side can be preferred and the choice is left
    // open.
    EXPECT_TRUE(edits[0].Conflict);
    EXPECT_EQ(p.Store.ReadString("Project.Title"), "Mine");
    EXPECT_NE(p.Save().find("changed by another program"), std::string::npos);
    EXPECT_EQ(ReadFile(file), theirs);
    // Keeping Scrivel's copy writes it at the next save; taking the disk's copy drops it.
    p.ResolveOutsideEdit(TKSProject::TFile::Project, false);
    ASSERT_EQ(p.Save(), "");
    EXPECT_NE(ReadFile(file).find("Title=Mine"), std::string::npos);
    p.Store.WriteString("Project.Title", "Mine again");
    dir.Write("Calc/Calc.ksp", theirs);
    ASSERT_TRUE(p.SyncWithDisk().at(0).Conflict);
    p.ResolveOutsideEdit(TKSProject::TFile::Project, true);
    EXPECT_EQ(p.Store.ReadString("Project.Title"), "Theirs");
    EXPECT_EQ(p.FileName(), file);
}

TEST(ProjectDisk, WindowFileChangedOnBothSidesIsLeftToTheUser) {
    TTempDir dir;
    const std::string file = WriteProject(dir);
    TKSProject p;
    p.Open(file);
    // Unlike the project file, the window tree is not merged piece by piece: this edit together
    // with a different text on disk is a conflict.
    p.Windows.Root()->FindChild("WINDOW", "MainWnd")->SetAttribute("w", "999");
    const std::string theirs = "<?xml version=\"1.0\"?>\r\n<Windows><WINDOW id=\"Theirs\"/></Windows>";
    dir.Write("Calc/Windows.xml", theirs);
    auto edits = p.SyncWithDisk();
    ASSERT_EQ(edits.size(), 1u);
    EXPECT_EQ(edits[0].File, TKSProject::TFile::Windows);
    EXPECT_TRUE(edits[0].Conflict);
    EXPECT_NE(p.Save().find("Windows.xml"), std::string::npos);
    EXPECT_EQ(ReadFile(dir.Path() + "Calc/Windows.xml"), theirs);

    p.ResolveOutsideEdit(TKSProject::TFile::Windows, true);
    EXPECT_TRUE(p.HasWindow("Theirs"));
    EXPECT_FALSE(p.HasWindow("MainWnd"));
    // Taking the disk's copy drops the w of 999 and makes the tree unchanged again, so this save
    // leaves their text byte for byte.
    ASSERT_EQ(p.Save(), "");
    EXPECT_EQ(ReadFile(dir.Path() + "Calc/Windows.xml"), theirs);

    // Keep mine: the tree is written over theirs at the next save.
    p.Windows.Root()->FindChild("WINDOW", "Theirs")->SetAttribute("w", "5");
    dir.Write("Calc/Windows.xml", "<Windows/>");
    ASSERT_TRUE(p.SyncWithDisk().at(0).Conflict);
    p.ResolveOutsideEdit(TKSProject::TFile::Windows, false);
    // Their text has no WINDOW at all, so finding w="5" afterwards shows that Scrivel's tree
    // replaced it.
    ASSERT_EQ(p.Save(), "");
    EXPECT_NE(ReadFile(dir.Path() + "Calc/Windows.xml").find("w=\"5\""), std::string::npos);
}

TEST(NewProject, TheNewProjectCarriesItsName) {
    TTempDir dir;
    // The template that comes with the sources is used, so this test also guards its contents.
    // fs::copy without the recursive option takes the files directly in the folder and no
    // subfolders.
    fs::copy(std::string(SCRIVEL_SOURCE_DIR) + "/data/KM.NewPrj", dir.Path() + "KM.NewPrj");
    EXPECT_EQ(CreateProjectFolder(dir.Path(), "Inventory"), "Inventory");
    TKSProject p;
    p.Open(dir.Path() + "Inventory/Inventory.ksp");
    EXPECT_EQ(p.Store.ReadString("Project.Title"), "Inventory");
    EXPECT_EQ(p.Store.ReadString("Build.ExeName"), "Inventory");
    ASSERT_TRUE(p.HasWindow("MainWnd"));
    EXPECT_EQ(p.Windows.Root()->FindChild("WINDOW", "MainWnd")->GetAttribute("title"), "Inventory");
    const std::string info = ReadFile(dir.Path() + "Inventory/Info.html");
    EXPECT_NE(info.find("<h2>Inventory</h2>"), std::string::npos) << info;
    EXPECT_EQ(info.find("My Project"), std::string::npos) << info;
    EXPECT_NE(ReadFile(dir.Path() + "Inventory/Main.php").find("$App->title = \"Inventory\";"),
              std::string::npos);

    // The typed title with characters that files and PHP treat specially; the folder name for the program.
    EXPECT_EQ(CreateProjectFolder(dir.Path(), "Tom & \"Jerry\" $1"), "Tom & _Jerry_ $1");
    TKSProject q;
    q.Open(dir.Path() + "Tom & _Jerry_ $1/Tom & _Jerry_ $1.ksp");
    // The title keeps what was typed, while ExeName takes the folder's name, in which the quotes
    // have become "_".
    EXPECT_EQ(q.Store.ReadString("Project.Title"), "Tom & \"Jerry\" $1");
    EXPECT_EQ(q.Store.ReadString("Build.ExeName"), "Tom & _Jerry_ $1");
    EXPECT_EQ(q.Windows.Root()->FindChild("WINDOW", "MainWnd")->GetAttribute("title"), "Tom & \"Jerry\" $1");
    // Inside PHP's double quotes a bare " would end the string and $ can start a variable, so both
    // get a backslash; & stays as it is.
    EXPECT_NE(ReadFile(dir.Path() + "Tom & _Jerry_ $1/Main.php").find("\"Tom & \\\"Jerry\\\" \\$1\""),
              std::string::npos);
    // HTML needs a different set: & and " become entities, and $ is left alone.
    EXPECT_NE(ReadFile(dir.Path() + "Tom & _Jerry_ $1/Info.html").find("Tom &amp; &quot;Jerry&quot; $1"),
              std::string::npos);
}
