/*
 * Runs editing, movement, selection, macro and undo commands against the editor core and compares
 * the resulting text, caret, selection and scroll position. Two tables carry the short cases: each
 * one loads a text, places the caret, feeds a list of command numbers to ExecuteCommand and checks
 * the outcome. The remaining tests use the same fixture for behaviour that needs several stages,
 * such as wrapped rows, undo groups or work posted to the view. The text goes in before the caret
 * is placed, because the caret's row is held within the existing rows.
 */
#include "EditorFixture.h"

#include <fstream>
#include <vector>

namespace {
struct EditCase {
    const char* name;
    const char* text;
    TCellPos caret;
    // Character codes and ec constants share this list, since ExecuteCommand takes both as plain
    // numbers. Codes 9, 13 and 27 insert nothing this way, so a tab or a line break needs ecTab or
    // ecLineBreak.
    std::vector<int> commands;
    const char* expected;
    TCellPos caretAfter;
};

// Gives one command per byte. The cast keeps bytes above 127 from turning negative where char is
// signed; a multi-byte UTF-8 character would still come out as several commands.
std::vector<int> Chars(const char* s) {
    std::vector<int> r;
    for (; *s; ++s)
        r.push_back(static_cast<unsigned char>(*s));
    return r;
}
} // namespace

class EditCases : public EditorTest, public ::testing::WithParamInterface<EditCase> {};

TEST_P(EditCases, TextAndCaret) {
    const EditCase& c = GetParam();
    SetText(c.text);
    // Set afresh for each case. Pasted at column 1 of "ab", both kinds of break become row breaks
    // and the tab becomes four blanks, which leaves the caret at column 4 + 5 = 9 of row 2.
    view.Clipboard = U"one\ntwo\r\n\tthree";
    Caret(c.caret.Col, c.caret.Row);
    for (int cmd : c.commands)
        ed.ExecuteCommand(cmd);
    EXPECT_EQ(Text(), c.expected);
    EXPECT_EQ(CaretPos(), c.caretAfter);
}

