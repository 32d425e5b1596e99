// The designer's display-free rules: window placement, dropped elements (size and id), inspector rows
// and yes/no rows, handler names.

#include <gtest/gtest.h>

#include "designer/DsgnRules.h"

namespace {

using Rows = std::vector<std::pair<std::string, std::string>>;

// Builds a detached element with its attributes added in row order, which the order-sensitive
// checks below rely on. The caller owns it until it is moved into AddChild; after that only the
// raw pointer AddChild returns is usable, and only while the root lives.
std::unique_ptr<TXMLNode> Element(const char* name, const Rows& attrs) {
    auto node = std::make_unique<TXMLNode>(name);
    for (const auto& [n, v] : attrs)
        node->AddAttribute(n, v);
    return node;
}

// The four values stand or fall together: one that is missing, empty, not a number or too large
// drops them all. The first case has a valid 400 by 250, yet without x and y the result is 10, 10,
// 320, 240. Negative places are kept, and attribute names match in either letter case.
TEST(DesignerRules, WindowBoundsNeedAllFourIntegers) {
    struct Case {
        Rows attrs;
        dsgn::TBounds expected;
    };
    const Case cases[] = {
        {{{"id", "A"}, {"w", "400"}, {"h", "250"}}, {10, 10, 320, 240}},              // a new window
        {{{"x", "40"}, {"Y", "30"}, {"W", "400"}, {"h", "250"}}, {40, 30, 400, 250}}, // moved once
        {{{"x", "-5"}, {"y", "0"}, {"w", "100"}, {"h", "80"}}, {-5, 0, 100, 80}},
        {{{"x", "1"}, {"y", "1"}, {"w", "wide"}, {"h", "300"}}, {10, 10, 320, 240}}, // one not a number
        {{{"x", "1"}, {"y", ""}, {"w", "100"}, {"h", "300"}}, {10, 10, 320, 240}},
        {{{"x", "1"}, {"y", "2"}, {"w", "99999999999"}, {"h", "3"}}, {10, 10, 320, 240}}, // out of range
    };
    for (const Case& c : cases) {
        const auto window = Element("WINDOW", c.attrs);
        EXPECT_EQ(dsgn::WindowBounds(*window), c.expected) << window->Attributes.size();
    }
}

// The order of the attributes is part of the result, and the text starts out as the kind's name. A
// negative place such as y = -3 is written as it is.
TEST(DesignerRules, NewControlAttributesInOrder) {
    const auto element = dsgn::NewControl("Frame", "frm2", 45, -3, 185, 105);
    EXPECT_EQ(element->Name, "CONTROL");
    const Rows expected = {{"type", "Frame"}, {"id", "frm2"}, {"x", "45"},      {"y", "-3"},
                           {"w", "185"},      {"h", "105"},   {"text", "Frame"}};
    Rows got;
    for (const TXMLAttr& a : element->Attributes)
        got.emplace_back(a.Name, a.Value);
    EXPECT_EQ(got, expected);
}

// Unlike a window's bounds, width and height fall back separately, to 70 and 25, when missing, not
// a number or not above 0. Check has the width "wide" and the height 17, so it gets 70 by 17.
TEST(DesignerRules, DropSizeFromTheKindsDefinition) {
    auto defs = Element("Properties", {});
    defs->AddChild(Element("CONTROL", {{"id", "Frame"}, {"w", "185"}, {"h", "105"}}));
    defs->AddChild(Element("CONTROL", {{"id", "Check"}, {"w", "wide"}, {"H", "17"}}));
    defs->AddChild(Element("CONTROL", {{"id", "Text"}, {"w", "0"}, {"h", "-4"}}));
    struct Case {
        const char* kind;
        int w, h;
    };
    const Case cases[] = {
        {"Frame", 185, 105}, {"frame", 185, 105}, // kinds ignore letter case
        {"Check", 70, 17},                        // each size on its own; a name's case does not matter
        {"Text", 70, 25},                         // none above 0
        {"Button", 70, 25},                       // no definition
    };
    for (const Case& c : cases) {
        const dsgn::TBounds size = dsgn::DropSize(defs.get(), c.kind);
        // Only the size is compared; the place in the returned bounds is not checked here.
        EXPECT_EQ(std::make_pair(size.W, size.H), std::make_pair(c.w, c.h)) << c.kind;
    }
    // A null definition tree is allowed and gives the default width.
    EXPECT_EQ(dsgn::DropSize(nullptr, "Frame").W, 70);
}

TEST(DesignerRules, NewIdsAreUniqueInTheWindowPerPrefix) {
    EXPECT_EQ(dsgn::IdPrefix("Button"), "btn");
    EXPECT_EQ(dsgn::IdPrefix("input"), "edt");
    EXPECT_EQ(dsgn::IdPrefix("Combo"), "cmb");
    // A kind without a short prefix of its own uses its name in lower case, with the hyphen left
    // out.
    EXPECT_EQ(dsgn::IdPrefix("My-Gauge2"), "mygauge2");
    // A name starting with a digit gets "ctl" in front, so the id still begins with a letter; an
    // empty kind leaves "ctl" alone.
    EXPECT_EQ(dsgn::IdPrefix("7seg"), "ctl7seg");
    EXPECT_EQ(dsgn::IdPrefix(""), "ctl");

    auto root = Element("Windows", {});
    // The raw pointers point into the tree that root owns, so root has to outlive them.
    TXMLNode* window = root->AddChild(Element("WINDOW", {{"id", "btn1"}}));
    TXMLNode* frame = window->AddChild(Element("CONTROL", {{"id", "BTN2"}}));
    TXMLNode* inner = frame->AddChild(Element("CONTROL", {{"id", "btn4"}}));
    root->AddChild(Element("WINDOW", {{"id", "Other"}}))->AddChild(Element("CONTROL", {{"id", "btn1"}}));
    // The window's own id and other windows' controls do not count; ids compare ignoring case, at any
    // depth.
    EXPECT_EQ(dsgn::UniqueId(*window, "btn"), "btn1");
    // Now 1, 2 (as BTN2 in the frame) and 4 (nested deeper) are taken, so the lowest free number
    // is 3, not one above the highest.
    window->AddChild(Element("CONTROL", {{"id", "btn1"}}));
    EXPECT_EQ(dsgn::UniqueId(*window, "btn"), "btn3");
    // This closes the gap: 1 to 4 are taken and the next id is btn5. Another prefix still starts
    // at 1.
    window->AddChild(Element("CONTROL", {{"id", "btn3"}}));
    EXPECT_EQ(dsgn::UniqueId(*window, "btn"), "btn5");
    EXPECT_EQ(dsgn::UniqueId(*window, "edt"), "edt1");

    // The search climbs from any depth to the enclosing window, and a window is its own answer.
    EXPECT_EQ(&dsgn::WindowOf(*inner), window);
    EXPECT_EQ(&dsgn::WindowOf(*window), window);
    EXPECT_TRUE(dsgn::IdTaken(*window, "btn4"));
    EXPECT_FALSE(dsgn::IdTaken(*window, "btn4", inner)); // its own id
    // The exception covers just the element passed in: this id belongs to the frame, so it still
    // counts as taken.
    EXPECT_TRUE(dsgn::IdTaken(*window, "Btn2", inner));
    EXPECT_FALSE(dsgn::IdTaken(*window, "Other"));
}

TEST(DesignerRules, YesNoRows) {
    const auto input = Element("CONTROL", {{"type", "Input"}});
    const auto window = Element("WINDOW", {});
    using dsgn::TFlagRow;
    EXPECT_EQ(dsgn::FlagRow(*input, "multiline"), TFlagRow::OnlyOne);
    EXPECT_EQ(dsgn::FlagRow(*input, "Password"), TFlagRow::OnlyOne);
    EXPECT_EQ(dsgn::FlagRow(*input, "text"), TFlagRow::None);
    // The same attribute name is a yes/no row on a window but not on an Input, so the element
    // matters as well as the name.
    EXPECT_EQ(dsgn::FlagRow(*input, "sizeable"), TFlagRow::None);
    EXPECT_EQ(dsgn::FlagRow(*window, "sizeable"), TFlagRow::AllButZero);
    EXPECT_EQ(dsgn::FlagRow(*window, "sysframe"), TFlagRow::AllButZero);
    EXPECT_EQ(dsgn::FlagRow(*window, "title"), TFlagRow::None);
    // What the box shows is what the program does with the value.
    const std::pair<const char*, bool> onlyOne[] = {{"1", true}, {"", false}, {"0", false}, {"yes", false}};
    for (const auto& [value, yes] : onlyOne)
        EXPECT_EQ(dsgn::FlagValue(TFlagRow::OnlyOne, value), yes) << value;
    // The two rules differ on empty and unexpected text: "" is no under OnlyOne but yes here, and
    // even "no" counts as yes because it is not "0".
    const std::pair<const char*, bool> allButZero[] = {{"1", true}, {"", true}, {"0", false}, {"no", true}};
    for (const auto& [value, yes] : allButZero)
        EXPECT_EQ(dsgn::FlagValue(TFlagRow::AllButZero, value), yes) << value;
}

// Rows come in a fixed order: TAG and type, then the id and the definition's attributes in the
// definition's order, then whatever else the element has in its own order. The button's x, y, w
// and h therefore come last.
TEST(DesignerRules, InspectorRowsForAControlAndTheWindow) {
    auto defs = Element("Properties", {});
    defs->AddChild(Element("CONTROL", {{"id", "Button"}, {"text", "Button"}, {"onClick", ""}}));
    // The window's definition is found by the id "window" rather than by a type, and the letter
    // case of its tag and attribute names does not matter.
    defs->AddChild(Element("control", {{"ID", "window"}, {"title", "T"}, {"bgColor", ""}}));

    const auto button = dsgn::NewControl("Button", "", 12, 30);
    EXPECT_EQ(dsgn::InspectorRows(*button, defs.get()), (Rows{{"TAG", "CONTROL"},
                                                              {"type", "Button"},
                                                              {"id", ""},
                                                              {"text", "Button"},
                                                              {"onClick", ""},
                                                              {"x", "12"},
                                                              {"y", "30"},
                                                              {"w", "70"},
                                                              {"h", "25"}}));

    // The element's spelling of a name replaces the definition's.
    const auto window = Element("WINDOW", {{"id", "MainWnd"}, {"w", "400"}, {"h", "250"}, {"TITLE", "Main"}});
    // TITLE is last in the element but moves up to the definition's place for title, with the
    // element's value "Main" instead of "T". The type row is there, empty, although the element
    // has no type.
    EXPECT_EQ(dsgn::InspectorRows(*window, defs.get()), (Rows{{"TAG", "WINDOW"},
                                                              {"type", ""},
                                                              {"id", "MainWnd"},
                                                              {"TITLE", "Main"},
                                                              {"bgColor", ""},
                                                              {"w", "400"},
                                                              {"h", "250"}}));

    // Only the exact name WINDOW is a window; without a definition only TAG, type and the attributes.
    const auto lower = Element("window", {{"type", "Nothing"}, {"k", "v"}});
    EXPECT_EQ(dsgn::InspectorRows(*lower, defs.get()),
              (Rows{{"TAG", "window"}, {"type", "Nothing"}, {"k", "v"}}));
    EXPECT_EQ(dsgn::InspectorRows(*lower, nullptr),
              (Rows{{"TAG", "window"}, {"type", "Nothing"}, {"k", "v"}}));
}

// A filled onClick names the handler; an empty or absent one is set to Ctl_, the id or Unknown,
// and _onClick. The returned request ends in "()", the stored attribute does not.
TEST(DesignerRules, HandlerRequests) {
    struct Case {
        Rows attrs; // the selection's attributes; none: nothing selected
        bool selected;
        std::string handler;
        std::string onClick; // the selection's onClick afterwards
    };
    const Case cases[] = {
        {{{"type", "Button"}}, true, "Ctl_Unknown_onClick()", "Ctl_Unknown_onClick"},
        {{{"id", "Button1"}}, true, "Ctl_Button1_onClick()", "Ctl_Button1_onClick"},
        {{{"id", "btn7"}, {"onClick", "Digit"}}, true, "Digit()", "Digit"},
        {{{"onClick", "Named"}}, true, "Named()", "Named"},
        {{{"id", "Button1"}, {"onclick", ""}}, true, "Ctl_Button1_onClick()", "Ctl_Button1_onClick"},
        {{}, false, "Ctl_Unknown_onClick()", ""},
    };
    for (const Case& c : cases) {
        auto element = Element("CONTROL", c.attrs);
        TXMLNode* selection = c.selected ? element.get() : nullptr;
        // The prediction must be asked for before RequestHandler, which may write the attribute it
        // depends on.
        const bool changes = dsgn::RequestHandlerChanges(selection, "onClick()");
        const std::string before = element->GetAttribute("onClick");
        EXPECT_EQ(dsgn::RequestHandler(selection, "onClick()"), c.handler);
        EXPECT_EQ(element->GetAttribute("onClick"), c.onClick);
        // The prediction has to agree with what really happened: true for Button1, whose onClick
        // gets filled, false for btn7, which keeps Digit, and false with nothing selected.
        EXPECT_EQ(changes, before != element->GetAttribute("onClick")) << c.handler;
        // Asking again names the same handler and changes nothing.
        const std::size_t count = element->Attributes.size();
        EXPECT_EQ(dsgn::RequestHandler(selection, "onClick()"), c.handler);
        // An unchanged count shows that the repeated request did not append another attribute,
        // which comparing the value alone could miss.
        EXPECT_EQ(element->Attributes.size(), count);
        EXPECT_FALSE(dsgn::RequestHandlerChanges(selection, "onClick()"));
    }
}

} // namespace
