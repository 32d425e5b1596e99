/*
 * Runs edit commands on the fixture's editor and checks that undo and redo bring back the exact
 * text, caret and selection. A table of cases feeds two parameterized tests: one undoes and
 * compares, the other undoes, redoes and undoes again. The single tests cover how records are
 * grouped, dropped and counted, and the last one drives random command mixes all the way back and
 * forth. The order in a test is fixed: set the text, place the caret, run commands, then undo,
 * because each step is recorded relative to the state before it.
 */
#include "EditorFixture.h"

#include <iterator>
#include <random>
#include <vector>

namespace {
// One row of the table. The name becomes the suffix of the generated test name, so it must be
// unique and hold only letters, digits and underscores.
struct UndoCase {
    const char* name;
    const char* text;
    TCellPos caret;
    std::vector<int> commands;
    const char* edited; // text after the commands
    // Also the number of redos in the second test, which requires exactly this many redo steps
    // afterwards. A number larger than the steps really recorded would fail there.
    int undos;
    const char* restored; // text after that many undos
    TCellPos caretAfter;  // caret after the undos
};

// Turns a string into commands, one per byte, since a character code given to ExecuteCommand types
// that character: "abc" gives 97, 98, 99. The cast keeps bytes above 127 from turning negative.
// Use ASCII only, as a multi-byte UTF-8 character would be split into several commands.
std::vector<int> Chars(const char* s) {
    std::vector<int> r;
    for (; *s; ++s)
        r.push_back(static_cast<unsigned char>(*s));
    return r;
}

// Takes the first list by value, so it can be extended and returned without touching the caller's
// copy.
std::vector<int> Cat(std::vector<int> a, const std::vector<int>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}
} // namespace

// Both TEST_P bodies run once for each row of the table, each time on a fresh fixture.
class UndoCases : public EditorTest, public ::testing::WithParamInterface<UndoCase> {};

TEST_P(UndoCases, UndoReversesOneStep) {
    const UndoCase& c = GetParam();
    SetText(c.text);
    // Set for every row, though only the paste row uses it: pasted at column 1 of "ab" it gives
    // "aP\nQb".
    view.Clipboard = U"P\nQ";
    // The column may lie beyond the end of the line. With "ab" and column 5, typing x first fills
    // columns 2 to 4 with spaces, giving "ab   xy"; the undo removes the padding too and leaves
    // the caret at column 2, the real line end.
    Caret(c.caret.Col, c.caret.Row);
    for (int cmd : c.commands)
        ed.ExecuteCommand(cmd);
    EXPECT_EQ(Text(), c.edited);
    for (int i = 0; i < c.undos; ++i)
        ed.ExecuteCommand(ecUndo);
    EXPECT_EQ(Text(), c.restored);
    EXPECT_EQ(CaretPos(), c.caretAfter);
}

