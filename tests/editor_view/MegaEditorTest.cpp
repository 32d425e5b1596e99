// The IDE's editor wrapper: opening and saving files byte for byte (line breaks, final line break,
// bytes that are not UTF-8), the highlighter picked by extension and kept in step with every edit,
// read-only mode, going to a line, and the gutter's line numbers.

#include "editor/MegaEditor.h"

#include "kit/QtApp.h"
#include "kit/TempDir.h"

#include <QImage>
#include <QTest>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

void WriteAll(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

// A document of one line, for a reference highlighter.
class TOneLine : public ISyntaxDocument {
public:
    explicit TOneLine(const std::string& utf8) : line_(TCompactString::FromUtf8(utf8).View().ToU32()) {}
    int LineCount() const override { return 1; }
    std::u32string_view Line(int) const override { return line_; }

private:
    std::u32string line_;
};

// The text colours line i is painted in, as the editor computes them for painting.
std::vector<TColor> Colours(TMegaEditor& ed, int i) {
    TAdvLines& lines = ed.Lines();
    const int len = lines.LineLength(i);
    ed.Core().PrepareLineAttrs(i, lines.FirstRow(i), 0, len + 1, 0, len, true);
    std::vector<TColor> colours;
    for (int c = 0; c < len; ++c)
        colours.push_back(ed.Core().CharAttr(i, c).Color);
    return colours;
}

class MegaEditorTest : public ::testing::Test {
protected:
    void SetUp() override {
        kit::QtApp();
        ed = std::make_unique<TMegaEditor>();
        ed->ApplyLook();
        ed->resize(800, 400);
        ed->show();
        QCoreApplication::processEvents();
    }
    std::string Path(const std::string& name) const { return dir.Path() + name; }
    std::string Line(int i) const { return ed->Lines().Get(i).ToUtf8(); }

    kit::TTempDir dir;
    std::unique_ptr<TMegaEditor> ed;
};

// ---- Opening and saving ---------------------------------------------------------------------------

struct FileCase {
    const char* name;
    const char* file;  // the file's name (its extension picks the highlighter)
    std::string bytes; // the file as it is on disk
    std::string typed; // typed at the end of the text before saving ("" : saved unedited)
    std::string saved; // the file after SaveFile
    bool highlighted;  // whether the file gets a highlighter
};

TEST_F(MegaEditorTest, FilesComeBackAsTheyWereExceptForTheEdits) {
    const FileCase cases[] = {
        // The file's own final line break is kept (a mended fault: dropping it changed every file).
        {"final CR LF kept", "a.php", "<?php\r\necho 1;\r\n", "", "<?php\r\necho 1;\r\n", true},
        {"no final break", "a.php", "<?php\r\necho 1;", "", "<?php\r\necho 1;", true},
        // The file's own line break is kept (LF files are not turned into CR LF files).
        {"LF file", "a.php", "a\nb\n", "", "a\nb\n", true},
        {"LF file edited", "a.php", "a\nb\n", "x", "a\nbx\n", true},
        {"CR file", "a.inc", "a\rb", "", "a\rb", true},
        // Tabs stay tabs (a mended fault: opening a file turned every tab into spaces).
        {"tabs kept", "a.php", "\tx\ty\r\n", "", "\tx\ty\r\n", true},
        {"tabs kept when edited", "a.php", "\tx\ty\r\n", "z", "\tx\tyz\r\n", true},
        // Bytes that are not UTF-8, NUL and a lone CR in a CR LF file survive.
        {"invalid UTF-8", "a.php", "caf\xe9 \xff\xfe\xc3\r\nok", "", "caf\xe9 \xff\xfe\xc3\r\nok", true},
        {"NUL and lone CR", "a.txt", std::string("a\0b\rc\r\nd", 8), "", std::string("a\0b\rc\r\nd", 8),
         false},
        {"UTF-8 typed", "a.js", "var s;\n", "\xc3\xbc\xe4\xb8\xad", "var s;\xc3\xbc\xe4\xb8\xad\n", true},
        // A new (empty) file gets CR LF line breaks.
        {"new file", "new.php", "", "a\nb", "a\r\nb", true},
        {"css", "s.CSS", "p { color: red }", "", "p { color: red }", true},
        {"text file", "notes.txt", "plain", "", "plain", false},
    };
    for (const FileCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = Path(c.file);
        WriteAll(path, c.bytes);
        ed->OpenFile(path);
        EXPECT_EQ(ed->FileName(), path);
        EXPECT_EQ(ed->Highlighter() != nullptr, c.highlighted);
        EXPECT_FALSE(ed->Modified());
        if (!c.typed.empty()) {
            const int last = ed->Lines().TotalRows() - 1;
            ed->SetCaret(ed->Lines().RowLength(last), last);
            ed->InsertText(TCompactString::FromUtf8(c.typed));
            EXPECT_TRUE(ed->Modified());
        }
        std::string written;
        ed->SaveFile(&written);
        EXPECT_EQ(ReadAll(path), c.saved);
        EXPECT_EQ(written, c.saved);
        EXPECT_FALSE(ed->Modified());
    }
}

TEST_F(MegaEditorTest, ExtensionPicksTheHighlighterMode) {
    // One text read three ways: "var" is a JavaScript word, "color" a CSS word, "<b>" an HTML tag.
    const std::string text = "<b> var color = 1; // c";
    const std::pair<const char*, int> cases[] = {
        {"x.php", 0}, {"x.INC", 0}, {"x.htm", 0},  {"x.Html", 0},    {"x.php5", 0},  {"x.php4", 0},
        {"x.css", 1}, {"x.Js", 2},  {"x.txt", -1}, {"Makefile", -1}, {"x.phpx", -1},
    };
    const THighlightMode modes[] = {THighlightMode::Html, THighlightMode::Css, THighlightMode::Js};
    for (const auto& [name, mode] : cases) {
        SCOPED_TRACE(name);
        WriteAll(Path(name), text);
        ed->OpenFile(Path(name));
        std::vector<TColor> expected(text.size(), ed->FontColor());
        if (mode >= 0) {
            TOneLine doc(text);
            TPHPHighLight reference(doc, modes[mode]);
            std::vector<std::uint8_t> kinds;
            reference.HighlightLine(0, kinds);
            for (std::size_t i = 0; i < kinds.size(); ++i)
                expected[i] = ed->KindColor(kinds[i]);
        }
        EXPECT_EQ(Colours(*ed, 0), expected);
    }
}

TEST_F(MegaEditorTest, AnyBytesSurviveOpeningAndSaving) {
    // Random bytes: invalid and cut-off UTF-8, NUL, CR, LF and TAB in every mix, plus valid
    // multi-byte characters.
    std::mt19937 rng(11);
    const std::string pieces[] = {"\r\n",
                                  "\n",
                                  "\r",
                                  std::string(1, '\0'),
                                  "\xc3\xa9",
                                  "\xe4\xb8\xad",
                                  "\xf0\x9f\x98\x80",
                                  "\xc3",
                                  "\xed\xa0\x80",
                                  "\xf4\x90\x80\x80",
                                  "a",
                                  "\t",
                                  " "};
    const std::string path = Path("random.php");
    for (int round = 0; round < 200; ++round) {
        std::string bytes;
        const int n = static_cast<int>(rng() % 40);
        for (int i = 0; i < n; ++i) {
            if (rng() % 3 == 0)
                bytes += static_cast<char>(rng() % 256);
            else
                bytes += pieces[rng() % std::size(pieces)];
        }
        WriteAll(path, bytes);
        ed->OpenFile(path);
        ASSERT_EQ(ed->FileBytes(), bytes) << "round " << round;
        if (round % 10 == 0) { // through the disk too
            ed->SetModified(true);
            ed->SaveFile();
            ASSERT_EQ(ReadAll(path), bytes) << "round " << round;
        }
    }
}

// Real key presses on a file with tabs (one inside a string), CR LF and bytes that are not UTF-8: typing
// and taking it back leaves the bytes as they were; one typed character changes only itself.
TEST_F(MegaEditorTest, TypingKeepsTheFilesOtherBytes) {
    const std::string file = "<?php\r\n\tif ($a) {\r\n\t\techo \"a\tb\";\r\n\t}\r\n// caf\xe9\r\n";
    const std::string path = Path("tabs.php");
    ed->setFocus();
    struct KeyCase {
        const char* name;
        std::vector<Qt::Key> keys;
        std::string saved;
    };
    const KeyCase cases[] = {
        {"x then backspace", {Qt::Key_X, Qt::Key_Backspace}, file},
        {"one character",
         {Qt::Key_X},
         "<?php\r\n\tif ($a) {\r\n\t\techo \"a\tb\";x\r\n\t}\r\n// caf\xe9\r\n"},
        {"enter in a tab file",
         {Qt::Key_Return, Qt::Key_X},
         "<?php\r\n\tif ($a) {\r\n\t\techo \"a\tb\";\r\n\t\tx\r\n\t}\r\n// caf\xe9\r\n"},
        {"tab key in a tab file",
         {Qt::Key_Tab},
         "<?php\r\n\tif ($a) {\r\n\t\techo \"a\tb\";\t\r\n\t}\r\n// caf\xe9\r\n"},
    };
    for (const KeyCase& c : cases) {
        SCOPED_TRACE(c.name);
        WriteAll(path, file);
        ed->OpenFile(path);
        ed->SetCaret(ed->Lines().LineLength(2), 2); // after the echo line's ';'
        for (Qt::Key k : c.keys)
            QTest::keyClick(ed.get(), k);
        ed->SaveFile();
        EXPECT_EQ(ReadAll(path), c.saved);
    }
}

TEST_F(MegaEditorTest, TabKeyIndentsWithWhatTheFileUses) {
    const std::pair<std::string, std::string> cases[] = {
        {"", "    "},                                     // a new file: spaces
        {"a\r\n  b\r\n", "    a\r\n  b\r\n"},             // indented with spaces
        {"a\r\n\tb\r\n\tc\r\n", "\ta\r\n\tb\r\n\tc\r\n"}, // indented with tabs
    };
    ed->setFocus();
    for (const auto& [file, saved] : cases) {
        SCOPED_TRACE(file);
        WriteAll(Path("t.php"), file);
        ed->OpenFile(Path("t.php"));
        ed->SetCaret(0, 0);
        QTest::keyClick(ed.get(), Qt::Key_Tab);
        EXPECT_EQ(ed->FileBytes(), saved);
    }
}

// Ctrl+/ comments with // where the file's language has line comments, and changes nothing elsewhere.
TEST_F(MegaEditorTest, CtrlSlashCommentsByTheFilesLanguage) {
    const std::pair<const char*, const char*> cases[] = {
        {"a.php", "\t// x = 1;"}, {"a.js", "\t// x = 1;"}, {"a.css", "\tx = 1;"}, {"a.txt", "\tx = 1;"}};
    ed->setFocus();
    for (const auto& [name, line] : cases) {
        SCOPED_TRACE(name);
        WriteAll(Path(name), "\tx = 1;");
        ed->OpenFile(Path(name));
        QTest::keyClick(ed.get(), Qt::Key_Slash, Qt::ControlModifier);
        EXPECT_EQ(ed->FileBytes(), line);
    }
}

TEST_F(MegaEditorTest, MissingFileLeavesNothingOpenAndSavingWithoutAFileWritesNothing) {
    WriteAll(Path("a.php"), "<?php ?>");
    ed->OpenFile(Path("a.php"));
    EXPECT_THROW(ed->OpenFile(Path("gone.php")), EFileError);
    EXPECT_EQ(ed->FileName(), "");
    EXPECT_EQ(ed->Highlighter(), nullptr);
    EXPECT_EQ(ed->Lines().Count(), 0);
    EXPECT_THROW(ed->OpenFile(dir.Dir()), EFileError); // a folder
    ed->InsertText(TCompactString::FromUtf8("text"));
    ed->SaveFile();
    EXPECT_FALSE(std::filesystem::exists(Path("gone.php")));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Dir()), {}), 1);
}

