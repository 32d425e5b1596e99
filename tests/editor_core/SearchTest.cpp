// Find, replace and go to line over the editor's lines: matching rules as tables, next and previous
// with wrap-around, replace-all as one undo step, the caret on a wrapped line.

#include "EditorFixture.h"
#include "editor/search/EditorSearch.h"

#include <string>
#include <vector>

namespace {

// Want lists the matches from left to right, since the vectors are compared element by element.
// Columns and lengths count characters, not UTF-8 bytes: "счёт" is 4 long.
struct FindCase {
    const char* Line;
    const char* Text;
    bool MatchCase, WholeWord, Regex;
    std::vector<std::pair<int, int>> Want; // (col, length)
};

TEST(SearchTest, MatchesInALine) {
    // Matches do not overlap: "aa" in "aaaa" is found at 0 and 2, not at 1. For whole words, $ is
    // no word character, so "name" matches inside "$name" at column 1, while the s in "$names" and
    // the e before "name" in "rename" rule those out. An underscore does belong to a word, which
    // keeps "my_var" from matching in "my_var2" together with the digit.
    const FindCase cases[] = {
        {"Foo foo FOO", "foo", false, false, false, {{0, 3}, {4, 3}, {8, 3}}},
        {"Foo foo FOO", "foo", true, false, false, {{4, 3}}},
        {"aaaa", "aa", true, false, false, {{0, 2}, {2, 2}}},
        {"$name $names rename", "name", false, true, false, {{1, 4}}},
        {"$name $names rename", "$name", false, true, false, {{0, 5}}},
        {"my_var myvar my_var2", "my_var", true, true, false, {{0, 6}}},
        {"Ärger ärger ÄRGER", "ärger", false, false, false, {{0, 5}, {6, 5}, {12, 5}}},
        {"Ärger ärger", "ärger", true, false, false, {{6, 5}}},
        {"счёт Счёт", "СЧЁТ", false, true, false, {{0, 4}, {5, 4}}},
        {"a1 b22 c333", "[a-z]\\d+", true, false, true, {{0, 2}, {3, 3}, {7, 4}}},
        {"Echo echo ECHO", "^echo", false, false, true, {{0, 4}}},
        {"Ärger ärger", "Ä\\w+", false, false, true, {{0, 5}, {6, 5}}},
        {"cat concat cats", "cat", true, true, true, {{0, 3}}},
        {"x = y", "z*", false, false, true, {}}, // empty matches are not reported
        {"", "x", false, false, false, {}},
    };
    for (const FindCase& c : cases) {
        TEditorSearch s;
        ASSERT_TRUE(s.SetOptions({T(c.Text), c.MatchCase, c.WholeWord, c.Regex})) << c.Text;
        std::vector<TSearchMatch> got;
        // The 7 is a line number handed through: it should come back in every match and has no
        // bearing on the columns.
        s.FindInLine(T(c.Line), 7, got);
        std::vector<std::pair<int, int>> cols;
        for (const TSearchMatch& m : got) {
            EXPECT_EQ(m.Line, 7);
            cols.emplace_back(m.Col, m.Length);
        }
        EXPECT_EQ(cols, c.Want) << c.Line << " / " << c.Text;
    }
}

TEST(SearchTest, BadPatternsAreRefusedWithAReason) {
    TEditorSearch s;
    // An empty search text is refused as well, though it is no bad pattern, and leaves the search
    // not ready.
    EXPECT_FALSE(s.SetOptions({U"", false, false, false}));
    EXPECT_FALSE(s.Ready());
    EXPECT_FALSE(s.SetOptions({U"(unclosed", false, false, true}));
    EXPECT_NE(s.Error().find("Invalid regular expression"), std::string::npos);
    std::vector<TSearchMatch> got;
    // The line contains the refused text literally, so an empty result shows that a failed
    // SetOptions does not fall back to plain search.
    s.FindInLine(U"(unclosed", 0, got);
    EXPECT_TRUE(got.empty());
    EXPECT_TRUE(s.SetOptions({U"(unclosed", false, false, false})); // as plain text it is fine
}

TEST(SearchTest, RegexOverLongLinesNeitherOverflowsTheStackNorRunsForever) {
    // The matcher recurses per character: a line of 60,000 characters gets a stack of its own.
    std::u32string line;
    for (int i = 0; i < 30000; ++i)
        line += U"ab";
    // The closing c lets the pattern match the entire line at once: 30000 pairs and one more
    // character make the length of 60001 expected below.
    line += U"c";
    TEditorSearch s({U"(a|b)*c", true, false, true});
    std::vector<TSearchMatch> got;
    s.FindInLine(line, 0, got);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].Length, 60001);
    EXPECT_FALSE(s.SkippedLongLines());
    int n = 0;
    // The single match spans the line, so all of it gives way to one "x".
    EXPECT_EQ(s.ReplaceInLine(line, U"x", &n).size(), 1u);
    // Longer than the limit: left out, and the search says so.
    const std::u32string huge(TEditorSearch::kRegexMaxLine + 1, U'c');
    // The vector still holds the match from the first line, which must not be mistaken for a
    // result of the next call.
    got.clear();
    s.FindInLine(huge, 0, got);
    EXPECT_TRUE(got.empty());
    EXPECT_TRUE(s.SkippedLongLines());
    TEditorSearch plain({U"c", true, false, false});
    got.clear();
    plain.FindInLine(huge, 0, got);
    // Each character is a match of its own, hence as many matches as the line has characters.
    EXPECT_EQ(got.size(), huge.size()); // plain text search has no such limit
}

