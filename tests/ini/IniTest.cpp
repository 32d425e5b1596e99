/*
 * Checks a store that holds "Section.Name=value" lines and turns them into INI text and back. Many
 * of the tests compare the whole store through lines(), so a line that was added, lost or moved
 * shows up as well as a wrong value. Reading and saving change the store too: a read can add a
 * line, and a save leaves the lines sorted, so the order of calls inside a test matters. The file
 * tests run the same conversions through real files in a temporary folder and check what failures
 * leave behind.
 */
#include "ide/project/KestrumIni.h"

#include <gtest/gtest.h>

#include "kit/Files.h"
#include "kit/TempDir.h"

#include <filesystem>
#include <fstream>
#include <ios>
#include <sstream>

namespace fs = std::filesystem;

namespace {

// All lines of the store, "key=value", joined by "|".
std::string lines(const TKestrumINI& ini) {
    std::string s;
    for (std::size_t i = 0; i < ini.Count(); ++i)
        s += (i ? "|" : "") + ini.Line(i);
    return s;
}

} // namespace

TEST(IniStore, ReadingAnAbsentKeyCreatesIt) {
    TKestrumINI ini;
    // The read itself adds the line, so a plain query is enough to make the key appear in the
    // saved text.
    EXPECT_EQ(ini.ReadString("Project.Title"), "");
    EXPECT_EQ(lines(ini), "Project.Title=");
    EXPECT_EQ(ini.SaveToString(), "[Project]\r\nTitle=\r\n\r\n");
    ini.ReadString("Project.Title"); // present, though empty: no second line
    EXPECT_EQ(ini.Count(), 1u);
}

TEST(IniStore, OneLinePerKeyIgnoringCase) {
    TKestrumINI ini;
    ini.WriteString("a.B", "1");
    // Keys are compared without regard to case, but the spelling is kept: the line "a.B=1" becomes
    // "a.b=2" instead of gaining a neighbour.
    ini.WriteString("a.b", "2"); // the same key: its line takes the new spelling and value
    EXPECT_EQ(lines(ini), "a.b=2");
    EXPECT_EQ(ini.ReadString("A.B"), "2");
    ini.WriteString("x.y", "3");
    ini.WriteString("A.b", "");
    // An empty value reads as absent and is written back in place under the spelling asked for.
    EXPECT_EQ(ini.ReadString("a.B"), "");
    // The line keeps its first place although it was written and read again after x.y was added.
    EXPECT_EQ(lines(ini), "a.B=|x.y=3");
    // A key holding "=" is split where a loaded line would be, and meets the line of that key.
    ini.WriteString("X.Y=4", "5");
    // The new line is "X.Y=4=5". Its key ends at the first "=", so the key is X.Y and the value
    // "4=5", and it replaces "x.y=3".
    EXPECT_EQ(lines(ini), "a.B=|X.Y=4=5");
    EXPECT_TRUE(ini.HasKey("x.y"));
    EXPECT_TRUE(ini.DeleteKey("x.Y"));
    EXPECT_FALSE(ini.DeleteKey("x.y"));
    EXPECT_FALSE(ini.HasKey("X.Y"));
    ini.WriteString("A.b", "6");
    ini.SaveToString();
    EXPECT_EQ(ini.ReadString("a.b"), "6");
    EXPECT_EQ(ini.Count(), 1u);
}

TEST(IniStore, SectionsInOtherLetterCaseMeetTheSameKeys) {
    // Whatever order the sections come in, the file holds one value per key: the one read last.
    TKestrumINI ini;
    // The first section yields "RunTime.PrjPath=" and the second "runtime.prjpath=/some/dir/".
    // Both have the same key without regard to case, so the second line takes the place of the
    // first.
    ini.LoadFromString("[RunTime]\r\nPrjPath=\r\n\r\n[runtime]\r\nprjpath=/some/dir/\r\n");
    EXPECT_EQ(lines(ini), "runtime.prjpath=/some/dir/");
    ini.WriteString("RunTime.PrjPath", "/the/project/");
    ini.SaveToString();
    EXPECT_EQ(ini.ReadString("RUNTIME.PRJPATH"), "/the/project/");
    EXPECT_EQ(ini.Count(), 1u);
}