TEST_F(MegaEditorTest, AFailedSaveKeepsTheFileAndTheText) {
    const std::string path = Path("a.php");
    WriteAll(path, "<?php\r\n?>");
    ed->OpenFile(path);
    ed->InsertText(TCompactString::FromUtf8("// mine\n"));
    std::filesystem::remove(path);
    std::filesystem::create_directory(path); // a folder took the file's place
    EXPECT_THROW(ed->SaveFile(), EFileError);
    EXPECT_TRUE(ed->Modified());
    EXPECT_EQ(Line(0), "// mine");
    std::filesystem::remove(path);
    ed->SaveFile();
    EXPECT_EQ(ReadAll(path), "// mine\r\n<?php\r\n?>");
    // No temporary file is left behind.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Dir()), {}), 1);
}

TEST_F(MegaEditorTest, ReadOnlyRefusesEditsButMovesAndCopies) {
    WriteAll(Path("a.php"), "abc\r\ndef");
    ed->OpenFile(Path("a.php"));
    ed->SetReadOnly(true);
    ed->setFocus();
    QTest::keyClick(ed.get(), Qt::Key_X);
    QTest::keyClick(ed.get(), Qt::Key_Return);
    QTest::keyClick(ed.get(), Qt::Key_Delete);
    QTest::keyClick(ed.get(), Qt::Key_V, Qt::ControlModifier);
    ed->TypeChar(U'\u00fc');
    EXPECT_EQ(Line(0), "abc");
    EXPECT_EQ(ed->Lines().Count(), 2);
    EXPECT_FALSE(ed->Modified());
    QTest::keyClick(ed.get(), Qt::Key_Down);
    QTest::keyClick(ed.get(), Qt::Key_End, Qt::ShiftModifier);
    EXPECT_EQ(ed->CaretY(), 1);
    EXPECT_EQ(ed->Core().GetSelText().ToUtf8(), "def");
    ed->SetReadOnly(false);
    QTest::keyClick(ed.get(), Qt::Key_X);
    EXPECT_EQ(Line(1), "x");
}

