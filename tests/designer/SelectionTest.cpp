// Several selected controls: Shift/Ctrl+click, the selection rectangle, Ctrl+A, moving, nudging,
// resizing and deleting them all, the drag grid; all with real mouse and key events.

#include <QApplication>
#include <QTest>

#include "DesignerKit.h"
#include "designer/DsgnSelection.h"

namespace {

using dkit::DesignerTest;

class Selection : public DesignerTest {
protected:
    void SetUp() override {
        DesignerTest::SetUp();
        Load(R"(<Windows>
 <WINDOW id="MainWnd" x="10" y="10" w="400" h="300" title="Main">
  <CONTROL type="Button" id="b1" x="16" y="16" w="70" h="25" text="One"/>
  <CONTROL type="Button" id="b2" x="16" y="56" w="70" h="25" text="Two"/>
  <CONTROL type="Check" id="c1" x="120" y="16" w="90" h="20" text="C"/>
  <CONTROL type="Frame" id="f1" x="200" y="100" w="180" h="150" text="Group">
   <CONTROL type="Button" id="fb" x="20" y="30" w="60" h="25" text="In"/>
   <CONTROL type="Check" id="fc" x="20" y="80" w="60" h="20" text="In2"/>
  </CONTROL>
 </WINDOW>
</Windows>)");
    }