TEST(IniStore, BooleansAndIntegers) {
    TKestrumINI ini;
    // A boolean is true for the text "1" alone. An integer takes one optional sign and decimal
    // digits over the whole text; a blank, a trailing letter, a second sign or a value beyond 32
    // bits gives 0. So "+5" reads as 5 and "2147483648" as 0. The lowest value is written as
    // -2147483647 - 1 because 2147483648 does not fit an int.
    const struct {
        const char* text;
        bool b;
        int i;
    } cases[] = {
        {"1", true, 1},           {"0", false, 0},
        {"true", false, 0},       {"", false, 0},
        {" 1", false, 0},         {"-7", false, -7},
        {"+5", false, 5},         {"12x", false, 0},
        {"+-5", false, 0},        {"2147483647", false, 2147483647},
        {"2147483648", false, 0}, {"-2147483648", false, -2147483647 - 1},
        {"0x10", false, 0},       {"007", false, 7},
    };
    for (const auto& c : cases) {
        ini.WriteString("S.k", c.text);
        EXPECT_EQ(ini.ReadBool("S.k"), c.b) << c.text;
        EXPECT_EQ(ini.ReadInteger("S.k"), c.i) << c.text;
    }
    ini.WriteBool("S.t", true);
    ini.WriteBool("S.f", false);
    ini.WriteInteger("S.n", -42);
    EXPECT_EQ(ini.ReadString("S.t"), "1");
    EXPECT_EQ(ini.ReadString("S.f"), "0");
    EXPECT_EQ(ini.ReadString("S.n"), "-42");
}

TEST(IniStore, SetLineAndSplitLine) {
    TKestrumINI ini;
    ini.SetLine("Run.Parameters=-x=1");
    // A line without "=" is dropped, while the next one is kept because an empty key still counts
    // as a key.
    ini.SetLine("no equals sign");
    ini.SetLine("=empty key");
    EXPECT_EQ(lines(ini), "Run.Parameters=-x=1|=empty key");

    // The key ends at the first "=", and within the key the first "." parts section from name. In
    // "Plain=v.1=2" the dot comes after the "=", so the section is empty and the value is "v.1=2".
    const struct {
        const char *line, *section, *name, *value;
    } cases[] = {
        {"Project.Title=Calc", "Project", "Title", "Calc"},
        {"Editor.Files.Main.php.Cursor.X=3", "Editor", "Files.Main.php.Cursor.X", "3"},
        {"Plain=v.1=2", "", "Plain", "v.1=2"},
        {"a.=", "a", "", ""},
        {"no equals.here", "", "", ""},
    };
    for (const auto& c : cases) {
        const TKestrumINI::TLineParts p = TKestrumINI::SplitLine(c.line);
        EXPECT_EQ(p.Section, c.section) << c.line;
        EXPECT_EQ(p.Name, c.name) << c.line;
        EXPECT_EQ(p.Value, c.value) << c.line;
    }
}

TEST(IniStore, LoadsSectionsAndLines) {
    const struct {
        const char* what;
        const char* text;
        const char* lines;
    } cases[] = {
        {"value holding =", "[Run]\r\nParameters=-x=1\r\n", "Run.Parameters=-x=1"},
        {"header without closing bracket", "[Project\r\nTitle=Calc", "Projec.Title=Calc"},
        {"text before the first header", "Top=1\r\n[S]\r\nk=2\r\n", "Top=1|S.k=2"},
        {"empty header resets the section", "[S]\na=1\n[]\nb=2\n", "S.a=1|b=2"},
        {"blanks and control characters trimmed", "  [S]\t\r\n \x01 k = v \t\r\n", "S.k = v"},
        {"lone LF and lone CR end lines", "[A]\nx=1\ry=2\r\n\r\nz=3", "A.x=1|A.y=2|A.z=3"},
        {"lines without = and empty lines skipped", "[A]\njunk\n\n;comment\nx=1\n", "A.x=1"},
        {"a key repeated in the file keeps one line", "[A]\nx=1\nx=2\n", "A.x=2"},
        {"a lone [ gives the empty section", "[A]\n[\nx=1\n", "x=1"},
        {"header text taken as is", "[a.b=c]\nx=1\n", "a.b=c.x=1"},
    };
    // Loading merges into what is already there, so each case needs a store of its own. A header
    // loses its last character whatever that is, which is why "[Project" gives "Projec". Trimming
    // touches only the ends of a line, so "k = v" keeps its inner blanks and its key is "S.k ".
    for (const auto& c : cases) {
        TKestrumINI ini;
        ini.LoadFromString(c.text);
        EXPECT_EQ(lines(ini), c.lines) << c.what;
    }
}

TEST(IniStore, LoadMergesIntoTheStore) {
    TKestrumINI ini;
    ini.WriteString("Project.Title", "Old");
    ini.WriteString("Keep.Me", "yes");
    ini.LoadFromString("[Project]\r\nTitle=New\r\n");
    // The loaded title replaces the old one in place, and the key the text does not mention
    // survives.
    EXPECT_EQ(lines(ini), "Project.Title=New|Keep.Me=yes");
}