TEST_F(MegaEditorTest, GoToLineLandsOnTheFirstRowOfThatLine) {
    std::string text;
    for (int i = 1; i <= 300; ++i)
        text += (i == 150 ? std::string(200, 'w') : "line " + std::to_string(i)) + "\r\n";
    WriteAll(Path("a.php"), text);
    ed->OpenFile(Path("a.php"));
    ed->GoToLine(151); // after the line that wraps into three rows
    EXPECT_EQ(ed->CaretY(), ed->Lines().FirstRow(150));
    EXPECT_EQ(ed->CaretX(), 0);
    EXPECT_GE(ed->CaretY(), ed->TopRow());
    EXPECT_LE(ed->CaretY(), ed->LastVisibleRow());
    ed->GoToLine(100000);
    EXPECT_EQ(ed->CaretY(), ed->Lines().FirstRow(ed->Lines().Count() - 1));
    ed->GoToLine(-5);
    EXPECT_EQ(ed->CaretY(), 0);
    EXPECT_EQ(ed->TopRow(), 0);
}

// ---- Gutter -------------------------------------------------------------------------------------

TEST_F(MegaEditorTest, GutterNumbersLogicalLinesAndWidensForMoreDigits) {
    // Line 2 wraps into three rows: its number stands beside its first row only.
    ed->Lines().SetTextStr(TCompactString::FromUtf8("a\r\n" + std::string(200, 'w') + "\r\nc\r\nd"));
    using L = TAdvancedEditor::TGutterLabel;
    std::vector<std::pair<int, int>> got;
    for (const L& l : ed->GutterLabels(0, 10))
        got.push_back({l.Row, l.Number});
    EXPECT_EQ(got, (std::vector<std::pair<int, int>>{{0, 1}, {1, 2}, {4, 3}, {5, 4}}));
    // From the middle of a wrapped line.
    got.clear();
    for (const L& l : ed->GutterLabels(2, 4))
        got.push_back({l.Row, l.Number});
    EXPECT_EQ(got, (std::vector<std::pair<int, int>>{{4, 3}}));

    std::string many;
    for (int i = 0; i < 999; ++i)
        many += "x\r\n";
    ed->Lines().SetTextStr(TCompactString::FromUtf8(many.substr(0, many.size() - 2)));
    const int narrow = ed->GutterWidth();
    EXPECT_GE(narrow, 20);
    EXPECT_EQ(ed->TextLeft(), narrow + 2);
    // Line 1000 needs a fourth digit: typed in, the gutter widens and the text moves right.
    ed->SetCaret(1, 998);
    ed->ExecuteCommand(ecLineBreak);
    EXPECT_EQ(ed->Lines().Count(), 1000);
    EXPECT_GT(ed->GutterWidth(), narrow);
    EXPECT_EQ(ed->TextLeft(), ed->GutterWidth() + 2);
    ed->ExecuteCommand(ecUndo);
    EXPECT_EQ(ed->GutterWidth(), narrow);

    // Without line numbers the gutter keeps the width set.
    ed->SetLineNumbers(false);
    EXPECT_EQ(ed->GutterWidth(), 20);
}

