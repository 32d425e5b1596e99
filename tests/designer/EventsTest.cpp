// The events of a kind in the inspector and in a control's menu, and the inspector over several
// selected controls: what they have in common, set on all of them at once.

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QTest>

#include "DesignerKit.h"

namespace {

using dkit::DesignerTest;
using Rows = std::vector<std::pair<std::string, std::string>>;
using Requests = std::vector<std::pair<std::string, std::string>>;

class Events : public DesignerTest {
protected:
    void SetUp() override {
        DesignerTest::SetUp();
        Load(R"(<Windows>
 <WINDOW id="MainWnd" x="10" y="10" w="400" h="300" title="Main">
  <CONTROL type="Button" id="b" x="10" y="10" w="70" h="25" text="B" onClick="Go"/>
  <CONTROL type="Button" id="b2" x="100" y="10" w="70" h="25" text="B2"/>
  <CONTROL type="List" id="lst" x="10" y="60" w="120" h="97"/>
  <CONTROL type="Input" id="edt" x="200" y="60" w="120" h="25" text=""/>
 </WINDOW>
</Windows>)");
    }
    // The keys shown from the Events header on.
    std::vector<std::string> EventKeys() const {
        std::vector<std::string> keys;
        bool inSection = false;
        for (const auto& [key, value] : I().Rows()) {
            inSection = inSection || key == "Events";
            if (inSection)
                keys.push_back(key);
        }
        return keys;
    }
    // A double-click on the key cell of the row `key`.
    void DoubleClickRow(const std::string& key) {
        ASSERT_TRUE(I().SelectKey(key)) << key;
        const QRect cell = I().visualItemRect(I().item(I().currentRow(), 0));
        QTest::mouseDClick(I().viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
    }
};

TEST_F(Events, TheInspectorListsEveryEventAndADoubleClickAsksForItsHandler) {
    Click(Control("lst"));
    EXPECT_EQ(EventKeys(),
              (std::vector<std::string>{"Events", "onClick", "onChange", "onDblClick", "onCheck"}));
    // The events are in their section only, and the header is no value to edit.
    int onClickRows = 0;
    for (const auto& row : I().Rows())
        onClickRows += row.first == "onClick";
    EXPECT_EQ(onClickRows, 1);
    EXPECT_FALSE(I().IsEditable("Events"));
    EXPECT_TRUE(I().IsEventRow("onChange"));
    EXPECT_FALSE(I().IsEventRow("x"));

    const std::string before = Xml();
    DoubleClickRow("onChange");
    QApplication::processEvents();
    EXPECT_EQ(requests_, (Requests{{"MainWnd", "Ctl_lst_onChange()"}}));
    EXPECT_EQ(Element("lst")->GetAttribute("onChange"), "Ctl_lst_onChange");
    EXPECT_EQ(I().Rows().back().first, "onCheck");
    EXPECT_EQ(I().Rows()[I().Rows().size() - 3],
              (std::pair<std::string, std::string>{"onChange", "Ctl_lst_onChange"}));
    EXPECT_EQ(I().findChild<QLineEdit*>(), nullptr) << "no cell editor opened";
    // A handler already named is gone to, not written again.
    requests_.clear();
    Click(Control("b"));
    DoubleClickRow("onClick");
    QApplication::processEvents();
    EXPECT_EQ(requests_, (Requests{{"MainWnd", "Go()"}}));
    EXPECT_EQ(Element("b")->GetAttribute("onClick"), "Go");
    Key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(Xml(), before);
}

TEST_F(Events, TheControlsMenuOffersEachEventOfItsKind) {
    // A member of a selection keeps the selection and offers its own events.
    Click(Control("edt"));
    Click(Control("b"), Qt::ShiftModifier);
    QTest::mouseClick(Control("edt"), Qt::RightButton);
    EXPECT_EQ(D().Selected().size(), 2u);
    EXPECT_EQ(D().Selection(), Control("edt"));
    QStringList texts;
    for (QAction* action : D().PopupMenu()->actions())
        texts << action->text();
    EXPECT_EQ(texts, (QStringList{"onChange()", "onEnter()"}));
    D().PopupMenu()->actions()[1]->trigger();
    D().PopupMenu()->hide();
    QApplication::processEvents();
    EXPECT_EQ(requests_, (Requests{{"MainWnd", "Ctl_edt_onEnter()"}}));
    EXPECT_EQ(Element("edt")->GetAttribute("onEnter"), "Ctl_edt_onEnter");

    // The window's menu: its own events.
    requests_.clear();
    QTest::mouseClick(D().Window(), Qt::RightButton, Qt::NoModifier, QPoint(300, 250));
    texts.clear();
    for (QAction* action : D().PopupMenu()->actions())
        texts << action->text();
    D().PopupMenu()->hide();
    EXPECT_EQ(texts, (QStringList{"onClick()", "onClose()"}));
}

TEST_F(Events, SeveralControlsShowWhatTheyShareAndTakeAValueTogether) {
    Click(Control("b"));
    Click(Control("lst"), Qt::ShiftModifier);
    const Rows rows = I().Rows();
    auto value = [&](const std::string& key) -> std::optional<std::string> {
        for (const auto& [k, v] : rows)
            if (k == key)
                return v;
        return std::nullopt;
    };
    // Shared keys, the value where all agree; the kinds' own rows and the kinds' own events are left out.
    EXPECT_EQ(value("x"), "10");
    EXPECT_EQ(value("y"), "");
    EXPECT_EQ(value("type"), "");
    EXPECT_EQ(value("w"), "");
    EXPECT_TRUE(value("bgColor"));
    EXPECT_FALSE(value("text"));
    EXPECT_FALSE(value("items"));
    EXPECT_EQ(EventKeys(), (std::vector<std::string>{"Events", "onClick"}));
    EXPECT_FALSE(I().IsEditable("id"));

    const std::string before = Xml();
    EditValue("y", "150");
    EXPECT_EQ(Element("b")->GetAttribute("y"), "150");
    EXPECT_EQ(Element("lst")->GetAttribute("y"), "150");
    EXPECT_EQ(Control("b")->y(), 150);
    EXPECT_EQ(Control("lst")->y(), 150);
    EXPECT_EQ(D().Selected().size(), 2u);
    Key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(Xml(), before);

    // Two buttons share their text row; setting it relabels both.
    Click(Control("b"));
    Click(Control("b2"), Qt::ControlModifier);
    EXPECT_EQ(I().Rows()[3], (std::pair<std::string, std::string>{"text", ""}));
    EditValue("text", "Same");
    EXPECT_EQ(qobject_cast<QAbstractButton*>(Control("b"))->text(), "Same");
    EXPECT_EQ(qobject_cast<QAbstractButton*>(Control("b2"))->text(), "Same");
}

} // namespace
