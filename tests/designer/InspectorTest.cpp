// The object inspector: its rows for a control and for the window, Enter applying a value, the
// geometry rows following moves and resizes.

#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include <fstream>

#include "DesignerKit.h"
#include "kit/TempDir.h"

namespace {

using dkit::DesignerTest;
using Rows = std::vector<std::pair<std::string, std::string>>;

class Inspector : public DesignerTest {
protected:
    void SetUp() override {
        DesignerTest::SetUp();
        const std::string folder = dir_.Path();
        std::ofstream(folder + "props.xml", std::ios::binary)
            << R"(<P><CONTROL id="Button" text="Button" onClick=""/><CONTROL id="Check" text="" fontSize=""/>)"
               R"(<CONTROL id="Window" title="" bgColor=""/></P>)";
        Build(folder);
        Load(R"(<Windows><WINDOW id="MainWnd" w="300" h="200" title="Main"/></Windows>)");
        PaletteDrop("Button", D().Window()->mapToGlobal(QPoint(25, 50)));
        button = qobject_cast<QPushButton*>(D().Selection());
    }
    kit::TTempDir dir_;
    QPushButton* button = nullptr;
};

TEST_F(Inspector, RowsOfANewButtonAndOfTheWindow) {
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(I().Rows(), (Rows{{"TAG", "CONTROL"},
                                {"type", "Button"},
                                {"id", ""},
                                {"text", "Button"},
                                {"onClick", ""},
                                {"x", "20"},
                                {"y", "30"},
                                {"w", "70"},
                                {"h", "25"}}));
    EXPECT_FALSE(I().IsEditable("TAG"));
    EXPECT_TRUE(I().IsEditable("id"));

    QTest::mouseClick(D().Window(), Qt::LeftButton, Qt::NoModifier, QPoint(250, 150));
    EXPECT_EQ(I().Rows(), (Rows{{"TAG", "WINDOW"},
                                {"type", ""},
                                {"id", "MainWnd"},
                                {"title", "Main"},
                                {"bgColor", ""},
                                {"w", "300"},
                                {"h", "200"}}));
    // A window's id names its class file: not edited here.
    EXPECT_FALSE(I().IsEditable("id"));
    ASSERT_TRUE(I().SelectKey("id"));
    I().ApplyCurrentRow();
    EXPECT_EQ(D().WindowElement()->Attributes.size(), 4u);
}

TEST_F(Inspector, EnterOnTextChangesTheCaptionAtOnce) {
    EditValue("text", "Go on");
    EXPECT_EQ(button->text(), "Go on");
    EXPECT_EQ(D().ElementOf(button)->GetAttribute("text"), "Go on");
    EXPECT_EQ(I().Rows()[3], (std::pair<std::string, std::string>{"text", "Go on"}));

    // A property the element lacks is added by Enter.
    EditValue("onClick", "Proceed");
    EXPECT_EQ(D().ElementOf(button)->Attributes.back().Name, "onClick");
    EXPECT_EQ(D().ElementOf(button)->GetAttribute("onClick"), "Proceed");

    // Typing without Enter changes nothing in the element.
    ASSERT_TRUE(I().SelectKey("text"));
    I().editItem(I().item(I().currentRow(), 1));
    QTest::keyClicks(I().findChild<QLineEdit*>(), "zzz");
    EXPECT_EQ(D().ElementOf(button)->GetAttribute("text"), "Go on");
}

TEST_F(Inspector, WindowTitleAndPlaceApplyAtOnce) {
    Build(dkit::DataCmps()); // its Window definition offers x and y
    Load(R"(<Windows><WINDOW id="MainWnd" w="300" h="200" title="Main"/></Windows>)");
    QTest::mouseClick(D().Window(), Qt::LeftButton, Qt::NoModifier, QPoint(250, 150));
    EditValue("title", "Renamed");
    EXPECT_EQ(D().Window()->windowTitle(), "Renamed");
    // Placed as a reload would place it: at 10, 10 with 320 by 240 until all four are numbers.
    EditValue("x", "60");
    EXPECT_EQ(D().Frame()->pos(), QPoint(10, 10));
    EXPECT_EQ(D().Window()->size(), QSize(320, 240));
    EditValue("y", "40");
    EXPECT_EQ(D().Frame()->pos(), QPoint(60, 40));
    EXPECT_EQ(D().Window()->size(), QSize(300, 200));
    EXPECT_EQ(D().Sizer()->Grip(0)->geometry().topLeft(), ClientOrigin() - QPoint(7, 7));
}

TEST_F(Inspector, ChangingTheTypeChangesTheRowsButNotTheControl) {
    EditValue("type", "Check");
    EXPECT_EQ(I().Rows(), (Rows{{"TAG", "CONTROL"},
                                {"type", "Check"},
                                {"id", ""},
                                {"text", "Button"},
                                {"fontSize", ""},
                                {"x", "20"},
                                {"y", "30"},
                                {"w", "70"},
                                {"h", "25"}}));
    EXPECT_EQ(D().Selection(), button);
    // The next reload makes it a check box.
    D().Reload();
    EXPECT_EQ(QString(D().ControlOf(D().WindowElement()->Child(0))->metaObject()->className()),
              "TKSCtl_Check");
}

TEST_F(Inspector, MultilineMakesTheInputAnewAndKeepsItSelected) {
    Build(dkit::DataCmps()); // its Input definition offers multiline
    Load(R"(<Windows><WINDOW id="MainWnd" w="300" h="200" title="Main"/></Windows>)");
    PaletteDrop("Input", D().Window()->mapToGlobal(QPoint(25, 50)));
    ASSERT_NE(qobject_cast<QLineEdit*>(D().Selection()), nullptr);
    EditValue("multiline", "1");
    ASSERT_NE(qobject_cast<QPlainTextEdit*>(D().Selection()), nullptr);
    EXPECT_EQ(D().ElementOf(D().Selection()), D().WindowElement()->Child(0));
    EditValue("multiline", "0");
    EXPECT_NE(qobject_cast<QLineEdit*>(D().Selection()), nullptr);
}

TEST_F(Inspector, GeometryRowsFollowMovesAndResizes) {
    Drag(button, QPoint(5, 5), QPoint(12, 7));
    Rows rows = I().Rows();
    EXPECT_EQ(rows[5], (std::pair<std::string, std::string>{"x", "32"}));
    EXPECT_EQ(rows[6], (std::pair<std::string, std::string>{"y", "37"}));

    // Enter on x now writes what the control shows: it stays where it is.
    ASSERT_TRUE(I().SelectKey("x"));
    QTest::keyClick(&I(), Qt::Key_Return);
    EXPECT_EQ(button->pos(), QPoint(32, 37));

    Drag(D().Sizer()->Grip(7), QPoint(3, 3), QPoint(10, 4));
    rows = I().Rows();
    EXPECT_EQ(rows[7], (std::pair<std::string, std::string>{"w", "80"}));
    EXPECT_EQ(rows[8], (std::pair<std::string, std::string>{"h", "29"}));
    // The current row stays where it was.
    EXPECT_EQ(I().item(I().currentRow(), 0)->text(), "x");
}

} // namespace
