// The object inspector: its rows for a control and for the window, Enter or leaving the cell applying a
// value, yes/no check boxes, refused ids, the geometry rows following moves and resizes.

#include <QApplication>
#include <QLayout>
#include <QLineEdit>
#include <QMainWindow>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QStyle>
#include <QStyleOptionViewItem>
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
                                {"id", "btn1"},
                                {"text", "Button"},
                                {"x", "20"},
                                {"y", "30"},
                                {"w", "70"},
                                {"h", "25"},
                                {"Events", ""},
                                {"onClick", ""}}));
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
                                {"id", "btn1"},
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

TEST_F(Inspector, YesNoRowsAreCheckBoxes) {
    Build(dkit::DataCmps()); // its Input definition offers multiline and password
    Load(R"(<Windows><WINDOW id="MainWnd" w="300" h="200" title="Main" sysframe="1"/></Windows>)");
    PaletteDrop("Input", D().Window()->mapToGlobal(QPoint(25, 50)));
    ASSERT_NE(qobject_cast<QLineEdit*>(D().Selection()), nullptr);
    bool checked = true;
    ASSERT_TRUE(I().IsCheckBox("multiline", &checked));
    EXPECT_FALSE(checked);
    EXPECT_TRUE(I().IsCheckBox("password"));
    EXPECT_FALSE(I().IsCheckBox("text"));
    // Not free text: typing does not open an editor on it.
    ASSERT_TRUE(I().SelectKey("multiline"));
    EXPECT_FALSE(I().item(I().currentRow(), 1)->flags() & Qt::ItemIsEditable);

    // Space toggles the box; the control is made anew (a memo) and stays selected.
    I().setFocus();
    QTest::keyClick(&I(), Qt::Key_Space);
    ASSERT_NE(qobject_cast<QPlainTextEdit*>(D().Selection()), nullptr);
    EXPECT_EQ(D().ElementOf(D().Selection()), D().WindowElement()->Child(0));
    EXPECT_EQ(D().WindowElement()->Child(0)->GetAttribute("multiline"), "1");
    ASSERT_TRUE(I().IsCheckBox("multiline", &checked));
    EXPECT_TRUE(checked);
    // A click on the box toggles it back.
    const QRect cell = I().visualItemRect(I().item(I().currentRow(), 1));
    QStyleOptionViewItem option;
    option.initFrom(&I());
    option.rect = cell;
    option.features |= QStyleOptionViewItem::HasCheckIndicator;
    const QRect box = I().style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, &I());
    QTest::mouseClick(I().viewport(), Qt::LeftButton, Qt::NoModifier, box.center());
    EXPECT_EQ(D().WindowElement()->Child(0)->GetAttribute("multiline"), "0");
    EXPECT_NE(qobject_cast<QLineEdit*>(D().Selection()), nullptr);

    // The window's frame flags: yes unless "0", as a running program reads them.
    QTest::mouseClick(D().Window(), Qt::LeftButton, Qt::NoModifier, QPoint(250, 150));
    ASSERT_TRUE(I().IsCheckBox("sizeable", &checked));
    EXPECT_TRUE(checked); // not set
    ASSERT_TRUE(I().IsCheckBox("sysframe", &checked));
    EXPECT_TRUE(checked);
    ASSERT_TRUE(I().SelectKey("sizeable"));
    I().setFocus();
    QTest::keyClick(&I(), Qt::Key_Space);
    EXPECT_EQ(D().WindowElement()->GetAttribute("sizeable"), "0");
    ASSERT_TRUE(I().IsCheckBox("sizeable", &checked));
    EXPECT_FALSE(checked);
    // One undo step per toggle.
    ASSERT_TRUE(D().Undo());
    EXPECT_EQ(D().WindowElement()->GetAttribute("sizeable"), "");
}

