/*
 * Drives real Qt widgets through the registry that gives them integer handles and answers numbered
 * messages sent to those handles. Each test registers widgets, sends messages or calls the window
 * helpers by handle, then compares the reply with the state Qt itself reports. The registry is one
 * object shared by the whole process, so the tests compare handles with each other and with zero,
 * not with fixed numbers. Widgets may die at any time through Qt's ownership, and a handle left
 * behind must then act as if it named nothing.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QWidget>

#include <functional>
#include <memory>

#include "platform/App.h"
#include "platform/Handles.h"

using platform::Handle;
using platform::MsgParam;
using platform::THandleRegistry;

namespace {

class HandlesTest : public ::testing::Test {
protected:
    // Qt refuses to build a widget before the application object exists, so it is requested ahead
    // of every test body.
    void SetUp() override { platform::TApplication::Instance(); }
    THandleRegistry& reg = THandleRegistry::Instance();
    // The parameters are variants: a plain 0 selects the number and a std::string the text, so the
    // argument's type decides what a message receives.
    std::int64_t Send(Handle h, int msg, MsgParam w, MsgParam l) { return reg.SendMessage(h, msg, w, l); }
};

TEST_F(HandlesTest, HandlesAreUniqueStableAndNeverReused) {
    auto a = std::make_unique<QWidget>();
    auto b = std::make_unique<QWidget>();
    const Handle ha = reg.Register(a.get());
    const Handle hb = reg.Register(b.get());
    EXPECT_NE(ha, 0);
    EXPECT_NE(hb, 0);
    EXPECT_NE(ha, hb);
    // Registering a live widget again gives the handle it already has, so callers need not ask
    // first whether it is known.
    EXPECT_EQ(reg.Register(a.get()), ha);
    EXPECT_EQ(reg.Find(ha), a.get());
    EXPECT_EQ(reg.HandleOf(b.get()), hb);

    a.reset();
    // The entry has to vanish with the widget; otherwise the lookup would return a dangling
    // pointer.
    EXPECT_EQ(reg.Find(ha), nullptr);
    // Widgets made after a destruction (often at the same address) get fresh handles.
    for (int i = 0; i < 20; ++i) {
        auto c = std::make_unique<QWidget>();
        const Handle hc = reg.Register(c.get());
        EXPECT_NE(hc, ha);
        EXPECT_NE(hc, hb);
        // Handles grow: a new one lies above hb, the last one issued before the loop, although
        // each earlier c has already been destroyed.
        EXPECT_GT(hc, hb);
    }
    EXPECT_EQ(reg.Find(0), nullptr);
    EXPECT_EQ(reg.Find(-5), nullptr);
    // Zero means no widget in both directions: a null pointer gives 0, and looking up 0 gives
    // null.
    EXPECT_EQ(reg.HandleOf(nullptr), 0);
    EXPECT_EQ(reg.Register(nullptr), 0);
}

// The edit dies through its parent, not through a call to the registry, which must notice by
// itself. Afterwards messages answer 0, the text calls answer false or an empty text, and moving
// or sizing does nothing.
TEST_F(HandlesTest, DestroyedWidgetIsNotAWindow) {
    auto parent = std::make_unique<QWidget>();
    auto* edit = new QLineEdit("x", parent.get());
    const Handle h = reg.Register(edit);
    parent.reset(); // the child goes with its parent
    EXPECT_EQ(reg.Find(h), nullptr);
    EXPECT_EQ(Send(h, platform::msgSetText, 0, std::string("Hello")), 0);
    EXPECT_EQ(Send(h, platform::msgGetTextLength, 0, 0), 0);
    EXPECT_FALSE(reg.SetWindowText(h, "Hello"));
    EXPECT_EQ(reg.GetWindowText(h), "");
    reg.SetWindowPos(h, 1, 2); // no effect, no crash
    reg.SetWindowSize(h, 1, 2);
    EXPECT_FALSE(reg.SetWindowText(0, "Hello"));
}

// One widget kind with its factory and a reader that bypasses the registry, so a text set by
// message is checked against what Qt holds.
struct TextCase {
    const char* kind;
    std::function<QWidget*(QWidget* parent)> make;
    std::function<QString(QWidget*)> shown; // what the widget shows
};

TEST_F(HandlesTest, TextMessagesByWidgetKind) {
    const TextCase cases[] = {
        {"window", [](QWidget*) { return new QWidget; }, [](QWidget* w) { return w->windowTitle(); }},
        {"edit", [](QWidget* p) { return new QLineEdit(p); },
         [](QWidget* w) { return static_cast<QLineEdit*>(w)->text(); }},
        {"memo", [](QWidget* p) { return new QPlainTextEdit(p); },
         [](QWidget* w) { return static_cast<QPlainTextEdit*>(w)->toPlainText(); }},
        {"button", [](QWidget* p) { return new QPushButton(p); },
         [](QWidget* w) { return static_cast<QPushButton*>(w)->text(); }},
        {"check", [](QWidget* p) { return new QCheckBox(p); },
         [](QWidget* w) { return static_cast<QCheckBox*>(w)->text(); }},
        {"label", [](QWidget* p) { return new QLabel(p); },
         [](QWidget* w) { return static_cast<QLabel*>(w)->text(); }},
        {"group", [](QWidget* p) { return new QGroupBox(p); },
         [](QWidget* w) { return static_cast<QGroupBox*>(w)->title(); }},
        {"panel", [](QWidget* p) { return new QWidget(p); }, [](QWidget* w) { return w->windowTitle(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        QWidget parent;
        QWidget* w = c.make(&parent);
        // Only the "window" case ignores its parent and needs an owner here. For the others this
        // pointer stays null and `parent` deletes the widget at the end of the pass.
        std::unique_ptr<QWidget> owned(w->parent() ? nullptr : w);
        const Handle h = reg.Register(w);

        EXPECT_EQ(Send(h, platform::msgSetText, 0, std::string("Hello")), 1);
        EXPECT_EQ(c.shown(w), "Hello");
        EXPECT_EQ(reg.GetWindowText(h), "Hello");
        EXPECT_EQ(Send(h, platform::msgGetTextLength, 0, 0), 5);
        // A buffer size of 0 cuts nothing: the answer is the full length, 5, while a size of 3 in
        // the next check limits it to 2.
        EXPECT_EQ(Send(h, platform::msgGetText, 0, 0), 5);
        EXPECT_EQ(Send(h, platform::msgGetText, 3, 0), 2); // a 3-byte buffer holds 2 characters and NUL

        EXPECT_TRUE(reg.SetWindowText(h, "Grüße")); // lengths count the bytes of the UTF-8 text
        EXPECT_EQ(c.shown(w), QString::fromUtf8("Grüße"));
        // The text has 5 characters, but ü and ß take two bytes each: 3 + 2 + 2 = 7.
        EXPECT_EQ(Send(h, platform::msgGetTextLength, 0, 0), 7);

        // A number is not a text: nothing changes.
        EXPECT_EQ(Send(h, platform::msgSetText, 0, 12345), 0);
        EXPECT_EQ(reg.GetWindowText(h), "Grüße");
    }
}

TEST_F(HandlesTest, EnableShowAndClose) {
    QWidget window;
    auto* button = new QPushButton("b", &window);
    const Handle hw = reg.Register(&window);
    const Handle hb = reg.Register(button);
    // A child counts as visible only while its ancestors are shown, so without this the button's
    // visibility would stay false whatever the message did.
    window.show();

    // A text parameter counts as a script would read it: "", "0" false, anything else true.
    const struct {
        MsgParam w;
        bool on;
    } flags[] = {
        {0, false}, {1, true}, {std::string("0"), false}, {std::string("yes"), true}, {std::string(), false},
        {-1, true}};
    // The table alternates false and true and the button starts enabled and visible, so every
    // message has to change the state left by the one before. The last entry leaves the button
    // visible, which the close check below relies on.
    for (const auto& f : flags) {
        Send(hb, platform::msgEnable, f.w, 0);
        EXPECT_EQ(button->isEnabled(), f.on);
        Send(hb, platform::msgShowWindow, f.w, 0);
        EXPECT_EQ(button->isVisible(), f.on);
    }

    Send(hb, platform::msgClose, 0, 0); // a control is no window: closing does nothing
    EXPECT_TRUE(button->isVisible());
    Send(hw, platform::msgClose, 0, 0);
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(reg.Find(hw), &window);   // hidden, not destroyed
    EXPECT_EQ(Send(hw, 9999, 1, 1), 0); // messages not understood
}

// Counts the signals instead of trusting the reply, which is 0 even for a click that worked.
TEST_F(HandlesTest, ClickRaisesClickedExactlyOnce) {
    QWidget window;
    auto* button = new QPushButton("b", &window);
    auto* check = new QCheckBox("c", &window);
    int clicks = 0, checkClicks = 0;
    QObject::connect(button, &QPushButton::clicked, [&] { ++clicks; });
    QObject::connect(check, &QCheckBox::clicked, [&] { ++checkClicks; });
    const Handle hb = reg.Register(button);
    const Handle hc = reg.Register(check);

    EXPECT_EQ(Send(hb, platform::msgClick, 0, 0), 0);
    EXPECT_EQ(clicks, 1);
    Send(hc, platform::msgClick, 0, 0);
    EXPECT_EQ(checkClicks, 1);
    EXPECT_TRUE(check->isChecked()); // a click toggles a check box as the mouse does

    button->setEnabled(false); // a disabled button takes no clicks
    Send(hb, platform::msgClick, 0, 0);
    EXPECT_EQ(clicks, 1);

    Send(reg.Register(&window), platform::msgClick, 0, 0); // not a button: nothing
}

TEST_F(HandlesTest, CheckStateMessages) {
    QWidget window;
    auto* check = new QCheckBox("c", &window);
    auto* tri = new QCheckBox("t", &window);
    tri->setTristate(true);
    auto* r1 = new QRadioButton("r1", &window);
    auto* r2 = new QRadioButton("r2", &window);
    const Handle hc = reg.Register(check), ht = reg.Register(tri), h1 = reg.Register(r1),
                 h2 = reg.Register(r2);
    int clicks = 0;
    QObject::connect(check, &QCheckBox::clicked, [&] { ++clicks; });

    Send(hc, platform::msgSetCheck, 1, 0);
    EXPECT_TRUE(check->isChecked());
    EXPECT_EQ(Send(hc, platform::msgGetCheck, 0, 0), 1);
    Send(hc, platform::msgSetCheck, 0, 0);
    EXPECT_EQ(Send(hc, platform::msgGetCheck, 0, 0), 0);
    EXPECT_EQ(clicks, 0); // setting the state is no click

    // The message's numbers are not those of Qt::CheckState: here 1 is checked and 2 partly
    // checked, while Qt has PartiallyChecked as 1 and Checked as 2. A plain cast would swap the
    // two.
    Send(ht, platform::msgSetCheck, 2, 0);
    EXPECT_EQ(tri->checkState(), Qt::PartiallyChecked);
    EXPECT_EQ(Send(ht, platform::msgGetCheck, 0, 0), 2);

    // Both radio buttons share a parent, so Qt treats them as one exclusive group and checking the
    // second clears the first.
    Send(h1, platform::msgSetCheck, 1, 0);
    Send(h2, platform::msgSetCheck, 1, 0);
    EXPECT_EQ(Send(h1, platform::msgGetCheck, 0, 0), 0); // radio buttons stay exclusive
    EXPECT_EQ(Send(h2, platform::msgGetCheck, 0, 0), 1);
    // The checked radio button can be unchecked by the message, and stays exclusive afterwards.
    Send(h2, platform::msgSetCheck, 0, 0);
    // Qt ignores setChecked(false) on the checked button of an exclusive group, so a plain call
    // would leave r2 checked. The test therefore also looks at autoExclusive and clicks both
    // buttons, to see that the group still works afterwards.
    EXPECT_FALSE(r2->isChecked());
    EXPECT_FALSE(r1->isChecked());
    EXPECT_TRUE(r2->autoExclusive());
    r1->click();
    r2->click();
    EXPECT_FALSE(r1->isChecked());

    EXPECT_EQ(Send(reg.Register(&window), platform::msgGetCheck, 0, 0), 0);
}

// A control that keeps its text elsewhere and answers a message of its own.
class CustomEdit : public QLineEdit, public platform::IMessageTarget {
public:
    using QLineEdit::QLineEdit;
    // Differs from the line edit's own text, which starts empty, so a test can tell which of the
    // two was used.
    std::string kept = "kept text";
    // A value ends the message here and becomes the reply; nullopt hands the message on to the
    // registry's default handling.
    std::optional<std::int64_t> HandleMessage(int msg, const MsgParam&, const MsgParam& l) override {
        if (msg == 1000)
            return 42;
        if (msg == platform::msgSetText) {
            // Needs a text: std::get throws when the variant holds a number.
            kept = std::get<std::string>(l);
            return 1;
        }
        return std::nullopt;
    }
    // Also feeds the length message, which HandleMessage leaves unanswered: with "abc" kept and
    // the line edit empty, the length is 3.
    std::optional<std::string> WindowText() const override { return kept; }
};

TEST_F(HandlesTest, MessageTargetGetsTheFirstSay) {
    QWidget window;
    auto* edit = new CustomEdit(&window);
    const Handle h = reg.Register(edit);
    EXPECT_EQ(Send(h, 1000, 0, 0), 42);
    EXPECT_TRUE(reg.SetWindowText(h, "abc"));
    EXPECT_EQ(edit->kept, "abc");
    EXPECT_EQ(edit->text(), ""); // the default handling did not run
    EXPECT_EQ(reg.GetWindowText(h), "abc");
    EXPECT_EQ(Send(h, platform::msgGetTextLength, 0, 0), 3);
    Send(h, platform::msgEnable, 0, 0); // left to the registry
    EXPECT_FALSE(edit->isEnabled());
}

TEST_F(HandlesTest, PositionAndSize) {
    QWidget window;
    auto* child = new QWidget(&window);
    // Four different numbers, so a swapped coordinate or a move that disturbs the size shows up in
    // the comparisons below.
    child->setGeometry(1, 2, 30, 40);
    const Handle h = reg.Register(child);
    reg.SetWindowPos(h, 10, 20);
    EXPECT_EQ(child->geometry(), QRect(10, 20, 30, 40));
    reg.SetWindowSize(h, 50, 60);
    EXPECT_EQ(child->geometry(), QRect(10, 20, 50, 60));
    reg.SetWindowSize(h, -5, 60); // a negative size is an empty one
    EXPECT_EQ(child->width(), 0);
}

} // namespace
