/*
 * Checks how the editor's text is split into lines, wrapped into rows at the right margin and
 * addressed by line, by row or by linear offset. Most tests set a text through the fixture's
 * editor, change it and compare the lines or rows that result; the margin is set before the text
 * that is to be wrapped. Two randomized tests make small edits in one editor and compare it with a
 * second one that is given the full content anew. The prefix sums are tested without an editor,
 * against a plain vector. The random generators have fixed seeds, so a failing step can be
 * repeated.
 */
#include "EditorFixture.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <random>

namespace {
// Binary mode keeps CR, LF and NUL bytes as they are. The stream is a temporary that closes at the
// end of its statement, so the file is complete before its path is returned.
std::string TempFile(const std::string& name, const std::string& content) {
    const std::string path = ::testing::TempDir() + "/" + name;
    std::ofstream(path, std::ios::binary) << content;
    return path;
}

// Lists the rows of all lines from top to bottom as UTF-8, so wrapping can be compared with plain
// strings.
std::vector<std::string> Rows(const TAdvLines& lines) {
    std::vector<std::string> r;
    for (int i = 0; i < lines.TotalRows(); ++i)
        r.push_back(U8(lines.GetRow(i)));
    return r;
}
} // namespace

using LinesTest = EditorTest;

TEST_F(LinesTest, InsertSplitsAtLineBreakRuns) {
    TAdvLines& lines = ed.Lines();
    // The run of two CR LF pairs counts as a single split here: two lines come out, with no empty
    // one between them.
    EXPECT_EQ(lines.Add(U"a\r\n\r\nb"), 0);
    EXPECT_EQ(Text(), "a\nb");
    lines.Add(U"");
    EXPECT_EQ(lines.Count(), 3);
    EXPECT_EQ(U8(lines.Get(2)), "");
    // The tab turns into four spaces, and the final break adds no line. The break at the end of
    // the expected text belongs to the empty line added before.
    lines.Insert(1, U"x\ty\n");
    EXPECT_EQ(Text(), "a\nx    y\nb\n");
}

TEST_F(LinesTest, TextSetterFollowsThePlatformLineRules) {
    struct Case {
        const char* in;
        size_t len;
        const char* text;
    } cases[] = {
        {"a\r\nb\rc\nd", 9, "a\nb\nc\nd"},
        {"a\n\rb", 5, "a\n\nb"}, // LF then CR: two breaks
        {"a\r\n", 3, "a"},       // a final break starts no empty line
        {"a\0b", 3, "a"},        // NUL ends the text
        {"", 0, ""},
    };
    for (const Case& c : cases) {
        // The length is passed along because a string built from the pointer alone would already
        // stop at the NUL.
        SetText(std::string(c.in, c.len));
        EXPECT_EQ(Text(), c.text) << c.in;
    }
}

TEST_F(LinesTest, WrapsAtTheMarginAfterTheLastSpace) {
    const std::string letters(200, 'a');
    SetText(letters);
    // Without a space to break at, rows are cut at the margin: 200 letters at 80 give 80, 80 and
    // 40.
    EXPECT_EQ(Rows(ed.Lines()), (std::vector<std::string>{letters.substr(0, 80), letters.substr(0, 80),
                                                          letters.substr(0, 40)}));
    ed.Options.RightMargin = 5;
    SetText("one two");
    EXPECT_EQ(Rows(ed.Lines()), (std::vector<std::string>{"one ", "two"}));
}

