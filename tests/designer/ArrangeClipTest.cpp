// Arranging bounds, the drag grid, the clipboard document and the rules of pasting, and the events a
// kind offers: all without a display.

#include <gtest/gtest.h>

#include "designer/DsgnArrange.h"
#include "designer/DsgnClipboard.h"
#include "designer/DsgnRules.h"

namespace {

using dsgn::TArrange;
using dsgn::TBounds;

// Each expected row keeps the input order and leaves index 1 as it was, so the table also shows
// that the reference never moves or changes size.
TEST(DesignerArrange, EachOperationAgainstTheReference) {
    // The reference (index 1) is 100,50 80x30; the others differ in every coordinate.
    const std::vector<TBounds> in = {{10, 20, 40, 10}, {100, 50, 80, 30}, {300, 5, 21, 61}};
    // Results are whole bounds, not single coordinates, so an operation that touches a field it
    // should leave alone fails too.
    struct Case {
        TArrange op;
        std::vector<TBounds> expected;
    };
    // Rows are x, y, width, height. The right edge of the reference is 100 + 80 = 180, giving 180
    // - 40 = 140 and 180 - 21 = 159; its bottom is 80, giving 70 and 19. The odd sizes 21 and 61
    // pin down the rounding of centres: 140 - 21/2 is 130 and 65 - 61/2 is 35, with each half cut
    // to a whole number. Halving the difference of the widths instead, 100 + (80 - 21)/2, would
    // give 129.
    const Case cases[] = {
        {TArrange::AlignLefts, {{100, 20, 40, 10}, {100, 50, 80, 30}, {100, 5, 21, 61}}},
        {TArrange::AlignRights, {{140, 20, 40, 10}, {100, 50, 80, 30}, {159, 5, 21, 61}}},
        {TArrange::AlignTops, {{10, 50, 40, 10}, {100, 50, 80, 30}, {300, 50, 21, 61}}},
        {TArrange::AlignBottoms, {{10, 70, 40, 10}, {100, 50, 80, 30}, {300, 19, 21, 61}}},
        {TArrange::AlignCentresH, {{120, 20, 40, 10}, {100, 50, 80, 30}, {130, 5, 21, 61}}},
        {TArrange::AlignCentresV, {{10, 60, 40, 10}, {100, 50, 80, 30}, {300, 35, 21, 61}}},
        {TArrange::SameWidth, {{10, 20, 80, 10}, {100, 50, 80, 30}, {300, 5, 80, 61}}},
        {TArrange::SameHeight, {{10, 20, 40, 30}, {100, 50, 80, 30}, {300, 5, 21, 30}}},
        {TArrange::SameSize, {{10, 20, 80, 30}, {100, 50, 80, 30}, {300, 5, 80, 30}}},
    };
    // The enum value is printed on failure because the cases share one line and could not be told
    // apart otherwise.
    for (const Case& c : cases)
        EXPECT_EQ(dsgn::Arrange(c.op, in, 1), c.expected) << static_cast<int>(c.op);
    // A bad reference or a single control changes nothing.
    EXPECT_EQ(dsgn::Arrange(TArrange::AlignLefts, in, 3), in);
    // Index 0 is a valid reference here, so this covers the lone control and not the index check;
    // index 3 above is one past the last of three.
    EXPECT_EQ(dsgn::Arrange(TArrange::SameSize, {in[0]}, 0), std::vector<TBounds>{in[0]});
}

// Spacing sorts by position to find the neighbours, but the result must come back in the order of
// the input, since callers match bounds to controls by index. The reference has no say: index 2 in
// the second case is itself moved.
TEST(DesignerArrange, SpacingKeepsTheOutermostAndEqualisesTheGaps) {
    // Given out of order: sorted by x they are 0, 100 (middle) and 300 wide 20, 30, 50.
    const std::vector<TBounds> across = {{300, 0, 50, 10}, {0, 7, 20, 10}, {40, 9, 30, 10}};
    // Room 350 - 100 = 250 in two gaps of 125: the middle one starts at 20 + 125.
    EXPECT_EQ(dsgn::Arrange(TArrange::SpaceAcross, across, 0),
              (std::vector<TBounds>{{300, 0, 50, 10}, {0, 7, 20, 10}, {145, 9, 30, 10}}));
    // Down, with a remainder: room 100 - 30 = 70 in three gaps: 24, 23, 23; overlapping ones too.
    const std::vector<TBounds> down = {{0, 0, 5, 10}, {0, 5, 5, 10}, {0, 6, 5, 0}, {0, 90, 5, 10}};
    // The left-over unit goes to the first gap. The first control ends at 10, so the next starts
    // at 10 + 24 = 34 and ends at 44; 44 + 23 = 67 for the one of height 0, and 67 + 23 = 90 is
    // where the last one already stands.
    EXPECT_EQ(dsgn::Arrange(TArrange::SpaceDown, down, 2),
              (std::vector<TBounds>{{0, 0, 5, 10}, {0, 34, 5, 10}, {0, 67, 5, 0}, {0, 90, 5, 10}}));
    // Two controls have nothing between them.
    EXPECT_EQ(dsgn::Arrange(TArrange::SpaceAcross, {across[0], across[1]}, 0),
              (std::vector<TBounds>{across[0], across[1]}));
}

// The default step is 8. Negative coordinates matter because a control can lie partly left of or
// above its parent.
TEST(DesignerArrange, SnapGoesToTheNearestGridLine) {
    // Halfway values go up, towards the larger number, on both sides of zero: 4 gives 8 and 12
    // gives 16, while -4 gives 0 and -12 gives -8. Division that cuts towards zero would break the
    // negative rows, so -5 and -13 check the values just past halfway.
    const std::pair<int, int> cases[] = {{0, 0},  {3, 0},   {4, 8},    {11, 8},    {12, 16}, {-3, 0},
                                         {-4, 0}, {-5, -8}, {-12, -8}, {-13, -16}, {29, 32}, {21, 24}};
    for (const auto& [in, out] : cases)
        EXPECT_EQ(dsgn::SnapToGrid(in), out) << in;
    // A step of 1 puts a grid line on each whole number, so the value stays.
    EXPECT_EQ(dsgn::SnapToGrid(13, 1), 13);
}

TEST(DesignerClipboard, DocumentRoundTripsAndRejectsOtherText) {
    TXMLTree tree;
    tree.LoadFromString(
        R"(<W><CONTROL type="Frame" id="f" x="1" y="2"><CONTROL type="Check" id="c" text="a &amp; b"/></CONTROL><CONTROL type="Button" id="b"/></W>)");
    const TXMLNode* root = tree.Root();
    // The children are passed in reverse, so the checks below show that the document keeps the
    // order of the list and not that of the source tree.
    const std::string text = dsgn::ControlsToXml({root->Child(1), root->Child(0)});
    const auto back = dsgn::ControlsFromXml(text);
    ASSERT_EQ(back.size(), 2u);
    EXPECT_EQ(back[0]->GetAttribute("id"), "b");
    EXPECT_EQ(back[1]->GetAttribute("id"), "f");
    ASSERT_EQ(back[1]->ChildCount(), 1u);
    EXPECT_EQ(back[1]->Child(0)->GetAttribute("text"), "a & b");

    // In turn: nothing, text that is not XML, a control under a foreign root, the right root
    // without children, and the right root with a child that is no CONTROL. Each must give an
    // empty list, which the caller can take as nothing to paste.
    for (const char* other : {"", "hello", "<Windows><CONTROL id=\"x\"/></Windows>", "<ScrivelControls/>",
                              "<ScrivelControls><WINDOW id=\"w\"/></ScrivelControls>"})
        EXPECT_TRUE(dsgn::ControlsFromXml(other).empty()) << other;
}

// The search ignores case, as PHP does for method names, and accepts an & and spaces around the
// name.
TEST(DesignerClipboard, ClassMethodsAreFoundByName) {
    const std::string php = "<?php class Main extends TKSWindow {\n"
                            "  public function Ctl_btn1_onClick() {}\n"
                            "  function &Ref_it ( $a) {}\n"
                            "  // function Commented_Out is still text\n"
                            "  private $notfunction_x;\n"
                            "  function Ctl_btn1_onClickTwice() {}\n"
                            "}";
    // The false rows are near misses: the start of a real name, a name in a comment with no
    // parenthesis after it, the end of $notfunction_x, the empty name, and the tail of a longer
    // method name.
    const std::pair<const char*, bool> cases[] = {
        {"Ctl_btn1_onClick", true},
        {"ctl_BTN1_onclick", true},
        {"Ref_it", true},
        {"Ctl_btn1", false},
        {"Commented_Out", false},
        {"x", false},
        {"", false},
        {"onClickTwice", false},
    };
    for (const auto& [name, found] : cases)
        EXPECT_EQ(dsgn::ClassHasMethod(php, name), found) << name;
}

TEST(DesignerClipboard, PastedControlsGetFreeIdsAndOnlyKnownHandlers) {
    TXMLTree window;
    window.LoadFromString(
        R"(<WINDOW id="Main"><CONTROL type="Button" id="btn1"/><CONTROL type="Button" id="OK"/></WINDOW>)");
    TXMLTree clip;
    clip.LoadFromString(R"(<ScrivelControls>
 <CONTROL type="Button" id="ok" x="1" y="1" onClick="Ctl_ok_onClick" onBlur=""/>
 <CONTROL type="Frame" id="Group" onClick="Missing">
  <CONTROL type="Button" id="btn1" onClick="Known" on="kept" online="kept"/>
  <CONTROL type="Input" onChange="Known"/>
 </CONTROL>
</ScrivelControls>)");
    auto controls = dsgn::ControlsFromXml(clip.SaveToString());
    ASSERT_EQ(controls.size(), 2u);
    std::vector<std::string> asked;
    // The controls are changed in place. The callback records its questions, so the test can check
    // which handlers were asked about as well as the outcome.
    dsgn::PrepareForPaste(controls, *window.Root(), [&](const std::string& handler) {
        asked.push_back(handler);
        return handler == "Known";
    });
    // "ok" is taken ignoring case, btn1 is taken, btn2 is then the next free; an unused id stays.
    EXPECT_EQ(controls[0]->GetAttribute("id"), "btn2");
    EXPECT_EQ(controls[1]->GetAttribute("id"), "Group");
    // Ids given out earlier in the same paste count as taken: btn1 is in the window and btn2 went
    // to the first control, leaving btn3.
    EXPECT_EQ(controls[1]->Child(0)->GetAttribute("id"), "btn3");
    EXPECT_EQ(controls[1]->Child(1)->GetAttribute("id"), "edt1");
    // Handlers the class lacks go; empty event values and non-event attributes stay.
    EXPECT_EQ(controls[0]->GetAttribute("onClick"), "");
    // Six attributes came in and only onClick went, leaving type, id, x, y and the empty onBlur.
    // The count tells a removed attribute from one merely set to empty.
    EXPECT_EQ(controls[0]->Attributes.size(), 5u);
    EXPECT_EQ(controls[1]->GetAttribute("onClick"), "");
    EXPECT_EQ(controls[1]->Child(0)->GetAttribute("onClick"), "Known");
    EXPECT_EQ(controls[1]->Child(0)->GetAttribute("on"), "kept");
    EXPECT_EQ(controls[1]->Child(0)->GetAttribute("online"), "kept");
    EXPECT_EQ(controls[1]->Child(1)->GetAttribute("onChange"), "Known");
    // Questions follow document order, parents before children. The empty onBlur, on and online
    // raise none, and Known is asked about once for each use.
    EXPECT_EQ(asked, (std::vector<std::string>{"Ctl_ok_onClick", "Missing", "Known", "Known"}));

    // Without a way to ask, no handler is copied.
    auto again = dsgn::ControlsFromXml(clip.SaveToString());
    dsgn::PrepareForPaste(again, *window.Root(), nullptr);
    EXPECT_EQ(again[1]->Child(0)->GetAttribute("onClick"), "");
}

TEST(DesignerClipboard, PastesMoveOffTheCopiesAtTheSamePlace) {
    TXMLTree parent;
    parent.LoadFromString(R"(<W><CONTROL x="10" y="20"/><CONTROL x="18" y="28"/><CONTROL x="5" y="5"/></W>)");
    auto make = [](const char* xml) {
        return dsgn::ControlsFromXml(std::string("<ScrivelControls>") + xml + "</ScrivelControls>");
    };
    auto onTop = make(R"(<CONTROL x="10" y="20"/><CONTROL x="50" y="-3"/>)");
    // Both 10,20 and 18,28 are occupied, so two steps of 8 are needed. The whole group shifts by
    // the same 16, including the second control, which was in nobody's way; this keeps the layout
    // of the copies.
    dsgn::OffsetForPaste(onTop, *parent.Root());
    EXPECT_EQ(onTop[0]->GetAttribute("x"), "26");
    EXPECT_EQ(onTop[0]->GetAttribute("y"), "36");
    EXPECT_EQ(onTop[1]->GetAttribute("x"), "66");
    EXPECT_EQ(onTop[1]->GetAttribute("y"), "13");
    // A free place, or one without numbers, is kept.
    for (const char* xml : {R"(<CONTROL x="11" y="20"/>)", R"(<CONTROL x="a" y="20"/>)"}) {
        // Only an exact match of both coordinates counts as occupied, so 11,20 is free beside
        // 10,20.
        auto kept = make(xml);
        const std::string before = kept[0]->GetAttribute("x");
        dsgn::OffsetForPaste(kept, *parent.Root());
        EXPECT_EQ(kept[0]->GetAttribute("x"), before) << xml;
    }
}

TEST(DesignerRules, EventsOfAKindComeFromItsDefinitionThenTheElement) {
    TXMLTree defs;
    defs.LoadFromString(R"(<P><CONTROL id="Window" title="" onClick="" onClose=""/>
<CONTROL id="List" items="" onClick="" onChange="" onDblClick=""/></P>)");
    TXMLTree doc;
    doc.LoadFromString(
        R"(<Windows><WINDOW id="W"><CONTROL type="list" id="l" onCheck="H" onchange="x" one="1"/>
<CONTROL type="Unknown" id="u"/></WINDOW></Windows>)");
    const TXMLNode& window = *doc.Root()->Child(0);
    EXPECT_EQ(dsgn::EventsOf(window, defs.Root()), (std::vector<std::string>{"onClick", "onClose"}));
    // The type list finds the definition List ignoring case. Its events come first in their own
    // order, then onCheck from the element; onchange repeats onChange in another case and is not
    // added, and one is no event because a lower-case letter follows on.
    EXPECT_EQ(dsgn::EventsOf(*window.Child(0), defs.Root()),
              (std::vector<std::string>{"onClick", "onChange", "onDblClick", "onCheck"}));
    EXPECT_TRUE(dsgn::EventsOf(*window.Child(1), defs.Root()).empty());
    // Null definitions are allowed, and this element has no event attributes of its own to offer.
    EXPECT_TRUE(dsgn::EventsOf(*window.Child(1), nullptr).empty());
}

} // namespace