TEST_F(Inspector, AnIdAnotherControlHasIsRefused) {
    PaletteDrop("Button", D().Window()->mapToGlobal(QPoint(25, 120)));
    TXMLNode* second = D().ElementOf(D().Selection());
    ASSERT_EQ(second->GetAttribute("id"), "btn2");
    const std::string before = Xml();
    for (const char* taken : {"btn1", "BTN1"}) {
        EditValue("id", taken);
        EXPECT_EQ(Xml(), before) << taken;
        EXPECT_EQ(I().Rows()[2], (std::pair<std::string, std::string>{"id", "btn2"}));
        EXPECT_NE(I().Message().find(std::string("\"") + taken + "\" is already used"), std::string::npos)
            << I().Message();
    }

    // Its own id, an empty one and a free one are taken.
    EditValue("id", "btn2");
    EXPECT_TRUE(I().Message().empty());
    EditValue("id", "btnOk");
    EXPECT_EQ(second->GetAttribute("id"), "btnOk");
    EditValue("id", "");
    EXPECT_EQ(second->GetAttribute("id"), "");

    // Held by a main window, the inspector says why in its status bar.
    QMainWindow main;
    auto* bar = main.statusBar();
    oiPanel_->setParent(&main);
    main.setCentralWidget(oiPanel_);
    main.show();
    EditValue("id", "btn1");
    EXPECT_NE(bar->currentMessage().indexOf("already used"), -1);
    oiPanel_->setParent(host_.get());
    host_->layout()->addWidget(oiPanel_);
}

TEST_F(Inspector, AValueTypedAndLeftIsApplied) {
    // Left by a click on another row of the inspector.
    ASSERT_TRUE(I().SelectKey("text"));
    I().editItem(I().item(I().currentRow(), 1));
    auto* editor = I().findChild<QLineEdit*>();
    ASSERT_NE(editor, nullptr);
    editor->selectAll();
    QTest::keyClicks(editor, "Left");
    const QRect other = I().visualItemRect(I().item(5, 1));
    QTest::mouseClick(I().viewport(), Qt::LeftButton, Qt::NoModifier, other.center());
    QApplication::processEvents();
    EXPECT_EQ(D().ElementOf(button)->GetAttribute("text"), "Left");
    EXPECT_EQ(button->text(), "Left");

    // Left by a click on another control of the designer: the value goes to the control it was typed
    // for, and the other one becomes the selection.
    PaletteDrop("Button", D().Window()->mapToGlobal(QPoint(25, 120)));
    QWidget* second = D().Selection();
    button = qobject_cast<QPushButton*>(D().ControlOf(D().WindowElement()->Child(0))); // made anew
    ASSERT_NE(button, nullptr);
    QTest::mouseClick(button, Qt::LeftButton);
    ASSERT_EQ(D().Selection(), button);
    ASSERT_TRUE(I().SelectKey("text"));
    I().setFocus();
    QTest::keyClicks(&I(), "A"); // typing on a value opens its editor, which takes the keys
    QTest::keyClicks(QApplication::focusWidget(), "way");
    auto* open = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    ASSERT_TRUE(open && I().isAncestorOf(open));
    EXPECT_EQ(open->text(), "Away");
    QTest::mouseClick(second, Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_EQ(D().ElementOf(button)->GetAttribute("text"), "Away");
    EXPECT_EQ(button->text(), "Away");
    EXPECT_EQ(D().Selection(), second);
    EXPECT_EQ(D().ElementOf(second)->GetAttribute("text"), "Button");
    EXPECT_EQ(I().Rows()[3], (std::pair<std::string, std::string>{"text", "Button"}));
}

TEST_F(Inspector, GeometryRowsFollowMovesAndResizes) {
    Drag(button, QPoint(5, 5), QPoint(12, 7));
    Rows rows = I().Rows();
    EXPECT_EQ(rows[4], (std::pair<std::string, std::string>{"x", "32"}));
    EXPECT_EQ(rows[5], (std::pair<std::string, std::string>{"y", "37"}));

    // Enter on x now writes what the control shows: it stays where it is.
    ASSERT_TRUE(I().SelectKey("x"));
    QTest::keyClick(&I(), Qt::Key_Return);
    EXPECT_EQ(button->pos(), QPoint(32, 37));

    Drag(D().Sizer()->Grip(7), QPoint(3, 3), QPoint(10, 4));
    rows = I().Rows();
    EXPECT_EQ(rows[6], (std::pair<std::string, std::string>{"w", "80"}));
    EXPECT_EQ(rows[7], (std::pair<std::string, std::string>{"h", "29"}));
    // The current row stays where it was.
    EXPECT_EQ(I().item(I().currentRow(), 0)->text(), "x");
}

} // namespace