// A final break in the loaded text opens no row of its own, so "    xyz\n\n" is two rows, the
// second empty. There ecTab takes its stops from the row above: column 0 goes to 4, where xyz
// starts, 4 goes to 7, where it ends, and 7, with nothing left above, goes to 8, the next multiple
// of four. In leading blanks ecBackspace returns to the indent above, 8 to 4, but after text it
// takes one character.
INSTANTIATE_TEST_SUITE_P(
    Editor, EditCases,
    ::testing::Values(
        EditCase{"TypeInserts", "ac", {1, 0}, Chars("b"), "abc", {2, 0}},
        EditCase{"ControlCharactersAreIgnored", "ac", {1, 0}, {9, 13, 27}, "ac", {1, 0}},
        EditCase{"TypePastTheEndPads", "a", {3, 0}, Chars("b"), "a  b", {4, 0}},
        EditCase{"OverwriteReplacesAndAppends", "abc", {2, 0}, {ecToggleMode, 'X', 'Y'}, "abXY", {4, 0}},
        EditCase{"EnterKeepsTheIndentOnAnEmptyLine", "    abc", {7, 0}, {ecLineBreak}, "    abc\n", {4, 1}},
        EditCase{"EnterIndentsTheRest", "    abc def", {8, 0}, {ecLineBreak}, "    abc \n    def", {4, 1}},
        EditCase{"EnterWithoutIndent", "abc", {1, 0}, {ecLineBreak}, "a\nbc", {0, 1}},
        EditCase{"SmartTabStops", "    xyz\n\n", {0, 1}, {ecTab}, "    xyz\n    ", {4, 1}},
        EditCase{
            "SmartTabToTheEndOfTheLineAbove", "    xyz\n\n", {4, 1}, {ecTab}, "    xyz\n       ", {7, 1}},
        EditCase{"TabToTheNextMultiple", "    xyz\n\n", {7, 1}, {ecTab}, "    xyz\n        ", {8, 1}},
        EditCase{"TabOnAWordStartAbove", "if (a) b\n\n", {1, 1}, {ecTab}, "if (a) b\n   ", {3, 1}},
        EditCase{"BackTabMovesToTheNextStop", "ab", {1, 0}, {ecBackTab}, "ab", {4, 0}},
        EditCase{"SmartBackspaceToTheIndentAbove",
                 "    x\n        ",
                 {8, 1},
                 {ecBackspace},
                 "    x\n    ",
                 {4, 1}},
        EditCase{"PlainBackspaceInText", "    xy", {6, 0}, {ecBackspace}, "    x", {5, 0}},
        EditCase{"BackspaceAtTheStartDoesNothing", "ab\ncd", {0, 0}, {ecBackspace}, "ab\ncd", {0, 0}},
        EditCase{"BackspaceJoinsLines", "ab\ncd", {0, 1}, {ecBackspace}, "abcd", {2, 0}},
        EditCase{"DeleteJoinsLines", "ab\ncd", {2, 0}, {ecDeleteChar}, "abcd", {2, 0}},
        EditCase{"DeleteAtTheVeryEndDoesNothing", "ab\ncd", {2, 1}, {ecDeleteChar}, "ab\ncd", {2, 1}},
        EditCase{"DeleteLineMovesTheNextUp", "one\ntwo\nthree", {2, 1}, {ecDeleteLine}, "one\nthree", {0, 1}},
        EditCase{"DeleteLastLineKeepsItEmpty", "one\ntwo", {1, 1}, {ecDeleteLine}, "one\n", {0, 1}},
        EditCase{"DeleteWord", "foo bar baz", {4, 0}, {ecDeleteWord}, "foo baz", {4, 0}},
        EditCase{"DeleteWordLeft", "foo bar baz", {7, 0}, {ecDeleteWordLeft}, "foo  baz", {4, 0}},
        EditCase{"DeleteWordOnAnEmptyRowJoins", "\nab", {0, 0}, {ecDeleteWord}, "ab", {0, 0}},
        EditCase{"PasteNormalisesBreaksAndTabs", "ab", {1, 0}, {ecPaste}, "aone\ntwo\n    threeb", {9, 2}},
        EditCase{"CutTakesTheSelection", "abcdef", {1, 0}, {ecSelRight, ecSelRight, ecCut}, "adef", {1, 0}},
        EditCase{
            "TypingReplacesTheSelection", "abcdef", {1, 0}, {ecSelRight, ecSelRight, 'X'}, "aXdef", {2, 0}},
        EditCase{
            "UpperCaseKeepsTheSelection", "abc def", {0, 0}, {ecSelectAll, ecUpperCase}, "ABC DEF", {7, 0}},
        EditCase{"ToggleCase", "aBc", {0, 0}, {ecSelectAll, ecToggleCase}, "AbC", {3, 0}},
        EditCase{"LowerCase", "ABC\nDEF", {0, 0}, {ecSelectAll, ecLowerCase}, "abc\ndef", {3, 1}}),
    [](const ::testing::TestParamInfo<EditCase>& info) { return std::string(info.param.name); });

namespace {
struct MoveCase {
    const char* name;
    const char* text;
    TCellPos caret;
    std::vector<int> commands;
    TCellPos caretAfter;
    // Rows are joined by "\r\n" here, while Text() joins them by "\n", so a selection across rows
    // must spell out both characters.
    const char* selected; // GetSelText afterwards
};
} // namespace

class MoveCases : public EditorTest, public ::testing::WithParamInterface<MoveCase> {};

TEST_P(MoveCases, CaretAndSelection) {
    const MoveCase& c = GetParam();
    SetText(c.text);
    Caret(c.caret.Col, c.caret.Row);
    for (int cmd : c.commands)
        ed.ExecuteCommand(cmd);
    EXPECT_EQ(CaretPos(), c.caretAfter);
    EXPECT_EQ(Sel(), c.selected);
}

