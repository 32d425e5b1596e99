// The grips: their places, dragging them, moving the selection, Move Lock.

#include <QApplication>
#include <QTest>

#include "DesignerKit.h"
#include "shared/controls/KSWnd.h"

namespace {

using dkit::DesignerTest;

class Sizer : public DesignerTest {
protected:
    void SetUp() override {
        DesignerTest::SetUp();
        Load(R"(<Windows><WINDOW id="MainWnd" x="10" y="10" w="300" h="200" title="Main">
 <CONTROL type="Button" id="btn" x="10" y="20" w="70" h="25" text="OK"/>
 <CONTROL type="Check" id="chk" x="120" y="90" w="90" h="25" text="Check"/>
</WINDOW></Windows>)");
        button = Control("btn");
        D().Select(button);
    }
    // Drags grip `index` by `delta` in one step.
    void DragGrip(int index, QPoint delta) {
        TControlAnchor* grip = D().Sizer()->Grip(index);
        Drag(grip, QPoint(3, 3), delta);
    }
    std::string Attr(const char* name) const { return Element("btn")->GetAttribute(name); }

    QWidget* button = nullptr;
};

TEST_F(Sizer, GripsLieAroundAButtonAtTenTwenty) {
    const QPoint o = ClientOrigin();
    // The client area starts below the caption bar and inside the border.
    EXPECT_EQ(o, D().Frame()->pos() + D().Frame()->ClientOffset());
    const QRect expected[8] = {
        {o.x() + 3, o.y() + 13, 7, 7},  {o.x() + 42, o.y() + 13, 7, 7}, {o.x() + 80, o.y() + 13, 7, 7},
        {o.x() + 3, o.y() + 29, 7, 7},  {o.x() + 80, o.y() + 29, 7, 7}, {o.x() + 3, o.y() + 45, 7, 7},
        {o.x() + 42, o.y() + 45, 7, 7}, {o.x() + 80, o.y() + 45, 7, 7},
    };
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(D().Sizer()->Grip(i)->geometry(), expected[i]) << i;
        EXPECT_TRUE(D().Sizer()->Grip(i)->isVisible());
    }
    // Grip 0 covers (x0 + 3, y0 + 13) to (x0 + 9, y0 + 19); grip 7 (x0 + 80, y0 + 45) to (x0 + 86, y0 + 51).
    EXPECT_EQ(D().Sizer()->Grip(0)->geometry().bottomRight(), o + QPoint(9, 19));
    EXPECT_EQ(D().Sizer()->Grip(7)->geometry().bottomRight(), o + QPoint(86, 51));
    // Above the window and its controls.
    EXPECT_EQ(D().childAt(D().Sizer()->Grip(4)->geometry().center()), D().Sizer()->Grip(4));

    // The window's grips surround its client area.
    D().Select(D().Window());
    EXPECT_EQ(D().Sizer()->Grip(0)->geometry().topLeft(), o - QPoint(7, 7));
    EXPECT_EQ(D().Sizer()->Grip(7)->geometry().topLeft(), o + QPoint(300, 200));
}

TEST_F(Sizer, EdgesMoveByTheDisplacementSinceThePress) {
    // Grip 1 changes only the top edge: the bottom stays.
    DragGrip(1, QPoint(13, -8));
    EXPECT_EQ(button->geometry(), QRect(10, 12, 70, 33));
    EXPECT_EQ(Attr("y"), "12");
    EXPECT_EQ(Attr("h"), "33");
    EXPECT_EQ(Attr("x"), "10");
    EXPECT_EQ(Attr("w"), "70");

    // Grip 4 twenty pixels right and back: exactly as before, in several steps.
    const QRect before = button->geometry();
    TControlAnchor* grip = D().Sizer()->Grip(4);
    const QPoint start = grip->mapToGlobal(QPoint(3, 3));
    Press(grip, QPoint(3, 3));
    for (int dx : {5, 12, 20, 9, 0})
        MoveTo(grip, start + QPoint(dx, 0));
    Release(grip, start);
    EXPECT_EQ(button->geometry(), before);
    EXPECT_EQ(Attr("w"), "70");

    // Dragged past the opposite edge, the size stops at zero and that edge stays.
    DragGrip(0, QPoint(100, 50));
    EXPECT_EQ(button->geometry(), QRect(80, 45, 0, 0));
    EXPECT_EQ(Attr("w"), "0");
    // The other grips followed.
    EXPECT_EQ(D().Sizer()->Grip(7)->geometry().topLeft(), ClientOrigin() + QPoint(80, 45));
}

