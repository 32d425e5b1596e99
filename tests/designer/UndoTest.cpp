// The designer's undo history: copies restored in place, selections remembered, merging, the limit.

#include <gtest/gtest.h>

#include "designer/DsgnUndo.h"

namespace {

// Writes out the whole tree and not just the window, so a change that strays outside the window
// shows up too.
std::string Xml(const TXMLTree& tree) {
    return tree.SaveToString();
}

// The window has a frame with a button at index 0 and a text at index 1; the paths in the tests
// are built from these indexes. A second window serves as an element outside the first.
class UndoHistory : public ::testing::Test {
protected:
    void SetUp() override {
        tree.LoadFromString("<Windows><WINDOW id=\"W\" w=\"400\"><CONTROL type=\"Frame\" id=\"f\">"
                            "<CONTROL type=\"Button\" id=\"b\"/></CONTROL><CONTROL type=\"Text\"/></WINDOW>"
                            "<WINDOW id=\"Other\"/></Windows>");
        // Points into the tree, which owns the node. The tests go on using it after a restore or
        // an undo, so both must refill this node and not replace it.
        window = tree.Root()->Child(0);
    }
    TXMLTree tree;
    TXMLNode* window = nullptr;
    dsgn::TDesignHistory history;
};

TEST_F(UndoHistory, CloneAndRestoreGiveBackTheSameText) {
    const std::string before = Xml(tree);
    const auto copy = dsgn::CloneElement(*window);
    // Changes an attribute, removes a grandchild and adds a child, so the restore has to bring
    // back attributes and children at more than one level.
    window->SetAttribute("w", "1");
    window->Child(0)->DeleteChild(window->Child(0)->Child(0));
    window->AddChild(std::make_unique<TXMLNode>("CONTROL"));
    ASSERT_NE(Xml(tree), before);
    dsgn::RestoreElement(*window, *copy);
    EXPECT_EQ(Xml(tree), before);
    // Equal text says nothing about parent links, so they are checked for the restored window and
    // for a node further down.
    EXPECT_EQ(window->Parent(), tree.Root());
    EXPECT_EQ(window->Child(0)->Child(0)->Parent(), window->Child(0));
}

TEST_F(UndoHistory, PathsLeadBackToTheirElements) {
    TXMLNode* button = window->Child(0)->Child(0);
    // A path lists child indexes from the window downwards. The empty path is the window itself,
    // while nullopt means no element below it.
    EXPECT_EQ(dsgn::PathOf(*window, button), (dsgn::TPath{0, 0}));
    EXPECT_EQ(dsgn::PathOf(*window, window), dsgn::TPath{});
    EXPECT_EQ(dsgn::PathOf(*window, tree.Root()->Child(1)), std::nullopt);
    EXPECT_EQ(dsgn::PathOf(*window, nullptr), std::nullopt);
    EXPECT_EQ(dsgn::NodeAt(*window, {0, 0}), button);
    EXPECT_EQ(dsgn::NodeAt(*window, {1}), window->Child(1));
    EXPECT_EQ(dsgn::NodeAt(*window, {0, 5}), nullptr);
    EXPECT_EQ(dsgn::NodeAt(*window, {2}), nullptr);
}

TEST_F(UndoHistory, UndoAndRedoRoundTrip) {
    std::vector<std::string> states{Xml(tree)};
    // Record comes before the edit, because it keeps the state to go back to along with the
    // selection of that moment.
    history.Record(*window, dsgn::TPath{0});
    window->Child(0)->SetAttribute("X", "5");
    states.push_back(Xml(tree));
    history.Record(*window, std::nullopt);
    window->DeleteChild(window->Child(1));
    states.push_back(Xml(tree));

    // Undo takes the current selection, which a later redo gives back, and returns the one
    // recorded with the edit. The outer optional is empty when there is nothing to undo; the inner
    // one is empty when nothing was selected.
    auto sel = history.Undo(*window, dsgn::TPath{});
    ASSERT_TRUE(sel);
    EXPECT_EQ(*sel, std::nullopt);
    EXPECT_EQ(Xml(tree), states[1]);
    sel = history.Undo(*window, std::nullopt);
    ASSERT_TRUE(sel);
    EXPECT_EQ(*sel, (dsgn::TPath{0}));
    EXPECT_EQ(Xml(tree), states[0]);
    EXPECT_FALSE(history.Undo(*window, std::nullopt));

    sel = history.Redo(*window, dsgn::TPath{0});
    EXPECT_EQ(Xml(tree), states[1]);
    EXPECT_EQ(*sel, std::nullopt); // what was selected when the edit was undone
    history.Redo(*window, std::nullopt);
    EXPECT_EQ(Xml(tree), states[2]);
    EXPECT_FALSE(history.CanRedo());

    // A new edit after an undo drops what could be redone.
    history.Undo(*window, std::nullopt);
    history.Record(*window, std::nullopt);
    EXPECT_FALSE(history.CanRedo());
}

TEST_F(UndoHistory, SameMergeKeyInARowIsOneStep) {
    const std::string before = Xml(tree);
    for (int i = 1; i <= 3; ++i) {
        // Only the first of these calls starts a step. The later ones keep its copy, so one undo
        // goes back to before the first move.
        history.Record(*window, dsgn::TPath{1}, "move/1/");
        window->Child(1)->SetAttribute("X", std::to_string(i));
    }
    history.Record(*window, dsgn::TPath{0}, "move/0/");
    window->Child(0)->SetAttribute("X", "9");
    // Ends the run, so the next Record starts a step of its own although its key is the same: one
    // step for element 1 and two for element 0.
    history.BreakMerge();
    history.Record(*window, dsgn::TPath{0}, "move/0/");
    window->Child(0)->SetAttribute("X", "10");
    EXPECT_EQ(history.UndoCount(), 3u);
    while (history.Undo(*window, std::nullopt)) {
    }
    EXPECT_EQ(Xml(tree), before);
}

TEST_F(UndoHistory, KeepsTheLastHundredEdits) {
    for (int i = 0; i < 150; ++i) {
        history.Record(*window, std::nullopt);
        window->SetAttribute("n", std::to_string(i));
    }
    EXPECT_EQ(history.UndoCount(), dsgn::TDesignHistory::kLimit);
    while (history.Undo(*window, std::nullopt)) {
    }
    // Record number i copies the state in which n is still i - 1. Of the records 0 to 149 the last
    // hundred, from 50 on, are left, and the oldest of them holds n = 49.
    EXPECT_EQ(window->GetAttribute("n"), "49");
    history.Clear();
    EXPECT_FALSE(history.CanUndo());
    EXPECT_FALSE(history.CanRedo());
}

TEST_F(UndoHistory, DeepTreesCopyWithoutRecursion) {
    TXMLNode* at = window;
    // Each new node goes inside the previous one. At 200000 levels, a copy that called itself once
    // per level would risk running out of stack.
    for (int i = 0; i < 200000; ++i)
        at = at->AddChild(std::make_unique<TXMLNode>("CONTROL"));
    const auto copy = dsgn::CloneElement(*window);
    std::size_t depth = 0;
    // The chain was added behind the window's two existing children, so the last child is the one
    // to follow at each level.
    for (const TXMLNode* node = copy.get(); node->ChildCount() > 0; node = node->Children().back().get())
        ++depth;
    EXPECT_EQ(depth, 200000u);
}

} // namespace