TEST(SearchTest, RegexReplacementExpandsGroups) {
    TEditorSearch s({U"(\\w+)=(\\d+)", true, false, true});
    int n = 0;
    // $1 and $2 stand for the groups of each match, so "a=1" turns into "1:a"; the ", " between
    // the matches is kept.
    EXPECT_EQ(U8(s.ReplaceInLine(U"a=1, bb=22", U"$2:$1", &n)), "1:a, 22:bb");
    EXPECT_EQ(n, 2);
    EXPECT_EQ(U8(s.ReplacementFor(U"a=1, bb=22", {0, 5, 5}, U"[$&]")), "[bb=22]");
}

class SearchEditorTest : public EditorTest {};

TEST_F(SearchEditorTest, NextAndPreviousWrapAroundTheText) {
    SetText("one two\ntwo three\nfour\ntwo");
    TEditorSearch s({U"two", false, false, false});
    Caret(0, 1);
    struct Step {
        bool Forward;
        int Line, Col;
        bool Wrapped;
    };
    const Step steps[] = {{true, 1, 0, false},  {true, 3, 0, false}, {true, 0, 4, true},  {true, 1, 0, false},
                          {false, 0, 4, false}, {false, 3, 0, true}, {false, 1, 0, false}};
    for (const Step& st : steps) {
        // Reset for each step, so that a wrap reported earlier cannot carry over.
        bool wrapped = false;
        ASSERT_TRUE(FindNext(ed, s, st.Forward, true, &wrapped));
        // The selection is kept in rows on the screen, while the table holds text lines, so the
        // position is converted first.
        const TLineCol lc = ed.Lines().RowColToLineCol(ed.SelStart().Col, ed.SelStart().Row);
        EXPECT_EQ(lc.Line, st.Line);
        EXPECT_EQ(lc.Col, st.Col);
        EXPECT_EQ(Sel(), "two");
        EXPECT_EQ(wrapped, st.Wrapped) << st.Line << ":" << st.Col;
    }
    // Without wrap the search stops at the end.
    ed.ClearSelection();
    Caret(0, 3);
    // The match at the caret itself still counts; the second call has nothing after it and fails
    // without wrapping.
    ASSERT_TRUE(FindNext(ed, s, true, false));
    EXPECT_FALSE(FindNext(ed, s, true, false));
    TEditorSearch none({U"five", false, false, false});
    // With wrap on and no occurrence at all, the search must still end and report failure.
    EXPECT_FALSE(FindNext(ed, none, true, true));
}