// Columns past the end of a row hold no characters: a selection from {5, 0} to {5, 1} over
// "ab\ncdef" yields the break and the four characters of row 1. In SelectBackOverTheAnchor the
// anchor stays at column 2 while the caret goes to 3, 2 and 1, so the range turns round and covers
// b.
INSTANTIATE_TEST_SUITE_P(
    Editor, MoveCases,
    ::testing::Values(
        MoveCase{"LeftStopsAtColumnZero", "ab", {0, 0}, {ecLeft}, {0, 0}, ""},
        MoveCase{"RightPassesTheEnd", "ab", {2, 0}, {ecRight}, {3, 0}, ""},
        MoveCase{"UpKeepsTheColumn", "abcdef\nx", {5, 1}, {ecUp}, {5, 0}, ""},
        MoveCase{"DownRefusedOnTheLastRow", "a\nb", {1, 1}, {ecDown}, {1, 1}, ""},
        MoveCase{"WordLeftOnce", "x\nfoo bar", {7, 1}, {ecWordLeft}, {4, 1}, ""},
        MoveCase{"WordLeftTwice", "x\nfoo bar", {7, 1}, {ecWordLeft, ecWordLeft}, {0, 1}, ""},
        MoveCase{"WordLeftToThePreviousRow",
                 "xy\nfoo bar",
                 {7, 1},
                 {ecWordLeft, ecWordLeft, ecWordLeft},
                 {2, 0},
                 ""},
        MoveCase{"WordLeftOverBlanksOnly", "xy\n   ", {3, 1}, {ecWordLeft}, {2, 0}, ""},
        MoveCase{"WordRight", "foo bar", {0, 0}, {ecWordRight}, {4, 0}, ""},
        MoveCase{"WordRightToTheEnd", "foo bar", {4, 0}, {ecWordRight}, {7, 0}, ""},
        MoveCase{"WordRightIntoAnIndentedRow", "foo\n  bar", {3, 0}, {ecWordRight}, {2, 1}, ""},
        MoveCase{"SelWordRightAtTheEndDoesNotSelect", "foo\nbar", {3, 0}, {ecSelWordRight}, {0, 1}, ""},
        MoveCase{"SelectRight", "abcd", {1, 0}, {ecSelRight, ecSelRight}, {3, 0}, "bc"},
        MoveCase{"SelectBackOverTheAnchor", "abcd", {2, 0}, {ecSelRight, ecSelLeft, ecSelLeft}, {1, 0}, "b"},
        MoveCase{"SelectDownAcrossLines", "abc\ndef", {1, 0}, {ecSelDown}, {1, 1}, "bc\r\nd"},
        MoveCase{"SelectionPastTheEndReadsToTheEnd", "ab\ncdef", {5, 0}, {ecSelDown}, {5, 1}, "\r\ncdef"},
        MoveCase{"PlainMoveClearsTheSelection", "abcd", {1, 0}, {ecSelRight, ecRight}, {3, 0}, ""},
        MoveCase{"SelectAll", "ab\ncd", {1, 0}, {ecSelectAll}, {2, 1}, "ab\r\ncd"},
        MoveCase{"SelectWord", "foo bar", {5, 0}, {ecSelectWord}, {7, 0}, "bar"},
        MoveCase{"LineEndAndEditorBottom", "abc\nde", {0, 0}, {ecLineEnd}, {3, 0}, ""},
        MoveCase{"EditorBottom", "abc\nde", {0, 0}, {ecEditorBottom}, {2, 1}, ""},
        MoveCase{"SelEditorTop", "abc\nde", {1, 1}, {ecSelEditorTop}, {0, 0}, "abc\r\nd"},
        MoveCase{"ShiftTabInsertsNothing", "ab", {1, 0}, {9}, {1, 0}, ""}),
    [](const ::testing::TestParamInfo<MoveCase>& info) { return std::string(info.param.name); });