TEST_F(MegaEditorTest, GutterShowsNumbersAndBookmarks) {
    ed->Lines().SetTextStr(TCompactString::FromUtf8("one\r\ntwo\r\nthree"));
    ed->SetCaret(0, 2);
    ed->ExecuteCommand(ecToggleBookmark0 + 3);
    QImage img(ed->viewport()->size(), QImage::Format_RGB32);
    ed->viewport()->render(&img);
    // Ink of the numbers in the gutter on every text row, none on the rows below the text; the
    // bookmark's box (pale yellow) on row 2.
    auto inkInRow = [&](int row, QRgb colour, int x0, int x1) {
        int n = 0;
        for (int y = row * ed->LineHeight(); y < (row + 1) * ed->LineHeight(); ++y)
            for (int x = x0; x < x1; ++x)
                n += img.pixel(x, y) == colour ? 1 : 0;
        return n;
    };
    const QRgb silver = qRgb(0xC0, 0xC0, 0xC0);
    const int g = ed->GutterWidth();
    for (int row = 0; row < 3; ++row)
        EXPECT_LT(inkInRow(row, silver, g / 2, g - 2), (g / 2 - 2) * ed->LineHeight()) << row;
    EXPECT_EQ(inkInRow(4, silver, 0, g - 2), (g - 2) * ed->LineHeight());
    EXPECT_GT(inkInRow(2, qRgb(0xFF, 0xFF, 0x80), 0, g), 0);
    EXPECT_EQ(inkInRow(1, qRgb(0xFF, 0xFF, 0x80), 0, g), 0);
}

