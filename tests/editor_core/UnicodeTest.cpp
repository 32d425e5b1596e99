// The editor core on Unicode text: typing any code point, one cell each; word moves and case over
// letters of any script; macros with such characters; files that come back byte for byte after an
// edit elsewhere; lines taken as they are; the compact colour storage.

#include "EditorFixture.h"

#include "editor/core/TextCodec.h"

#include <string>
#include <vector>

TEST_F(EditorTest, TypesAnyCodePointOneCellEach) {
    SetText("ab");
    Caret(1, 0);
    Type("üß€中😀");
    EXPECT_EQ(Text(), "aüß€中😀b");
    EXPECT_EQ(CaretPos(), (TCellPos{6, 0}));
    EXPECT_EQ(ed.Lines().RowLength(0), 7);
    // Raw bytes, surrogate halves and control characters are never typed.
    for (char32_t c :
         {char32_t{0xDC41}, char32_t{0xD83D}, char32_t{0xDE00}, char32_t{0x1B}, char32_t{0x110000}})
        ed.TypeChar(c);
    EXPECT_EQ(Text(), "aüß€中😀b");
    // The caret steps over whole characters; Backspace and Delete take one code point.
    Run({ecLeft, ecBackspace});
    EXPECT_EQ(Text(), "aüß€😀b");
    Run({ecDeleteChar});
    EXPECT_EQ(Text(), "aüß€b");
    Run({ecUndo, ecUndo});
    EXPECT_EQ(Text(), "aüß€中😀b");
    Run({ecToggleMode}); // overwrite mode: the character after the caret (the emoji) goes
    Type("Ж");
    EXPECT_EQ(Text(), "aüß€中Жb");
    Run({ecUndo});
    EXPECT_EQ(Text(), "aüß€中😀b");
}

TEST_F(EditorTest, WordMovesAndCaseOverLettersOfAnyScript) {
    SetText("Grüße_ПРИВЕТ мир");
    Caret(0, 0);
    Run({ecWordRight});
    EXPECT_EQ(CaretPos(), (TCellPos{13, 0}));
    Run({ecWordRight});
    EXPECT_EQ(CaretPos(), (TCellPos{16, 0}));
    Run({ecWordLeft});
    EXPECT_EQ(CaretPos(), (TCellPos{13, 0}));
    Run({ecWordLeft});
    EXPECT_EQ(CaretPos(), (TCellPos{0, 0}));
    Caret(3, 0);
    Run({ecSelectWord});
    EXPECT_EQ(Sel(), "Grüße_ПРИВЕТ");
    Run({ecToggleCase});
    EXPECT_EQ(Text(), "gRÜßE_привет мир");
    Run({ecSelectAll, ecUpperCase});
    EXPECT_EQ(Text(), "GRÜßE_ПРИВЕТ МИР");
    Run({ecUndo, ecUndo}); // the case change, then the select-all
    EXPECT_EQ(Text(), "gRÜßE_привет мир");
    Run({ecUndo});
    EXPECT_EQ(Text(), "Grüße_ПРИВЕТ мир");
    EXPECT_EQ(Sel(), "Grüße_ПРИВЕТ");
}

TEST_F(EditorTest, MacrosReplayCharactersAboveLatin1) {
    SetText("");
    Run({ecRecordMacro});
    Type("ж😀é");
    Run({ecRecordMacro, ecPlayMacro});
    EXPECT_EQ(Text(), "ж😀éж😀é");
    Run({ecUndo});
    EXPECT_EQ(Text(), "ж😀é");
}

// A file with a byte-order mark, non-breaking spaces, line and paragraph separators, a lone CR, bytes
// that are not UTF-8, a NUL and a tab: opened, edited in one place, saved, it differs from the file
// only by that edit; undone, it is the file again; redone, the edit again.
TEST_F(EditorTest, FilesComeBackByteForByteAroundAnEdit) {
    const std::string lines[] = {
        "\xEF\xBB\xBF<?php",
        "$a = \"Gr\xC3\xBC\xC3\x9F"
        "e\xC2\xA0\xE2\x80\xA8x\xE2\x80\xA9\";",
        "lone\rCR, \xFF\xFE not UTF-8, cut \xE2\x82",
        std::string("\ttab\0nul", 8),
        "last",
    };
    for (const std::string brk : {"\r\n", "\n"}) {
        for (const bool finalBreak : {true, false}) {
            SCOPED_TRACE(testing::Message()
                         << (brk == "\n" ? "LF" : "CR LF") << (finalBreak ? ", final break" : ""));
            auto file = [&](const std::string& line3, const std::string& line4) {
                std::string f;
                for (int i = 0; i < 5; ++i)
                    f += (i == 3 ? line3 : i == 4 ? line4 : lines[i]) + (i < 4 || finalBreak ? brk : "");
                return f;
            };
            const std::string original = file(lines[3], lines[4]);
            ed.Lines().LoadFromBytes(original, false);
            ASSERT_EQ(ed.Lines().Count(), 5);
            EXPECT_EQ(ed.Lines().SaveToBytes(), original); // unedited
            Caret(4, 3);                                   // after "\ttab"
            Type("Ж");
            const std::string edited = file(std::string("\ttab\xD0\x96\0nul", 10), lines[4]);
            EXPECT_EQ(ed.Lines().SaveToBytes(), edited);
            Run({ecUndo});
            EXPECT_EQ(ed.Lines().SaveToBytes(), original);
            Run({ecRedo});
            EXPECT_EQ(ed.Lines().SaveToBytes(), edited);
            // A line break typed into the file is the file's own.
            Caret(2, 4);
            Run({ecLineBreak});
            EXPECT_EQ(ed.Lines().SaveToBytes(),
                      file(std::string("\ttab\xD0\x96\0nul", 10), "la" + brk + "st"));
        }
    }
}