TEST_F(LinesTest, EditingARowReflowsTheLineAndRenumbersLaterLines) {
    ed.Options.RightMargin = 10;
    SetText("aaaa bbbb cccc dddd eeee\nnext");
    TAdvLines& lines = ed.Lines();
    ASSERT_EQ(Rows(lines), (std::vector<std::string>{"aaaa bbbb ", "cccc dddd ", "eeee", "next"}));
    EXPECT_EQ(lines.FirstRow(1), 3);
    // The line is now "a cccc dddd eeee". Its first ten characters end inside "dddd", so the row
    // breaks after "cccc "; the other nine characters fit in one row, and the next line moves up
    // from row 3 to row 2.
    lines.PutRow(0, U"a ");
    EXPECT_EQ(Rows(lines), (std::vector<std::string>{"a cccc ", "dddd eeee", "next"}));
    EXPECT_EQ(lines.FirstRow(1), 2);
    EXPECT_EQ(lines.RowToLine(2), (TRowLine{1, 0}));
    // The arguments are column, then row, while the result is line, then column. Row 1 starts at
    // column 7 of its line, so its column 3 is column 10.
    EXPECT_EQ(lines.RowColToLineCol(3, 1), (TLineCol{0, 10}));
    // A column at the end of a row stays on that row.
    EXPECT_EQ(lines.LineColToRowCol(0, 7), (TCellPos{7, 0}));
    EXPECT_EQ(lines.LineColToRowCol(0, 8), (TCellPos{1, 1}));
}

TEST_F(LinesTest, IndexErrors) {
    SetText("a\nb");
    TAdvLines& lines = ed.Lines();
    // Reading outside the list gives an empty string; changing it there throws, and the text stays
    // as it was.
    EXPECT_EQ(U8(lines.Get(2)), "");
    EXPECT_EQ(U8(lines.Get(-1)), "");
    EXPECT_EQ(U8(lines.GetRow(5)), "");
    try {
        lines.Delete(2);
        FAIL() << "no error";
    } catch (const EListError& e) {
        EXPECT_STREQ(e.what(), "List index out of bounds (2)");
    }
    EXPECT_THROW(lines.Put(-1, U"x"), EListError);
    EXPECT_THROW(lines.Insert(3, U"x"), EListError);
    // A row past the end is no row, also when no line is wrapped.
    EXPECT_EQ(lines.RowToLine(2), TRowLine{});
    EXPECT_THROW(lines.PutRow(2, U"x"), EListError);
    EXPECT_THROW(lines.GetRowLine(-1), EListError);
    EXPECT_EQ(Text(), "a\nb");
}

TEST_F(LinesTest, LoadFromFileExpandsTabsAndDropsTheHistory) {
    SetText("old");
    Caret(3, 0);
    Type("x");
    // Makes sure there is a history, or the check for an empty one after the load would prove
    // nothing.
    ASSERT_GT(ed.UndoBuffer().Count(), 0);
    // A NUL byte of a file is kept (as a raw byte) instead of ending the text.
    ed.Lines().LoadFromFile(TempFile("tabs.txt", std::string("x\ty\r\nz\0w", 9)));
    const std::string loaded("x    y\nz\0w\0", 11);
    EXPECT_EQ(Text(), loaded);
    EXPECT_EQ(ed.UndoBuffer().Count(), 0);
    // A failed load must leave the text alone and release the update lock, or the editor would
    // stay locked.
    EXPECT_THROW(ed.Lines().LoadFromFile(::testing::TempDir() + "/does-not-exist.txt"), EFileError);
    EXPECT_EQ(Text(), loaded);
    EXPECT_EQ(ed.UpdateLock(), 0);
}

TEST_F(LinesTest, TextSetterResetsTheCaret) {
    SetText("abc\ndef");
    // This spot also exists in the next text, so the caret can reach the origin only by being
    // reset, not by being clamped.
    Caret(2, 1);
    SetText("xyz\nuvw");
    EXPECT_EQ(CaretPos(), (TCellPos{0, 0}));
}