    std::vector<std::string> SelectedIds() const {
        std::vector<std::string> ids;
        for (QWidget* widget : D().Selected())
            ids.push_back(D().ElementOf(widget)->GetAttribute("id"));
        return ids;
    }
    std::string MainId() const {
        return D().Selection() ? D().ElementOf(D().Selection())->GetAttribute("id") : "";
    }
    QRect At(const std::string& id) const {
        const TXMLNode* e = Element(id);
        return QRect(std::stoi(e->GetAttribute("x")), std::stoi(e->GetAttribute("y")),
                     std::stoi(e->GetAttribute("w")), std::stoi(e->GetAttribute("h")));
    }
};

TEST_F(Selection, ShiftAndCtrlClickAddAndRemove) {
    Click(Control("b1"));
    Click(Control("b2"), Qt::ShiftModifier);
    Click(Control("c1"), Qt::ControlModifier);
    EXPECT_EQ(SelectedIds(), (std::vector<std::string>{"b1", "b2", "c1"}));
    // The last one added is main: it has the grips, the others a frame each.
    EXPECT_EQ(MainId(), "c1");
    EXPECT_EQ(D().Sizer()->Control(), Control("c1"));
    ASSERT_EQ(D().Overlay()->Marks().size(), 2u);
    EXPECT_TRUE(D().Overlay()->isVisible());
    EXPECT_EQ(D().Overlay()->Marks()[0], QRect(ClientOrigin() + QPoint(16, 16), QSize(70, 25)));

    // Ctrl+click on a selected one takes it out; taking out the main one makes the last left main.
    Click(Control("b2"), Qt::ControlModifier);
    EXPECT_EQ(SelectedIds(), (std::vector<std::string>{"b1", "c1"}));
    Click(Control("c1"), Qt::ShiftModifier);
    EXPECT_EQ(SelectedIds(), (std::vector<std::string>{"b1"}));
    EXPECT_EQ(MainId(), "b1");
    EXPECT_FALSE(D().Overlay()->isVisible());

    // Controls inside a frame join as well; a plain click selects one only.
    Click(Control("b2"), Qt::ShiftModifier);
    Click(Control("fb"), Qt::ShiftModifier);
    EXPECT_EQ(SelectedIds().size(), 3u);
    Click(Control("c1"));
    EXPECT_EQ(SelectedIds(), (std::vector<std::string>{"c1"}));
    // A plain press on a member of a selection keeps the selection and makes it main.
    Click(Control("b1"), Qt::ShiftModifier);
    Press(Control("c1"), QPoint(3, 3));
    EXPECT_EQ(SelectedIds(), (std::vector<std::string>{"c1", "b1"}));
    EXPECT_EQ(MainId(), "c1");
    Release(Control("c1"), Control("c1")->mapToGlobal(QPoint(3, 3)));
}

TEST_F(Selection, RectangleOnTheWindowOrAFrameSelectsWhatItTouches) {
    const std::string before = Xml();
    QWidget* window = D().Window();
    // From the empty area at 10,10 to 100,60: touches b1 and b2, not c1 (at x 120).
    Drag(window, QPoint(10, 10), QPoint(90, 50));
    EXPECT_EQ(SelectedIds(), (std::vector<std::string>{"b1", "b2"}));
    EXPECT_EQ(Xml(), before);
    EXPECT_EQ(D().Frame()->pos(), QPoint(10, 10));
    EXPECT_FALSE(D().Overlay()->Band().isValid()); // gone once released

    // While the button is down the rectangle shows.
    Press(window, QPoint(300, 10));
    MoveTo(window, window->mapToGlobal(QPoint(110, 30)));
    EXPECT_EQ(D().Overlay()->Band(),
              QRect(ClientOrigin() + QPoint(110, 10), ClientOrigin() + QPoint(300, 30)));
    // Shift adds what it touches to the selection (c1); the window's caption bar draws one too.
    Release(window, window->mapToGlobal(QPoint(110, 30)));
    EXPECT_EQ(SelectedIds(), (std::vector<std::string>{"c1"}));
    Drag(window, QPoint(5, 50), QPoint(20, 20), Qt::ShiftModifier);
    EXPECT_EQ(SelectedIds(), (std::vector<std::string>{"c1", "b2"}));
    Drag(D().Frame(), QPoint(60, 4), QPoint(30, 0));
    EXPECT_EQ(D().Selection(), D().Window());
    EXPECT_EQ(Xml(), before);

    // Inside a frame, below its caption: its own controls.
    QWidget* frame = Control("f1");
    Drag(frame, QPoint(100, 40), QPoint(-90, 50));
    EXPECT_EQ(SelectedIds(), (std::vector<std::string>{"fb", "fc"}));
    // A click there selects the frame; a drag on its caption moves it.
    Click(frame);
    EXPECT_EQ(SelectedIds(), (std::vector<std::string>{"f1"}));
    Drag(frame, QPoint(60, 5), QPoint(10, 4));
    EXPECT_EQ(At("f1").topLeft(), QPoint(210, 104));
    // A click on the empty window selects the window alone.
    Click(Control("b1"));
    Click(window, Qt::NoModifier);
    EXPECT_EQ(D().Selected(), std::vector<QWidget*>{window});
}

TEST_F(Selection, CtrlAThenMoveNudgeResizeAndDeleteAll) {
    Click(Control("b1"));
    Key(Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(SelectedIds(), (std::vector<std::string>{"b1", "b2", "c1", "f1", "fb", "fc"}));
    EXPECT_EQ(MainId(), "b1");
    EXPECT_EQ(D().TopSelected().size(), 4u);

    const std::string start = Xml();
    // A drag moves the top-level ones; those inside the frame go with it.
    Drag(Control("b2"), QPoint(5, 5), QPoint(10, 5));
    EXPECT_EQ(At("b1").topLeft(), QPoint(26, 21));
    EXPECT_EQ(At("b2").topLeft(), QPoint(26, 61));
    EXPECT_EQ(At("f1").topLeft(), QPoint(210, 105));
    EXPECT_EQ(At("fb").topLeft(), QPoint(20, 30));
    EXPECT_EQ(MainId(), "b2");
    ASSERT_TRUE(D().CanUndo());
    // Arrows move all, Shift+arrows resize all, and each run is one step.
    Key(Qt::Key_Right);
    Key(Qt::Key_Right);
    Key(Qt::Key_Down, Qt::ShiftModifier);
    EXPECT_EQ(At("c1"), QRect(132, 21, 90, 21));
    EXPECT_EQ(At("fb"), QRect(20, 30, 60, 26));
    EXPECT_EQ(D().Overlay()->Marks().size(), 5u);
    EXPECT_EQ(D().Overlay()->Marks()[1].topLeft(), ClientOrigin() + QPoint(132, 21));

    const std::string beforeDelete = Xml();
    Key(Qt::Key_Delete);
    EXPECT_EQ(D().WindowElement()->ChildCount(), 0u);
    EXPECT_EQ(D().ControlCount(), 1u);
    Key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(Xml(), beforeDelete);
    Key(Qt::Key_Z, Qt::ControlModifier);
    Key(Qt::Key_Z, Qt::ControlModifier);
    Key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(Xml(), start);
    EXPECT_FALSE(D().CanUndo());
}

TEST_F(Selection, DragsSnapToTheGridUnlessAltIsHeld) {
    TWindowDesigner fresh;
    EXPECT_TRUE(fresh.SnapToGrid());
    D().SetSnapToGrid(true);
    Click(Control("b1"));
    Click(Control("b2"), Qt::ShiftModifier);
    // b2 (main) from 16,56 by 13,5 lies nearest to 32,64; b1 moves as much.
    Drag(Control("b2"), QPoint(5, 5), QPoint(13, 5));
    EXPECT_EQ(At("b2").topLeft(), QPoint(32, 64));
    EXPECT_EQ(At("b1").topLeft(), QPoint(32, 24));
    Drag(Control("b2"), QPoint(5, 5), QPoint(3, -1), Qt::AltModifier);
    EXPECT_EQ(At("b2").topLeft(), QPoint(35, 63));
    EXPECT_EQ(At("b1").topLeft(), QPoint(35, 23));
    // A click without a move leaves a control off the grid where it is.
    Click(Control("b2"));
    EXPECT_EQ(At("b2").topLeft(), QPoint(35, 63));
}

} // namespace