TEST_F(Sizer, MovingTheSelectionTakesTheGripsAlong) {
    Drag(button, QPoint(5, 5), QPoint(17, 9));
    EXPECT_EQ(button->pos(), QPoint(27, 29));
    EXPECT_EQ(Attr("x"), "27");
    EXPECT_EQ(Attr("y"), "29");
    EXPECT_EQ(D().Sizer()->Grip(0)->geometry().topLeft(), ClientOrigin() + QPoint(20, 22));
}

TEST_F(Sizer, MoveLockKeepsThePlaceButTheGripsStillResize) {
    D().SetMoveLock(true);
    const std::string before = Xml();
    Drag(button, QPoint(5, 5), QPoint(30, 30));
    Key(Qt::Key_Right);
    EXPECT_EQ(button->pos(), QPoint(10, 20));
    EXPECT_EQ(Xml(), before);

    DragGrip(7, QPoint(10, 5));
    EXPECT_EQ(button->geometry(), QRect(10, 20, 80, 30));
    Key(Qt::Key_Down, Qt::ShiftModifier);
    EXPECT_EQ(button->geometry(), QRect(10, 20, 80, 31));
    EXPECT_EQ(Attr("h"), "31");

    D().SetMoveLock(false);
    Key(Qt::Key_Right);
    EXPECT_EQ(button->pos(), QPoint(11, 20));
}

TEST_F(Sizer, ResizedByTheTopLeftGripThenADropKeepsThePlace) {
    DragGrip(0, QPoint(-4, -6));
    EXPECT_EQ(button->geometry(), QRect(6, 14, 74, 31));
    PaletteDrop("Option", D().Window()->mapToGlobal(QPoint(150, 170)));
    ASSERT_EQ(D().WindowElement()->ChildCount(), 3u);
    EXPECT_EQ(Control("btn")->geometry(), QRect(6, 14, 74, 31));
}

TEST_F(Sizer, TheWindowResizesAndItsControlsStayWhereTheyAre) {
    D().Select(D().Window());
    QWidget* check = Control("chk");
    DragGrip(7, QPoint(40, 30));
    EXPECT_EQ(D().Window()->size(), QSize(340, 230));
    const TXMLNode* window = D().WindowElement();
    EXPECT_EQ(window->GetAttribute("w"), "340");
    EXPECT_EQ(window->GetAttribute("h"), "230");
    EXPECT_EQ(window->GetAttribute("x"), "10");
    // Without anchors a control would follow the window's centre at run time; in the designer it stays
    // where its description puts it.
    EXPECT_EQ(check->geometry(), QRect(120, 90, 90, 25));
    // The frame follows the client area.
    EXPECT_EQ(D().Frame()->geometry().size(),
              QSize(340 + 2 * TWindowFrame::kBorder,
                    230 + D().Frame()->ClientOffset().y() + TWindowFrame::kBorder));

    // The top-left grip moves the window's place too.
    DragGrip(0, QPoint(-5, -5));
    EXPECT_EQ(window->GetAttribute("x"), "5");
    EXPECT_EQ(window->GetAttribute("y"), "5");
    EXPECT_EQ(window->GetAttribute("w"), "345");
    D().Reload();
    EXPECT_EQ(D().Frame()->pos(), QPoint(5, 5));
    EXPECT_EQ(D().Window()->size(), QSize(345, 235));
}

} // namespace