TEST_F(SearchEditorTest, ReplaceSelectedOnlyReplacesAMatch) {
    SetText("alpha beta alpha");
    TEditorSearch s({U"ALPHA", false, true, false});
    EXPECT_FALSE(ReplaceSelected(ed, s, U"gamma")); // nothing selected
    ASSERT_TRUE(FindNext(ed, s, true, true));
    // FindNext has selected the match, and that selection is what gets replaced.
    ASSERT_TRUE(ReplaceSelected(ed, s, U"gamma"));
    EXPECT_EQ(Text(), "gamma beta alpha");
    ASSERT_TRUE(FindNext(ed, s, true, true));
    EXPECT_EQ(ed.SelStart(), (TCellPos{11, 0}));
    ed.SelectRange(6, 4); // "beta": not a match
    EXPECT_FALSE(ReplaceSelected(ed, s, U"gamma"));
    // One Undo brings back the first text, so the refused replacement left no undo step of its
    // own.
    ed.Undo();
    EXPECT_EQ(Text(), "alpha beta alpha");
}

TEST_F(SearchEditorTest, ReplaceAllIsOneUndoStepAndRedoes) {
    SetText("$a = 1;\nfoo($a, $ab);\n$A;\nnothing here");
    Caret(3, 2);
    const std::string before = Text();
    struct Case {
        TSearchOptions Opt;
        const char* With;
        int Count;
        const char* After;
    };
    // Whole word with case takes two "$a"; without either, "$ab" and "$A" match too, which makes
    // four and leaves "$xb". In the regex case $1 is expanded, while "$my_" is no group reference
    // and stays as written. In plain text searches "$b" is inserted literally.
    const Case cases[] = {
        {{U"$a", true, true, false}, "$b", 2, "$b = 1;\nfoo($b, $ab);\n$A;\nnothing here"},
        {{U"$a", false, false, false}, "$x", 4, "$x = 1;\nfoo($x, $xb);\n$x;\nnothing here"},
        {{U"\\$(a\\w*)", true, false, true},
         "$my_$1",
         3,
         "$my_a = 1;\nfoo($my_a, $my_ab);\n$A;\nnothing here"},
        {{U"zzz", false, false, false}, "y", 0, "$a = 1;\nfoo($a, $ab);\n$A;\nnothing here"},
    };
    for (const Case& c : cases) {
        TEditorSearch s(c.Opt);
        EXPECT_EQ(ReplaceAll(ed, s, T(c.With)), c.Count);
        EXPECT_EQ(Text(), c.After);
        // Nothing was replaced, so there is no step of its own to undo.
        if (c.Count == 0)
            continue;
        ed.Undo();
        EXPECT_EQ(Text(), before);
        // Undo also has to restore the caret set before the first replacement.
        EXPECT_EQ(ed.Caret(), (TCellPos{3, 2}));
        ed.Redo();
        EXPECT_EQ(Text(), c.After);
        // The cases share one editor, so each must leave the starting text behind for the next.
        ed.Undo();
        EXPECT_EQ(Text(), before);
    }
    // Two replace-alls are two undo steps.
    TEditorSearch a({U"1", false, false, false}), b({U"foo", false, false, false});
    ReplaceAll(ed, a, U"2");
    ReplaceAll(ed, b, U"bar");
    // Only the second replacement goes: "foo" is back while the 2 stays.
    ed.Undo();
    EXPECT_EQ(Text(), "$a = 2;\nfoo($a, $ab);\n$A;\nnothing here");
    ed.Undo();
    EXPECT_EQ(Text(), before);
}

TEST_F(SearchEditorTest, GotoLinePutsTheCaretOnTheFirstRowOfAWrappedLine) {
    ed.Options.RightMargin = 20;
    std::string text;
    for (int i = 0; i < 100; ++i)
        text += (i == 50 ? std::string(70, 'x') : "line " + std::to_string(i)) + "\n";
    SetText(text);
    GotoLine(ed, 51); // after the wrapped line
    EXPECT_EQ(ed.CaretY(), ed.Lines().FirstRow(51));
    EXPECT_EQ(ed.CaretY(), 51 + 3);
    GotoLine(ed, 50);
    EXPECT_EQ(ed.Caret(), (TCellPos{0, 50}));
    // The target row must also have been scrolled into view, not just hold the caret.
    EXPECT_LE(ed.TopRow(), 50);
    EXPECT_GE(ed.LastVisibleRow(), 50);
    // A number past the end goes to the last line, and a negative one to the first.
    GotoLine(ed, 5000);
    EXPECT_EQ(ed.CaretY(), ed.Lines().FirstRow(ed.Lines().Count() - 1));
    GotoLine(ed, -3);
    EXPECT_EQ(ed.Caret(), (TCellPos{0, 0}));
}

} // namespace
