#include "EditorFixture.h"

#include <iterator>
#include <random>
#include <vector>

namespace {
struct UndoCase {
    const char* name;
    const char* text;
    TCellPos caret;
    std::vector<int> commands;
    const char* edited; // text after the commands
    int undos;
    const char* restored; // text after that many undos
    TCellPos caretAfter;  // caret after the undos
};

std::vector<int> Chars(const char* s) {
    std::vector<int> r;
    for (; *s; ++s)
        r.push_back(static_cast<unsigned char>(*s));
    return r;
}

std::vector<int> Cat(std::vector<int> a, const std::vector<int>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}
} // namespace

class UndoCases : public EditorTest, public ::testing::WithParamInterface<UndoCase> {};

TEST_P(UndoCases, UndoReversesOneStep) {
    const UndoCase& c = GetParam();
    SetText(c.text);
    view.Clipboard = "P\nQ";
    Caret(c.caret.Col, c.caret.Row);
    for (int cmd : c.commands)
        ed.ExecuteCommand(cmd);
    EXPECT_EQ(Text(), c.edited);
    for (int i = 0; i < c.undos; ++i)
        ed.ExecuteCommand(ecUndo);
    EXPECT_EQ(Text(), c.restored);
    EXPECT_EQ(CaretPos(), c.caretAfter);
}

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

TEST_F(EditorTest, CaretMovesAreUndoneAsOneRun) {
    SetText("abc\ndef\nghi");
    Caret(1, 0);
    ed.UndoBuffer().Clear();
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
    const int kept = ed.UndoBuffer().Index() + 1;
    ASSERT_LT(kept, ed.UndoBuffer().Count());
    Type("x");
    EXPECT_EQ(ed.UndoBuffer().Count(), kept + 1);
    EXPECT_EQ(Text(), "ab\nx");
    ed.ExecuteCommand(ecUndo);
    EXPECT_EQ(Text(), "ab\n");
}

TEST_F(EditorTest, RedoIsRefusedAndChangesNothing) {
    SetText("abc");
    Caret(3, 0);
    Type("d");
    ed.ExecuteCommand(ecUndo);
    const int index = ed.UndoBuffer().Index();
    const int count = ed.UndoBuffer().Count();
    try {
        ed.ExecuteCommand(ecRedo);
        FAIL() << "redo did not raise";
    } catch (const EAdvEditError& e) {
        EXPECT_STREQ(e.what(), "Redo not yet implemented");
    }
    EXPECT_EQ(Text(), "abc");
    EXPECT_EQ(ed.UndoBuffer().Index(), index);
    EXPECT_EQ(ed.UndoBuffer().Count(), count);
}

TEST_F(EditorTest, UndoWithNothingLeftDoesNothing) {
    SetText("abc");
    ed.ExecuteCommand(ecUndo);
    EXPECT_EQ(Text(), "abc");
    Caret(3, 0);
    Type("d");
    for (int i = 0; i < 4; ++i)
        ed.ExecuteCommand(ecUndo);
    EXPECT_EQ(Text(), "abc");
}

TEST_F(EditorTest, AnEmptyGroupLeavesNoRecords) {
    SetText("abc");
    const int count = ed.UndoBuffer().Count();
    Run({ecBeginGroup, ecBeginGroup, ecEndGroup, ecEndGroup});
    EXPECT_EQ(ed.UndoBuffer().Count(), count);
    EXPECT_EQ(ed.GroupDepth(), 0);
    // A selection command on an empty selection adds nothing either.
    Run({ecUpperCase});
    EXPECT_EQ(ed.UndoBuffer().Count(), count);
}

TEST_F(EditorTest, TypingOverASelectionIsUndoneInOneStep) {
    SetText("hello world");
    Caret(0, 0);
    Run({ecSelWordRight});
    ASSERT_EQ(ed.GetSelText(), "hello ");
    Type("X");
    EXPECT_EQ(Text(), "Xworld");
    ed.ExecuteCommand(ecUndo);
    EXPECT_EQ(Text(), "hello world");
    EXPECT_TRUE(ed.SelActive());
    EXPECT_EQ(ed.GetSelText(), "hello ");
}

TEST_F(EditorTest, BlockIndentAndUnindentUndo) {
    SetText("a\n  b\nc");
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
    std::mt19937 rng(11);
    for (int round = 0; round < 30; ++round) {
        ed.Options.RightMargin = round % 2 ? 20 : 80;
        SetText(start);
        const std::string original = Text();
        view.Clipboard = round % 3 ? "pasted\ntext" : "";
        for (int step = 0; step < 150; ++step) {
            const int c = commands[std::uniform_int_distribution<int>(0, std::size(commands) - 1)(rng)];
            ed.ExecuteCommand(c);
            view.RunPosted();
        }
        EXPECT_NE(Text(), original) << "round " << round;
        for (int guard = 0; ed.UndoBuffer().Index() >= 0 && guard < 1000; ++guard)
            ed.ExecuteCommand(ecUndo);
        ASSERT_EQ(Text(), original) << "round " << round;
        ASSERT_EQ(ed.UndoBuffer().Index(), -1);
        ASSERT_EQ(ed.GroupDepth(), 0);
        ASSERT_EQ(ed.UpdateLock(), 0);
    }
}