TEST_F(EditorTest, UpFromTheFirstRowKeepsTheSelection) {
    SetText("abc\ndef");
    Caret(0, 0);
    Run({ecSelRight, ecSelRight});
    ASSERT_EQ(Sel(), "ab");
    // A plain move that succeeds drops the selection, but here there is no row above, so the caret
    // stays put and the selection survives.
    Run({ecUp});
    EXPECT_EQ(Sel(), "ab");
    Caret(1, 1);
    Run({ecSelRight, ecDown});
    EXPECT_TRUE(ed.SelActive());
}

TEST_F(EditorTest, WrappedLinesAreEditedByRows) {
    // With a margin of 10 the 14 characters are laid out as "aaaa bbbb " and "cccc", so row 1
    // starts at offset 10 of the line.
    ed.Options.RightMargin = 10;
    SetText("aaaa bbbb cccc");
    ASSERT_EQ(ed.Lines().TotalRows(), 2);
    // Typing at the end of the first row inserts into the line and re-wraps it.
    Caret(10, 0);
    Type("X");
    EXPECT_EQ(Text(), "aaaa bbbb Xcccc");
    EXPECT_EQ(U8(ed.Lines().GetRow(1)), "Xcccc");
    EXPECT_EQ(CaretPos(), (TCellPos{1, 1}));
    // Backspace at column 0 of a continuation row deletes the last character of the row above.
    Caret(0, 1);
    Run({ecBackspace});
    EXPECT_EQ(Text(), "aaaa bbbbXcccc");
    Run({ecUndo});
    EXPECT_EQ(Text(), "aaaa bbbb Xcccc");
    // Ctrl+Y on a wrapped line deletes only the caret's row.
    Caret(2, 0);
    Run({ecDeleteLine});
    EXPECT_EQ(Text(), "Xcccc");
}

TEST_F(EditorTest, EditingPastTheEndOfAWrappedRow) {
    ed.Options.RightMargin = 10;
    // Each caret is past the end of its row, and typing or deleting there first fills the gap with
    // blanks inside the line. For {15, 0} row 0 holds 10 characters: five blanks are added, then
    // X, and cccc follows. For ecDeleteChar at {12, 0} two blanks are added, and the character
    // then taken is the first c of the row below.
    struct Case {
        TCellPos caret;
        int command;
        const char* expected;
    } cases[] = {
        {{15, 0}, 'X', "aaaa bbbb      Xcccc"},        // beyond the wrap column
        {{12, 0}, ecDeleteChar, "aaaa bbbb   ccc"},    // padding a row that is not the line's last
        {{12, 0}, ecBackspace, "aaaa bbbb cccc"},      // smart: back to the indent above  //
        {{13, 1}, ecTab, "aaaa bbbb cccc           "}, // past the end of the last row
    };
    for (const Case& c : cases) {
        SetText("aaaa bbbb cccc");
        Caret(c.caret.Col, c.caret.Row);
        ed.ExecuteCommand(c.command);
        EXPECT_EQ(Text(), c.expected) << c.command;
        // One undo has to remove the padding together with the edit, so both must be recorded as a
        // single step.
        ed.ExecuteCommand(ecUndo);
        EXPECT_EQ(Text(), "aaaa bbbb cccc") << c.command;
    }
}

// Deleting on a wrapped line's last row can re-wrap the line into fewer rows: the caret must not be
// left on a row that no longer exists (typing there used to append a blank line).
TEST_F(EditorTest, DeleteThatUnwrapsTheLineKeepsTheCaretInTheText) {
    ed.Options.RightMargin = 3;
    SetText("    "); // rows "   " and " "
    ASSERT_EQ(ed.Lines().TotalRows(), 2);
    Caret(0, 1);
    // Removes offset 3 of the line. The remaining three blanks fit in one row, so row 1 is gone
    // and the same offset is now the end of row 0, {3, 0}.
    Run({ecDeleteChar});
    EXPECT_EQ(Text(), "   ");
    EXPECT_EQ(ed.Lines().TotalRows(), 1);
    EXPECT_EQ(CaretPos(), (TCellPos{3, 0}));
    Type("x");
    EXPECT_EQ(Text(), "   x");
    Run({ecUndo, ecUndo});
    EXPECT_EQ(Text(), "    ");
}

