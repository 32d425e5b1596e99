// The designer surface: where windows open, the caption bar, design mode, drops, handler requests and
// Delete, with real mouse and key events.

#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QWheelEvent>

#include "DesignerKit.h"
#include "kit/Files.h"
#include "kit/Projects.h"
#include "shared/controls/KSWnd.h"

namespace {

using dkit::DesignerTest;
using Requests = std::vector<std::pair<std::string, std::string>>;

class Surface : public DesignerTest {};

const char* const kNewWindow =
    R"(<Windows><WINDOW id="NewWnd01" w="400" h="250" title="NewWnd01"/></Windows>)";

const char* const kControls = R"(<Windows>
 <WINDOW id="MainWnd" x="10" y="10" w="360" h="260" title="Main">
  <CONTROL type="Button" x="10" y="10" w="70" h="25" text="A"/>
  <CONTROL type="Button" id="btn7" onClick="Digit" x="100" y="10" w="70" h="25" text="7"/>
  <CONTROL type="Check" id="Check1" x="10" y="60" w="90" h="25" text="Check"/>
  <CONTROL type="Input" id="edName" x="10" y="100" w="120" h="25" text="Name"/>
  <CONTROL type="Frame" id="grp" x="150" y="60" w="185" h="105" text="Group"/>
 </WINDOW>
 <WINDOW id="Other" w="100" h="100"/>
</Windows>)";

TEST_F(Surface, NewWindowOpensAtTenTenUntilMovedOnce) {
    Load(kNewWindow, "NewWnd01");
    ASSERT_NE(D().Window(), nullptr);
    TWindowFrame* frame = D().Frame();
    // The frame's top-left corner is the window's place; the client area lies below the caption bar.
    EXPECT_EQ(frame->pos(), QPoint(10, 10));
    EXPECT_TRUE(frame->isVisible());
    const QPoint offset = frame->ClientOffset();
    EXPECT_EQ(offset.x(), TWindowFrame::kBorder);
    EXPECT_GT(offset.y(), TWindowFrame::kBorder + 12);
    EXPECT_EQ(D().Window()->geometry(), QRect(QPoint(10, 10) + offset, QSize(320, 240)));
    EXPECT_EQ(D().Window()->windowTitle(), "NewWnd01");

    // A drag on its caption bar selects the window but draws a selection rectangle: the window stays.
    const std::string before = Xml();
    Drag(frame, QPoint(60, offset.y() / 2), QPoint(30, 20));
    EXPECT_EQ(D().Selection(), D().Window());
    EXPECT_EQ(Xml(), before);
    EXPECT_EQ(D().Frame()->pos(), QPoint(10, 10));
    // The arrow keys move it, and its place is written.
    for (int i = 0; i < 30; ++i)
        Key(Qt::Key_Right);
    for (int i = 0; i < 20; ++i)
        Key(Qt::Key_Down);
    const TXMLNode* window = D().WindowElement();
    EXPECT_EQ(window->GetAttribute("x"), "40");
    EXPECT_EQ(window->GetAttribute("y"), "30");

    D().Reload();
    EXPECT_EQ(D().Frame()->pos(), QPoint(40, 30));
    EXPECT_EQ(D().Window()->size(), QSize(400, 250));
}

TEST_F(Surface, WindowIsDrawnInItsOwnColoursWhateverTheHostsBackground) {
    designPanel_->setBackgroundRole(QPalette::Dark);
    Load(kit::ReadFile(kit::SourceDir() + "/data/samples/Calc/Windows.xml"));
    const QImage window = D().Window()->grab().toImage();
    EXPECT_EQ(window.pixelColor(4, 200), QColor("#2B2F3A"));
    const QImage box = Control("boxDisplay")->grab().toImage();
    EXPECT_EQ(box.pixelColor(20, 20), QColor("#D2E6C3"));
    // The caption bar shows the title.
    EXPECT_EQ(D().Window()->windowTitle(), "Calc");
}

