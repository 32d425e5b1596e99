// The project model: open and save, the item list, the option grid, new projects.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "IdeTestKit.h"
#include "KSProject.h"
#include "NewPrj.h"
#include "PrjOptions.h"

using namespace idekit;
namespace fs = std::filesystem;

namespace {

const char* kWindows = "<?xml version=\"1.0\"?>\r\n<Windows>\r\n"
                       " <WINDOW id=\"MainWnd\" w=\"400\" h=\"250\"/>\r\n"
                       " <window id=\"Splash\"/>\r\n"
                       " <CONTROL id=\"NotAWindow\"/>\r\n"
                       "</Windows>\r\n";

std::string WriteProject(const TTempDir& dir, const std::string& extraKeys = {}) {
    dir.Write("Calc/Windows.xml", kWindows);
    return dir.Write("Calc/Calc.ksp",
                     "[Project]\r\nTitle=Calc\r\n\r\n[Resource]\r\nFile=Windows.xml\r\n" + extraKeys);
}

std::vector<std::string> Files(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace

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
    fs::remove(dir.Path() + "Calc/Windows.xml");
    fs::create_directory(dir.Path() + "Calc/Windows.xml");
    const std::string err2 = q.Save();
    EXPECT_NE(err2.find("Windows.xml"), std::string::npos) << err2;
    EXPECT_EQ(err2.find("Calc.ksp"), std::string::npos) << err2;
}

TEST(Project, ReadFileGivesProjectFilesAndEmptyForMissingOnes) {
    TTempDir dir;
    const std::string file = WriteProject(dir);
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
    EXPECT_EQ(p.Items(),
              (std::vector<std::string>{"alpha.PHP", "MainWnd", "MainWnd.php", "Splash", "Tools.php"}));
}

namespace {

class TFakeGrid : public TOptionGrid {
public:
    void SetRows(const std::vector<TOptionRow>& rows) override {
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
    const std::string file = WriteProject(dir, "\r\n[Version]\r\nBuild=7\r\n");
    TKSProject p;
    p.Open(file);
    TFakeGrid grid;
    TPrjOptions options(p, &grid);
    options.FillGrid();
    ASSERT_EQ(grid.Rows.size(), 17u);
    EXPECT_EQ(grid.Rows[0].Key, "Project description");
    EXPECT_EQ(grid.Rows[1].Key, " ");
    EXPECT_EQ(grid.Rows[4].Key, "Version build");
    EXPECT_EQ(grid.Rows[4].Value, "7");
    EXPECT_EQ(grid.Rows[7].Key, "Project Title");
    EXPECT_EQ(grid.Rows[7].Value, "Calc");
    EXPECT_EQ(grid.Rows[8].Key, "Produced exe-file");
    EXPECT_EQ(grid.Rows[16].Key, "Author comments");
    ASSERT_EQ(p.Save(), "");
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
    EXPECT_EQ(grid.Fills, 1);

    grid.Current = 4;
    grid.Rows[4].Value = "42";
    EXPECT_TRUE(options.ApplyRow());
    EXPECT_EQ(p.Store.ReadString("Version.Build"), "42");
    EXPECT_NE(ReadFile(file).find("[Version]\r\nBuild=42"), std::string::npos);
    EXPECT_EQ(grid.Fills, 2);
    EXPECT_EQ(grid.Rows[4].Value, "42");
}

TEST(NewProject, FolderNamesFollowTheTitle) {
    struct Case {
        std::string title, folder;
    };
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
    EXPECT_EQ(CreateProjectFolder(dir.Path(), "My Project"), "My Project");
    EXPECT_EQ(Files(dir.Path() + "My Project"), (std::vector<std::string>{"Main.php", "My Project.ksp"}));
    EXPECT_EQ(ReadFile(dir.Path() + "My Project/My Project.ksp"), "[Project]\r\nTitle=Template\r\n");

    dir.Write("Taken_2", "a file, not a folder");
    EXPECT_EQ(CreateProjectFolder(dir.Path(), "Taken"), "Taken");
    EXPECT_EQ(CreateProjectFolder(dir.Path(), "Taken"), "Taken_3");
    EXPECT_TRUE(Exists(dir.Path() + "Taken_3/Taken_3.ksp"));
}

TEST(NewProject, WithoutTemplateTheFolderStaysEmptyAndWithoutProjectsFolderItFails) {
    TTempDir dir;
    EXPECT_EQ(CreateProjectFolder(dir.Path(), "Bare"), "Bare");
    EXPECT_TRUE(fs::is_empty(dir.Path() + "Bare"));
    EXPECT_THROW(CreateProjectFolder("", "Anything"), std::runtime_error);
    EXPECT_THROW(CreateProjectFolder(dir.Path() + "missing/", "Anything"), std::runtime_error);
}