// A run of the same kind of edit counts as one step, so three letters or three Backspaces need a
// single undo. A line break and the typing after it are two steps: in the indented case one undo
// leaves "    abc\n" with the caret at {0, 1}, so the new line's indentation goes with the x, and
// the second undo removes the break. The lambda at the end names each test after its row.
INSTANTIATE_TEST_SUITE_P(
    Editor, UndoCases,
    ::testing::Values(
        UndoCase{"ThreeLettersAtOnce", "xy", {1, 0}, Chars("abc"), "xabcy", 1, "xy", {1, 0}},
        UndoCase{"EnterRejoinsTheLine", "abcdef", {3, 0}, {ecLineBreak}, "abc\ndef", 1, "abcdef", {3, 0}},
        UndoCase{"PaddingGoesWithTheTypedText", "ab", {5, 0}, Chars("xy"), "ab   xy", 1, "ab", {2, 0}},
        UndoCase{"DeleteForward",
                 "abcdef",
                 {1, 0},
                 {ecDeleteChar, ecDeleteChar, ecDeleteChar},
                 "aef",
                 1,
                 "abcdef",
                 {1, 0}},
        UndoCase{"BackspaceLeavesTheCaretAfter",
                 "abcdef",
                 {4, 0},
                 {ecBackspace, ecBackspace, ecBackspace},
                 "aef",
                 1,
                 "abcdef",
                 {4, 0}},
        UndoCase{"BackspaceJoinIsOneStep", "ab\ncd", {0, 1}, {ecBackspace}, "abcd", 1, "ab\ncd", {0, 1}},
        UndoCase{"DeleteJoinIsOneStep", "ab\ncd", {2, 0}, {ecDeleteChar}, "abcd", 1, "ab\ncd", {2, 0}},
        UndoCase{"IndentedEnterThenTyping",
                 "    abc",
                 {7, 0},
                 Cat({ecLineBreak}, Chars("x")),
                 "    abc\n    x",
                 1,
                 "    abc\n",
                 {0, 1}},
        UndoCase{"SecondUndoRemovesTheNewLine",
                 "    abc",
                 {7, 0},
                 Cat({ecLineBreak}, Chars("x")),
                 "    abc\n    x",
                 2,
                 "    abc",
                 {7, 0}},
        UndoCase{"OverwriteRestoresTheOldCharacters",
                 "abcd",
                 {1, 0},
                 Cat({ecToggleMode}, Chars("XYZW")),
                 "aXYZW",
                 1,
                 "abcd",
                 {1, 0}},
        UndoCase{"TabSpaces", "ab", {0, 0}, {ecTab, ecTab}, "        ab", 1, "ab", {0, 0}},
        UndoCase{"DeleteLineIsOneStep",
                 "one\ntwo\nthree",
                 {1, 1},
                 {ecDeleteLine},
                 "one\nthree",
                 1,
                 "one\ntwo\nthree",
                 {1, 1}},
        UndoCase{"DeleteWordIsOneStep",
                 "foo bar baz",
                 {4, 0},
                 {ecDeleteWord},
                 "foo baz",
                 1,
                 "foo bar baz",
                 {4, 0}},
        UndoCase{"PasteIsOneStep", "ab", {1, 0}, {ecPaste}, "aP\nQb", 1, "ab", {1, 0}}),
    [](const ::testing::TestParamInfo<UndoCase>& info) { return std::string(info.param.name); });

// Redo after the same undos gives back the edited text, caret and selection; undoing again gives
// back the text the undos gave.
TEST_P(UndoCases, RedoGivesBackWhatUndoTookBack) {
    const UndoCase& c = GetParam();
    SetText(c.text);
    view.Clipboard = U"P\nQ";
    Caret(c.caret.Col, c.caret.Row);
    for (int cmd : c.commands)
        ed.ExecuteCommand(cmd);
    // Taken before the first undo, so that the redos can be held to the caret and selection as
    // well as to the text.
    const TEditorState edited = ed.SaveState();
    for (int i = 0; i < c.undos; ++i)
        ed.ExecuteCommand(ecUndo);
    ASSERT_EQ(Text(), c.restored);
    // Shows that each undo took back exactly one step; an undo that found nothing to do would
    // leave this number short.
    EXPECT_EQ(ed.UndoBuffer().RedoSteps(), c.undos);
    for (int i = 0; i < c.undos; ++i)
        ed.ExecuteCommand(ecRedo);
    EXPECT_EQ(Text(), c.edited);
    EXPECT_EQ(ed.SaveState(), edited);
    EXPECT_FALSE(ed.UndoBuffer().CanRedo());
    ed.ExecuteCommand(ecRedo); // nothing left to redo
    EXPECT_EQ(Text(), c.edited);
    // Redone steps must be as undoable as freshly made ones, and must land on the same text and
    // caret as the first time.
    for (int i = 0; i < c.undos; ++i)
        ed.ExecuteCommand(ecUndo);
    EXPECT_EQ(Text(), c.restored);
    EXPECT_EQ(CaretPos(), c.caretAfter);
}