TEST_F(Surface, WindowWithoutSystemFrameHasNoCaptionBar) {
    Load(R"(<Windows><WINDOW id="Bare" x="20" y="30" w="200" h="100" sysframe="0"/></Windows>)", "Bare");
    EXPECT_FALSE(D().Frame()->isVisible());
    EXPECT_EQ(D().Window()->geometry(), QRect(20, 30, 200, 100));
}

TEST_F(Surface, UnknownWindowShowsNothing) {
    Load(kControls, "Missing");
    EXPECT_EQ(D().Window(), nullptr);
    EXPECT_TRUE(D().WindowId().empty());
    D().LoadWindow("other"); // letter case ignored
    ASSERT_NE(D().Window(), nullptr);
    EXPECT_EQ(D().ControlCount(), 1u);
}

TEST_F(Surface, DesignedControlsNeverReactToInput) {
    Load(kControls);
    auto* button = qobject_cast<QPushButton*>(Control("btn7"));
    auto* input = qobject_cast<QLineEdit*>(Control("edName"));
    ASSERT_TRUE(button && input);
    QSignalSpy clicked(button, &QPushButton::clicked);
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(clicked.count(), 0);
    EXPECT_FALSE(button->isDown());
    EXPECT_EQ(D().Selection(), button);
    EXPECT_TRUE(D().hasFocus());

    QTest::mouseClick(input, Qt::LeftButton);
    QTest::keyClicks(input, "typed");
    EXPECT_EQ(input->text(), "Name");
    EXPECT_EQ(input->focusPolicy(), Qt::NoFocus);
    EXPECT_EQ(D().Selection(), input);

    // A click on the surface outside the window clears the selection.
    QTest::mouseClick(&D(), Qt::LeftButton, Qt::NoModifier, QPoint(D().width() - 4, D().height() - 4));
    EXPECT_EQ(D().Selection(), nullptr);
    EXPECT_EQ(I().rowCount(), 0);
}

TEST_F(Surface, TheWheelOverTheWindowScrollsTheSurface) {
    Load(R"(<Windows><WINDOW id="MainWnd" x="10" y="10" w="1500" h="2000">
 <CONTROL type="Input" id="edName" x="10" y="100" w="120" h="25" text="Name"/></WINDOW></Windows>)");
    auto* area = qobject_cast<QScrollArea*>(designPanel_);
    ASSERT_NE(area, nullptr);
    ASSERT_GT(area->verticalScrollBar()->maximum(), 0);
    QWidget* input = Control("edName");
    QWheelEvent wheel(QPointF(5, 5), input->mapToGlobal(QPointF(5, 5)), QPoint(), QPoint(0, -120),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(input, &wheel);
    EXPECT_GT(area->verticalScrollBar()->value(), 0);
    EXPECT_EQ(qobject_cast<QLineEdit*>(input)->text(), "Name");
}

TEST_F(Surface, DropGoesIntoWhateverLiesUnderThePointer) {
    Load(kControls);
    QWidget* group = Control("grp");
    const std::string before = Xml();

    // Outside the designed window nothing is added: the palette itself, the bare surface, the caption
    // bar, a grip.
    PaletteDrop("Button", P().mapToGlobal(P().RowRect(1).center()));
    PaletteDrop("Button", D().mapToGlobal(QPoint(D().width() - 6, D().height() - 6)));
    PaletteDrop("Button", D().Frame()->mapToGlobal(QPoint(40, 6)));
    D().Select(group);
    PaletteDrop("Button", D().Sizer()->Grip(7)->mapToGlobal(QPoint(3, 3)));
    EXPECT_EQ(Xml(), before);

    // Into the frame, at the drop point relative to the frame.
    PaletteDrop("Button", group->mapToGlobal(QPoint(50, 60)));
    TXMLNode* groupElement = Element("grp");
    ASSERT_EQ(groupElement->ChildCount(), 1u);
    const TXMLNode* added = groupElement->Child(0);
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"type", "Button"}, {"id", "btn1"}, {"x", "45"},       {"y", "40"},
        {"w", "70"},        {"h", "25"},    {"text", "Button"}};
    std::vector<std::pair<std::string, std::string>> got;
    for (const TXMLAttr& a : added->Attributes)
        got.emplace_back(a.Name, a.Value);
    EXPECT_EQ(got, expected);

    // After the reload the new button lies inside the frame and is the selection.
    auto* button = qobject_cast<QPushButton*>(D().Selection());
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(D().ElementOf(button), added);
    EXPECT_EQ(button->parentWidget(), Control("grp"));
    EXPECT_EQ(button->geometry(), QRect(45, 40, 70, 25));
    EXPECT_EQ(button->text(), "Button");

    // Onto the window's client area: the window's element gets it, at the end, where the preview of a
    // Text (41 high) showed it.
    PaletteDrop("Text", D().Window()->mapToGlobal(QPoint(205, 200)));
    const TXMLNode* window = D().WindowElement();
    EXPECT_EQ(window->Children().back()->GetAttribute("type"), "Text");
    EXPECT_EQ(window->Children().back()->GetAttribute("x"), "200");
    EXPECT_EQ(window->Children().back()->GetAttribute("y"), "164");
}

