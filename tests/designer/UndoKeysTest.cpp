// Arrow keys and the undo history of the designer: every kind of edit undone and redone, compared as
// the written description.

#include <QApplication>
#include <QTest>

#include "DesignerKit.h"

namespace {

using dkit::DesignerTest;

// The loaded window has a button and a frame holding a check, whose x and y count from the frame
// and not from the window. The empty second window gives the history test another window to switch
// to.
class UndoKeys : public DesignerTest {
protected:
    void SetUp() override {
        DesignerTest::SetUp();
        Load(R"(<Windows>
 <WINDOW id="MainWnd" x="10" y="10" w="360" h="240" title="Main">
  <CONTROL type="Button" id="btn" x="10" y="20" w="70" h="25" text="OK"/>
  <CONTROL type="Frame" id="grp" x="120" y="40" w="185" h="105" text="Group">
   <CONTROL type="Check" id="chk" x="10" y="20" w="90" h="25" text="Check"/>
  </CONTROL>
 </WINDOW>
 <WINDOW id="Other" x="10" y="10" w="100" h="100"/>
</Windows>)");
    }
};

TEST_F(UndoKeys, ArrowsMoveAndShiftArrowsResizeByOnePixel) {
    QWidget* button = Control("btn");
    D().Select(button);
    Key(Qt::Key_Right);
    Key(Qt::Key_Right);
    Key(Qt::Key_Up);
    // Two steps right take x from 10 to 12 and one step up takes y from 20 to 19; the size stays.
    EXPECT_EQ(button->geometry(), QRect(12, 19, 70, 25));
    EXPECT_EQ(Element("btn")->GetAttribute("x"), "12");
    EXPECT_EQ(Element("btn")->GetAttribute("y"), "19");
    Key(Qt::Key_Left, Qt::ShiftModifier);
    Key(Qt::Key_Down, Qt::ShiftModifier);
    // With Shift the same keys change the size only: Left takes the width from 70 to 69, Down the
    // height from 25 to 26.
    EXPECT_EQ(button->geometry(), QRect(12, 19, 69, 26));
    EXPECT_EQ(Element("btn")->GetAttribute("w"), "69");
    EXPECT_EQ(Element("btn")->GetAttribute("h"), "26");
    // The grips and the inspector follow.
    EXPECT_EQ(D().Sizer()->Grip(7)->geometry().topLeft(), ClientOrigin() + QPoint(81, 45));
    I().SelectKey("x");
    EXPECT_EQ(I().item(I().currentRow(), 1)->text(), "12");

    // The window moves the same way.
    D().Select(D().Window());
    Key(Qt::Key_Down);
    EXPECT_EQ(D().Frame()->pos(), QPoint(10, 11));
    EXPECT_EQ(D().WindowElement()->GetAttribute("y"), "11");
}

TEST_F(UndoKeys, EveryEditUndoesAndRedoesExactly) {
    std::vector<std::string> states{Xml()};
    // Keeps the description after each edit, so states[0] is the loaded text and states[k] the
    // text after the k-th step. An edit that changed nothing would make the later undo comparison
    // meaningless, so it fails here.
    auto step = [&](const char* what) {
        const std::string now = Xml();
        EXPECT_NE(now, states.back()) << what << " changed nothing";
        states.push_back(now);
    };

    // The point (40, 190) lies below the button and the frame, which ends at y = 145, so the new
    // button lands on the window itself.
    PaletteDrop("Button", D().Window()->mapToGlobal(QPoint(40, 190)));
    step("drop");
    Drag(Control("btn"), QPoint(4, 4), QPoint(15, 6));
    step("drag");
    Drag(D().Sizer()->Grip(4), QPoint(3, 3), QPoint(25, 0));
    step("grip");
    EditValue("text", "Changed");
    step("inspector");
    Key(Qt::Key_Right);
    Key(Qt::Key_Right);
    Key(Qt::Key_Down, Qt::ShiftModifier);
    step("nudges"); // moves of one control in a row are one step; the resize is its own
    QTest::mouseClick(Control("chk"), Qt::LeftButton);
    Key(Qt::Key_Delete);
    step("delete");
    DoubleClick(Control("grp"), QPoint(20, 5));
    QApplication::processEvents();
    step("handler");
    D().Select(D().Window());
    Drag(D().Sizer()->Grip(6), QPoint(3, 3), QPoint(0, 30));
    step("window size");

    // Eight edits, the nudges being two steps: the moves in a row, then the resize.
    std::vector<std::string> undone;
    while (D().CanUndo()) {
        Key(Qt::Key_Z, Qt::ControlModifier);
        undone.push_back(Xml());
    }
    ASSERT_EQ(undone.size(), 9u);
    // The newest edit is undone first: undoing the window size gives states[7], the handler
    // states[6], the delete states[5]. The text between the moves and the resize was never put in
    // states, so undone[3] stands for itself here.
    const std::vector<std::string> expected = {states[7], states[6], states[5], undone[3], states[4],
                                               states[3], states[2], states[1], states[0]};
    EXPECT_EQ(undone, expected);
    // The comparison above holds for any undone[3]; these two lines prove that it is a state of
    // its own between the inspector edit and the finished nudges.
    EXPECT_NE(undone[3], states[5]);
    EXPECT_NE(undone[3], states[4]);

    while (D().CanRedo())
        Key(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(Xml(), states.back());
    // Ctrl+Y redoes too, and a new edit after an undo forgets the redo.
    Key(Qt::Key_Z, Qt::ControlModifier);
    Key(Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(Xml(), states.back());
    // Leaves the window size edit ready to be redone, so that the nudge below has something to
    // forget.
    Key(Qt::Key_Z, Qt::ControlModifier);
    D().Select(Control("btn"));
    Key(Qt::Key_Left);
    EXPECT_FALSE(D().CanRedo());
}

TEST_F(UndoKeys, UndoSelectsWhatTheEditChanged) {
    QWidget* check = Control("chk");
    Drag(check, QPoint(4, 4), QPoint(8, 8));
    // With nothing selected beforehand, the selection found after the undo can only come from the
    // history.
    D().Select(nullptr);
    ASSERT_TRUE(D().Undo());
    ASSERT_NE(D().Selection(), nullptr);
    EXPECT_EQ(D().ElementOf(D().Selection()), Element("chk"));
    EXPECT_EQ(D().Selection()->pos(), QPoint(10, 20));
    EXPECT_EQ(I().Shown(), Element("chk"));
}

TEST_F(UndoKeys, HistoryLastsWhileTheWindowIsShown) {
    D().Select(Control("btn"));
    Key(Qt::Key_Right);
    D().Reload();
    EXPECT_TRUE(D().CanUndo());
    D().LoadWindow("MainWnd");
    EXPECT_TRUE(D().CanUndo());
    // Reloading, or loading the same window again, kept the history; showing a different window
    // empties it.
    D().LoadWindow("Other");
    EXPECT_FALSE(D().CanUndo());
    D().LoadWindow("MainWnd");
    D().Select(Control("btn"));
    // Makes a fresh edit, since the history is empty after the switch and Reset would otherwise
    // have nothing to drop.
    Key(Qt::Key_Right);
    manager_->Reset();
    EXPECT_EQ(D().Window(), nullptr);
    EXPECT_FALSE(D().CanUndo());
    EXPECT_FALSE(D().Undo());
    EXPECT_EQ(I().rowCount(), 0);
}

} // namespace