TEST_F(EditorTest, ACrFileKeepsItsLoneBytes) {
    const std::string file = "one\r\xC3\xA9t\xE9\rthree\x85\r";
    ed.Lines().LoadFromBytes(file, false);
    EXPECT_EQ(ed.Lines().LineEnd(), textcodec::TLineEnd::Cr);
    ASSERT_EQ(ed.Lines().Count(), 3);
    EXPECT_EQ(ed.Lines().LineRef(1), U"ét\xDCE9");
    Caret(0, 2);
    Type("x");
    EXPECT_EQ(ed.Lines().SaveToBytes(), "one\r\xC3\xA9t\xE9\rxthree\x85\r");
}

TEST_F(EditorTest, SetLinesTakesLinesAsTheyAre) {
    std::vector<TCompactString> lines = {U"a\rb", U"\tc\u2028", U"", U"\0z"};
    lines[3] = TCompactString(std::u32string(U"\0z", 2));
    ed.Lines().SetLines(std::move(lines));
    ASSERT_EQ(ed.Lines().Count(), 4);
    EXPECT_EQ(ed.Lines().LineRef(0), U"a\xDC0D"
                                     U"b");         // a CR inside a line is its raw byte
    EXPECT_EQ(ed.Lines().LineRef(1), U"\tc\u2028"); // no tab expansion
    EXPECT_EQ(ed.Lines().LineRef(3).size(), 2u);    // NUL kept
    EXPECT_EQ(ed.UndoBuffer().Count(), 0);
    ed.Lines().SetFinalBreak(false);
    EXPECT_EQ(ed.Lines().SaveToBytes(), std::string("a\rb\r\n\tc\xE2\x80\xA8\r\n\r\n\0z", 16));
    // Deleting a selection across a tab and undoing puts the tab back (undo is verbatim).
    ed.SetSelection({0, 1}, {2, 1}, true);
    Run({ecDeleteSelection});
    EXPECT_EQ(ed.Lines().LineRef(1), U"\u2028");
    Run({ecUndo});
    EXPECT_EQ(ed.Lines().LineRef(1), U"\tc\u2028");
    std::u32string scratch;
    EXPECT_EQ(ed.Lines().LineU32(1, scratch), U"\tc\u2028");
    EXPECT_EQ(ed.Lines().LineU32(0, scratch), U"a\xDC0D"
                                              U"b");
}

// Colours are kept as one table index per character; the compact hook writes those indexes itself.
TEST_F(EditorTest, ColoursAreStoredAsTableIndexes) {
    SetText("ab\nxyz");
    TCharAttr keyword = ed.DefaultAttr;
    keyword.Color = 0x0000FF;
    keyword.Style = fsBold;
    ed.OnHighlightIndexes = [&](TAdvEditorCore& e, std::u32string_view text, TLineIndexAttrs& idx, int line) {
        EXPECT_EQ(text.back(), TAdvEditorCore::kEndMarker);
        ASSERT_EQ(idx.size(), text.size() + 1);
        if (line == 1)
            idx[1] = e.AttrIndex(keyword);
    };
    ed.PrepareLineAttrs(0, 0, 0, 3, -1, -1, true);
    ed.PrepareLineAttrs(1, 1, 0, 4, -1, -1, true);
    EXPECT_TRUE(ed.Lines().Paragraph(0).Attrs.empty()); // nothing but the default: no storage
    EXPECT_EQ(ed.Lines().Paragraph(1).Attrs.size(), 5u);
    EXPECT_EQ(ed.CharAttr(1, 1), keyword);
    EXPECT_EQ(ed.CharAttr(1, 0), ed.DefaultAttr);

    // Through the classic hook: more distinct colours than the table holds make it start over, and
    // the colours drawn are still the ones the hook gave.
    ed.OnHighlightIndexes = nullptr;
    std::string many;
    for (int i = 0; i < 300; ++i)
        many += "x\n";
    SetText(many);
    ed.OnHighlight = [](TAdvEditorCore&, std::u32string_view, TLineAttrs& attrs, const TSelAttrs&, int line) {
        attrs[0].Color = static_cast<std::uint32_t>(line + 1);
    };
    for (int line = 0; line < 300; ++line) {
        ed.PrepareLineAttrs(line, line, 0, 2, -1, -1, true);
        ASSERT_EQ(ed.CharAttr(line, 0).Color, static_cast<std::uint32_t>(line + 1));
    }
    EXPECT_TRUE(ed.Lines().NeedsHighlight(0)); // stale after the table started over
    ed.PrepareLineAttrs(0, 0, 0, 2, -1, -1, true);
    EXPECT_EQ(ed.CharAttr(0, 0).Color, 1u);
}
