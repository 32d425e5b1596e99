// Spaces the editor puts after a line's end so that typing can happen in the free space past it:
// they go again when nothing stands after them any more, so that an edit taken back leaves the
// file's bytes as they were, and undo and redo agree with the text throughout.

#include "EditorFixture.h"

#include "editor/core/AECmd.h"

#include <string>
#include <vector>

namespace {

constexpr const char* kFile = "abc\ndef\n";

class PaddingTest : public EditorTest {
protected:
    void SetUp() override {
        ed.Lines().LoadFromBytes(kFile, false);
        Caret(10, 0); // seven columns past the end of "abc"
    }
    std::string Bytes() const { return ed.Lines().SaveToBytes(); }
};

struct PadCase {
    const char* name;
    std::vector<int> commands; // character codes or commands
    const char* line0;
    TCellPos caret;
};

TEST_F(PaddingTest, PaddingGoesWhenNothingStandsAfterIt) {
    const PadCase cases[] = {
        {"x, Backspace", {'x', ecBackspace}, "abc", {10, 0}},
        {"x, Left, Delete", {'x', ecLeft, ecDeleteChar}, "abc", {10, 0}},
        {"x, y, Backspace twice", {'x', 'y', ecBackspace, ecBackspace}, "abc", {10, 0}},
        {"x, Undo", {'x', ecUndo}, "abc", {3, 0}},
        {"Backspace in the free space", {ecBackspace}, "abc", {9, 0}},
        {"Enter in the free space", {ecLineBreak}, "abc", {0, 1}},
        {"x, Backspace, Enter", {'x', ecBackspace, ecLineBreak}, "abc", {0, 1}},
        {"x, Backspace, Undo, Backspace", {'x', ecBackspace, ecUndo, ecBackspace}, "abc", {10, 0}},
        {"x stays", {'x'}, "abc       x", {11, 0}},
        {"x, Down keeps the typed text", {'x', ecDown}, "abc       x", {11, 1}},
    };
    for (const PadCase& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        for (int command : c.commands)
            ed.ExecuteCommand(command);
        EXPECT_EQ(U8(ed.Lines().Get(0)), c.line0);
        EXPECT_EQ(CaretPos(), c.caret);
        EXPECT_TRUE(ed.CheckConsistency());
        // Everything taken back: the file's own bytes.
        for (int i = 0; i < 20; ++i)
            ed.Undo();
        EXPECT_EQ(Bytes(), kFile);
        EXPECT_TRUE(ed.CheckConsistency());
    }
}

TEST_F(PaddingTest, TypeBackspaceSaveGivesTheOriginalBytes) {
    Type("x");
    ed.ExecuteCommand(ecBackspace);
    EXPECT_EQ(Bytes(), kFile);
}

TEST_F(PaddingTest, DeleteInTheFreeSpaceOfTheLastLineLeavesNothing) {
    Caret(8, 1);
    ed.ExecuteCommand(ecDeleteChar);
    EXPECT_EQ(Bytes(), kFile);
    EXPECT_EQ(ed.UndoBuffer().Current()->Kind(), TUndoKind::Caret); // the padding left no record
}

TEST_F(PaddingTest, UndoAndRedoStepOverTypingAndItsRemoval) {
    Type("x");
    ed.ExecuteCommand(ecBackspace);
    ed.Undo(); // the Backspace: x and its padding are back
    EXPECT_EQ(Text(), "abc       x\ndef");
    EXPECT_EQ(CaretPos(), (TCellPos{11, 0}));
    ed.Undo(); // the typing
    EXPECT_EQ(Text(), "abc\ndef");
    ed.Redo();
    EXPECT_EQ(Text(), "abc       x\ndef");
    EXPECT_EQ(CaretPos(), (TCellPos{11, 0}));
    ed.Redo();
    EXPECT_EQ(Text(), "abc\ndef");
    EXPECT_EQ(Bytes(), kFile);
    EXPECT_TRUE(ed.CheckConsistency());
}

TEST_F(PaddingTest, PaddingIsTheUsersOnceTextWasTypedAfterItAndTheLineWasLeft) {
    Type("x");
    // Break the line before its text, then come back and take the x away.
    Caret(0, 0);
    ed.ExecuteCommand(ecLineBreak);
    EXPECT_EQ(Text(), "\nabc       x\ndef");
    Caret(11, 1);
    ed.ExecuteCommand(ecBackspace);
    // The caret left the line in between: the padding is the user's text now.
    EXPECT_EQ(Text(), "\nabc       \ndef");
    EXPECT_TRUE(ed.CheckConsistency());
}

} // namespace