TEST_F(EditorTest, CaretMovesAreUndoneAsOneRun) {
    SetText("abc\ndef\nghi");
    Caret(1, 0);
    // Empties the undo records after the caret is placed, so the one undo below can only reach the
    // five moves.
    ed.UndoBuffer().Clear();
    // From {1, 0} two steps right give column 3, two down give row 2, and one left gives {2, 2}.
    // The change of direction does not split the run.
    Run({ecRight, ecRight, ecDown, ecDown, ecLeft});
    EXPECT_EQ(CaretPos(), (TCellPos{2, 2}));
    ed.ExecuteCommand(ecUndo);
    EXPECT_EQ(CaretPos(), (TCellPos{1, 0}));
}

TEST_F(EditorTest, NewChangeAfterUndoDiscardsTheUndoneRecords) {
    SetText("");
    Type("ab");
    ed.ExecuteCommand(ecLineBreak);
    Type("cd");
    ed.ExecuteCommand(ecUndo);
    // Index() is the position of the last record still applied, and -1 when there is none, so
    // adding one gives the number of records that survive the undo.
    const int kept = ed.UndoBuffer().Index() + 1;
    // Without undone records left behind, the count check after the next edit would prove nothing.
    ASSERT_LT(kept, ed.UndoBuffer().Count());
    Type("x");
    // The x takes the place of everything that was undone: the kept records plus one new one.
    EXPECT_EQ(ed.UndoBuffer().Count(), kept + 1);
    EXPECT_EQ(Text(), "ab\nx");
    ed.ExecuteCommand(ecUndo);
    EXPECT_EQ(Text(), "ab\n");
}

TEST_F(EditorTest, RedoRestoresTheSelectionAndTheCaret) {
    SetText("hello world");
    Caret(6, 0);
    Run({ecSelWordRight});
    ASSERT_EQ(Sel(), "world");
    const TEditorState selected = ed.SaveState();
    Type("Welt"); // the W replaces the selection (one group), the rest is one run of insertions
    const TEditorState typed = ed.SaveState();
    // The first undo takes back "elt"; the second takes back the W together with the removal of
    // "world", so the word is selected again.
    Run({ecUndo, ecUndo});
    EXPECT_EQ(Text(), "hello world");
    EXPECT_EQ(ed.SaveState(), selected);
    // Redoes only the replacement, which leaves the caret behind the W: column 6 plus one.
    Run({ecRedo});
    EXPECT_EQ(Text(), "hello W");
    EXPECT_FALSE(ed.SelActive());
    EXPECT_EQ(CaretPos(), (TCellPos{7, 0}));
    Run({ecRedo});
    EXPECT_EQ(Text(), "hello Welt");
    EXPECT_EQ(ed.SaveState(), typed);
}

TEST_F(EditorTest, ANewEditDropsWhatCouldBeRedoneACaretMoveDoesNot) {
    SetText("abc");
    Caret(3, 0);
    Type("d");
    Run({ecLineBreak});
    Type("e");
    // The d, the line break and the e are three separate steps, so two undos leave "abcd" with two
    // steps to redo.
    Run({ecUndo, ecUndo});
    ASSERT_EQ(Text(), "abcd");
    ASSERT_EQ(ed.UndoBuffer().RedoSteps(), 2);
    // Moving the caret keeps the redo; the redo puts the caret back where the undo found it.
    Run({ecLeft, ecLeft});
    EXPECT_EQ(ed.UndoBuffer().RedoSteps(), 2);
    Run({ecRedo});
    EXPECT_EQ(Text(), "abcd\n");
    Run({ecRedo});
    EXPECT_EQ(Text(), "abcd\ne");
    // The caret ends behind the e although it had been moved two columns left before the redo.
    EXPECT_EQ(CaretPos(), (TCellPos{1, 1}));
    // Undo goes back over the redone steps and then over the caret moves.
    Run({ecUndo, ecUndo});
    EXPECT_EQ(Text(), "abcd");
    EXPECT_EQ(CaretPos(), (TCellPos{4, 0}));
    // The text stays "abcd" because this undo takes back the caret moves, which began at column 4.
    // Had they not been recorded, the d would be gone here.
    Run({ecUndo});
    EXPECT_EQ(Text(), "abcd");
    EXPECT_EQ(CaretPos(), (TCellPos{4, 0}));
    // Typing drops the steps that could be redone.
    Type("x");
    EXPECT_FALSE(ed.UndoBuffer().CanRedo());
    Run({ecRedo});
    EXPECT_EQ(Text(), "abcdx");
    // Two undos go back over the x and the d from the start of the test.
    Run({ecUndo, ecUndo});
    EXPECT_EQ(Text(), "abc");
}