TEST_F(LinesTest, LinearPositionsRoundTrip) {
    ed.Options.RightMargin = 4;
    SetText("ab cd ef\n\nxyz");
    // Rows: "ab ", "cd ", "ef", "", "xyz"
    EXPECT_EQ(ed.CaretToOffset(1, 1), 4);
    EXPECT_EQ(ed.CaretToOffset(9, 2), 8); // past the row's end counts as its end
    // The first line takes up offsets 0 to 8 and a line break counts as two, so the empty row
    // starts at 10.
    EXPECT_EQ(ed.CaretToOffset(0, 3), 10);
    EXPECT_EQ(ed.CaretToOffset(0, 9), ed.Lines().TextLength());
    EXPECT_EQ(ed.CaretToOffset(0, -1), -1);
    for (int row = 0; row < ed.Lines().TotalRows(); ++row)
        for (int col = 0; col <= ed.Lines().RowLength(row); ++col) {
            const TCellPos back = ed.OffsetToCaret(ed.CaretToOffset(col, row));
            // Where a line wraps, the end of a row and the start of the next share one offset: 3
            // is both column 3 of row 0 and column 0 of row 1. The way back may therefore give the
            // end of the previous row.
            const bool sameSpot = back == TCellPos{col, row} || (col == 0 && back.Row == row - 1 &&
                                                                 back.Col == ed.Lines().RowLength(row - 1));
            EXPECT_TRUE(sameSpot) << col << "," << row;
        }
    EXPECT_EQ(ed.OffsetToCaret(1000), (TCellPos{3, 4}));
}

// The incremental whole-text edit must give exactly what rebuilding the whole text gives.
TEST_F(LinesTest, ReplaceTextMatchesRebuildingTheWholeText) {
    std::mt19937 rng(7);
    ed.Options.RightMargin = 8;
    TBasicEditorView refView;
    TAdvEditorCore ref(&refView);
    ref.Options.RightMargin = 8;
    const char32_t* pieces[] = {
        U"",         U"a",    U"xy z",       U"\r\n",       U"\r", U"\n", U"long words here ok",
        U"\r\n\r\n", U"q\tq", U"Grüße 中文", U"ж ж ж ж ж ж"};
    SetText("first line\nsecond one is a bit longer\n\nlast");
    for (int step = 0; step < 400; ++step) {
        std::u32string whole = ed.Lines().Text().ToU32();
        const auto total = static_cast<long long>(whole.size());
        // The position may fall inside a line break, and the pieces contain lone CR and LF
        // characters, so an edit can split a break or join two halves into one.
        const long long pos = std::uniform_int_distribution<long long>(0, total)(rng);
        const long long del =
            std::uniform_int_distribution<long long>(0, std::min<long long>(6, total - pos))(rng);
        const std::u32string ins = pieces[std::uniform_int_distribution<int>(0, std::size(pieces) - 1)(rng)];
        whole.replace(static_cast<size_t>(pos), static_cast<size_t>(del), ins);
        ref.Lines().AssignText(whole);
        ed.ReplaceText(pos, del, ins);
        ASSERT_EQ(ed.Lines().Text(), ref.Lines().Text()) << "step " << step;
        ASSERT_EQ(Rows(ed.Lines()), Rows(ref.Lines())) << "step " << step;
        for (int i = 0; i <= ed.Lines().Count(); ++i)
            ASSERT_EQ(ed.Lines().FirstRow(i), ref.Lines().FirstRow(i));
        if (ed.Lines().TextLength() > 400)
            SetText("short\nagain");
    }
}

// An edit inside a line re-wraps it from the edited row on and keeps the old rows once the new breaks
// meet them again: the rows must always be the ones a full wrap of the new text gives.
TEST_F(LinesTest, ReWrappingFromTheEditedRowMatchesAFullWrap) {
    std::mt19937 rng(3);
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    const char32_t* words[] = {U"a", U"bb", U"ccc ", U" ", U"  ", U"dddddddddddd", U"ж中", U"e f g ", U""};
    for (int margin : {2, 3, 5, 8, 20}) {
        ed.Options.RightMargin = margin;
        TBasicEditorView refView;
        TAdvEditorCore ref(&refView);
        ref.Options.RightMargin = margin;
        TCompactString line;
        // Leaves out the empty word at index 8, so the line grows on each turn. The edits below do
        // use it, as pure deletions.
        while (line.size() < 300)
            line += words[pick(0, 7)];
        ed.Lines().SetLines({line, U"next"});
        for (int step = 0; step < 300; ++step) {
            const int len = ed.Lines().LineLength(0);
            const int col = pick(0, len);
            // May reach past the end of the line, for instance when the column is already at the
            // end.
            const int n = pick(0, 6);
            ed.Lines().EditLineLocked(0, col, n, words[pick(0, 8)]);
            // The reference takes over the line as edited, so the test compares the wrapping and
            // not the text. The second line makes a wrong row count show up in FirstRow(1).
            ref.Lines().SetLines({ed.Lines().LineRef(0), U"next"});
            ASSERT_EQ(ed.Lines().Paragraph(0).RowBreaks, ref.Lines().Paragraph(0).RowBreaks)
                << "margin " << margin << " step " << step;
            ASSERT_EQ(ed.Lines().FirstRow(1), ref.Lines().FirstRow(1));
            ASSERT_EQ(ed.Lines().TotalRows(), ref.Lines().TotalRows());
        }
    }
}