TEST_F(Surface, DroppedControlsGetUniqueIdsAndTheirHandlersAreNamedAfterThem) {
    // btn1 is taken (letter case ignored), inside the frame as well as anywhere else.
    Load(R"(<Windows><WINDOW id="MainWnd" x="10" y="10" w="400" h="300">
 <CONTROL type="Frame" id="grp" x="200" y="150" w="185" h="105"><CONTROL type="Button" id="BTN1"/></CONTROL>
</WINDOW></Windows>)");
    PaletteDrop("Button", D().Window()->mapToGlobal(QPoint(20, 40)));
    PaletteDrop("Button", D().Window()->mapToGlobal(QPoint(20, 90)));
    PaletteDrop("Input", D().Window()->mapToGlobal(QPoint(20, 140)));
    PaletteDrop("Button", Control("grp")->mapToGlobal(QPoint(20, 60)));
    std::vector<std::string> ids;
    for (const auto& child : D().WindowElement()->Children())
        ids.push_back(child->GetAttribute("id"));
    EXPECT_EQ(ids, (std::vector<std::string>{"grp", "btn2", "btn3", "edt1"}));
    EXPECT_EQ(Element("grp")->Children().back()->GetAttribute("id"), "btn4");

    // A double-click on a dropped control writes and asks for its own handler.
    requests_.clear();
    DoubleClick(Control("btn3"), QPoint(5, 5));
    QApplication::processEvents();
    EXPECT_EQ(requests_, (Requests{{"MainWnd", "Ctl_btn3_onClick()"}}));
    EXPECT_EQ(Element("btn3")->GetAttribute("onClick"), "Ctl_btn3_onClick");
    DoubleClick(Control("edt1"), QPoint(5, 5));
    QApplication::processEvents();
    EXPECT_EQ(requests_.back(), (std::pair<std::string, std::string>{"MainWnd", "Ctl_edt1_onClick()"}));
}

TEST_F(Surface, WindowHasTheBackgroundOfARunningProgramsWindow) {
    // The IDE's pad paints itself grey; the surface is grey too. Neither may show through the window.
    QPalette grey = designPanel_->palette();
    grey.setColor(QPalette::Window, QColor(0x60, 0x60, 0x60));
    designPanel_->setPalette(grey);
    const char* const windows[] = {
        R"(<Windows><WINDOW id="MainWnd" x="10" y="10" w="200" h="120"/></Windows>)",
        R"(<Windows><WINDOW id="MainWnd" x="10" y="10" w="200" h="120" bgColor="Teal"/></Windows>)",
    };
    for (const char* xml : windows) {
        Load(xml);
        // The running program's window: a top-level TKSWindow loaded from the same element.
        TKSWindow running;
        running.resize(200, 120);
        running.LoadFrom(*D().WindowElement());
        running.show();
        QApplication::processEvents();
        const QColor expected = running.grab().toImage().pixelColor(100, 60);
        EXPECT_EQ(D().Window()->grab().toImage().pixelColor(100, 60), expected) << xml;
        EXPECT_EQ(D().Window()->palette().color(QPalette::Window), running.palette().color(QPalette::Window));
    }
    EXPECT_EQ(D().Window()->palette().color(QPalette::Window), QColor("teal"));

    // Taking bgColor away in the inspector shows the running program's colour again.
    QTest::mouseClick(D().Window(), Qt::LeftButton, Qt::NoModifier, QPoint(150, 100));
    EditValue("bgColor", "");
    TKSWindow plain;
    EXPECT_EQ(D().Window()->palette().color(QPalette::Window), plain.palette().color(QPalette::Window));
    EXPECT_NE(D().Window()->palette().color(QPalette::Window), QColor("teal"));
}

