// F1's look-up: a word of the code leads to the reference's entry for it (a table row first, then a
// heading, then a mention as code; never inside an example), else to the library method's comment,
// else to the PHP function's signature; the word at the caret is the identifier there.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "ide/codenav/HelpIndex.h"

using ::testing::HasSubstr;

namespace {

const char* const kReference = "# Reference\n"                               // 0
                               "\n"                                          // 1
                               "Call `Rem($text)`, see `Calc.log`.\n"        // 2
                               "\n"                                          // 3
                               "| function | what |\n"                       // 4
                               "|---|---|\n"                                 // 5
                               "| `Rem($text)` | writes to the log |\n"      // 6
                               "| `w`, `h` | width and height |\n"           // 7
                               "\n"                                          // 8
                               "```php Main.php\n"                           // 9
                               "<?php Type('x'); ?>\n"                       // 10
                               "```\n"                                       // 11
                               "### `onClick`\n"                             // 12
                               "Then `Type($text)` and `$this->Close()`.\n"; // 13

const char* const kLibrary = "<?php\n"
                             "class Win32Ctl extends Win32CtlBones\n"
                             "{\n"
                             "    /**\n"
                             "     * Shows the control again.\n"
                             "     * @param bool $visible\n"
                             "     */\n"
                             "    public function Show(bool $visible = true): void\n"
                             "    {\n"
                             "    }\n"
                             "}\n";

TEST(HelpIndex, EachWordLeadsToItsEntry) {
    const THelpIndex index(kReference, {{"KMWin32.php", kLibrary}},
                           "str_replace\tstr_replace(array|string $search, ...): string|array\n");
    struct Case {
        const char* Word;
        int Line; // -1: not in the reference
    };
    const Case cases[] = {
        {"Rem", 6},      // the table row, not the earlier prose mention
        {"REM", 6},      // letter case ignored
        {"h", 7},        // the second name of a row
        {"onClick", 12}, // a heading
        {"Type", 13},    // prose, not the example above it
        {"Close", 13},   // written as $this->Close()
        {"Re", -1},      // a part of a name is not the name
        {"Calc", -1},    // nor a file name
        {"Show", -1},    {"str_replace", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Word);
        const THelpEntry e = index.Find(c.Word);
        if (c.Line >= 0) {
            EXPECT_EQ(e.Kind, THelpEntry::TKind::Reference);
            EXPECT_EQ(e.Line, c.Line);
        } else {
            EXPECT_NE(e.Kind, THelpEntry::TKind::Reference);
        }
    }
    const THelpEntry show = index.Find("show");
    ASSERT_EQ(show.Kind, THelpEntry::TKind::Page);
    EXPECT_THAT(show.Page, HasSubstr("## Win32Ctl::Show(bool $visible = true): void"));
    EXPECT_THAT(show.Page, HasSubstr("Shows the control again."));
    EXPECT_THAT(show.Page, HasSubstr("KMWin32.php"));
    const THelpEntry php = index.Find("Str_Replace");
    ASSERT_EQ(php.Kind, THelpEntry::TKind::Page);
    EXPECT_THAT(php.Page, HasSubstr("str_replace(array|string $search, ...): string|array"));
    EXPECT_THAT(php.Page, HasSubstr("https://www.php.net/function.str_replace"));
    EXPECT_EQ(index.Find("nothing").Kind, THelpEntry::TKind::None);
    EXPECT_EQ(index.Find("").Kind, THelpEntry::TKind::None);
}

TEST(HelpIndex, LinksLeadToTheirHeadings) {
    const THelpIndex index("# Top\n## Native classes and global objects\n### `onClick`, again!\n", {}, "");
    EXPECT_EQ(index.HeadingLine("top"), 0);
    EXPECT_EQ(index.HeadingLine("native-classes-and-global-objects"), 1);
    EXPECT_EQ(index.HeadingLine("onclick-again"), 2);
    EXPECT_EQ(index.HeadingLine("nothing"), -1);
}

TEST(HelpIndex, TheWordAtTheCaret) {
    const std::u32string line = U"\t$w->Hide(); // é_ok";
    const std::pair<int, const char*> cases[] = {
        {0, ""},      // on the tab
        {1, "w"},     // on the $ of $w
        {2, "w"},     // on w
        {3, "w"},     // just after it
        {5, "Hide"},  // on H
        {8, "Hide"},  // on e
        {9, "Hide"},  // on ( just after it
        {10, ""},     // on )
        {16, "é_ok"}, // letters beyond ASCII are part of a name
        {99, "é_ok"}, // past the end of the line: the last word, when it ends the line
        {-1, ""},
    };
    for (const auto& [column, word] : cases) {
        SCOPED_TRACE(column);
        EXPECT_EQ(WordAt(line, column), word);
    }
}

} // namespace
