// The places in the code that a program's diagnostics name, and which of them are the project's files.

#include <gtest/gtest.h>

#include <filesystem>

#include "ide/codenav/SourceRef.h"
#include "kit/TempDir.h"

namespace {

TEST(SourceRef, PlacesInTheEnginesWording) {
    // Neither the first nor the last " in " is right for every line: "Value in range in Main.php"
    // needs the last one, while "f() in /p/lost in space/Main.php" needs the one before the path.
    // Where a line names two places, the later one wins, as with MainWnd.php, 9. A number must be
    // whole, above zero and small enough for an int: 99999 is taken, but 0, "12a" and
    // 12345678901234 give no place.
    const struct {
        const char* Line;
        const char* File; // nullptr: no place
        int Number;
    } cases[] = {
        {"[:] PHP Warning:  Undefined variable $x in MainWnd.php on line 12", "MainWnd.php", 12},
        {"[:] PHP Parse error:  syntax error, unexpected identifier \"Rem\" in Broken.php on line 1",
         "Broken.php", 1},
        {"[:] PHP Warning:  w in /home/me/Scrivel/My Project/MainWnd.php on line 7",
         "/home/me/Scrivel/My Project/MainWnd.php", 7},
        // " in " inside the message or inside the path.
        {"[:] PHP Warning:  Value in range in Main.php on line 3", "Main.php", 3},
        {"[:] PHP Fatal error:  Cannot redeclare f() in /p/lost in space/Main.php on line 30",
         "/p/lost in space/Main.php", 30},
        {"[:] PHP Fatal error:  Uncaught Exception: boom in /p/Calc/Main.php:4", "/p/Calc/Main.php", 4},
        {"[:] PHP Fatal error:  Uncaught Exception: boom in Main.php:4 ", "Main.php", 4},
        {"[:] PHP Warning:  cannot connect in host:80", nullptr, 0},
        {"[:] PHP Warning:  cannot read in /p/v1.2/data:80", nullptr, 0},
        // The script library's report of a failed handler.
        {"[?] MainWnd::Ctl_btnGo_onClick failed: Error: Call to undefined function nope() (MainWnd.php, line "
         "5)",
         "MainWnd.php", 5},
        {"Calc.exe: Error in MainWnd::Go: x (y) (MainWnd.php, line 5)", "MainWnd.php", 5},
        {"[?] f failed (MainWnd.php, line x)", nullptr, 0},
        {"[?] f failed (, line 3)", nullptr, 0},
        {"  thrown in /p/Calc/MainWnd.php on line 4", "/p/Calc/MainWnd.php", 4},
        {"PHP Notice:  x in sub/Tools.php on line 2\r", "sub/Tools.php", 2},
        {"in Main.php on line 5 and more in MainWnd.php on line 9", "MainWnd.php", 9},
        {"[:] x in MainWnd.php on line 99999", "MainWnd.php", 99999},
        // Frames of a stack trace.
        {"#0 /p/Calc/MainWnd.php(12): MainWnd->Press('1')", "/p/Calc/MainWnd.php", 12},
        {"  #12 Main.php(3): Win32App->Run('MainWnd')", "Main.php", 3},
        {"#0 {main}", nullptr, 0},
        {"#0 [internal function]: f()", nullptr, 0},
        // No place.
        {"", nullptr, 0},
        {"[#] hello", nullptr, 0},
        {"in MainWnd.php on line", nullptr, 0},
        {"in MainWnd.php on line x", nullptr, 0},
        {"in MainWnd.php on line 0", nullptr, 0},
        {"in MainWnd.php on line 12345678901234", nullptr, 0},
        {"MainWnd.php on line 12", nullptr, 0},
        {"[:] error in  on line 3", nullptr, 0},
        {"in MainWnd.php on line 12a", nullptr, 0},
    };
    for (const auto& c : cases) {
        const auto ref = FindSourceRef(c.Line);
        // A line without a place ends its check here, since there is no reference to compare. The
        // message looks into ref only when it holds a value, so a wrong match is printed rather
        // than dereferenced blindly.
        if (!c.File) {
            EXPECT_FALSE(ref.has_value()) << c.Line << " -> " << (ref ? ref->File : "");
            continue;
        }
        // The assertion stops the test at the first missing place, because the next two checks
        // dereference ref.
        ASSERT_TRUE(ref.has_value()) << c.Line;
        EXPECT_EQ(ref->File, c.File) << c.Line;
        EXPECT_EQ(ref->Line, c.Number) << c.Line;
    }
}

TEST(SourceRef, OnlyFilesOfTheProjectFolderAreTheProjects) {
    namespace fs = std::filesystem;
    // The folders are real, but none of the files named below is created: the answer depends on
    // where a path leads, not on whether the file exists.
    const kit::TTempDir temp;
    const fs::path base = temp.Dir();
    fs::create_directories(base / "Calc" / "sub");
    fs::create_directories(base / "KM.Inc");
    std::error_code ec;
    // With ec passed, a file system that refuses symbolic links does not throw; the link check
    // further down is then left out.
    fs::create_directory_symlink(base / "Calc", base / "Link", ec);
    // The folder ends in a slash. "Calc2" begins with the same letters as "Calc", so the table has
    // a path in it to show that a shared beginning is not enough.
    const std::string folder = (base / "Calc").string() + "/";
    const struct {
        std::string File;
        // The expected name is relative to the project folder with "." and ".." resolved:
        // "sub/../MainWnd.php" under the folder becomes "MainWnd.php". A path that climbs out, the
        // folder itself and an empty name give "".
        const char* Name; // "": not the project's
    } cases[] = {
        {"MainWnd.php", "MainWnd.php"},
        {"./MainWnd.php", "MainWnd.php"},
        {"sub/Tools.php", "sub/Tools.php"},
        {"../KM.Inc/KMInc.php", ""},
        {"sub/../../Other/Main.php", ""},
        {folder + "MainWnd.php", "MainWnd.php"},
        {folder + "sub/../MainWnd.php", "MainWnd.php"},
        {(base / "KM.Inc" / "KMInc.php").string(), ""},
        {(base / "Calc2" / "Main.php").string(), ""},
        {folder, ""},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ProjectFileName(c.File, folder), c.Name) << c.File;
    // The same folder reached through a symbolic link.
    if (!ec) {
        // The path is spelt through Link while the folder is spelt through Calc, so comparing the
        // two texts would not find the file in the project.
        EXPECT_EQ(ProjectFileName((base / "Link" / "Main.php").string(), folder), "Main.php");
    }
    // With no project folder even a plain relative name belongs to no project.
    EXPECT_EQ(ProjectFileName("MainWnd.php", ""), "");
}

} // namespace
