// Display cells: tabs reach to the next tab stop, wide characters take two cells, the caret's moves
// between rows keep its place on the screen; block indent in a file indented with tabs uses tabs.

#include "EditorFixture.h"

#include "editor/core/AECmd.h"
#include "editor/core/DisplayCells.h"

namespace {

TEST(DisplayCells, CharacterWidths) {
    struct Case {
        char32_t c;
        int cells;
    } const cases[] = {
        {U'a', 1},    {0xE9, 1},    {0x0416, 1},  {0x4E2D, 2}, {0x3042, 2}, {0xAC00, 2}, {0xFF21, 2},
        {0x1F600, 2}, {0x1F680, 2}, {0x20BB7, 2}, {0x2603, 1}, {0xFF61, 1}, {0xDC80, 1},
    };
    for (const Case& k : cases)
        EXPECT_EQ(CharCells(k.c), k.cells) << std::hex << static_cast<unsigned>(k.c);
}

TEST(DisplayCells, ColumnsToCellsAndBack) {
    // "\tab\t中x" with tab width 4: tab 0-3, a 4, b 5, tab 6-7, 中 8-9, x 10, end 11.
    const TCompactString row = T("\tab\t中x");
    const int cellOf[] = {0, 4, 5, 6, 8, 10, 11, 12, 13}; // past the end: one cell per column
    for (int col = 0; col < 9; ++col)
        EXPECT_EQ(ColToCell(row, col, 4), cellOf[col]) << col;
    struct Back {
        double cell;
        int col;
    } const back[] = {
        {0.0, 0}, {1.9, 0}, {2.0, 1}, {3.9, 1},  {4.4, 1},  {4.6, 2},  {6.9, 3},
        {7.0, 4}, {8.9, 4}, {9.0, 5}, {10.6, 6}, {11.0, 6}, {13.4, 8}, {-1.0, 0},
    };
    for (const Back& b : back)
        EXPECT_EQ(CellToCol(row, b.cell, 4), b.col) << b.cell;
    // Tab stops count from the row's start: a tab after three characters takes one cell.
    EXPECT_EQ(ColToCell(T("abc\tx"), 4, 4), 4);
    EXPECT_EQ(ColToCell(T("abcd\tx"), 5, 4), 8);
    EXPECT_EQ(ColToCell(T("\t"), 1, 0), 1); // no tab width: one cell
}

class CellsEditorTest : public EditorTest {
protected:
    // The text as a file holds it: tabs stay tabs.
    void SetExact(const std::string& s) { ed.Lines().LoadFromBytes(s, false); }
};

TEST_F(CellsEditorTest, UpAndDownKeepTheCaretsPlaceOnTheScreen) {
    SetExact("abcdef\n\tx\n中文字\nabcdef");
    Caret(5, 0);
    Run({ecDown});
    EXPECT_EQ(CaretPos(), (TCellPos{2, 1})); // cell 5: after the x that follows the tab's 4 cells
    Run({ecDown});
    EXPECT_EQ(CaretPos(), (TCellPos{3, 2})); // cell 5 lies in the third ideograph's right half
    Run({ecDown});
    EXPECT_EQ(CaretPos(), (TCellPos{6, 3}));
    Run({ecUp, ecUp});
    EXPECT_EQ(CaretPos(), (TCellPos{3, 1})); // cell 6: one column into the free space past "\tx"
}

TEST_F(CellsEditorTest, CaretScrollsIntoViewByCells) {
    ed.SetVisibleArea(10, 25);
    SetExact("\t\t\tabc");
    Run({ecLineEnd}); // column 6, cell 15
    EXPECT_EQ(ed.CellOfCol(ed.CaretX(), ed.CaretY()), 15);
    EXPECT_GE(ed.LeftCol(), 15 - 10);
    EXPECT_LE(ed.LeftCol(), 15);
}

TEST_F(CellsEditorTest, BlockIndentUsesTabsInATabIndentedFile) {
    struct Case {
        const char* name;
        bool tabChar;
        int command;
        const char* before;
        const char* after;
    } const cases[] = {
        {"tabs: indent", true, ecBlockIndent, "\tone\ntwo\nthree", "\t\tone\n\ttwo\nthree"},
        {"tabs: unindent", true, ecBlockUnindent, "\t\tone\n  two\nthree", "\tone\ntwo\nthree"},
        {"spaces: indent", false, ecBlockIndent, "one\ntwo\nthree", "    one\n    two\nthree"},
        {"spaces: unindent", false, ecBlockUnindent, "      one\n  two\nthree", "  one\ntwo\nthree"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ed.Options.TabChar = c.tabChar;
        SetExact(c.before);
        Caret(0, 0);
        Run({ecSelDown, ecSelDown}); // lines 0 and 1 (the selection ends at the start of line 2)
        Run({c.command});
        EXPECT_EQ(Text(), c.after);
        ed.Undo();
        EXPECT_EQ(Text(), c.before);
        ed.Redo();
        EXPECT_EQ(Text(), c.after);
        EXPECT_TRUE(ed.CheckConsistency());
    }
}

} // namespace