TEST_F(EditorTest, UndoWithNothingLeftDoesNothing) {
    SetText("abc");
    // Undoing straight after SetText must leave the text alone: loading a text is not a step that
    // can be undone.
    ed.ExecuteCommand(ecUndo);
    EXPECT_EQ(Text(), "abc");
    Caret(3, 0);
    Type("d");
    // More undos than there are steps, so the surplus ones run with nothing left to undo.
    for (int i = 0; i < 4; ++i)
        ed.ExecuteCommand(ecUndo);
    EXPECT_EQ(Text(), "abc");
}

TEST_F(EditorTest, AnEmptyGroupLeavesNoRecords) {
    SetText("abc");
    const int count = ed.UndoBuffer().Count();
    // Groups nest, and closing the outer one without an edit in between must leave the record
    // count as it was.
    Run({ecBeginGroup, ecBeginGroup, ecEndGroup, ecEndGroup});
    EXPECT_EQ(ed.UndoBuffer().Count(), count);
    EXPECT_EQ(ed.GroupDepth(), 0);
    // A selection command on an empty selection adds nothing either.
    Run({ecUpperCase});
    EXPECT_EQ(ed.UndoBuffer().Count(), count);
}

// The removal of the selection and the inserted letter share one step, so a single undo brings
// back both the text and the selection, including the space that the word selection took in.
TEST_F(EditorTest, TypingOverASelectionIsUndoneInOneStep) {
    SetText("hello world");
    Caret(0, 0);
    Run({ecSelWordRight});
    ASSERT_EQ(Sel(), "hello ");
    Type("X");
    EXPECT_EQ(Text(), "Xworld");
    ed.ExecuteCommand(ecUndo);
    EXPECT_EQ(Text(), "hello world");
    EXPECT_TRUE(ed.SelActive());
    EXPECT_EQ(Sel(), "hello ");
}

TEST_F(EditorTest, BlockIndentAndUnindentUndo) {
    SetText("a\n  b\nc");
    // The selection ends inside the second line, yet both lines move as a whole by four columns,
    // so two leading spaces become six. The line "c" below it stays put.
    ed.SetSelection({0, 0}, {1, 1}, true);
    Run({ecBlockIndent});
    EXPECT_EQ(Text(), "    a\n      b\nc");
    Run({ecBlockUnindent});
    EXPECT_EQ(Text(), "a\n  b\nc");
    ed.ExecuteCommand(ecUndo);
    EXPECT_EQ(Text(), "    a\n      b\nc");
    ed.ExecuteCommand(ecUndo);
    EXPECT_EQ(Text(), "a\n  b\nc");
    EXPECT_EQ(ed.SelStart(), (TCellPos{0, 0}));
    EXPECT_EQ(ed.SelEnd(), (TCellPos{1, 1}));
}

