// Cut, copy, paste and duplicate through the keys, within a window and between windows, through the
// system clipboard; arranging the selection and the order of controls.

#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QTest>

#include "DesignerKit.h"
#include "designer/DsgnClipboard.h"

namespace {

using dkit::DesignerTest;

constexpr const char* kTwoWindows = R"(<Windows>
 <WINDOW id="MainWnd" x="10" y="10" w="400" h="300" title="Main">
  <CONTROL type="Button" id="b1" x="16" y="16" w="70" h="25" text="One" onClick="Ctl_b1_onClick"/>
  <CONTROL type="Check" id="c1" x="120" y="16" w="90" h="20" text="C" onClick="Ctl_c1_onClick"/>
  <CONTROL type="Frame" id="f1" x="200" y="100" w="180" h="150" text="Group"/>
 </WINDOW>
 <WINDOW id="Other" x="10" y="10" w="300" h="200"/>
</Windows>)";

class Clipboard : public DesignerTest {
protected:
    void SetUp() override {
        DesignerTest::SetUp();
        Load(kTwoWindows);
        D().HasHandler = [this](const std::string& window, const std::string& handler) {
            asked_.emplace_back(window, handler);
            return handler == "Ctl_b1_onClick";
        };
    }
    std::vector<std::pair<std::string, std::string>> asked_;
};

TEST_F(Clipboard, CopyAndPasteInTheSameWindow) {
    Click(Control("b1"));
    Click(Control("c1"), Qt::ShiftModifier);
    Key(Qt::Key_C, Qt::ControlModifier);
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    ASSERT_NE(data, nullptr);
    ASSERT_TRUE(data->hasFormat(dsgn::kControlsMime));
    EXPECT_TRUE(data->text().contains("id=\"b1\""));
    EXPECT_EQ(data->text().toUtf8(), data->data(dsgn::kControlsMime));

    const std::string before = Xml();
    Click(Control("f1"));
    Click(D().Window());
    Key(Qt::Key_V, Qt::ControlModifier);
    // Fresh ids of their kinds, one grid step off the originals, the handler only where the class has it.
    const TXMLNode* b = Element("btn1");
    const TXMLNode* c = Element("chk1");
    ASSERT_NE(b, nullptr);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(b->Parent(), D().WindowElement());
    EXPECT_EQ(b->GetAttribute("x"), "24");
    EXPECT_EQ(b->GetAttribute("y"), "24");
    EXPECT_EQ(c->GetAttribute("x"), "128");
    EXPECT_EQ(b->GetAttribute("onClick"), "Ctl_b1_onClick");
    EXPECT_EQ(c->GetAttribute("onClick"), "");
    EXPECT_EQ(asked_, (std::vector<std::pair<std::string, std::string>>{{"MainWnd", "Ctl_b1_onClick"},
                                                                        {"MainWnd", "Ctl_c1_onClick"}}));
    // They are the selection, made as controls; a second paste goes one step further.
    EXPECT_EQ(D().Selected(), (std::vector<QWidget*>{Control("btn1"), Control("chk1")}));
    Key(Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(Element("btn2")->GetAttribute("x"), "32");
    // With a frame selected the paste goes inside it.
    Click(Control("f1"), Qt::NoModifier);
    Key(Qt::Key_V, Qt::ControlModifier);
    ASSERT_NE(Element("btn3"), nullptr);
    EXPECT_EQ(Element("btn3")->Parent(), Element("f1"));
    // Each paste is one undo step.
    Key(Qt::Key_Z, Qt::ControlModifier);
    Key(Qt::Key_Z, Qt::ControlModifier);
    Key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(Xml(), before);
}

TEST_F(Clipboard, CutAndPasteIntoAnotherWindow) {
    Click(Control("b1"));
    Click(Control("c1"), Qt::ControlModifier);
    Key(Qt::Key_X, Qt::ControlModifier);
    EXPECT_EQ(Element("b1"), nullptr);
    EXPECT_EQ(Element("c1"), nullptr);
    Key(Qt::Key_Z, Qt::ControlModifier);
    ASSERT_NE(Element("b1"), nullptr);
    Key(Qt::Key_Y, Qt::ControlModifier);

    D().LoadWindow("Other");
    Key(Qt::Key_V, Qt::ControlModifier);
    // Free ids stay, nothing lies at their place, and the handler question is about this window.
    ASSERT_NE(Element("b1"), nullptr);
    EXPECT_EQ(Element("b1")->GetAttribute("x"), "16");
    EXPECT_EQ(Element("b1")->GetAttribute("onClick"), "Ctl_b1_onClick");
    EXPECT_EQ(Element("c1")->GetAttribute("onClick"), "");
    EXPECT_EQ(asked_.front().first, "Other");
    EXPECT_EQ(D().ControlCount(), 3u);
}

TEST_F(Clipboard, DuplicateLeavesTheClipboardAndOtherTextPastesNothing) {
    QGuiApplication::clipboard()->setText("just some text <CONTROL type=\"Button\"/>");
    Click(Control("c1"));
    const std::string before = Xml();
    Key(Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(Xml(), before);
    EXPECT_FALSE(D().CanUndo());

    Key(Qt::Key_D, Qt::ControlModifier);
    ASSERT_NE(Element("chk1"), nullptr);
    EXPECT_EQ(Element("chk1")->GetAttribute("x"), "128");
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "just some text <CONTROL type=\"Button\"/>");
    // Plain text holding a controls document pastes (another program may have put only text there).
    QGuiApplication::clipboard()->setText(QString::fromStdString(dsgn::ControlsToXml({Element("b1")})));
    Click(D().Window());
    Key(Qt::Key_V, Qt::ControlModifier);
    EXPECT_NE(Element("btn1"), nullptr);
}

} // namespace
