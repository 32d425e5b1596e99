// The designer's arranging commands through its toolbar: enabled by what is selected, each one undo
// step, aligned after the main control; front and back change the order in the description.

#include <QAction>
#include <QApplication>
#include <QTest>
#include <QToolBar>

#include "DesignerKit.h"
#include "designer/DsgnActions.h"
#include "designer/DsgnSelection.h"

namespace {

using dkit::DesignerTest;

class Arrange : public DesignerTest {
protected:
    void SetUp() override {
        DesignerTest::SetUp();
        Load(R"(<Windows>
 <WINDOW id="MainWnd" x="10" y="10" w="400" h="300" title="Main">
  <CONTROL type="Button" id="a" x="10" y="10" w="70" h="25" text="A"/>
  <CONTROL type="Button" id="b" x="40" y="60" w="50" h="30" text="B"/>
  <CONTROL type="Check" id="c" x="200" y="100" w="90" h="20" text="C"/>
 </WINDOW>
</Windows>)");
        actions_ = std::make_unique<TDesignActions>(D());
        bar_ = std::make_unique<QToolBar>();
        actions_->FillToolBar(*bar_);
        // Wide enough for every button, none in the overflow menu.
        bar_->setMinimumWidth(1500);
        bar_->show();
        QApplication::processEvents();
    }
    void TearDown() override {
        bar_.reset();
        actions_.reset();
        DesignerTest::TearDown();
    }
    // A click on the action's toolbar button.
    void Press(const char* name) {
        QAction* action = actions_->Find(name);
        ASSERT_NE(action, nullptr) << name;
        QWidget* button = bar_->widgetForAction(action);
        ASSERT_NE(button, nullptr) << name;
        QTest::mouseClick(button, Qt::LeftButton);
    }
    std::string Attr(const char* id, const char* name) const { return Element(id)->GetAttribute(name); }
    std::vector<std::string> Order() const {
        std::vector<std::string> ids;
        for (const auto& child : D().WindowElement()->Children())
            ids.push_back(child->GetAttribute("id"));
        return ids;
    }

    std::unique_ptr<TDesignActions> actions_;
    std::unique_ptr<QToolBar> bar_;
};

TEST_F(Arrange, ActionsFollowTheSelection) {
    EXPECT_FALSE(actions_->Find("aAlignLefts")->isEnabled());
    EXPECT_FALSE(actions_->Find("aBringToFront")->isEnabled());
    Click(Control("a"));
    EXPECT_TRUE(actions_->Find("aBringToFront")->isEnabled());
    EXPECT_FALSE(actions_->Find("aAlignLefts")->isEnabled());
    Click(Control("b"), Qt::ShiftModifier);
    EXPECT_TRUE(actions_->Find("aAlignLefts")->isEnabled());
    EXPECT_FALSE(actions_->Find("aSpaceAcross")->isEnabled());
    Click(Control("c"), Qt::ShiftModifier);
    EXPECT_TRUE(actions_->Find("aSpaceAcross")->isEnabled());
    Click(D().Window());
    EXPECT_FALSE(actions_->Find("aBringToFront")->isEnabled());
}

TEST_F(Arrange, AlignAndSizeAfterTheMainControlEachOneStep) {
    Click(Control("c"));
    Click(Control("b"), Qt::ShiftModifier);
    Click(Control("a"), Qt::ShiftModifier); // main: a, 10,10 70x25
    const std::string start = Xml();
    Press("aAlignLefts");
    EXPECT_EQ(Attr("b", "x"), "10");
    EXPECT_EQ(Attr("c", "x"), "10");
    EXPECT_EQ(Control("c")->pos(), QPoint(10, 100));
    Press("aAlignBottoms");
    EXPECT_EQ(Attr("b", "y"), "5");
    EXPECT_EQ(Attr("c", "y"), "15");
    Press("aSameSize");
    EXPECT_EQ(Attr("b", "w"), "70");
    EXPECT_EQ(Attr("c", "h"), "25");
    EXPECT_EQ(Control("c")->size(), QSize(70, 25));
    // The frames of the others follow.
    EXPECT_EQ(D().Overlay()->Marks().size(), 2u);
    // Three steps back give the start exactly.
    Key(Qt::Key_Z, Qt::ControlModifier);
    Key(Qt::Key_Z, Qt::ControlModifier);
    Key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(Xml(), start);
}

TEST_F(Arrange, SpacingAndOrder) {
    Click(Control("a"));
    Click(Control("b"), Qt::ControlModifier);
    Click(Control("c"), Qt::ControlModifier);
    // Across: a (10..80) and c (200..290) stay; b (50 wide) in the middle of the 120 free.
    Press("aSpaceAcross");
    EXPECT_EQ(Attr("a", "x"), "10");
    EXPECT_EQ(Attr("b", "x"), "115");
    EXPECT_EQ(Attr("c", "x"), "200");

    // Front and back move the selected ones in the description, which stays selected. (A click on a
    // member of a selection keeps the selection: the window's empty area ends it first.)
    Click(D().Window());
    Click(Control("a"));
    Press("aBringToFront");
    EXPECT_EQ(Order(), (std::vector<std::string>{"b", "c", "a"}));
    EXPECT_EQ(D().Selection(), Control("a"));
    Press("aBringToFront"); // already in front: nothing to undo
    Click(D().Window());
    Click(Control("c"));
    Click(Control("a"), Qt::ShiftModifier);
    Press("aSendToBack");
    EXPECT_EQ(Order(), (std::vector<std::string>{"c", "a", "b"}));
    EXPECT_EQ(D().Selected().size(), 2u);
    // The designed controls are stacked in that order: b is drawn above a.
    const auto kids = D().Window()->children();
    EXPECT_LT(kids.indexOf(Control("a")), kids.indexOf(Control("b")));
    Key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(Order(), (std::vector<std::string>{"b", "c", "a"}));
    Key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(Order(), (std::vector<std::string>{"a", "b", "c"}));
    Key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(Attr("b", "x"), "40");
    EXPECT_FALSE(D().CanUndo());
}

} // namespace
