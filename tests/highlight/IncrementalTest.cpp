// The remembered end states: after any sequence of edits the incremental highlighting equals a scan
// from scratch, and rescans stop as soon as the states agree with the remembered ones again.

#include "HighlightKit.h"

#include <gtest/gtest.h>

#include <random>

namespace {

// A raw byte of a file that is not UTF-8 (0x80).
const char32_t kRawByte[] = {0xDC80, 0};

// Pieces that change the scanner state, and some that do not.
const char32_t* const kPieces[] = {
    U"/*",      U"*/",       U"\"",    U"'",    U"<?php", U"?>",      U"<?", U"<script>", U"</script>",
    U"<style>", U"</style>", U"<!--",  U"-->",  U"<b ",   U"<",       U">",  U"=",        U" ",
    U"x",       U"$a",       U"12",    U"echo", U"//",    U"#",       U"\\", U"é",        kRawByte,
    U"color",   U"<script",  U"\"x\"", U"var",  U"\t",    U"<b x=1>",
};

std::u32string RandomText(std::mt19937& rng, int maxPieces) {
    std::u32string s;
    const int n = static_cast<int>(rng() % static_cast<unsigned>(maxPieces + 1));
    for (int i = 0; i < n; ++i) {
        s += kPieces[rng() % std::size(kPieces)];
    }
    return s;
}

// One random edit of the document, told to the highlighter the way an editor tells it.
void RandomEdit(std::mt19937& rng, TVectorDocument& doc, TPHPHighLight& hl) {
    std::vector<std::u32string>& lines = doc.Lines;
    const int count = static_cast<int>(lines.size());
    switch (rng() % 6) {
    case 0: { // insert lines
        const int at = static_cast<int>(rng() % static_cast<unsigned>(count + 1));
        const int n = 1 + static_cast<int>(rng() % 3);
        for (int i = 0; i < n; ++i) {
            lines.insert(lines.begin() + at + i, RandomText(rng, 4));
        }
        hl.LinesInserted(at, n);
        break;
    }
    case 1: { // delete lines (at least one stays)
        if (count < 2) {
            return;
        }
        const int at = static_cast<int>(rng() % static_cast<unsigned>(count));
        const int n = std::min(1 + static_cast<int>(rng() % 3), count - 1);
        const int removed = std::min(n, count - at);
        lines.erase(lines.begin() + at, lines.begin() + at + removed);
        hl.LinesDeleted(at, removed);
        break;
    }
    case 2: { // replace a line
        const int at = static_cast<int>(rng() % static_cast<unsigned>(count));
        lines[static_cast<std::size_t>(at)] = RandomText(rng, 5);
        hl.LinesChanged(at, 1);
        break;
    }
    case 3:
    case 4: { // type a piece into a line
        const int at = static_cast<int>(rng() % static_cast<unsigned>(count));
        std::u32string& line = lines[static_cast<std::size_t>(at)];
        line.insert(rng() % (line.size() + 1), kPieces[rng() % std::size(kPieces)]);
        hl.LinesChanged(at, 1);
        break;
    }
    default: { // delete characters of a line, or join it with the next one
        const int at = static_cast<int>(rng() % static_cast<unsigned>(count));
        std::u32string& line = lines[static_cast<std::size_t>(at)];
        if (line.empty() && at + 1 < count) {
            line = lines[static_cast<std::size_t>(at + 1)];
            lines.erase(lines.begin() + at + 1);
            hl.LinesChanged(at, 1);
            hl.LinesDeleted(at + 1, 1);
        } else if (!line.empty()) {
            const std::size_t from = rng() % line.size();
            line.erase(from, 1 + rng() % 3);
            hl.LinesChanged(at, 1);
        }
        break;
    }
    }
}

class IncrementalPropertyTest : public ::testing::TestWithParam<THighlightMode> {};

TEST_P(IncrementalPropertyTest, EditsThenPaintingEqualsScratch) {
    for (unsigned seed = 1; seed <= 40; ++seed) {
        std::mt19937 rng(seed);
        TVectorDocument doc;
        for (int i = 0; i < 12; ++i) {
            doc.Lines.push_back(RandomText(rng, 5));
        }
        TPHPHighLight hl(doc, GetParam());
        std::vector<std::uint8_t> kinds;
        for (int step = 0; step < 150; ++step) {
            RandomEdit(rng, doc, hl);
            // Paint a window of lines, as the editor does for what it shows, so that states are
            // remembered in every order: sometimes far down, sometimes around the edit.
            const int count = doc.LineCount();
            const int first = static_cast<int>(rng() % static_cast<unsigned>(count));
            const int last = std::min(count - 1, first + static_cast<int>(rng() % 6));
            for (int i = first; i <= last; ++i) {
                hl.HighlightLine(i, kinds);
            }
            if (step % 5 == 4 || step == 149) {
                ASSERT_EQ(HighlightAll(hl, doc), ScanFromScratch(hl, doc.Lines))
                    << "seed " << seed << " step " << step;
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Modes, IncrementalPropertyTest,
                         ::testing::Values(THighlightMode::Html, THighlightMode::Css, THighlightMode::Js));

// A document of n lines of PHP code, inside one PHP block.
TVectorDocument PHPDocument(int n) {
    TVectorDocument doc;
    doc.Lines.push_back(U"<?php");
    for (int i = 1; i < n; ++i) {
        doc.Lines.push_back(U"    $a = strlen(\"x\") + " + std::u32string(1, U'0' + i % 10) + U";");
    }
    return doc;
}

TEST(IncrementalTest, RescanStopsWhenTheStateAgreesAgain) {
    TVectorDocument doc = PHPDocument(1000);
    TPHPHighLight hl(doc);
    EXPECT_EQ(hl.LastValid(), -1);
    hl.EnsureStates(999);
    EXPECT_EQ(hl.RescannedLines(), 1000u);
    EXPECT_EQ(hl.LastValid(), 999);

    // An edit that keeps the line's end state costs one line.
    doc.Lines[500] = U"    $b = 2;";
    hl.LinesChanged(500, 1);
    EXPECT_EQ(hl.LastValid(), 499);
    hl.EnsureStates(999);
    EXPECT_EQ(hl.RescannedLines(), 1001u);
    EXPECT_EQ(hl.LastValid(), 999);

    // Two distant edits: each costs one line, the lines between are not scanned.
    doc.Lines[10] = U"    $c = 3;";
    doc.Lines[900] = U"    $d = 4;";
    hl.LinesChanged(10, 1);
    hl.LinesChanged(900, 1);
    hl.EnsureStates(999);
    EXPECT_EQ(hl.RescannedLines(), 1003u);

    // Typing /* on line 1 changes the state of every line after it: painting line 20 rescans
    // lines 1..19, and a later request for the end rescans the rest.
    doc.Lines[1] += U" /*";
    hl.LinesChanged(1, 1);
    std::vector<std::uint8_t> kinds;
    hl.HighlightLine(20, kinds);
    EXPECT_EQ(hl.RescannedLines(), 1003u + 19u);
    EXPECT_EQ(Digits(kinds), std::string(doc.Lines[20].size(), '3'));
    hl.EnsureStates(999);
    EXPECT_EQ(hl.RescannedLines(), 1003u + 998u);
    EXPECT_EQ(hl.EndState(999).InBlockComment, 1);
    EXPECT_EQ(HighlightAll(hl, doc), ScanFromScratch(hl, doc.Lines));
}

TEST(IncrementalTest, InsertedAndDeletedLinesMoveTheRememberedStates) {
    TVectorDocument doc = PHPDocument(200);
    TPHPHighLight hl(doc);
    hl.EnsureStates(199);
    const std::uint64_t before = hl.RescannedLines();

    // Inserting plain code lines: the new lines and the one after them are scanned, nothing else.
    doc.Lines.insert(doc.Lines.begin() + 50, {U"    $x = 1;", U"    $y = 2;"});
    hl.LinesInserted(50, 2);
    EXPECT_EQ(hl.LastValid(), 49);
    hl.EnsureStates(201);
    EXPECT_EQ(hl.RescannedLines(), before + 3);

    // A new line that leaves PHP and ends in a tag (end state without any flag) restates the line
    // after it, although that line's text did not change.
    doc.Lines.insert(doc.Lines.begin() + 100, U"?><b x=1>");
    hl.LinesInserted(100, 1);
    EXPECT_EQ(hl.EndState(100), TScanState{});
    EXPECT_EQ(hl.EndState(101).InPHP, 0);
    doc.Lines.erase(doc.Lines.begin() + 100);
    hl.LinesDeleted(100, 1);
    EXPECT_EQ(HighlightAll(hl, doc), ScanFromScratch(hl, doc.Lines));

    // Removing the line that opens the PHP block turns every line into HTML text.
    doc.Lines.erase(doc.Lines.begin());
    hl.LinesDeleted(0, 1);
    EXPECT_EQ(hl.LastValid(), -1);
    EXPECT_EQ(hl.EndState(200).InPHP, 0);
    EXPECT_EQ(HighlightAll(hl, doc), ScanFromScratch(hl, doc.Lines));
}

TEST(IncrementalTest, ResetStatesAndUntoldLineCountChangesRescanEverything) {
    TVectorDocument doc = PHPDocument(50);
    TPHPHighLight hl(doc);
    hl.EnsureStates(49);
    hl.ResetStates();
    EXPECT_EQ(hl.LastValid(), -1);

    // A host that adds lines without telling the highlighter does not get states of other lines.
    doc.Lines.insert(doc.Lines.begin(), U"<script>");
    doc.Lines.insert(doc.Lines.begin() + 1, U"x");
    EXPECT_EQ(HighlightAll(hl, doc), ScanFromScratch(hl, doc.Lines));
    EXPECT_EQ(hl.LastValid(), 51);

    std::vector<std::uint8_t> kinds = {1, 2, 3};
    hl.HighlightLine(52, kinds);
    EXPECT_TRUE(kinds.empty());
    hl.HighlightLine(-1, kinds);
    EXPECT_TRUE(kinds.empty());
}

TEST(IncrementalTest, AChangedLineSeenWhenPaintedRestatesTheLinesAfterIt) {
    // An edit the host did not report is found when the line is painted (its end state differs
    // from the remembered one), and the lines after it are rescanned before they are painted.
    TVectorDocument doc = PHPDocument(30);
    TPHPHighLight hl(doc);
    hl.EnsureStates(29);
    doc.Lines[5] = U"/* open";
    std::vector<std::uint8_t> kinds;
    hl.HighlightLine(5, kinds);
    EXPECT_EQ(hl.LastValid(), 5);
    hl.HighlightLine(6, kinds);
    EXPECT_EQ(Digits(kinds), std::string(doc.Lines[6].size(), '3'));
    EXPECT_EQ(HighlightAll(hl, doc), ScanFromScratch(hl, doc.Lines));
}

} // namespace
