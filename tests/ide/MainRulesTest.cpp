// The main window's display-free rules.

#include <gtest/gtest.h>

#include "ide/window/MainRules.h"

namespace {

// The page is chosen from the tab's text alone. The pairs that differ only in letter case show
// that the comparison ignores it, and a text without a known ending falls through to the designer
// page: "notes.txt" lands there just as the window id "MainWnd" does.
TEST(MainRules, PageOfEveryKindOfTab) {
    struct Case {
        const char* tab;
        mainrules::TPage page;
    } cases[] = {
        {"Projects", mainrules::kWelcomePage}, {"PROJECTS", mainrules::kWelcomePage},
        {"Calc.ksp", mainrules::kProjectPage}, {"Calc.KSP", mainrules::kProjectPage},
        {"Main.php", mainrules::kSourcePage},  {"Tools.PHP", mainrules::kSourcePage},
        {"MainWnd", mainrules::kDesignerPage}, {"notes.txt", mainrules::kDesignerPage},
    };
    for (const Case& c : cases)
        EXPECT_EQ(mainrules::PageForTab(c.tab), c.page) << c.tab;
}

// Position counts as well as text: "Main.php" is purple at index 2 but black at index 0, so the
// index outranks the ending.
TEST(MainRules, TabTextColours) {
    // The values are laid out as 0xBBGGRR: 0x808000 has blue 80, green 80 and red 00, which is
    // teal. Read as 0xRRGGBB it would be olive. Purple is the same in both orders, so it would not
    // reveal a swap.
    constexpr unsigned black = 0, teal = 0x808000, purple = 0x800080;
    struct Case {
        int index;
        const char* tab;
        unsigned colour;
    } cases[] = {
        {0, "Projects", black}, {1, "Calc.ksp", black},   {2, "Main.php", purple},
        {3, "MainWnd", teal},   {4, "Tools.PhP", purple}, {0, "Main.php", black},
    };
    for (const Case& c : cases)
        EXPECT_EQ(mainrules::TabTextColour(c.index, c.tab), c.colour) << c.tab;
}

// The callback answers whether an id is taken, and numbers are tried from 1 upwards until it says
// no. In the last search every id of 8 characters is taken; "NewWnd" has 6, so 01 to 99 all clash
// and the first 9-character id, NewWnd100, wins.
TEST(MainRules, NewWindowIdsSkipTakenOnes) {
    EXPECT_EQ(mainrules::NewWindowId([](const std::string&) { return false; }), "NewWnd01");
    EXPECT_EQ(
        mainrules::NewWindowId([](const std::string& id) { return id == "NewWnd01" || id == "NewWnd02"; }),
        "NewWnd03");
    // Past 99 the number simply grows.
    EXPECT_EQ(mainrules::NewWindowId([](const std::string& id) { return id.size() == 8; }), "NewWnd100");
    EXPECT_EQ(mainrules::NewWindowClassText("NewWnd01"),
              "<?php\r\n\r\nclass NewWnd01 extends Win32Wnd{}\r\n?>");
}

TEST(MainRules, RenamedClassTextChangesOnlyTheDeclaration) {
    struct Case {
        const char* Text;
        const char* Renamed; // nullptr: no such class
    };
    // The rows fix what counts as the declaration: the double space after the keyword survives,
    // the longer name MainWndOld is passed over rather than matched by its start, and the name in
    // the body's comment stays.
    const Case cases[] = {
        {"<?php\r\n\r\nclass MainWnd extends Win32Wnd{\r\n\t// MainWnd\r\n}\r\n?>",
         "<?php\r\n\r\nclass Settings extends Win32Wnd{\r\n\t// MainWnd\r\n}\r\n?>"},
        {"<?php class  mainwnd\n{ }", "<?php class  Settings\n{ }"}, // letter case ignored
        {"<?php class MainWndOld {} class MainWnd {}", "<?php class MainWndOld {} class Settings {}"},
        {"<?php subclass MainWnd {}", nullptr}, // not the keyword
        {"<?php class Other {} $x = 'MainWnd';", nullptr},
        {"", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Text);
        const auto renamed = mainrules::RenamedClassText(c.Text, "MainWnd", "Settings");
        if (c.Renamed == nullptr)
            EXPECT_FALSE(renamed.has_value());
        else
            EXPECT_EQ(renamed.value_or("<none>"), c.Renamed);
    }
    EXPECT_TRUE(mainrules::NamesInQuotes("$App->Run(\"MainWnd\");", "MainWnd"));
    EXPECT_TRUE(mainrules::NamesInQuotes("$App->Wnd('MainWnd')", "MainWnd"));
    // Neither occurrence counts: the quoted one goes on with a 2, and the exact one stands in a
    // comment without quotes.
    EXPECT_FALSE(mainrules::NamesInQuotes("$App->Run(\"MainWnd2\"); // MainWnd", "MainWnd"));
}

TEST(MainRules, FindTextTakesTheLastMatchIgnoringCase) {
    EXPECT_EQ(mainrules::FindText({"Projects", "a.php", "A.PHP", "b"}, "a.Php"), 2);
    EXPECT_EQ(mainrules::FindText({"Projects"}, "nothing"), -1);
}

TEST(MainRules, ExtensionIsTheLastDotOfTheLastName) {
    EXPECT_EQ(mainrules::Extension("Main.php"), ".php");
    EXPECT_EQ(mainrules::Extension("a.b.Ksp"), ".Ksp");
    EXPECT_EQ(mainrules::Extension("MainWnd"), "");
    // A dot in a folder name is no extension of the file.
    EXPECT_EQ(mainrules::Extension("v1.2/notes"), "");
    EXPECT_EQ(mainrules::Extension("v1.2\\notes"), "");
    // The page rule has to use the same notion of an ending: ".php" belongs to the folder "v1.php"
    // here, so the tab is no source page.
    EXPECT_EQ(mainrules::PageForTab("v1.php/Wnd"), mainrules::kDesignerPage);
}

TEST(MainRules, CaptionNamesTheProjectFileWithoutItsFolder) {
    EXPECT_EQ(mainrules::ProjectCaption("/home/u/Scrivel/Calc/Calc.ksp", "Main.php"),
              "Scrivel - Project Calc.ksp - Main.php");
    EXPECT_EQ(mainrules::ProjectCaption("Calc.ksp", "Projects"), "Scrivel - Project Calc.ksp - Projects");
}

TEST(MainRules, WindowNoticeCountsWindowsWithoutId) {
    EXPECT_EQ(mainrules::WindowNotice(0, "Calc.xml"), "");
    EXPECT_EQ(mainrules::WindowNotice(1, "Calc.xml"),
              "A window in Calc.xml has no id and is not shown as a tab.");
    EXPECT_EQ(mainrules::WindowNotice(3, "Calc.xml"),
              "3 windows in Calc.xml have no id and are not shown as tabs.");
}

TEST(MainRules, UnusableIdNoticeNamesTheFirstId) {
    EXPECT_EQ(mainrules::UnusableIdNotice({}, "Windows.xml"), "");
    EXPECT_EQ(
        mainrules::UnusableIdNotice({"../Other/Main"}, "Windows.xml"),
        "The window id \"../Other/Main\" in Windows.xml is not a class name: such windows are not shown.");
    EXPECT_EQ(mainrules::UnusableIdNotice({"a b", "9x"}, "W.xml"),
              "The window id \"a b\" in W.xml is not a class name (and 1 more): such windows are not shown.");
}

TEST(MainRules, RunEndTextForEveryOutcome) {
    using mainrules::TRunEnd;
    // Going by the expected texts, the three flags are run, started and ended by itself, followed
    // by the signal number and the exit code. The first unmet flag decides the text. The last row
    // adds one more flag to the signal 9 row, and being stopped then takes precedence over the
    // signal.
    struct Case {
        TRunEnd end;
        const char* text;
    } cases[] = {
        {{false, true, true, 0, 0}, "The program was not run."},
        {{true, false, false, 0, 0}, "The program could not be started."},
        {{true, true, false, 9, 0}, "The program was ended by signal 9."},
        {{true, true, true, 0, 3}, "The program has ended with exit code 3."},
        {{true, true, true, 0, -1}, "The program has ended with exit code -1."},
        {{true, true, true, 0, 0}, "The program has ended."},
        {{true, true, false, 9, 0, true}, "The program was stopped."},
    };
    for (const Case& c : cases)
        EXPECT_EQ(mainrules::RunEndText(c.end), c.text);
}

TEST(MainRules, DiagCountTextNamesWhatThereIs) {
    EXPECT_EQ(mainrules::DiagCountText(0, 0), "");
    EXPECT_EQ(mainrules::DiagCountText(1, 0), "1 error");
    EXPECT_EQ(mainrules::DiagCountText(0, 3), "3 warnings");
    // Each count picks its own singular or plural, and the comma appears only when both parts are
    // there.
    EXPECT_EQ(mainrules::DiagCountText(2, 1), "2 errors, 1 warning");
}

TEST(MainRules, LeftOutTextCountsAndNamesTheFirstNote) {
    EXPECT_EQ(mainrules::LeftOutText({}), "");
    EXPECT_EQ(mainrules::LeftOutText({"a: link"}), "1 entry left out of the package. a: link");
    EXPECT_EQ(mainrules::LeftOutText({"a: link", "b: pipe"}), "2 entries left out of the package. a: link");
}

} // namespace
