// The invariant checks: the soft-check macro, the line store's and the editor's CheckConsistency after
// long runs of commands, and that a deliberately broken store or editor is caught.

#include "EditorFixture.h"

#include "editor/core/AECmd.h"
#include "shared/text/SoftCheck.h"

#include <gmock/gmock.h>

#include <cstdint>
#include <string>
#include <vector>

// Test-only access to the stores' private state (befriended in AdvLines.h and EditorCore.h).
struct TAdvLinesTestAccess {
    // Returns a reference, so a test can write a wrong total straight into the store without one
    // of its methods putting it right.
    static int& TotalRows(TAdvLines& lines) { return lines.totalRows_; }
    static std::int64_t& Span(TAdvLines& lines, int i) {
        // Only the cached number changes through this reference; the paragraph it was computed
        // from stays as it was, so the two disagree. The caller passes an index within the store.
        return lines.spanVals_[static_cast<std::size_t>(i)];
    }
    static TParagraph& Para(TAdvLines& lines, int i) { return *lines.paras_[static_cast<std::size_t>(i)]; }
};

// Writes through these references skip the editor's own methods, so the caret and the selection
// take exactly the values a test gives them.
struct TAdvEditorCoreTestAccess {
    static int& CaretY(TAdvEditorCore& ed) { return ed.caretY_; }
    static TCellPos& SelStart(TAdvEditorCore& ed) { return ed.selStart_; }
};

