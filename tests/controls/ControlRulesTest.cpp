// The plain rules behind the controls: colour values, integers, anchors, text lines, event text.

#include <gtest/gtest.h>

#include <limits>

#include <QColor>

#include "shared/controls/KSCtl.h"
#include "shared/controls/kinds/KSCtl_Button.h"
#include "shared/controls/kinds/KSCtl_Text.h"

namespace {

// Colour value (red lowest) from an HTML-style 0xRRGGBB.
TKSColor Rgb(std::uint32_t rrggbb) {
    return static_cast<TKSColor>(((rrggbb >> 16) & 0xFF) | (rrggbb & 0xFF00) | ((rrggbb & 0xFF) << 16));
}

TEST(ParseColorTest, EveryNameHasItsCssValue) {
    const auto names = KSColorNames();
    ASSERT_EQ(names.size(), 139u);
    for (const auto& named : names) {
        // Qt's SVG colour keywords are the CSS ones: an independent table to check ours against.
        const QColor css = QColor::fromString(QString::fromLatin1(named.Name).toLower());
        ASSERT_TRUE(css.isValid()) << named.Name;
        EXPECT_EQ(named.RGB, css.rgb() & 0xFFFFFFu) << named.Name;
        EXPECT_EQ(ParseColor(named.Name), Rgb(css.rgb() & 0xFFFFFF)) << named.Name;
    }
}

TEST(ParseColorTest, Forms) {
    struct Case {
        const char* value;
        TKSColor expected;
    };
    const Case cases[] = {
        {"navy", Rgb(0x000080)},
        {"NAVY", Rgb(0x000080)},
        {"Navy", Rgb(0x000080)},
        {"GhostWhite", Rgb(0xF8F8FF)},
        {"sienna", Rgb(0xA0522D)},
        {"#FF0000", Rgb(0xFF0000)},
        {"$0000FF", Rgb(0xFF0000)},
        {"#102030", Rgb(0x102030)},
        {"$102030", Rgb(0x302010)},
        {"#abcdef", Rgb(0xABCDEF)},
        {"#FF00001234", Rgb(0xFF0000)}, // only the first six digits count
        {"#F00", Rgb(0x000F00)},        // fewer digits form a smaller number, not a shorthand
        {"$FF", Rgb(0xFF0000)},
        {"#GG0000", Rgb(0xFF0000)}, // bad digit: red
        {"$12G", Rgb(0xFF0000)},
        {"#", Rgb(0xFF0000)}, // no digit: red
        {"$", Rgb(0xFF0000)},
        {"#-1", Rgb(0xFF0000)},
        {"grey", clKSNone},
        {"LightGoldenRodYellow", clKSNone},
        {"12345", clKSNone},
        {"", clKSNone},
        {" red", clKSNone},
        {"redd", clKSNone},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ParseColor(c.value), c.expected) << '"' << c.value << '"';
}

TEST(StrToIntTest, DecimalWithOptionalMinusOnly) {
    EXPECT_EQ(ks::StrToInt("0"), 0);
    EXPECT_EQ(ks::StrToInt("-25"), -25);
    EXPECT_EQ(ks::StrToInt("2147483647"), 2147483647);
    EXPECT_EQ(ks::StrToInt("-2147483648"), -2147483647 - 1);
    for (const char* bad :
         {"", "-", "2147483648", "99999999999999999999", " 1", "1 ", "+1", "0x10", "$10", "1.5"})
        EXPECT_FALSE(ks::StrToInt(bad).has_value()) << '"' << bad << '"';
}

TEST(AnchorsTest, LowerCaseLettersAnywhere) {
    using A = ks::TAnchors;
    EXPECT_EQ(ks::ParseAnchors("lr"), (A{true, false, true, false}));
    EXPECT_EQ(ks::ParseAnchors("LR"), A{});
    EXPECT_EQ(ks::ParseAnchors("bottom"), (A{false, true, false, true}));
    EXPECT_EQ(ks::ParseAnchors("ltrb"), (A{true, true, true, true}));
    EXPECT_EQ(ks::ParseAnchors(""), A{});
}

TEST(AnchorsTest, LayoutWhenTheParentGrowsOrShrinks) {
    // Placed at 100,50 sized 60x20 in a 400x200 parent.
    const ks::TBounds placed{100, 50, 60, 20};
    struct Case {
        const char* anchors;
        int parentW, parentH;
        ks::TBounds expected;
    };
    const Case cases[] = {
        {"lt", 600, 300, {100, 50, 60, 20}},     // near edges: stays
        {"ltrb", 600, 300, {100, 50, 260, 120}}, // both edges: stretches
        {"lr", 600, 300, {100, 80, 260, 20}},    // horizontal stretch; vertically centre 60/200 -> 90/300
        {"rb", 600, 300, {300, 150, 60, 20}},    // far edges: moves with them
        {"", 800, 400, {230, 110, 60, 20}},      // neither: centre 130/400 -> 260/800, 60/200 -> 120/400
        {"", 200, 100, {35, 20, 60, 20}},        // centre fraction when shrinking too
        {"lr", 300, 200, {100, 50, 0, 20}},      // a stretch never goes below zero width
        {"tb", 400, 100, {100, 50, 60, 0}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ks::AnchorBounds(ks::ParseAnchors(c.anchors), placed, 400, 200, c.parentW, c.parentH),
                  c.expected)
            << '"' << c.anchors << "\" " << c.parentW << 'x' << c.parentH;
    // A parent that had no size keeps an unanchored control where it is.
    EXPECT_EQ(ks::AnchorBounds({}, placed, 0, 0, 500, 500), placed);
}

// Placements and parent sizes at the ends of the int range give bounds within the coordinate range,
// worked out without overflow.
TEST(AnchorsTest, ExtremeNumbersStayWithinTheCoordinateRange) {
    const int big = std::numeric_limits<int>::max();
    const int small = std::numeric_limits<int>::min();
    const int edge = ks::kMaxCoordinate;
    EXPECT_EQ(ks::AnchorBounds(ks::ParseAnchors("rb"), {big - 5, big - 5, 10, 10}, 100, 100, big, big),
              (ks::TBounds{edge, edge, 10, 10}));
    EXPECT_EQ(ks::AnchorBounds(ks::ParseAnchors("rb"), {small + 5, 0, 10, 10}, big, 100, small, 100),
              (ks::TBounds{-edge, 0, 10, 10}));
    EXPECT_EQ(ks::AnchorBounds(ks::ParseAnchors("lrtb"), {0, 0, big, big}, 1, 1, big, big),
              (ks::TBounds{0, 0, edge, edge}));
    const ks::TBounds centred = ks::AnchorBounds({}, {big, small, big, big}, 1, 1, big, big);
    EXPECT_EQ(centred.X, edge);
    EXPECT_EQ(centred.Y, -edge);
    EXPECT_EQ(ks::ClampCoordinate(std::numeric_limits<long long>::min()), -edge);
}

TEST(TextLinesTest, CrEndsALineAndTakesAFollowingLf) {
    using V = std::vector<std::string>;
    EXPECT_EQ(SplitTextLines("one\r\ntwo"), (V{"one", "two"}));
    EXPECT_EQ(SplitTextLines("one\ntwo"), (V{"one\ntwo"}));
    EXPECT_EQ(SplitTextLines("a\r\n"), (V{"a", ""}));
    EXPECT_EQ(SplitTextLines(""), (V{""}));
    // A lone CR ends the line without swallowing the next character.
    EXPECT_EQ(SplitTextLines("a\rbc"), (V{"a", "bc"}));
    EXPECT_EQ(SplitTextLines("a\r\n\r\nb"), (V{"a", "", "b"}));
}

TEST(WndEventCodeTest, NamesArriveAsWritten) {
    EXPECT_EQ(WndEventCode("Ctl_Button1_onClick"), "<?php A()->WndEvent(\"Ctl_Button1_onClick\"); ?>");
    EXPECT_EQ(WndEventCode("Go"), "<?php A()->WndEvent(\"Go\"); ?>");
    // Characters that would end the string literal or interpolate are escaped.
    EXPECT_EQ(WndEventCode("a\"); system(\"x"), "<?php A()->WndEvent(\"a\\\"); system(\\\"x\"); ?>");
    EXPECT_EQ(WndEventCode("{${f()}}"), "<?php A()->WndEvent(\"{\\${f()}}\"); ?>");
    EXPECT_EQ(WndEventCode("a\\"), "<?php A()->WndEvent(\"a\\\\\"); ?>");
}

} // namespace