TEST_F(LinesTest, CapacityGrowsLikeTheListDoes) {
    TAdvLines& lines = ed.Lines();
    // By 4 up to 8, by 16 up to 64, then by a quarter.
    const std::pair<int, int> countToCapacity[] = {{1, 4}, {5, 8}, {9, 12}, {13, 28}, {61, 76}, {77, 95}};
    int added = 0;
    for (auto [count, capacity] : countToCapacity) {
        while (added < count) {
            lines.Add(U"x");
            ++added;
        }
        EXPECT_EQ(lines.Capacity(), capacity) << count;
    }
    lines.Clear();
    EXPECT_EQ(lines.Capacity(), 0);
}

// The prefix sums keep the nodes in front of an insertion or removal and rebuild the rest; after
// many point updates they rebuild everything. Any mix of these must answer like a plain running sum.
TEST(LineSumsTest, PartialRebuildsMatchARunningSum) {
    std::mt19937 rng(11);
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    std::vector<std::int64_t> values;
    TLineSums sums;
    for (int step = 0; step < 3000; ++step) {
        const int n = static_cast<int>(values.size());
        switch (pick(0, 3)) {
        case 0: { // insert a run
            const int at = pick(0, n);
            // Every fiftieth step may insert up to 300 values at once, so the tree also has to
            // grow by large jumps.
            const int k = pick(1, step % 50 == 0 ? 300 : 5);
            std::vector<std::int64_t> run(static_cast<std::size_t>(k));
            for (auto& v : run)
                v = pick(1, 9);
            values.insert(values.begin() + at, run.begin(), run.end());
            // The values in front of the change are the same as before, so only the sums from this
            // index on are out of date.
            sums.InvalidateFrom(at);
            break;
        }
        case 1: // remove a run
            if (n > 0) {
                const int from = pick(0, n - 1);
                const int to = std::min(n, from + pick(1, 20));
                values.erase(values.begin() + from, values.begin() + to);
                sums.InvalidateFrom(from);
            }
            break;
        default: // point updates, whether or not the tree is up to date
            for (int k = pick(1, 40); k > 0 && n > 0; --k) {
                const int i = pick(0, n - 1);
                // The lower bound keeps each value at 1 or more. The sums then rise strictly, and
                // Find has exactly one right answer for each of them.
                const int d = pick(-values[static_cast<std::size_t>(i)] + 1, 5);
                values[static_cast<std::size_t>(i)] += d;
                sums.Add(i, d);
            }
            break;
        }
        if (pick(0, 2) == 0)
            continue; // several changes between queries
        // Point updates may leave the sums valid; they are then queried as updated, without a
        // rebuild that would hide a wrong update.
        if (!sums.Valid())
            sums.Rebuild(values);
        std::int64_t running = 0;
        for (int i = 0; i <= static_cast<int>(values.size()); ++i) {
            ASSERT_EQ(sums.Prefix(i), running) << "step " << step << " index " << i;
            if (i < static_cast<int>(values.size())) {
                // A sum that is exactly the start of entry i must find i and not the entry before
                // it; the total finds the index past the last one.
                ASSERT_EQ(sums.Find(running), i) << "step " << step;
                running += values[static_cast<std::size_t>(i)];
            }
        }
        ASSERT_EQ(sums.Find(running), static_cast<int>(values.size()));
    }
}