// Any mix of commands, undone step by step, gives back the text it started from.
TEST_F(EditorTest, UndoingEverythingRestoresTheText) {
    // Character codes type text; the rest mixes edits with moves, selections and scrolling, so
    // that steps of different kinds follow each other in the records.
    const int commands[] = {'a',
                            'b',
                            ' ',
                            '(',
                            ecLineBreak,
                            ecBackspace,
                            ecDeleteChar,
                            ecTab,
                            ecLeft,
                            ecRight,
                            ecUp,
                            ecDown,
                            ecSelLeft,
                            ecSelRight,
                            ecSelUp,
                            ecSelDown,
                            ecWordLeft,
                            ecSelWordRight,
                            ecLineEnd,
                            ecSelLineEnd,
                            ecDeleteWord,
                            ecDeleteLine,
                            ecDeleteWordLeft,
                            ecCut,
                            ecPaste,
                            ecUpperCase,
                            ecToggleCase,
                            ecBlockIndent,
                            ecBlockUnindent,
                            ecToggleMode,
                            ecSelectAll,
                            ecDeleteSelection,
                            ecSelWordLeft,
                            ecSelPageDown,
                            ecScrollDown,
                            ecBackTab,
                            ecLowerCase,
                            'Z',
                            ecSelEditorTop,
                            ecWordRight,
                            ecSelectWord,
                            ecEditorBottom,
                            ecPageUp};
    const std::string start = "function f($a) {\n    return $a + 1; // a rather long comment line that wraps "
                              "past the margin of eighty columns\n}\n\n  x";
    // The fixed seed makes the generator repeat its numbers on each run. The mapping to commands
    // may still differ between standard libraries, since the distribution's algorithm is left to
    // them.
    std::mt19937 rng(11);
    for (int round = 0; round < 30; ++round) {
        // Alternates between a narrow and a wide margin; the long line of the start text exceeds
        // both.
        ed.Options.RightMargin = round % 2 ? 20 : 80;
        SetText(start);
        const std::string original = Text();
        view.Clipboard = round % 3 ? U"pasted\ntext" : U"";
        for (int step = 0; step < 150; ++step) {
            // The distribution includes both ends, hence the minus one to stay inside the array.
            const int c = commands[std::uniform_int_distribution<int>(0, std::size(commands) - 1)(rng)];
            ed.ExecuteCommand(c);
            view.RunPosted();
        }
        // A round that ended on the starting text would pass the undo check without showing
        // anything.
        EXPECT_NE(Text(), original) << "round " << round;
        // Undo everything, remembering the text, caret and selection before each step; redo
        // everything, and each redo must give back exactly what its undo found; then undo all again.
        const std::string edited = Text();
        // Used as a stack: the step undone last is the first to be redone, so the redo loop reads
        // from the back.
        std::vector<std::pair<std::string, TEditorState>> before;
        // The guard ends the loop if an undo ever fails to lower the index, so the test fails at
        // the checks below and does not hang.
        for (int guard = 0; ed.UndoBuffer().Index() >= 0 && guard < 1000; ++guard) {
            before.emplace_back(Text(), ed.SaveState());
            ed.ExecuteCommand(ecUndo);
        }
        ASSERT_EQ(Text(), original) << "round " << round;
        ASSERT_EQ(ed.UndoBuffer().Index(), -1);
        ASSERT_EQ(ed.UndoBuffer().RedoSteps(), static_cast<int>(before.size()));
        while (!before.empty()) {
            ed.ExecuteCommand(ecRedo);
            ASSERT_EQ(Text(), before.back().first) << "round " << round << ", redo " << before.size();
            ASSERT_EQ(ed.SaveState(), before.back().second)
                << "round " << round << ", redo " << before.size();
            before.pop_back();
        }
        ASSERT_EQ(Text(), edited);
        ASSERT_FALSE(ed.UndoBuffer().CanRedo());
        for (int guard = 0; ed.UndoBuffer().Index() >= 0 && guard < 1000; ++guard)
            ed.ExecuteCommand(ecUndo);
        ASSERT_EQ(Text(), original) << "round " << round;
        ASSERT_EQ(ed.UndoBuffer().Index(), -1);
        // The same editor goes on into the next round, so a group or update lock left open must
        // stop the test here.
        ASSERT_EQ(ed.GroupDepth(), 0);
        ASSERT_EQ(ed.UpdateLock(), 0);
    }
}
