// Preview (Ctrl+R): the designed window as a running program shows it, made from the description as
// it is, apart from the designer.

#include <QApplication>
#include <QPushButton>
#include <QTest>

#include "DesignerKit.h"

namespace {

using dkit::DesignerTest;

TEST_F(DesignerTest, CtrlRPreviewsTheWindowAsItWillRun) {
    Load(R"(<Windows>
 <WINDOW id="MainWnd" x="10" y="10" w="260" h="140" title="Calculator" sizeable="0">
  <CONTROL type="Button" id="b" x="10" y="10" w="70" h="25" text="Go" onClick="Go"/>
  <CONTROL type="Frame" id="f" x="100" y="10" w="150" h="100" text="Group">
   <CONTROL type="Check" id="c" x="10" y="20" w="90" h="20" text="Check"/>
  </CONTROL>
 </WINDOW>
</Windows>)");
    Click(Control("b"));
    EXPECT_EQ(D().Preview(), nullptr);
    Key(Qt::Key_R, Qt::ControlModifier);
    TKSWindow* preview = D().Preview();
    ASSERT_NE(preview, nullptr);
    EXPECT_TRUE(preview->isWindow());
    EXPECT_TRUE(preview->isVisible());
    EXPECT_EQ(preview->windowTitle(), "Calculator");
    EXPECT_EQ(preview->size(), QSize(260, 140));
    EXPECT_EQ(preview->maximumSize(), QSize(260, 140)); // not sizeable
    auto* button = preview->findChild<QPushButton*>();
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->text(), "Go");
    EXPECT_EQ(button->geometry(), QRect(10, 10, 70, 25));
    EXPECT_EQ(preview->findChildren<QWidget*>().size(),
              Control("b")->parentWidget()->findChildren<QWidget*>().size());

    // Its controls are live (not in design mode) but the description does not change.
    const std::string before = Xml();
    bool clicked = false;
    QObject::connect(button, &QPushButton::clicked, [&] { clicked = true; });
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_TRUE(clicked);
    EXPECT_EQ(Xml(), before);
    EXPECT_FALSE(D().CanUndo());

    // A later preview shows later edits and replaces the first.
    Key(Qt::Key_Right);
    const QPointer<TKSWindow> first(preview);
    Key(Qt::Key_R, Qt::ControlModifier);
    EXPECT_TRUE(first.isNull());
    ASSERT_NE(D().Preview(), nullptr);
    EXPECT_EQ(D().Preview()->findChild<QPushButton*>()->pos(), QPoint(11, 10));
}

} // namespace