// Unindenting wrapped lines can leave fewer rows than the caret's row.
TEST_F(EditorTest, UnindentThatUnwrapsKeepsTheCaretInTheText) {
    ed.Options.RightMargin = 2;
    ed.Options.CaretPastEOL = false;
    SetText("    "); // two rows
    Caret(0, 1);
    Run({ecSelectAll, ecBlockIndent, ecBlockUnindent}); // back to two rows, the caret on the second
    ASSERT_EQ(CaretPos(), (TCellPos{0, 1}));
    Run({ecBlockUnindent});
    EXPECT_EQ(Text(), "");
    EXPECT_EQ(ed.Lines().TotalRows(), 1);
    EXPECT_EQ(CaretPos().Row, 0);
    // Undoes until no step is left, so the test does not depend on how many steps the indents were
    // recorded as. The loop ends only if undoing lowers the index.
    while (ed.UndoBuffer().Index() >= 0)
        Run({ecUndo});
    EXPECT_EQ(Text(), "    ");
}

// A selection from past the end of an empty line to the start of the next one: indenting the line
// must not leave a selection whose start lies after its end.
TEST_F(EditorTest, IndentOfASelectionFromPastTheLineEndStaysOrdered) {
    SetText("\nnext");
    Caret(4, 0);
    // The caret goes from {4, 0} to {4, 1} and then to {0, 1}. Row 1 is touched only at column 0
    // and is not indented; the empty row 0 receives four blanks, up to the column where the
    // selection started.
    Run({ecSelDown, ecSelLineStart, ecBlockIndent});
    EXPECT_EQ(Text(), "    \nnext");
    EXPECT_TRUE(ed.SelActive());
    EXPECT_FALSE(CellBefore(ed.SelEnd(), ed.SelStart()));
}

TEST_F(EditorTest, ScrollDownTakesTheCaretAlong) {
    std::string text;
    for (int i = 0; i < 100; ++i)
        text += "line\n";
    SetText(text);
    Caret(2, 0);
    Run({ecScrollDown});
    EXPECT_EQ(ed.TopRow(), 1);
    EXPECT_EQ(CaretPos(), (TCellPos{2, 1}));
    // With 25 visible rows a page of scrolling is 24, so the top goes from 1 to 25. The caret's
    // row has left the window, and the caret is drawn along to the new top row.
    Run({ecScrollPageDown});
    EXPECT_EQ(ed.TopRow(), 25);
    EXPECT_EQ(CaretPos(), (TCellPos{2, 25}));
    // Paging moves the caret by 25 rows, and the window follows just as far as needed: row 50 is
    // the bottom row when the top is 50 - 24 = 26.
    Run({ecPageDown});
    EXPECT_EQ(CaretPos(), (TCellPos{2, 50}));
    EXPECT_EQ(ed.TopRow(), 26);
    Run({ecScrollUp});
    EXPECT_EQ(ed.TopRow(), 25);
    EXPECT_EQ(CaretPos(), (TCellPos{2, 49}));
    Run({ecEditorBottom});
    EXPECT_EQ(CaretPos(), (TCellPos{4, 99}));
    EXPECT_EQ(ed.TopRow(), 75);
    Run({ecEditorTop});
    EXPECT_EQ(ed.TopRow(), 0);
}

