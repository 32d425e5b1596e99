// The IDE's keeping of a running program's diagnostics: lines from pieces however they are cut, bounds
// on what is kept, and the kind of each line.

#include <gtest/gtest.h>

#include "ide/window/RunOutput.h"

namespace {

using Lines = std::vector<std::string>;

TEST(RunOutput, LinesAreMadeFromPiecesHoweverTheyAreCut) {
    const std::string stream = "[>] one\n[?] two\n\n[:] three";
    // The cuts run from 0 to the full size, so either piece may be empty and a cut may fall inside
    // a prefix or between the two line feeds.
    for (std::size_t cut = 0; cut <= stream.size(); ++cut) {
        TRunOutput out;
        Lines told;
        auto sink = [&](const std::string& line) { told.push_back(line); };
        out.Add(stream.substr(0, cut), sink);
        out.Add(stream.substr(cut), sink);
        // "[:] three" has no line feed yet, so the sink has not been told of it; only Finish turns
        // the pending piece into a line. The empty line between two line feeds counts as a line.
        EXPECT_EQ(told, (Lines{"[>] one", "[?] two", ""})) << cut;
        out.Finish(sink);
        EXPECT_EQ(out.Lines(), (Lines{"[>] one", "[?] two", "", "[:] three"})) << cut;
        EXPECT_EQ(told, out.Lines());
    }
}

TEST(RunOutput, KeepsBoundedLinesAndCountsTheRest) {
    TRunOutput out;
    // The long line is 10 bytes over the bound: its first kMaxLineBytes are kept and " [...]" is
    // put after them.
    out.Add(std::string(TRunOutput::kMaxLineBytes + 10, 'x') + "\nshort\n");
    for (std::size_t i = 0; i < TRunOutput::kMaxLines; ++i) {
        out.Add("[>] many\n");
    }
    out.Finish();
    // kMaxLines + 2 lines went in, so the last 2 are dropped; Finish then adds one line telling
    // how many, which makes kMaxLines + 1.
    ASSERT_EQ(out.Lines().size(), TRunOutput::kMaxLines + 1);
    EXPECT_EQ(out.Lines()[0], std::string(TRunOutput::kMaxLineBytes, 'x') + " [...]");
    EXPECT_EQ(out.Lines()[1], "short");
    EXPECT_EQ(out.Dropped(), 2u);
    EXPECT_EQ(out.Lines().back(), "[...] 2 more lines of diagnostics were not kept");
    EXPECT_EQ(out.Errors(), 0u);
    out.Clear();
    // A second Finish after Clear must add nothing: neither a pending piece nor the old count of
    // dropped lines may survive.
    out.Finish();
    EXPECT_TRUE(out.Lines().empty());
}

TEST(RunOutput, CountsErrorsAndWarningsKeptOrNot) {
    TRunOutput out;
    out.Add("[:] PHP Warning:  a\n[x] b\n[>] out\n[?] c\n");
    for (std::size_t i = 0; i < TRunOutput::kMaxLines; ++i)
        out.Add("[!] d\n");
    out.Add("[:] PHP Fatal error:  e"); // the last line, without line feed
    out.Finish();
    EXPECT_GT(out.Dropped(), 0u);
    // The errors are "[x] b", the kMaxLines lines of "[!] d" and the fatal error, which is counted
    // although it comes too late to be kept.
    EXPECT_EQ(out.Errors(), TRunOutput::kMaxLines + 2);
    EXPECT_EQ(out.Warnings(), 2u);
    out.Clear();
    EXPECT_EQ(out.Errors() + out.Warnings(), 0u);
}

TEST(RunOutput, KindsByPrefix) {
    // For "[:]" lines the words after "PHP " decide the kind; the other prefixes decide it alone.
    // "[:" is an incomplete prefix and falls to Other.
    const struct {
        const char* Line;
        TDiagKind Kind;
    } cases[] = {
        {"[:] PHP Fatal error:  Uncaught Error", TDiagKind::Error},
        {"[:] PHP Parse error:  syntax error", TDiagKind::Error},
        {"[:] PHP Warning:  Undefined variable", TDiagKind::Warning},
        {"[:] PHP Notice:  x", TDiagKind::Warning},
        {"[:] PHP Deprecated:  x", TDiagKind::Warning},
        {"[x] Res \"a\" is not found.", TDiagKind::Error},
        {"[!] The program crashed", TDiagKind::Error},
        {"[?] Files::X() is not defined", TDiagKind::Warning},
        {"[>] output", TDiagKind::Output},
        {"[#] a log line", TDiagKind::Other},
        {"Calc.exe: a box", TDiagKind::Other},
        {"[:", TDiagKind::Other},
        {"", TDiagKind::Other},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DiagKindOf(c.Line), c.Kind) << c.Line;
    }
}

} // namespace
