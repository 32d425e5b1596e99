// The control kinds, the window kind and the factory on real widgets.

#include <gtest/gtest.h>

#include <QBuffer>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <map>

#include "kit/QtApp.h"
#include "platform/Handles.h"
#include "shared/controls/KSCtls.h"
#include "shared/controls/KSItems.h"
#include "shared/controls/KSWnd.h"
#include "shared/controls/kinds/KSCtl_Box.h"
#include "shared/controls/kinds/KSCtl_Button.h"
#include "shared/controls/kinds/KSCtl_Input.h"
#include "shared/controls/kinds/KSCtl_List.h"
#include "shared/controls/kinds/KSCtl_Text.h"

namespace {

using Attrs = std::vector<std::pair<std::string, std::string>>;

// Builds a detached element for the factory or a window. Most tests pass `*Element(...)` straight
// into a call, so the element is freed at the end of that statement: a control must copy what it
// needs and never hold on to the element.
std::unique_ptr<TXMLNode> Element(const Attrs& attrs, const char* name = "CONTROL") {
    auto node = std::make_unique<TXMLNode>(name);
    for (const auto& [n, v] : attrs)
        node->AddAttribute(n, v); // keeps repeated names, as a caller may
    return node;
}

// Encodes a picture of one colour as the bytes of a BMP file, wholly in memory. The format has no
// alpha and BMP is lossless, so a pixel read back after painting can be compared exactly with
// `colour`.
std::string Bmp(int w, int h, QColor colour) {
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    img.save(&buffer, "BMP");
    return bytes.toStdString();
}

// A resource reader over a map of files that counts what it is asked for.
struct Files {
    // Keyed by the full resource name, folder included, and matched exactly: "images/BACK.bmp"
    // does not find "images/back.bmp".
    std::map<std::string, std::string> content;
    std::vector<std::string> asked;
    // The returned function captures `this`, so it is usable only while this object lives and
    // stays where it is. A name that is not in the map gives an empty string, which is how the
    // tests play a missing file.
    TResourceReader Reader() {
        return [this](const std::string& name) {
            // Logged before the lookup, so requests that fail are counted too.
            asked.push_back(name);
            auto it = content.find(name);
            return it == content.end() ? std::string() : it->second;
        };
    }
};

// gtest makes a new fixture object for each test, so every test starts with a factory whose
// CodeRunner and ResourceReader have not been set by another test.
class ControlKindsTest : public ::testing::Test {
protected:
    // Runs once, before the first fixture is built. Qt needs its application object before any
    // widget is created.
    static void SetUpTestSuite() { kit::QtApp(); }
    // Outlives the locals of a test body. Callbacks given to it refer to such locals, so they must
    // not be called once the body has ended.
    TKSControls factory;
};

TEST_F(ControlKindsTest, FactoryPicksTheKindByTypeIgnoringCase) {
    // Comparing whole vectors fixes the order of the names as well as the set, so a new kind has
    // to be added here at its place.
    EXPECT_EQ(factory.KindNames(), (std::vector<std::string>{"Box", "Frame", "Button", "Check", "Option",
                                                             "Text", "Input", "List", "Combo"}));
    struct Case {
        const char* type;
        const char* kind;
        int w, h;
    };
    // Expected kind and default size for each spelling of the type. An unknown type ("Slider") and
    // an empty one both fall back to a Box with the Box's own 185x41.
    const Case cases[] = {
        {"Box", "Box", 185, 41},    {"frame", "Frame", 185, 105},  {"BUTTON", "Button", 75, 25},
        {"Check", "Check", 97, 17}, {"option", "Option", 113, 17}, {"Text", "Text", 185, 41},
        {"Slider", "Box", 185, 41}, {"", "Box", 185, 41},          {"list", "List", 121, 97},
    };
    for (const auto& c : cases) {
        // Called without a parent, the factory returns an owning pointer. Called with one, as in
        // later tests, it returns a plain QWidget* that the parent frees.
        auto ctl = factory.CreateControl(*Element({{"type", c.type}}));
        IKSControl* ks = QueryKSControl(ctl.get());
        // ASSERT rather than EXPECT, because the next line dereferences `ks`.
        ASSERT_NE(ks, nullptr) << c.type;
        EXPECT_EQ(ks->GetType(), c.kind) << c.type;
        EXPECT_EQ(ctl->geometry(), QRect(0, 0, c.w, c.h)) << c.type;
        // The test registers nothing itself: a control has a handle from the moment the factory
        // returns it.
        EXPECT_NE(platform::THandleRegistry::Instance().HandleOf(ctl.get()), 0) << c.type;
    }
    // No type at all: a Box.
    auto none = factory.CreateControl(*Element({{"text", "x"}}));
    EXPECT_EQ(QueryKSControl(none.get())->GetType(), "Box");
    // An Input keeps its default width and takes the height of its font.
    auto input = factory.CreateControl(*Element({{"type", "Input"}}));
    EXPECT_EQ(input->width(), 121);
    EXPECT_EQ(input->height(), input->sizeHint().height());

    auto button = factory.CreateControl(*Element({{"type", "Button"}}));
    EXPECT_EQ(static_cast<QPushButton*>(button.get())->text(), "");
    // A plain widget is not a control, so the query gives nullptr. The button is the new widget's
    // parent and frees it.
    EXPECT_EQ(QueryKSControl(new QWidget(button.get())), nullptr);
}

TEST_F(ControlKindsTest, LayoutColourAndFontAreApplied) {
    auto ctl = factory.CreateControl(*Element({{"type", "Check"},
                                               {"x", "10"},
                                               {"y", "abc"}, // not an integer: left alone
                                               {"w", "150"},
                                               {"H", "30"},
                                               {"bgColor", "#102030"},
                                               {"fontFamily", std::string(40, 'F')},
                                               {"fontSize", "14"},
                                               {"fontStyle", "bi"},
                                               {"fontColor", "$0000FF"},
                                               {"text", "Agree"}}));
    // From the default 0,0 97x17: x becomes 10, y stays 0 because "abc" is not a number, w becomes
    // 150, and "H" counts as h and gives 30.
    EXPECT_EQ(ctl->geometry(), QRect(10, 0, 150, 30));
    EXPECT_EQ(ctl->palette().color(QPalette::Window), QColor(0x10, 0x20, 0x30));
    // The two notations order their bytes differently. "#102030" is read as red, green, blue,
    // while "$0000FF" is read as blue, green, red, so its last pair FF is the red part.
    EXPECT_EQ(ctl->palette().color(QPalette::WindowText), QColor(255, 0, 0));
    // The family name of 40 letters is cut to 31.
    EXPECT_EQ(ctl->font().families().value(0), QString(31, 'F'));
    EXPECT_EQ(ctl->font().pointSize(), 14);
    EXPECT_TRUE(ctl->font().bold());
    EXPECT_TRUE(ctl->font().italic());
    EXPECT_FALSE(ctl->font().underline());
    EXPECT_EQ(static_cast<QCheckBox*>(ctl.get())->text(), "Agree");

    // Applying again without fontStyle gives a plain font; upper-case letters count for nothing; a
    // colour in no accepted form paints black.
    IKSControl* ks = QueryKSControl(ctl.get());
    ks->SetAttributes(*Element({{"fontStyle", "BIUS"}, {"bgColor", "nocolour"}}));
    EXPECT_FALSE(ctl->font().bold());
    EXPECT_FALSE(ctl->font().italic());
    EXPECT_EQ(ctl->palette().color(QPalette::Window), QColor(0, 0, 0));
    // The two remaining style letters: u underlines and s strikes out.
    ks->SetAttributes(*Element({{"fontStyle", "us"}}));
    EXPECT_TRUE(ctl->font().underline());
    EXPECT_TRUE(ctl->font().strikeOut());
}

TEST_F(ControlKindsTest, RepeatedNamesReadTheLastAndSettingReachesIt) {
    // Names match ignoring case; of two spellings the last one is read.
    auto ctl = factory.CreateControl(*Element({{"type", "Box"}, {"x", "10"}, {"X", "20"}}));
    // A control reads the last of the repeated names, 20. TXMLNode::GetAttribute would return the
    // first, 10, so the two lookups are not interchangeable.
    EXPECT_EQ(ctl->x(), 20);
    IKSControl* ks = QueryKSControl(ctl.get());
    // The element holds both "x" and "X", and reading takes the last. Setting by either spelling
    // has to reach that last entry, or the old 20 would still be read.
    ks->SetAttribute("x", "30");
    EXPECT_EQ(ks->GetAttribute("X"), "30");
    EXPECT_EQ(ctl->x(), 20); // stored, applied with the next SetAttributes
    // Held by reference, so the entry appended for onClick further down shows through it without
    // asking again.
    const auto& attrs = static_cast<TKSCtl_Box*>(ctl.get())->Helper().Attributes();
    // Still type, x and X: setting an existing name changes entries in place and adds none.
    ASSERT_EQ(attrs.size(), 3u);
    EXPECT_EQ(attrs[1].Name, "x"); // spelling kept
    ks->SetAttribute("onClick", "Go");
    EXPECT_EQ(attrs.back().Name, "onClick");
    EXPECT_EQ(ks->GetAttribute("ONCLICK"), "Go");
    EXPECT_EQ(ks->GetAttribute("missing"), "");
}

// Separates the two ways of changing a control. SetAttribute stores one value and refreshes the
// caption at once, while position waits for SetAttributes, which takes over a whole element and
// applies everything.
TEST_F(ControlKindsTest, SetAttributeRepaintsTextButNotLayout) {
    auto element = Element({{"type", "Button"}, {"text", "Start"}, {"x", "5"}});
    QWidget parent;
    QWidget* button = factory.CreateControl(*element, &parent);
    IKSControl* ks = QueryKSControl(button);
    ks->SetAttribute("text", "Stop");
    ks->SetAttribute("X", "50");
    ks->SetAttribute("bgColor", "red");
    EXPECT_EQ(static_cast<QPushButton*>(button)->text(), "Stop");
    // "X" was set to 50 above, but only stored, so the button still stands at the 5 it was created
    // with.
    EXPECT_EQ(button->x(), 5);
    // A later change of the element is not seen until the next SetAttributes.
    element->SetAttribute("text", "Later");
    EXPECT_EQ(ks->GetAttribute("text"), "Stop") << "the helper keeps its own copy";
    ks->SetAttributes(*element);
    EXPECT_EQ(static_cast<QPushButton*>(button)->text(), "Later");
}

TEST_F(ControlKindsTest, InputContentFollowsTheTextAttribute) {
    auto ctl = factory.CreateControl(*Element({{"type", "Input"}, {"text", "abc"}}));
    auto* edit = static_cast<QLineEdit*>(ctl.get());
    EXPECT_EQ(edit->text(), "abc");
    // Changes the widget only; the stored `text` attribute is still "abc". Setting any attribute
    // that repaints, here the font colour, therefore writes "abc" back over what was in the edit.
    edit->setText("typed by the user");
    QueryKSControl(ctl.get())->SetAttribute("fontColor", "blue");
    EXPECT_EQ(edit->text(), "abc");

    // The height follows the font, whatever H says.
    const int small = edit->height();
    QueryKSControl(ctl.get())->SetAttributes(*Element({{"h", "25"}, {"fontSize", "30"}}));
    EXPECT_GT(edit->height(), small);
    EXPECT_EQ(edit->height(), edit->sizeHint().height());
}

// Follows the number of reader requests through a chain of changes. A failed load leaves nothing
// to reuse, so the next repaint asks again; a loaded bitmap is kept until its name changes.
TEST_F(ControlKindsTest, BoxBitmapComesThroughTheReaderAndIsAskedAgainAfterAFailure) {
    Files files;
    files.content["images/back.bmp"] = Bmp(8, 6, Qt::green);
    files.content["images/bad.bmp"] = "not a picture";
    factory.ResourceReader = files.Reader();

    auto ctl = factory.CreateControl(*Element({{"type", "Box"}, {"bgImage", "missing.bmp"}}));
    auto* box = static_cast<TKSCtl_Box*>(ctl.get());
    EXPECT_TRUE(box->Bitmap().isNull());
    // The control puts "images/" before the name in the attribute.
    EXPECT_EQ(files.asked, (std::vector<std::string>{"images/missing.bmp"}));
    QueryKSControl(box)->SetAttribute("text", "x");
    EXPECT_EQ(files.asked.size(), 2u) << "a missing bitmap is asked for at every repaint request";

    QueryKSControl(box)->SetAttribute("bgImage", "back.bmp");
    ASSERT_FALSE(box->Bitmap().isNull());
    EXPECT_EQ(box->Bitmap().size(), QSize(8, 6));
    // The map of files matches case exactly, so if this did ask the reader again it would get
    // nothing and the bitmap would be lost. The count below shows that it does not ask.
    QueryKSControl(box)->SetAttribute("BGIMAGE", "BACK.bmp"); // same name ignoring case: kept
    QueryKSControl(box)->SetAttribute("text", "y");
    // Two requests for missing.bmp and one for back.bmp; the last two changes added none.
    EXPECT_EQ(files.asked.size(), 3u);

    // The bitmap lies over the caption at the top-left corner.
    box->resize(40, 30);
    // The bitmap is 8x6 and drawn unscaled, so (2, 2) falls inside it and (20, 20) outside.
    const QImage shot = box->grab().toImage();
    EXPECT_EQ(shot.pixelColor(2, 2), QColor(Qt::green));
    EXPECT_NE(shot.pixelColor(20, 20), QColor(Qt::green));

    // The reader does return bytes this time, but they do not decode as a picture. The Box then
    // drops the bitmap it had rather than going on showing it.
    QueryKSControl(box)->SetAttribute("bgImage", "bad.bmp");
    EXPECT_TRUE(box->Bitmap().isNull());
    QueryKSControl(box)->SetAttribute("bgImage", "");
    EXPECT_TRUE(box->Bitmap().isNull());
    // The last name asked for is still bad.bmp, so the empty name was not sent to the reader.
    EXPECT_EQ(files.asked.back(), "images/bad.bmp");
}

// The letters l, t, r and b each hold the distance to one edge. Holding two opposite edges
// stretches the control, holding one moves it, and holding neither keeps its centre at the same
// proportion of the parent.
TEST_F(ControlKindsTest, AnchorsFollowTheParentsResize) {
    TKSWindow window;
    window.resize(400, 200);
    struct Case {
        const char* anchors;
        QRect after;
    };
    // Each control is placed at 100,50 60x20; the window then grows to 600x300.
    const Case cases[] = {
        {"lt", {100, 50, 60, 20}}, {"ltrb", {100, 50, 260, 120}}, {"rb", {300, 150, 60, 20}},
        {"", {165, 80, 60, 20}},   {"LTRB", {165, 80, 60, 20}},
    };
    std::vector<QWidget*> controls;
    for (const auto& c : cases) {
        QWidget* ctl = factory.CreateControl(*Element({{"type", "Button"},
                                                       {"Anchors", c.anchors},
                                                       {"x", "100"},
                                                       {"y", "50"},
                                                       {"w", "60"},
                                                       {"h", "20"}}),
                                             &window);
        // The window is not shown yet; these controls appear together with it.
        ctl->show();
        controls.push_back(ctl);
    }
    window.show();
    // Grows by 200x100. "ltrb" becomes 60+200 by 20+100, and "rb" moves to 100+200, 50+100.
    // Without anchors the centre scales: 130*600/400 = 195, less half the width gives x 165;
    // 60*300/200 = 90, less half the height gives y 80. "LTRB" does the same, since capitals count
    // for nothing.
    window.resize(600, 300);
    for (std::size_t i = 0; i < controls.size(); ++i)
        EXPECT_EQ(controls[i]->geometry(), cases[i].after) << '"' << cases[i].anchors << '"';

    // Moved by someone else (the designer, a script), a control keeps its new place as its placement.
    controls[2]->move(500, 250); // "rb": 40 from the right, 30 from the bottom
    window.resize(700, 400);
    // The new distances are kept: 700-40-60 = 600 and 400-30-20 = 350.
    EXPECT_EQ(controls[2]->geometry(), QRect(600, 350, 60, 20));
    window.resize(400, 200); // shrinking back is exact
    // The "ltrb" control has been 260x120 and then 360x220 on the way, and returns to its first
    // rectangle without any accumulated rounding.
    EXPECT_EQ(controls[1]->geometry(), QRect(100, 50, 60, 20));
}

TEST_F(ControlKindsTest, AnchorsApplyToAResizeMadeWhileTheWindowWasHidden) {
    TKSWindow window;
    window.resize(400, 200);
    QWidget* ctl = factory.CreateControl(
        *Element({{"type", "Box"}, {"Anchors", "rb"}, {"x", "300"}, {"y", "150"}, {"w", "50"}, {"h", "20"}}),
        &window);
    ctl->show();
    // Qt sends a hidden widget no resize event until it is shown, so the anchors cannot rely on
    // seeing this change as it happens.
    window.resize(500, 260); // a script sizes the window before showing it
    window.show();
    // Placed in a 400x200 window, the box is 50 from the right and 30 from the bottom. At 500x260
    // that gives 500-50-50 = 400 and 260-30-20 = 210.
    EXPECT_EQ(ctl->geometry(), QRect(400, 210, 50, 20));
}

// Positions and sizes of any size are held within the coordinate range; anchors then work from there.
TEST_F(ControlKindsTest, HugePositionsAndSizesAreHeldWithinRange) {
    TKSWindow window;
    window.resize(400, 200);
    // Uses the extreme values of a 32-bit int, where adding an offset or negating before limiting
    // the value would overflow.
    QWidget* far = factory.CreateControl(*Element({{"type", "Text"},
                                                   {"Anchors", "rb"},
                                                   {"x", "2147483647"},
                                                   {"y", "-2147483648"},
                                                   {"w", "2147483647"},
                                                   {"h", "30"},
                                                   {"fontSize", "2147483647"},
                                                   {"textShadow", "2147483647"},
                                                   {"text", "H"}}),
                                         &window);
    far->show();
    window.show();
    EXPECT_EQ(far->x(), ks::kMaxCoordinate);
    EXPECT_EQ(far->y(), -ks::kMaxCoordinate);
    EXPECT_LE(far->width(), ks::kMaxCoordinate);
    window.resize(600, 300);
    // Following the right edge would add 200 to x, but x is already at the limit and is held
    // there. At the lower limit y has room to move and takes the full 100.
    EXPECT_EQ(far->x(), ks::kMaxCoordinate);
    EXPECT_EQ(far->y(), -ks::kMaxCoordinate + 100);
    // Nothing is compared in the picture; the check is that painting with a huge font size, shadow
    // and width completes.
    QImage shot(400, 200, QImage::Format_ARGB32);
    window.render(&shot); // paints without touching anything out of range
}

TEST_F(ControlKindsTest, ButtonClickAndMessage245RunTheHandler) {
    // Declared before the window on purpose: locals are destroyed in reverse order, so the window
    // and its controls are gone before the vector their runner writes to.
    std::vector<std::string> ran;
    // Records the code instead of running it, so the tests compare the exact script text a control
    // would hand over.
    factory.CodeRunner = [&ran](const std::string& code) { ran.push_back(code); };
    TKSWindow window;
    window.resize(200, 100);
    QWidget* button = factory.CreateControl(
        *Element({{"type", "Button"}, {"onClick", "Ctl_Button1_onClick"}, {"text", "OK"}}), &window);
    // Placed at x 100, clear of the first button, whose default width is 75.
    QWidget* silent = factory.CreateControl(*Element({{"type", "button"}, {"x", "100"}}), &window);
    button->show();
    silent->show();
    window.show();

    QTest::mouseClick(button, Qt::LeftButton);
    ASSERT_EQ(ran.size(), 1u);
    EXPECT_EQ(ran[0], "<?php A()->WndEvent(\"Ctl_Button1_onClick\"); ?>");

    auto& registry = platform::THandleRegistry::Instance();
    // The message takes the same route as a mouse click and must produce the same code.
    registry.SendMessage(registry.HandleOf(button), platform::msgClick, std::int64_t{0}, std::int64_t{0});
    ASSERT_EQ(ran.size(), 2u);
    EXPECT_EQ(ran[1], ran[0]);

    // A new handler name counts from the next click; a button without one raises nothing.
    QueryKSControl(button)->SetAttribute("onClick", "Other");
    QTest::mouseClick(button, Qt::LeftButton);
    QTest::mouseClick(silent, Qt::LeftButton);
    ASSERT_EQ(ran.size(), 3u);
    EXPECT_EQ(ran[2], "<?php A()->WndEvent(\"Other\"); ?>");

    // In design mode nothing is raised.
    ks::SetDesignMode(&window, true);
    registry.SendMessage(registry.HandleOf(button), platform::msgClick, std::int64_t{0}, std::int64_t{0});
    EXPECT_EQ(ran.size(), 3u);
}

TEST_F(ControlKindsTest, ChecksOptionsAndInputsRaiseTheirEventsOnlyForTheUser) {
    std::vector<std::string> ran;
    factory.CodeRunner = [&ran](const std::string& code) { ran.push_back(code); };
    TKSWindow window;
    window.resize(300, 200);
    QWidget* check = factory.CreateControl(*Element({{"type", "Check"}, {"onClick", "Ticked"}}), &window);
    QWidget* input = factory.CreateControl(
        *Element({{"type", "Input"}, {"y", "40"}, {"onChange", "Changed"}, {"onEnter", "Entered"}}), &window);
    QWidget* pwd =
        factory.CreateControl(*Element({{"type", "Input"}, {"y", "80"}, {"password", "1"}}), &window);
    window.show();

    // Clicks near the left end, where the tick box is drawn. The default point is the middle of
    // the widget, which on a check without a caption can lie outside the part that reacts.
    QTest::mouseClick(check, Qt::LeftButton, {}, QPoint(5, check->height() / 2));
    EXPECT_TRUE(static_cast<QCheckBox*>(check)->isChecked());
    static_cast<QCheckBox*>(check)->setChecked(false); // by the program: no event
    QTest::keyClicks(input, "ab");
    QueryKSControl(input)->SetAttribute("text", "set"); // by the program: no event
    QTest::keyClick(input, Qt::Key_Return);
    // One tick, one onChange for each of the keys a and b, and one onEnter for Return. The
    // setChecked and SetAttribute calls in between leave no trace. A click handler is called with
    // its name alone; the others also get the name of the event.
    EXPECT_EQ(ran, (std::vector<std::string>{"<?php A()->WndEvent(\"Ticked\"); ?>",
                                             "<?php A()->WndEvent(\"Changed\", \"onChange\"); ?>",
                                             "<?php A()->WndEvent(\"Changed\", \"onChange\"); ?>",
                                             "<?php A()->WndEvent(\"Entered\", \"onEnter\"); ?>"}));
    EXPECT_EQ(static_cast<QLineEdit*>(pwd)->echoMode(), QLineEdit::Password);

    // A multi-line Input is an Input that keeps its line ends and takes Enter as a new line.
    ran.clear();
    QWidget* memo = factory.CreateControl(
        *Element(
            {{"type", "Input"}, {"multiline", "1"}, {"text", "a\r\nb"}, {"onChange", "M"}, {"onEnter", "E"}}),
        &window);
    // A child added to a window that is already visible stays hidden until it is shown itself.
    memo->show();
    ASSERT_NE(qobject_cast<QPlainTextEdit*>(memo), nullptr);
    EXPECT_EQ(QueryKSControl(memo)->GetType(), "Input");
    // The CR LF of the attribute is reported back as a single LF.
    EXPECT_EQ(dynamic_cast<TKSControlKind*>(memo)->WindowText(), "a\nb");
    QTest::keyClick(memo, Qt::Key_Return);
    // Return put a new line into the text, so it counts as a change, and onEnter is not raised
    // although a handler is set.
    EXPECT_EQ(ran, (std::vector<std::string>{"<?php A()->WndEvent(\"M\", \"onChange\"); ?>"}));
}

// Typing by message 258: an edit nobody watches takes runs of printable characters whole (linear in
// the text; key by key it lays out the whole text at each key), one that raises onChange gets every
// key on its own. Either way the text comes out the same.
TEST_F(ControlKindsTest, TypedTextArrivesWholeOrKeyByKeyWhereOnChangeWatches) {
    std::vector<std::string> ran;
    factory.CodeRunner = [&ran](const std::string& code) { ran.push_back(code); };
    TKSWindow window;
    // The tab and the Backspace break up the runs of printable characters, and Backspace removes
    // the x before it. When editing these strings, mind that a \x escape swallows every hex digit
    // that follows it, so a letter from a to f must not come directly after one.
    const std::string typed = "ab c\xC3\xA9\xF0\x9F\x98\x80\tx\by";
    const std::string shown = "ab c\xC3\xA9\xF0\x9F\x98\x80y"; // the tab leaves the edit alone
    auto& reg = platform::THandleRegistry::Instance();
    for (const bool watched : {false, true}) {
        SCOPED_TRACE(watched ? "onChange" : "no handler");
        ran.clear();
        QWidget* input = factory.CreateControl(
            *Element(watched ? Attrs{{"type", "Input"}, {"onChange", "C"}} : Attrs{{"type", "Input"}}),
            &window);
        const platform::Handle h = reg.Register(input);
        reg.SendMessage(h, platform::msgChar, typed, std::int64_t{0});
        EXPECT_EQ(reg.GetWindowText(h), shown);
        // Watched: a, b, space, c, é, the emoji, x, Backspace, y.
        EXPECT_EQ(ran.size(), watched ? 9u : 0u);
    }
    QWidget* memo = factory.CreateControl(*Element({{"type", "Input"}, {"multiline", "1"}}), &window);
    const platform::Handle m = reg.Register(memo);
    // Long enough to make laying out the text again at each key costly; no time is measured here.
    const std::string longLine(20000, 'q');
    // The carriage return in the middle acts as the Enter key, so the text has to be split there
    // and the rest still arrive whole.
    reg.SendMessage(m, platform::msgChar, "one\rtwo " + longLine, std::int64_t{0});
    EXPECT_EQ(reg.GetWindowText(m), "one\ntwo " + longLine);
}

TEST_F(ControlKindsTest, ListAndComboHoldItemsAndReportTheUsersChoices) {
    std::vector<std::string> ran;
    factory.CodeRunner = [&ran](const std::string& code) { ran.push_back(code); };
    TKSWindow window;
    window.resize(400, 300);
    QWidget* list = factory.CreateControl(*Element({{"type", "List"},
                                                    {"items", "a|b|c"},
                                                    {"checkable", "1"},
                                                    {"onChange", "Ch"},
                                                    {"onCheck", "Tk"},
                                                    {"h", "200"}}),
                                          &window);
    QWidget* combo = factory.CreateControl(
        *Element({{"type", "Combo"}, {"x", "200"}, {"items", "x|y"}, {"text", "y"}, {"onChange", "Co"}}),
        &window);
    window.show();
    IKSItemList* items = QueryItemList(list);
    ASSERT_NE(items, nullptr);
    EXPECT_EQ(items->Items(), (std::vector<std::string>{"a", "b", "c"}));
    // -1 stands for no selection: filling the list from `items` selects nothing.
    EXPECT_EQ(items->ItemIndex(), -1);

    // The program's changes raise nothing; items it added survive other attribute changes.
    EXPECT_EQ(items->InsertItem(-1, "d"), 3);
    // Selecting and ticking through the interface change the list just as a user would, yet must
    // not raise onChange or onCheck; `ran` is still empty below.
    EXPECT_TRUE(items->SetItemIndex(1));
    EXPECT_TRUE(items->SetItemChecked(0, true));
    // A repaint must not fill the list again from the stored "a|b|c", or the inserted "d" would be
    // lost and the count fall back to 3.
    QueryKSControl(list)->SetAttribute("bgColor", "Red");
    EXPECT_EQ(items->ItemCount(), 4);
    // Index 4 is one past the last of four items. An index out of range is refused with false and
    // changes nothing.
    EXPECT_FALSE(items->RemoveItem(4));
    EXPECT_FALSE(items->SetItemIndex(9));
    EXPECT_EQ(ran, std::vector<std::string>{});

    // The user's click selects; a click on the tick box turns the tick.
    auto* widget = static_cast<QListWidget*>(list);
    // visualItemRect gives viewport coordinates, so the click is sent to the viewport and not to
    // the list widget.
    const QRect row2 = widget->visualItemRect(widget->item(2));
    QTest::mouseClick(widget->viewport(), Qt::LeftButton, {}, row2.center());
    EXPECT_EQ(items->ItemIndex(), 2);
    EXPECT_EQ(dynamic_cast<TKSControlKind*>(list)->WindowText(), "c");
    EXPECT_TRUE(items->ClickItem(3, 2));
    EXPECT_EQ(items->ItemChecked(3), true);
    // The mouse click on row 2 gives the first onChange. ClickItem on row 3 moves the selection,
    // which gives the second, and turns the tick, which gives onCheck with the item's index 3 as a
    // further argument.
    EXPECT_EQ(ran, (std::vector<std::string>{"<?php A()->WndEvent(\"Ch\", \"onChange\"); ?>",
                                             "<?php A()->WndEvent(\"Ch\", \"onChange\"); ?>",
                                             "<?php A()->WndEvent(\"Tk\", \"onCheck\", 3); ?>"}));

    // A new `items` value replaces the items.
    QueryKSControl(list)->SetAttribute("items", "p|q");
    // The list is rebuilt from the new value alone, so the "d" inserted by the program goes as
    // well.
    EXPECT_EQ(items->Items(), (std::vector<std::string>{"p", "q"}));

    ran.clear();
    IKSItemList* comboItems = QueryItemList(combo);
    ASSERT_NE(comboItems, nullptr);
    EXPECT_EQ(comboItems->ItemIndex(), 1); // `text` chose the item
    // As with the list, a selection made by the program is silent; ClickItem below acts for the
    // user and raises onChange.
    EXPECT_TRUE(comboItems->SetItemIndex(0));
    EXPECT_EQ(ran, std::vector<std::string>{});
    EXPECT_TRUE(comboItems->ClickItem(1, 0));
    EXPECT_EQ(dynamic_cast<TKSControlKind*>(combo)->WindowText(), "y");
    EXPECT_EQ(ran, (std::vector<std::string>{"<?php A()->WndEvent(\"Co\", \"onChange\"); ?>"}));
    EXPECT_EQ(QueryItemList(&window), nullptr);
}

TEST_F(ControlKindsTest, ButtonWithoutCodeRunnerDoesNothing) {
    auto ctl = factory.CreateControl(*Element({{"type", "Button"}, {"onClick", "Go"}}));
    // This fixture's CodeRunner was never set, although the button does have a handler name.
    // Reaching the end of the test is the whole check.
    QTest::mouseClick(ctl.get(), Qt::LeftButton); // no runner (the designer): no effect, no crash
    SUCCEED();
}

TEST_F(ControlKindsTest, TextMessagesKeepTheTextAttribute) {
    auto& registry = platform::THandleRegistry::Instance();
    for (const char* type : {"Box", "Text", "Button", "Input", "Frame"}) {
        auto ctl = factory.CreateControl(*Element({{"type", type}, {"text", "old"}}));
        const auto h = registry.HandleOf(ctl.get());
        EXPECT_EQ(registry.GetWindowText(h), "old") << type;
        // Setting the text by handle must also update the stored `text` attribute. Otherwise the
        // repaint caused by bgColor below would bring "old" back.
        EXPECT_TRUE(registry.SetWindowText(h, "new text")) << type;
        EXPECT_EQ(QueryKSControl(ctl.get())->GetAttribute("text"), "new text") << type;
        EXPECT_EQ(registry.GetWindowText(h), "new text") << type;
        // "new text" is 8 characters; no terminator is counted.
        EXPECT_EQ(registry.SendMessage(h, platform::msgGetTextLength, std::int64_t{0}, std::int64_t{0}), 8)
            << type;
        // A later repaint request keeps the new text.
        QueryKSControl(ctl.get())->SetAttribute("bgColor", "red");
        EXPECT_EQ(registry.GetWindowText(h), "new text") << type;
    }
}

TEST_F(ControlKindsTest, WindowLoadsTitleColourAndImage) {
    Files files;
    files.content["images/sky.bmp"] = Bmp(10, 10, Qt::blue);
    TKSWindow window;
    window.setWindowTitle("Kestrum Window");
    // An empty title does not overwrite the one already set, and without a reader the image is
    // simply left out.
    window.LoadFrom(*Element({{"title", ""}, {"bgImage", "sky.bmp"}}, "WINDOW")); // no reader yet
    EXPECT_EQ(window.windowTitle(), "Kestrum Window");
    EXPECT_TRUE(window.Image().isNull());

    window.SetResourceReader(files.Reader());
    window.LoadFrom(*Element({{"TITLE", "Calc"}, {"bgcolor", "Silver"}, {"bgImage", "sky.bmp"}}, "WINDOW"));
    EXPECT_EQ(window.windowTitle(), "Calc");
    // One request only: the earlier LoadFrom had no reader to ask, and this one asks once.
    EXPECT_EQ(files.asked, (std::vector<std::string>{"images/sky.bmp"}));
    ASSERT_FALSE(window.Image().isNull());
    window.resize(40, 40);
    const QImage shot = window.grab().toImage();
    // The image covers 10x10 at the top-left corner; beyond it, at (30, 30), the Silver background
    // shows.
    EXPECT_EQ(shot.pixelColor(3, 3), QColor(Qt::blue));
    EXPECT_EQ(shot.pixelColor(30, 30), QColor(0xC0, 0xC0, 0xC0));

    // A missing image leaves the one shown.
    window.LoadFrom(*Element({{"bgImage", "gone.bmp"}}, "WINDOW"));
    // Differs from a Box, which drops its bitmap when the new name cannot be loaded.
    EXPECT_FALSE(window.Image().isNull());
    EXPECT_NE(platform::THandleRegistry::Instance().HandleOf(&window), 0);
}

// A parent holds at most kMaxChildren objects: the platform paints overlapping siblings by recursion
// and tens of thousands of them exhaust the stack. Elements beyond get no control, nor do theirs.
TEST_F(ControlKindsTest, AParentHoldsAtMostTheChildBound) {
    TKSWindow window;
    // Stand-ins, cheaper than controls; room is left for two controls and the window's watcher of
    // their anchors.
    for (std::size_t i = 0; i + 3 < TKSControls::kMaxChildren; ++i)
        new QObject(&window);
    // The parent element owns the children added to it, so the pointers returned by AddChild stay
    // valid as long as this local does.
    TXMLNode element("WINDOW");
    element.AddChild(std::make_unique<TXMLNode>("CONTROL"))->AddAttribute("id", "fits");
    TXMLNode* second = element.AddChild(std::make_unique<TXMLNode>("CONTROL"));
    second->AddAttribute("id", "fits too");
    // This control's parent is the second control, so it takes up no place in the window's own
    // count.
    second->AddChild(std::make_unique<TXMLNode>("CONTROL"))->AddAttribute("id", "inside");
    TXMLNode* third = element.AddChild(std::make_unique<TXMLNode>("CONTROL"));
    third->AddAttribute("id", "one too many");
    third->AddChild(std::make_unique<TXMLNode>("CONTROL"))->AddAttribute("id", "goes with it");
    std::vector<std::string> made;
    const std::size_t refused = factory.CreateChildren(
        element, &window, [&made](QWidget*, const TXMLNode& e) { made.push_back(e.GetAttribute("id")); });
    // Each control is reported before those inside it, in document order. The child of the refused
    // element never appears.
    EXPECT_EQ(made, (std::vector<std::string>{"fits", "fits too", "inside"}));
    // Counts only the element that was refused itself, not the one nested in it.
    EXPECT_EQ(refused, 1u);
    // The single-control call obeys the same bound: with a full parent it returns nullptr, which
    // callers have to expect.
    EXPECT_EQ(factory.CreateControl(*Element({{"type", "Box"}}), &window), nullptr);
    // kMaxChildren - 3 plain objects, the anchor watcher and two controls fill the window exactly.
    EXPECT_EQ(static_cast<std::size_t>(window.children().size()), TKSControls::kMaxChildren);
}

TEST_F(ControlKindsTest, FactoryBuildsAWindowWithNestedControlsFromADescription) {
    // Must outlive `made`, which keeps pointers to its elements.
    TXMLTree tree;
    tree.LoadFromString(R"(<?xml version="1.0"?>
<Windows>
 <WINDOW id="Main" title="Main window" w="400" h="250" bgColor="Linen">
  <CONTROL type="Frame" id="Group" x="10" y="10" w="200" h="120" text="Choose">
   <CONTROL type="option" x="8" y="20" text="One"/>
   <CONTROL type="Option" x="8" y="45" text="Two"/>
  </CONTROL>
  <control type="Button" id="Go" X="220" Y="10" text="Go" onClick="Ctl_Go_onClick"/>
  <NOTE text="not a control"/>
  <CONTROL x="220" y="50"/>
 </WINDOW>
</Windows>
)");
    ASSERT_NE(tree.Root(), nullptr);
    // FindChild ignores case in both the element name and the id, so this finds WINDOW with id
    // "Main".
    const TXMLNode* element = tree.Root()->FindChild("window", "main");
    ASSERT_NE(element, nullptr);

    TKSWindow window;
    window.resize(400, 250);
    window.LoadFrom(*element);
    std::vector<std::pair<QWidget*, const TXMLNode*>> made;
    factory.CreateChildren(*element, &window,
                           [&made](QWidget* w, const TXMLNode& e) { made.emplace_back(w, &e); });

    // Frame, its two options, the button and the CONTROL without a type. The lower-case <control>
    // counts, and NOTE is passed over.
    ASSERT_EQ(made.size(), 5u);
    EXPECT_EQ(window.windowTitle(), "Main window");
    auto* frame = qobject_cast<QGroupBox*>(made[0].first);
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->parentWidget(), &window);
    EXPECT_EQ(frame->title(), "Choose");
    EXPECT_EQ(frame->geometry(), QRect(10, 10, 200, 120));
    for (int i : {1, 2}) {
        auto* option = qobject_cast<QRadioButton*>(made[i].first);
        ASSERT_NE(option, nullptr);
        EXPECT_EQ(option->parentWidget(), frame);
        // Widgets nest as their elements do: both options sit in the frame and their elements in
        // the frame's element.
        EXPECT_EQ(made[i].second->Parent(), made[0].second);
    }
    // Relative to the frame, not to the window.
    EXPECT_EQ(made[2].first->pos(), QPoint(8, 45));
    EXPECT_EQ(qobject_cast<QPushButton*>(made[3].first)->text(), "Go");
    EXPECT_EQ(made[3].first->pos(), QPoint(220, 10));
    EXPECT_EQ(QueryKSControl(made[4].first)->GetType(), "Box");
    // findChildren searches all levels, so the two options inside the frame are included and no
    // helper widgets have been added.
    EXPECT_EQ(window.findChildren<QWidget*>().size(), 5);

    // Options in one parent exclude each other.
    window.show();
    // Qt makes radio buttons exclusive among siblings of one parent, so this works only because
    // both options were created inside the frame.
    static_cast<QRadioButton*>(made[1].first)->click();
    static_cast<QRadioButton*>(made[2].first)->click();
    EXPECT_FALSE(static_cast<QRadioButton*>(made[1].first)->isChecked());
}

} // namespace