TEST_F(EditorTest, CaretStaysInsideTheText) {
    SetText("a\nb");
    Caret(0, 9);
    EXPECT_EQ(CaretPos(), (TCellPos{0, 1}));
    Caret(2000, 0);
    EXPECT_EQ(CaretPos(), (TCellPos{ed.MaxLineLength(), 0}));
    // Opening a shorter file leaves no caret below the text, so typing adds no blank lines.
    Caret(0, 1);
    // The lambda is called at once and writes the file before LoadFromFile gets its path. The
    // ofstream is a temporary that closes at the end of its statement, so the text has been
    // written out by then.
    ed.Lines().LoadFromFile([] {
        const std::string path = ::testing::TempDir() + "/one-line.txt";
        std::ofstream(path) << "only";
        return path;
    }());
    ed.Lines().Delete(0);
    Type("x");
    EXPECT_EQ(Text(), "x");
}

TEST_F(EditorTest, BookmarksToggleAndJump) {
    std::string text;
    for (int i = 0; i < 100; ++i)
        text += "some text\n";
    SetText(text);
    Caret(3, 60);
    Run({ecToggleBookmark0 + 4});
    EXPECT_TRUE(ed.Bookmark(4).IsSet);
    Run({ecEditorTop, ecGotoBookmark0 + 4});
    EXPECT_EQ(CaretPos(), (TCellPos{3, 60}));
    // The jump puts the row in the middle of the 25 visible ones: 12 rows stay above row 60, which
    // makes the top 48.
    EXPECT_EQ(ed.TopRow(), 60 - 12);
    Caret(5, 60);
    Run({ecToggleBookmark0 + 4}); // same row: cleared
    EXPECT_FALSE(ed.Bookmark(4).IsSet);
    Run({ecEditorTop, ecGotoBookmark0 + 4});
    EXPECT_EQ(CaretPos(), (TCellPos{0, 0}));
    EXPECT_GT(view.GutterPaints, 0);
}

TEST_F(EditorTest, MacroReplaysAsOneUndoGroup) {
    SetText("");
    Run({ecRecordMacro});
    EXPECT_TRUE(ed.Recording());
    Type("abc");
    Run({ecLineBreak, ecRecordMacro});
    EXPECT_FALSE(ed.Recording());
    // Commands are stored as two bytes each, low byte first, and the ecRecordMacro that ends the
    // recording is not included. The length 8 has to be given because the first zero byte would
    // otherwise end the string after a.
    EXPECT_EQ(ed.Macro(), std::string("a\0b\0c\0\x65\x01", 8));
    Run({ecPlayMacro});
    EXPECT_EQ(Text(), "abc\nabc\n");
    EXPECT_EQ(CaretPos(), (TCellPos{0, 2}));
    Run({ecUndo});
    EXPECT_EQ(Text(), "abc\n");
    // A macro that replays itself does not run away.
    Run({ecRecordMacro, 'z', ecPlayMacro, ecRecordMacro});
    // During the recording z was typed and ecPlayMacro still replayed the former macro, giving
    // "abc\nzabc\n". The new macro is z followed by ecPlayMacro; played now, it adds one z and the
    // nested replay adds nothing.
    Run({ecPlayMacro});
    EXPECT_EQ(Text(), "abc\nzabc\nz");
}

TEST_F(EditorTest, TabWithASelectionIndentsTheBlock) {
    SetText("a\nb\nc");
    Caret(0, 0);
    Run({ecSelDown, ecSelDown}); // ends at column 0 of line 2: that line stays out
    Run({ecTab});
    // The indent is posted to the view, so it has to be run by hand before the text can be
    // compared.
    ASSERT_EQ(view.Posted.size(), 1u);
    view.RunPosted();
    EXPECT_EQ(Text(), "    a\n    b\nc");
    EXPECT_EQ(ed.SelStart(), (TCellPos{4, 0}));
    // The end moves from {0, 2} back to the end of row 1, where "    b" is five characters long,
    // while the start moves four columns with its text.
    EXPECT_EQ(ed.SelEnd(), (TCellPos{5, 1}));
    EXPECT_TRUE(ed.SelActive());
    Run({ecBackTab});
    view.RunPosted();
    EXPECT_EQ(Text(), "a\nb\nc");
}