namespace {

using ::testing::HasSubstr;

// Runs f, which must find a broken invariant: it reports one line on standard error and answers false,
// or, in a sanitizer build, ends the process with that line.
template <class F> void ExpectCaught(F f, const std::string& what) {
    // The text in what is a regular expression for the death test and plain text in the other
    // branch, so it must hold no characters special to a pattern. The death test runs f in a child
    // process, which lets the remaining tests go on after the abort.
    if constexpr (softcheck::kAborts) {
        EXPECT_DEATH(f(), "internal check failed: " + what);
    } else {
        ::testing::internal::CaptureStderr();
        // f runs once, between the start and the end of the capture; the expectations come after
        // it, so that their own failure messages are not swallowed.
        const bool ok = f();
        const std::string err = ::testing::internal::GetCapturedStderr();
        EXPECT_FALSE(ok);
        EXPECT_THAT(err, HasSubstr("[!] internal check failed: " + what));
    }
}

TEST(SoftCheck, PassesQuietlyAndReportsAFailureWithItsPlace) {
    ::testing::internal::CaptureStderr();
    EXPECT_TRUE(SCRIVEL_SOFT_CHECK(1 + 1 == 2, "arithmetic"));
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");

    // The report names the line where the macro stands, so the lambda must stay on the line right
    // after this one.
    const int line = __LINE__ + 1;
    auto fail = [] { return SCRIVEL_SOFT_CHECK(1 + 1 == 3, "arithmetic"); };
    if constexpr (softcheck::kAborts) {
        // The parenthesis is escaped because this is a pattern, and .* admits whatever directory
        // the compiler puts before the file name. The line number is compared in the other branch.
        EXPECT_DEATH(fail(), "internal check failed: arithmetic \\(.*ConsistencyTest.cpp:");
    } else {
        ::testing::internal::CaptureStderr();
        EXPECT_FALSE(fail());
        const std::string err = ::testing::internal::GetCapturedStderr();
        EXPECT_THAT(err, HasSubstr("[!] internal check failed: arithmetic ("));
        EXPECT_THAT(err, HasSubstr("ConsistencyTest.cpp:" + std::to_string(line) + ")\n"));
        EXPECT_EQ(err.find('\n'), err.size() - 1); // one line
    }
}

class ConsistencyTest : public EditorTest {};

// Every command of the editor, many times over, on short wrapped lines: the store and the editor stay
// consistent after each one.
TEST_F(ConsistencyTest, HoldsAfterEveryCommandOfALongEditingRun) {
    // Characters and commands share one list because ExecuteCommand takes either as an int. ecUndo
    // stands in it twice, which gives it two chances to ecRedo's one.
    const int commands[] = {'a',
                            'Z',
                            ' ',
                            '(',
                            ecLineBreak,
                            ecBackspace,
                            ecDeleteChar,
                            ecTab,
                            ecBackTab,
                            ecLeft,
                            ecRight,
                            ecUp,
                            ecDown,
                            ecSelLeft,
                            ecSelRight,
                            ecSelUp,
                            ecSelDown,
                            ecWordLeft,
                            ecWordRight,
                            ecSelWordLeft,
                            ecSelWordRight,
                            ecSelectWord,
                            ecPageUp,
                            ecPageDown,
                            ecSelPageUp,
                            ecSelPageDown,
                            ecLineStart,
                            ecLineEnd,
                            ecSelLineEnd,
                            ecEditorTop,
                            ecEditorBottom,
                            ecSelEditorBottom,
                            ecSelectAll,
                            ecScrollDown,
                            ecScrollUp,
                            ecBlockIndent,
                            ecBlockUnindent,
                            ecDeleteSelection,
                            ecCopy,
                            ecCut,
                            ecPaste,
                            ecDeleteLine,
                            ecDeleteWord,
                            ecDeleteWordLeft,
                            ecUpperCase,
                            ecToggleCase,
                            ecToggleMode,
                            ecUndo,
                            ecUndo,
                            ecRedo,
                            ecToggleBookmark0,
                            ecGotoBookmark0};
    const int n = static_cast<int>(sizeof commands / sizeof commands[0]);
    for (const bool pastEof : {false, true}) {
        ed.Options.CaretPastEOF = pastEof;
        // The first line of the text has 16 characters, so a margin of 12 wraps it from the start
        // and the edits have to keep row breaks right as well as text.
        ed.Options.RightMargin = 12;
        ed.SetVisibleArea(10, 4);
        SetText("function f($a) {\n    return $a * 2; // twice\n}\n\n  x");
        view.Clipboard = T("one\ntwo\r\n\tthree ж 😀");
        ASSERT_TRUE(ed.CheckConsistency());
        // Fixed seeds make a failing step repeatable, and a different one for each setting gives
        // the two runs different sequences.
        std::uint32_t seed = pastEof ? 7 : 1;
        for (int step = 0; step < 3000; ++step) {
            // Unsigned arithmetic wraps modulo 2^32, which the generator relies on; a signed seed
            // would overflow.
            seed = seed * 1103515245u + 12345u;
            // The low bits of such a generator repeat after short periods, so they are shifted
            // out. With seed 1 the first step gives 1103527590; shifted by 8 that is 4310654, and
            // modulo the 52 entries it is 10, which picks ecRight.
            const int c = commands[(seed >> 8) % static_cast<std::uint32_t>(n)];
            // About one step in nine puts the caret at column 0 to 19 and row 0 to 11 instead,
            // which may lie past the text.
            if ((seed >> 20) % 9 == 0)
                ed.MoveCaret(static_cast<int>((seed >> 4) % 20), static_cast<int>((seed >> 12) % 12));
            else
                ed.ExecuteCommand(c);
            // Work posted to the view runs before the check, so the state judged includes its
            // effects.
            view.RunPosted();
            // Stops at the first step that breaks something, where the cause is. The message names
            // c even when the step moved the caret instead of running it.
            ASSERT_TRUE(ed.CheckConsistency()) << "step " << step << ", command " << c;
        }
        // Takes the whole run back one record at a time. An index below zero means no record is
        // left to undo, so the loop relies on each Undo lowering it.
        while (ed.UndoBuffer().Index() >= 0) {
            ed.Undo();
            ASSERT_TRUE(ed.CheckConsistency());
        }
    }
}

TEST_F(ConsistencyTest, HoldsForAnEmptyStoreAndALoadedFile) {
    ed.Lines().Clear();
    EXPECT_TRUE(ed.CheckConsistency());
    ed.Lines().LoadFromBytes("a\r\nb\xff\x00\r\n\r\nlast", true);
    EXPECT_TRUE(ed.CheckConsistency());
}

struct TBreakCase {
    // Becomes part of the test's name, so it must be unique and made of letters, digits or
    // underscores.
    const char* name;
    // The start of the message expected after "internal check failed: ".
    std::string what;
    // A plain function pointer, so the lambdas in the table cannot capture anything and reach the
    // editor through the argument.
    void (*breakIt)(TAdvEditorCore& ed);
};

class BrokenState : public EditorTest, public ::testing::WithParamInterface<TBreakCase> {};

TEST_P(BrokenState, IsCaught) {
    const TBreakCase& c = GetParam();
    ed.Options.RightMargin = 10;
    SetText("one two three four five\nsix\nseven");
    // Gives the case that reverses the selection a selection to work on.
    ed.ExecuteCommand(ecSelectAll);
    // The state must be good before the damage, or the failure expected below could have another
    // cause.
    ASSERT_TRUE(ed.CheckConsistency());
    c.breakIt(ed);
    ExpectCaught([&] { return ed.CheckConsistency(); }, c.what);
}

// Each entry damages one thing in a fresh fixture and names the check that has to notice it, so a
// new invariant needs an entry of its own here.
INSTANTIATE_TEST_SUITE_P(
    Consistency, BrokenState,
    ::testing::Values(
        TBreakCase{"TotalRows", "line store: total rows",
                   [](TAdvEditorCore& ed) { ++TAdvLinesTestAccess::TotalRows(ed.Lines()); }},
        TBreakCase{"CachedSpan", "line store: cached span",
                   [](TAdvEditorCore& ed) { TAdvLinesTestAccess::Span(ed.Lines(), 1) += 3; }},
        TBreakCase{"RowCount", "line store: row count",
                   [](TAdvEditorCore& ed) { TAdvLinesTestAccess::Para(ed.Lines(), 0).RowCount += 1; }},
        TBreakCase{"RowBreaks", "line store: row breaks rise",
                   [](TAdvEditorCore& ed) {
                       TParagraph& p = TAdvLinesTestAccess::Para(ed.Lines(), 0);
                       // The swap needs two breaks: 23 characters at a margin of 10 take at least
                       // three rows. A failed assertion here leaves only the lambda, and the test
                       // body goes on.
                       ASSERT_GE(p.RowBreaks.size(), 2u);
                       std::swap(p.RowBreaks[0], p.RowBreaks[1]);
                   }},
        TBreakCase{"CaretBelowTheText", "editor: caret on a row",
                   [](TAdvEditorCore& ed) { TAdvEditorCoreTestAccess::CaretY(ed) = 99; }},
        TBreakCase{"SelectionReversed", "editor: selection starts before it ends",
                   [](TAdvEditorCore& ed) {
                       // Only the start moves; the end stays where ecSelectAll put it.
                       TAdvEditorCoreTestAccess::SelStart(ed) = {9, 4};
                   }},
        TBreakCase{"UndoIndex", "undo: index within the records",
                   [](TAdvEditorCore& ed) { ed.UndoBuffer().SetIndex(ed.UndoBuffer().Count()); }}),
    [](const ::testing::TestParamInfo<TBreakCase>& info) { return std::string(info.param.name); });

} // namespace
