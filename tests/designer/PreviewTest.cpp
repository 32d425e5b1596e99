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

namespace {

// The texts of the preview's buttons the Tab key (or Shift+Tab) reaches, starting from the button
// with text `from`, as many as it has buttons.
std::vector<QString> TabOrder(QWidget* window, const QString& from, bool back = false) {
    std::vector<QString> texts;
    const auto buttons = window->findChildren<QPushButton*>();
    for (QPushButton* button : buttons)
        if (button->text() == from)
            button->setFocus(Qt::OtherFocusReason);
    for (qsizetype i = 0; i < buttons.size(); ++i) {
        QWidget* focused = QApplication::focusWidget();
        if (!focused)
            break;
        QTest::keyClick(focused, back ? Qt::Key_Backtab : Qt::Key_Tab,
                        back ? Qt::ShiftModifier : Qt::NoModifier);
        auto* now = qobject_cast<QPushButton*>(QApplication::focusWidget());
        texts.push_back(now ? now->text() : QString("?"));
    }
    return texts;
}

TEST_F(DesignerTest, TabOrderFollowsTheSelectionOrderOrElseTheDescription) {
    Load(R"(<Windows>
 <WINDOW id="MainWnd" x="10" y="10" w="300" h="100">
  <CONTROL type="Button" id="b1" x="10" y="10" w="60" h="25" text="1"/>
  <CONTROL type="Button" id="b2" x="80" y="10" w="60" h="25" text="2"/>
  <CONTROL type="Button" id="b3" x="150" y="10" w="60" h="25" text="3" tabIndex="x"/>
  <CONTROL type="Button" id="b4" x="220" y="10" w="60" h="25" text="4"/>
 </WINDOW>
</Windows>)");
    // Without (valid) tab indexes: the description's order.
    Key(Qt::Key_R, Qt::ControlModifier);
    ASSERT_NE(D().Preview(), nullptr);
    QApplication::setActiveWindow(D().Preview());
    EXPECT_EQ(TabOrder(D().Preview(), "1"), (std::vector<QString>{"2", "3", "4", "1"}));

    Click(Control("b3"));
    Click(Control("b1"), Qt::ControlModifier);
    ASSERT_TRUE(D().SetTabOrderFromSelection());
    EXPECT_EQ(Element("b3")->GetAttribute("tabIndex"), "0");
    EXPECT_EQ(Element("b1")->GetAttribute("tabIndex"), "1");
    EXPECT_EQ(Element("b2")->GetAttribute("tabIndex"), "");
    Key(Qt::Key_R, Qt::ControlModifier);
    QApplication::setActiveWindow(D().Preview());
    // 3 and 1 first, then the others in description order, round again; Shift+Tab the other way; a
    // disabled control is passed over.
    EXPECT_EQ(TabOrder(D().Preview(), "3"), (std::vector<QString>{"1", "2", "4", "3"}));
    EXPECT_EQ(TabOrder(D().Preview(), "3", true), (std::vector<QString>{"4", "2", "1", "3"}));
    for (QPushButton* button : D().Preview()->findChildren<QPushButton*>())
        button->setEnabled(button->text() != "2");
    EXPECT_EQ(TabOrder(D().Preview(), "1"), (std::vector<QString>{"4", "3", "1", "4"}));
    Key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(Element("b3")->GetAttribute("tabIndex"), "x");
}

} // namespace