TEST_F(Surface, DoubleClickAsksForTheHandlerOncePerDoubleClick) {
    Load(kControls);
    struct Case {
        std::string id; // empty: the first button, which has no id
        std::string handler;
        std::string onClick;
    };
    const Case cases[] = {
        {"", "Ctl_Unknown_onClick()", "Ctl_Unknown_onClick"},
        {"btn7", "Digit()", "Digit"},
        {"Check1", "Ctl_Check1_onClick()", "Ctl_Check1_onClick"},
    };
    for (const Case& c : cases) {
        TXMLNode* element = c.id.empty() ? D().WindowElement()->Child(0) : Element(c.id);
        QWidget* control = D().ControlOf(element);
        ASSERT_NE(control, nullptr) << c.id;
        for (int round = 0; round < 2; ++round) {
            requests_.clear();
            const std::string before = Xml();
            DoubleClick(control, QPoint(5, 5));
            // Delivered from the event loop, after the double-click was handled.
            EXPECT_TRUE(requests_.empty());
            QApplication::processEvents();
            EXPECT_EQ(requests_, (Requests{{"MainWnd", c.handler}})) << c.id;
            EXPECT_EQ(element->GetAttribute("onClick"), c.onClick);
            if (round == 1) {
                EXPECT_EQ(Xml(), before) << "asking again changes nothing";
            }
            EXPECT_EQ(D().Selection(), control);
        }
    }

    // The window itself, and the right button's menu.
    requests_.clear();
    DoubleClick(D().Window(), QPoint(300, 230));
    QApplication::processEvents();
    EXPECT_EQ(requests_, (Requests{{"MainWnd", "Ctl_MainWnd_onClick()"}}));

    requests_.clear();
    QWidget* digit = Control("btn7");
    QTest::mouseClick(digit, Qt::RightButton);
    EXPECT_EQ(D().Selection(), digit);
    const QList<QAction*> items = D().PopupMenu()->actions();
    ASSERT_EQ(items.size(), 1);
    EXPECT_EQ(items[0]->text(), "onClick()");
    items[0]->trigger();
    D().PopupMenu()->hide();
    QApplication::processEvents();
    EXPECT_EQ(requests_, (Requests{{"MainWnd", "Digit()"}}));

    // Without a selection the request names the unknown handler for the window.
    requests_.clear();
    D().Select(nullptr);
    D().RequestHandler("onClick()");
    QApplication::processEvents();
    EXPECT_EQ(requests_, (Requests{{"MainWnd", "Ctl_Unknown_onClick()"}}));
}

TEST_F(Surface, DeleteRemovesControlsButNeverTheWindow) {
    Load(kControls);
    const std::string before = Xml();
    QTest::mouseClick(D().Window(), Qt::LeftButton, Qt::NoModifier, QPoint(300, 230));
    ASSERT_EQ(D().Selection(), D().Window());
    Key(Qt::Key_Delete);
    EXPECT_EQ(Xml(), before);
    EXPECT_NE(D().Window(), nullptr);
    EXPECT_EQ(D().Selection(), D().Window());

    const std::size_t controls = D().ControlCount();
    QTest::mouseClick(Control("grp"), Qt::LeftButton);
    Key(Qt::Key_Delete);
    EXPECT_EQ(Element("grp"), nullptr);
    EXPECT_EQ(D().ControlCount(), controls - 1);
    EXPECT_EQ(D().Selection(), nullptr);
    EXPECT_EQ(Xml().find("grp"), std::string::npos);
}

} // namespace