TEST_F(EditorTest, CopyPutsTheSelectionOnTheClipboard) {
    SetText("ab\ncd");
    Caret(1, 0);
    Run({ecSelDown, ecCopy});
    EXPECT_EQ(U8(view.Clipboard), "b\r\nc");
    EXPECT_EQ(Text(), "ab\ncd");
    view.Clipboard.clear();
    Run({ecRight, ecCopy}); // nothing selected: the clipboard is left alone
    EXPECT_EQ(U8(view.Clipboard), "");
}

TEST_F(EditorTest, HostInsertText) {
    SetText("ab");
    Caret(1, 0);
    // The length is explicit because the text holds a zero character, which ends the insertion, so
    // "gone" is dropped. "\n\r" counts as one break and the lone "\r" as another, which makes
    // three rows.
    ed.InsertText(TCompactView(std::u32string_view(U"x\n\ry\rz\0gone", 11)));
    EXPECT_EQ(Text(), "ax\ny\nzb");
    EXPECT_EQ(CaretPos(), (TCellPos{1, 2}));
    Run({ecUndo});
    EXPECT_EQ(Text(), "ab");
}

TEST_F(EditorTest, HighlightHookSeesTheLineWithItsMarker) {
    SetText("abc");
    std::u32string seen;
    int calls = 0;
    ed.DefaultAttr.Color = 7;
    ed.OnHighlight = [&](TAdvEditorCore&, std::u32string_view text, TLineAttrs& attrs, const TSelAttrs&,
                         int line) {
        seen = text;
        ++calls;
        EXPECT_EQ(line, 0);
        EXPECT_EQ(attrs.size(), text.size() + 1);
        attrs[1].Color = 42;
    };
    ed.PrepareLineAttrs(0, 0, 0, 4, -1, -1, true);
    ed.PrepareLineAttrs(0, 0, 0, 4, -1, -1, true); // colours are kept until the line changes
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(seen, U"abc\u00AC");
    EXPECT_EQ(ed.CharAttr(0, 0).Color, 7u);
    EXPECT_EQ(ed.CharAttr(0, 1).Color, 42u);
    // Selection marks of a row, the line end included when the row length counts the marker.
    ed.SetSelection({1, 0}, {9, 0}, true);
    ed.PrepareLineAttrs(0, 0, 0, 4, -1, -1, true);
    // The selection runs far past the text, yet the marks stop at the row length 4: columns 1 and
    // 2 and the marker at 3 are set, and the extra fifth entry stays 0.
    EXPECT_EQ(ed.SelMarks(), (TSelAttrs{0, 1, 1, 1, 0}));
}

TEST_F(EditorTest, SelectionOutsideTheTextReadsNothingAndBeeps) {
    SetText("ab\ncd");
    ed.SetSelection({0, 0}, {1, 5}, true);
    EXPECT_EQ(Sel(), "");
    EXPECT_EQ(view.Beeps, 1);
    Run({ecDeleteSelection});
    EXPECT_EQ(Text(), "ab\ncd");
}

TEST_F(EditorTest, CompletionHearsTypedCharacters) {
    SetText("");
    Type("a.b");
    // Word characters are reported after they are inserted, others before.
    EXPECT_EQ(view.CompletionChars, U"a.b");
    EXPECT_EQ(Text(), "a.b");
}

TEST_F(EditorTest, ReplaceSelectionSelectsTheNewText) {
    SetText("one two three");
    ed.SelectRange(4, 3);
    ASSERT_EQ(Sel(), "two");
    ed.ReplaceSelection(U"2\r\n2");
    EXPECT_EQ(Text(), "one 2\n2 three");
    EXPECT_EQ(Sel(), "2\r\n2");
    EXPECT_EQ(CaretPos(), (TCellPos{1, 1}));
    Run({ecUndo});
    EXPECT_EQ(Text(), "one two three");
    EXPECT_EQ(Sel(), "two");
}
