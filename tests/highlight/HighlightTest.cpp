// The highlighter's scanning rules: the kinds it gives characters of HTML with PHP, script and style
// blocks, of CSS files and of JavaScript files; its word lists and its choice of mode by file name.

#include "HighlightKit.h"

#include <gtest/gtest.h>

#include <cctype>
#include <random>
#include <stdexcept>

namespace {

struct TCase {
    const char* name;
    THighlightMode mode;
    const char* text;     // UTF-8, lines cut at '\n'
    const char* expected; // one digit per character, '\n' between lines; spaces only for reading
};

std::string WithoutSpaces(std::string_view s) {
    std::string r;
    for (char c : s) {
        if (c != ' ') {
            r.push_back(c);
        }
    }
    return r;
}

// The table's texts are decoded with DecodeUtf8: the invalid byte 0x80 becomes the raw-byte code
// point U+DC80, as a byte of a file that is not UTF-8 does in the editor.
#define RAW80 "\x80"

const TCase kCases[] = {
    // The PHP block of an HTML file: delimiters and echo teal, the variable purple, the rest green.
    {"php block", THighlightMode::Html, "<?php echo $x; ?>", "66666 1 6666 1 22 1 1 66"},
    {"php block comment over lines", THighlightMode::Html, "<?php /* a\nb\n*/ $y ?>",
     "66666 1 33 3 3\n3\n33 1 22 1 66"},
    {"tag with quoted attribute", THighlightMode::Html, "<b class=\"x\">", "66 2 22222 1 555 6"},
    {"unknown tag", THighlightMode::Html, "<foo>", "1 000 1"},
    {"php number and word with digit", THighlightMode::Html, "<?php $a = 12; str2 ?>",
     "66666 1 22 1 1 1 44 1 1 0000 1 66"},
    {"css declaration", THighlightMode::Css, "color: #FF0000;", "66666 1 1 4444444 1"},
    // PHP details.
    {"php words ignore case, strings keep ?>", THighlightMode::Html, "<?PHP ECHO \"?>\\\"\" ?>",
     "66666 1 6666 1 555555 1 66"},
    {"php line comments", THighlightMode::Html, "<?php # a\nx // b\n?>", "66666 1 333\n0 1 3333\n66"},
    {"block comment end does not reopen", THighlightMode::Html, "<?php /* a */* 2 ?>",
     "66666 1 3333333 1 1 4 1 66"},
    {"php numbers", THighlightMode::Html, "<?php f(0x1F,1.5)+3 ?>", "66666 1 0 1 4444 1 444 1 1 4 1 66"},
    {"short open tags", THighlightMode::Html, "<? echo 1 ?><?= $v ?>", "66 1 6666 1 4 1 66 66 1 1 22 1 66"},
    // Text after an inline PHP block is ordinary text, not attributes of a tag.
    {"text after inline php", THighlightMode::Html, "<p>Hi <?php echo 1; ?> there</p>",
     "666 00 1 66666 1 6666 1 4 1 1 66 1 00000 6666"},
    {"php inside quoted attribute, quote protects >", THighlightMode::Html,
     "<a title=\"x>y\" href=\"<?php echo $u ?>\">",
     "66 2 22222 1 55555 9 2222 1 5 66666 1 6666 1 22 1 66 5 6"},
    {"unquoted attribute value", THighlightMode::Html, "<td width=50 nowrap>", "666 2 22222 1 99 9 222222 6"},
    {"html comment", THighlightMode::Html, "a <!-- b --> c", "0 1 3333 333 333 1 0"},
    {"html comment over lines", THighlightMode::Html, "<!-- <b>\n-->x", "3333 3333\n333 0"},
    {"closing tag and br", THighlightMode::Html, "</B><br>", "6666 6666"},
    // Script blocks: JavaScript words, strings, line comments, numbers; the end tag ends them.
    {"script block", THighlightMode::Html,
     "<script>\nif (a < 10) x = 'y\\'z'; // note\n</script> a > b\nx = 1",
     "66666666\n"
     "66 1 1 0 1 1 1 44 1 1 0 1 1 1 555555 1 1 33 33333\n"
     "666666666 1 0 1 6 1 0\n"
     "0 1 1 1 0"},
    {"script tag name over a line end", THighlightMode::Html, "<script\nsrc=\"a.js\">\nvar",
     "6666666\n222 1 555555 6\n666"},
    {"script in html comment", THighlightMode::Html, "<script><!--\nvar s;\n//--></script>",
     "66666666 3333\n666 1 0 1\n33 333 666666666"},
    // Style blocks are coloured as CSS inside an HTML comment.
    {"style block in comment", THighlightMode::Html, "<style><!--\nb { color: red }\n--></style>",
     "6666666 3333\n6 1 1 1 66666 1 1 666 1 1\n111 66666666"},
    {"css numbers and words", THighlightMode::Css, "p.x { margin: 10px 0; font-family: sans-serif }",
     "6 1 0 1 1 1 666666 1 1 4444 1 4 1 1 66666666666 1 1 6666666666 1 1"},
    // JavaScript files.
    {"javascript file", THighlightMode::Js, "var n = 0x1F; alert(\"hi\"); // x",
     "666 1 0 1 1 1 4444 1 1 66666 1 5555 1 1 1 33 33"},
    {"javascript words ignore case", THighlightMode::Js, "Document.GETELEMENTBYID(i)",
     "66666666 1 66666666666666 1 0 1"},
    // Characters outside ASCII: letters belong to words and variables, other code points and raw
    // bytes of files that are not UTF-8 are symbols, the markers U+00B7 and U+00AC are blank.
    {"letters outside ascii", THighlightMode::Html, "<?php $größe = \"ä\"; échoue ?>",
     "66666 1 222222 1 1 1 555 1 1 000000 1 66"},
    {"symbols and raw bytes", THighlightMode::Html, "<?php $a" RAW80 "b ×— ·¬ ?>",
     "66666 1 22 1 0 1 1 1 1 0 0 1 66"},
    {"html text outside ascii", THighlightMode::Html, "Привет, 世界", "000000 1 1 00"},
};

class HighlightCaseTest : public ::testing::TestWithParam<TCase> {};

TEST_P(HighlightCaseTest, GivesTheKindsOfEveryCharacter) {
    const TCase& c = GetParam();
    TVectorDocument doc;
    doc.Lines = SplitLines(c.text);
    TPHPHighLight hl(doc, c.mode);
    EXPECT_EQ(HighlightAll(hl, doc), WithoutSpaces(c.expected)) << c.text;
}

INSTANTIATE_TEST_SUITE_P(Cases, HighlightCaseTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<TCase>& info) {
                             std::string name;
                             for (const char* p = info.param.name; *p; ++p) {
                                 name.push_back(std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_');
                             }
                             return name;
                         });

TEST(HighlightScanTest, PassingOverRunsGivesTheSameAsCharacterByCharacter) {
    // Random lines from pieces that matter to the rules, scanned from random start states.
    const char32_t raw[] = {0xDC80, 0};
    const std::u32string pieces[] = {
        U"/*",   U"*/",       U"\"",        U"'",         U"\\",       U"<?php", U"<?PhP", U"?>",
        U"<?",   U"<script>", U"</script>", U"<style>",   U"</style>", U"<!--",  U"-->",   U"<b ",
        U"<",    U">",        U"=",         U" ",         U"x",        U"$a",    U"12",    U"#f0",
        U"echo", U"var",      U"color",     U"font-size", U"//",       U"#",     U"é",     raw,
        U"·",    U"abc_9",    U"/",         U"*",         U"-",        U"p",     U"hp",    U"?",
    };
    TVectorDocument doc;
    const TPHPHighLight hl(doc);
    std::mt19937 rng(3);
    for (int i = 0; i < 20000; ++i) {
        std::u32string line;
        for (unsigned n = rng() % 12; n > 0; --n) {
            line += pieces[rng() % std::size(pieces)];
        }
        TScanState start;
        std::uint8_t* flags = &start.InBlockComment;
        for (int f = 0; f < 10; ++f) {
            flags[f] = rng() % 2;
        }
        start.InAttrValue = "\0\"'"[rng() % 3];
        start.ScriptWord = 0;
        TScanState fast = start;
        TScanState slow = start;
        std::vector<std::uint8_t> fastKinds(line.size(), 0xFF);
        std::vector<std::uint8_t> slowKinds(line.size(), 0xEE);
        hl.ScanLine(line, fast, fastKinds.data());
        hl.ScanLineCharByChar(line, slow, slowKinds.data());
        ASSERT_EQ(fastKinds, slowKinds) << textcodec::EncodeUtf8(line);
        ASSERT_EQ(fast, slow) << textcodec::EncodeUtf8(line);
        TScanState statesOnly = start;
        hl.ScanLine(line, statesOnly, nullptr);
        ASSERT_EQ(statesOnly, slow) << textcodec::EncodeUtf8(line);
    }
}

TEST(HighlightModesTest, SetModeChangesTheInitialState) {
    TVectorDocument doc;
    doc.Lines = SplitLines("color: red; var x");
    TPHPHighLight hl(doc);
    EXPECT_EQ(hl.InitialState(), (TScanState{0, 0, 0, 0, 1, 0, 0, 0, 0, 0}));
    EXPECT_EQ(HighlightAll(hl, doc), WithoutSpaces("00000 1 1 000 1 1 000 1 0"));
    hl.SetCSSMode();
    EXPECT_EQ(hl.InitialState(), (TScanState{0, 0, 1, 0, 1, 0, 0, 1, 0, 0}));
    EXPECT_EQ(HighlightAll(hl, doc), WithoutSpaces("66666 1 1 666 1 1 666 1 0"));
    hl.SetJSMode();
    EXPECT_EQ(hl.InitialState(), (TScanState{0, 0, 0, 0, 1, 0, 0, 0, 1, 0}));
    EXPECT_EQ(HighlightAll(hl, doc), WithoutSpaces("00000 1 1 000 1 1 666 1 0"));
}

TEST(HighlightModesTest, ModeFollowsTheFileExtension) {
    const struct {
        const char* path;
        std::optional<THighlightMode> mode;
    } cases[] = {
        {"/p/Main.php", THighlightMode::Html}, {"a.INC", THighlightMode::Html},
        {"a.htm", THighlightMode::Html},       {"a.Html", THighlightMode::Html},
        {"a.php5", THighlightMode::Html},      {"a.PHP4", THighlightMode::Html},
        {"site.css", THighlightMode::Css},     {"lib.Js", THighlightMode::Js},
        {"notes.txt", std::nullopt},           {"Makefile", std::nullopt},
        {"dir.php/README", std::nullopt},      {"a.php.bak", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(HighlightModeForFile(c.path), c.mode) << c.path;
    }
}

TEST(WordListTest, WordsAreUpperCaseOnceAndFoundIgnoringCase) {
    const TWordList list("echo Echo\r\nprint  ECHO\nfont-family\n");
    EXPECT_EQ(list.Words(), (std::vector<std::string>{"ECHO", "FONT-FAMILY", "PRINT"}));
    EXPECT_TRUE(list.Contains(U"eChO"));
    EXPECT_TRUE(list.Contains(std::string_view("Font-Family")));
    EXPECT_FALSE(list.Contains(U"ech"));
    EXPECT_FALSE(list.Contains(U"echoo"));
    EXPECT_FALSE(list.Contains(U""));
    EXPECT_FALSE(list.Contains(U"écho"));
    EXPECT_FALSE(TWordList().Contains(U"echo"));
}

TEST(WordListTest, CompiledInListsHoldTheirKindsOfWords) {
    const struct {
        const char* resource;
        std::vector<const char*> words;
    } lists[] = {
        {"PHPWrd",
         {"<?php", "?>", "function", "true", "readonly", "strlen", "array_map", "preg_match", "json_encode",
          "Rem", "Uses"}},
        {"HTMLTags", {"A", "SCRIPT", "STYLE", "TABLE", "VIDEO", "SECTION", "H1"}},
        {"JSWrd", {"function", "Array", "document", "getElementById", "addEventListener", "onclick"}},
        {"CSSWrd", {"BODY", "font-family", "z-index", "bold", "inherit", "sans-serif", "monospace"}},
    };
    for (const auto& l : lists) {
        const TWordList list = TWordList::FromResource(l.resource);
        for (const char* w : l.words) {
            EXPECT_TRUE(list.Contains(std::string_view(w))) << l.resource << ": " << w;
        }
    }
    EXPECT_THROW(TWordList::FromResource("NoSuchWords"), std::runtime_error);
}

} // namespace
