// The scroll-bar wrapper: range checks, position clamping, scroll codes, and the platform bar it
// drives.

#include "editor/view/EditorScrollBars.h"

#include "kit/QtApp.h"
#include <QApplication>
#include <QScrollBar>

#include <gtest/gtest.h>

namespace {

TEST(ScrollBarTest, MaxBelowMinIsRefused) {
    TAdvEditScrollBar bar(TScrollBarKind::Vertical);
    try {
        bar.SetParams(5, 3, 1, 0);
        FAIL() << "no error";
    } catch (const EInvalidOperation& e) {
        EXPECT_STREQ(e.what(), "Scrollbar property out of range");
    }
    EXPECT_THROW(bar.SetProperty(TScrollBarProperty::Max, -1), EInvalidOperation);
    EXPECT_EQ(bar.Max(), 0); // nothing stored
}

TEST(ScrollBarTest, PositionIsClampedToTheLastPage) {
    TAdvEditScrollBar bar(TScrollBarKind::Vertical);
    bar.SetLargeChange(9);
    bar.SetParams(0, 99, 10, 95);
    EXPECT_EQ(bar.Position(), 90);
    bar.SetPosition(-4);
    EXPECT_EQ(bar.Position(), 0);
    bar.SetProperty(TScrollBarProperty::Max, 5); // a range shorter than a page
    bar.SetPosition(3);
    EXPECT_EQ(bar.Position(), 0);
}

TEST(ScrollBarTest, ScrollCodesMoveThePosition) {
    TAdvEditScrollBar bar(TScrollBarKind::Horizontal);
    bar.SetLargeChange(9);
    bar.SetParams(0, 99, 10, 0);
    const struct {
        int code;
        int expected;
    } steps[] = {{scLineDown, 1}, {scPageDown, 10}, {scLineUp, 9}, {scPageUp, 0},
                 {scPageUp, 0},   {scBottom, 90},   {scTop, 0},    {scEndScroll, 0}};
    for (const auto& s : steps) {
        bar.HandleScroll(s.code);
        EXPECT_EQ(bar.Position(), s.expected) << "code " << s.code;
    }
    // The handler sees the clamped position and may change it.
    int seenCode = -1, seenPos = -1;
    bar.OnScroll = [&](TAdvEditScrollBar&, int code, std::int32_t& pos) {
        seenCode = code;
        seenPos = pos;
        pos = 42;
    };
    bar.HandleScroll(scLineUp);
    EXPECT_EQ(seenCode, scLineUp);
    EXPECT_EQ(seenPos, 0);
    EXPECT_EQ(bar.Position(), 42);
}

TEST(ScrollBarTest, PlatformBarMirrorsTheValues) {
    kit::QtApp();
    QScrollBar qbar(Qt::Vertical);
    TAdvEditScrollBar bar(TScrollBarKind::Vertical);
    bar.SetLargeChange(19);
    bar.SetParams(0, 99, 20, 30);
    bar.SetWindow(&qbar);
    EXPECT_EQ(qbar.minimum(), 0);
    EXPECT_EQ(qbar.maximum(), 80); // the last top row: 100 rows, 20 visible
    EXPECT_EQ(qbar.pageStep(), 20);
    EXPECT_EQ(qbar.value(), 30);
    EXPECT_TRUE(qbar.isEnabled());

    // A click on the bar's arrow goes through HandleScroll.
    int codes = 0;
    bar.OnScroll = [&](TAdvEditScrollBar&, int code, std::int32_t&) { codes += code == scLineDown; };
    qbar.triggerAction(QAbstractSlider::SliderSingleStepAdd);
    EXPECT_EQ(codes, 1);
    EXPECT_EQ(bar.Position(), 31);
    EXPECT_EQ(qbar.value(), 31);

    // A range that fits in one page disables the bar rather than hiding it.
    bar.SetParams(0, 0, 20, 0);
    EXPECT_FALSE(qbar.isEnabled());
    bar.SetWindow(nullptr);
}

} // namespace