// ---- Incremental highlighting -------------------------------------------------------------------

// Pieces that change the scanner's state, and some that do not.
const char* const kPieces[] = {
    "/*",   "*/",  "\"",  "'",        "<?php", "?>",  "<script>", "</script>", "<style>", "</style>",
    "<!--", "-->", "<b ", ">",        "=",     " ",   "x",        "$a",        "12",      "echo",
    "//",   "#",   "\\",  "\xc3\xa9", "color", "var", "\n",       "\n\n",      "a\nb",    "<?php\n/*",
};

// The colours of every line against a scan of the final text from its top with a fresh highlighter,
// each kind in a colour of its own.
void ExpectColoursFromScratch(TMegaEditor& ed, const std::string& where) {
    TAdvLines& lines = ed.Lines();
    std::vector<std::u32string> text;
    for (int i = 0; i < lines.Count(); ++i)
        text.push_back(lines.Get(i).ToU32());
    TPHPHighLight& hl = *ed.Highlighter();
    TScanState s = hl.InitialState();
    for (int i = 0; i < lines.Count(); ++i) {
        std::vector<std::uint8_t> kinds(text[static_cast<std::size_t>(i)].size());
        hl.ScanLine(text[static_cast<std::size_t>(i)], s, kinds.data());
        std::vector<TColor> expected;
        for (std::uint8_t k : kinds)
            expected.push_back(ed.KindColor(k));
        ASSERT_EQ(Colours(ed, i), expected) << where << ", line " << i;
    }
}

TEST_F(MegaEditorTest, EditsThenPaintingGiveTheColoursOfAScanFromScratch) {
    const std::string path = Path("p.php");
    for (int k = 0; k < kCharCtxCount; ++k)
        ed->SetKindColor(k, 0x101010u * static_cast<TColor>(k + 1) + 0x000003u);
    for (unsigned seed = 1; seed <= 12; ++seed) {
        std::mt19937 rng(seed);
        std::string start;
        for (int i = 0; i < 30; ++i)
            start += std::string(kPieces[rng() % std::size(kPieces)]) + kPieces[rng() % std::size(kPieces)];
        WriteAll(path, start);
        ed->OpenFile(path);
        ASSERT_NE(ed->Highlighter(), nullptr);
        for (int step = 0; step < 120; ++step) {
            const int rows = ed->Lines().TotalRows();
            const int row = static_cast<int>(rng() % static_cast<unsigned>(std::max(rows, 1)));
            ed->SetCaret(static_cast<int>(rng() % 12), row);
            switch (rng() % 9) {
            case 0:
            case 1:
            case 2:
                ed->InsertText(TCompactString::FromUtf8(kPieces[rng() % std::size(kPieces)]));
                break;
            case 3:
                ed->ExecuteCommand(ecBackspace);
                break;
            case 4:
                ed->ExecuteCommand(ecDeleteChar);
                break;
            case 5:
                ed->ExecuteCommand(ecLineBreak);
                break;
            case 6:
                ed->ExecuteCommand(ecDeleteLine);
                break;
            case 7:
                ed->ExecuteCommand(ecUndo);
                break;
            default:
                ed->ExecuteCommand(ecRedo);
                break;
            }
            // Paint a few lines somewhere, as the screen would, so that states are remembered in
            // every order.
            const int count = ed->Lines().Count();
            const int first = static_cast<int>(rng() % static_cast<unsigned>(std::max(count, 1)));
            for (int i = first; i < std::min(count, first + 4); ++i)
                Colours(*ed, i);
            if (step % 10 == 9)
                ExpectColoursFromScratch(*ed,
                                         "seed " + std::to_string(seed) + " step " + std::to_string(step));
            if (HasFatalFailure())
                return;
        }
    }
}

} // namespace