TEST(IniStore, SaveSortsAndWritesSections) {
    TKestrumINI ini;
    ini.WriteString("Version.Major", "1");
    ini.WriteString("Project.Title", "Calc");
    ini.WriteString("project.Last", "Main.php");
    ini.WriteString("NoDot", "x");
    ini.WriteString("Version.Build", "7");
    // Sorting ignores case, so project.Last comes before Project.Title. A new header is written
    // when the spelling of the section changes, which gives "project" and "Project" a block each.
    // A key without a dot goes under "[]", the header that loads back as the empty section.
    EXPECT_EQ(ini.SaveToString(), "[]\r\nNoDot=x\r\n"
                                  "\r\n[project]\r\nLast=Main.php\r\n"
                                  "\r\n[Project]\r\nTitle=Calc\r\n"
                                  "\r\n[Version]\r\nBuild=7\r\nMajor=1\r\n"
                                  "\r\n");
    // The store keeps the sorted order.
    EXPECT_EQ(lines(ini), "NoDot=x|project.Last=Main.php|Project.Title=Calc|Version.Build=7|Version.Major=1");

    TKestrumINI empty;
    // With no sections to write, just the closing line end remains.
    EXPECT_EQ(empty.SaveToString(), "\r\n");
}

TEST(IniStore, SavedStoreLoadsBackToTheSameKeysAndValues) {
    TKestrumINI ini;
    ini.WriteString("Project.Title", "Calc");
    ini.WriteString("Run.Parameters", "-a=1 -b");
    ini.WriteString("Editor.Files.Main.php.Origin.X", "4");
    ini.WriteString("Bare", "v");
    ini.WriteString("a.x", "1");
    ini.WriteString("A-B.y", "2");
    ini.WriteString("a.z", "3");
    // Saving also sorts ini, so the comparison below sees both stores in the same order. The keys
    // cover a value with "=", a name with several dots, a key without a section, and two sections
    // that begin with the same letter in different case.
    const std::string text = ini.SaveToString();
    TKestrumINI back;
    back.LoadFromString(text);
    EXPECT_EQ(lines(back), lines(ini));
    EXPECT_EQ(back.SaveToString(), text);
}

TEST(IniFiles, LoadAndSaveFiles) {
    kit::TTempDir dir;
    const fs::path file = fs::path(dir.Dir()) / "Calc.ksp";
    TKestrumINI ini;
    ini.WriteString("Version.Major", "1");
    ini.WriteString("Project.Title", "Calc");
    ASSERT_TRUE(ini.SaveToFile(file.string()));
    // The sections come out sorted although Version was written first.
    EXPECT_EQ(kit::ReadFile(file), "[Project]\r\nTitle=Calc\r\n\r\n[Version]\r\nMajor=1\r\n\r\n");

    // Saving replaces the whole file.
    TKestrumINI other;
    // This content is shorter than the first, so bytes left over from the earlier save would show
    // in the comparison.
    other.WriteString("Init.Requires", "0");
    ASSERT_TRUE(other.SaveToFile(file.string()));
    EXPECT_EQ(kit::ReadFile(file), "[Init]\r\nRequires=0\r\n\r\n");

    kit::WriteFile(file, "[IDE]\nProjectsFolder=/home/u/Scrivel/\n");
    TKestrumINI loaded;
    loaded.LoadFromFile(file.string());
    EXPECT_EQ(loaded.ReadString("ide.projectsfolder"), "/home/u/Scrivel/");
}

TEST(IniFiles, LoadFailureRaisesAndKeepsTheStore) {
    kit::TTempDir dir;
    TKestrumINI ini;
    ini.WriteString("Keep.Me", "1");
    // Two ways to fail: a file that does not exist, and a folder given where a file is expected.
    for (const fs::path& bad : {fs::path(dir.Dir()) / "missing.ini", fs::path(dir.Dir())}) {
        try {
            ini.LoadFromFile(bad.string());
            ADD_FAILURE() << "no error for " << bad;
        } catch (const std::ios_base::failure& e) {
            // The error must name the path and carry a nonzero system code, so that a caller can
            // report both.
            EXPECT_NE(std::string(e.what()).find(bad.string()), std::string::npos);
            EXPECT_TRUE(e.code());
        }
    }
    EXPECT_EQ(lines(ini), "Keep.Me=1");
}

TEST(IniFiles, SaveFailureIsReportedAndStoreKept) {
    kit::TTempDir dir;
    TKestrumINI ini;
    ini.WriteString("B.x", "2");
    ini.WriteString("A.x", "1");
    // The first target lies in a folder that does not exist, and the second is itself a folder.
    EXPECT_FALSE(ini.SaveToFile((fs::path(dir.Dir()) / "no" / "such.ini").string()));
    EXPECT_FALSE(ini.SaveToFile(fs::path(dir.Dir()).string()));
    EXPECT_EQ(lines(ini), "A.x=1|B.x=2"); // sorted all the same, nothing lost
}
