// Drives the display-free editor with arbitrary bytes: options and a margin, an initial text (set as
// text, or loaded as the bytes of a file), then a sequence of commands (movement, selection, typing of
// any code point, line breaks, deletion, tabs, block indent, case changes, clipboard, undo, redo,
// macros, caret clicks). After every step the caret, the row and line mappings and the linear
// positions must be consistent and equal to those of the same lines built from scratch, and every
// redo must give back the text (and, when nothing ran in between, the caret and the selection) its
// undo found; the editor's own CheckConsistency holds throughout. At the end, undoing everything must give
// back the initial text (a loaded file: its bytes), redoing everything the final text, and undoing everything
// again the initial text.
//
// Input: [flags] [margin] [text length: 2 bytes, big-endian, 12 bits] [text ...] then commands, one byte
// each; a few commands read one or more bytes after them (a typed character, a click position, a clipboard
// text).
#include "editor/core/AECmd.h"
#include "editor/core/EditorCore.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// A failed invariant names its line, so that a crash report says which one broke.
void Check(bool ok, int line) {
    if (!ok) {
        std::fprintf(stderr, "editor invariant failed at line %d\n", line);
        std::abort();
    }
}
#define check(ok) Check((ok), __LINE__)

class TInput {
public:
    TInput(const std::uint8_t* data, std::size_t size) : p_(data), end_(data + size) {}
    bool Empty() const { return p_ >= end_; }
    std::uint8_t Byte() { return p_ < end_ ? *p_++ : 0; }
    std::string Bytes(std::size_t n) {
        n = std::min(n, static_cast<std::size_t>(end_ - p_));
        std::string s(reinterpret_cast<const char*>(p_), n);
        p_ += n;
        return s;
    }

private:
    const std::uint8_t* p_;
    const std::uint8_t* end_;
};

// Commands without arguments.
constexpr int kCommands[] = {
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
    ecPageTop,
    ecPageBottom,
    ecPageUp,
    ecPageDown,
    ecSelPageUp,
    ecSelPageDown,
    ecLineStart,
    ecLineEnd,
    ecEditorTop,
    ecEditorBottom,
    ecSelLineStart,
    ecSelLineEnd,
    ecSelEditorTop,
    ecSelEditorBottom,
    ecSelectAll,
    ecScrollUp,
    ecScrollDown,
    ecScrollPageUp,
    ecScrollPageDown,
    ecLineBreak,
    ecBackspace,
    ecDeleteChar,
    ecToggleMode,
    ecTab,
    ecBackTab,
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
    ecLowerCase,
    ecToggleCase,
    ecUndo,
    ecUndo,
    ecToggleBookmark0,
    ecGotoBookmark0,
    ecRecordMacro,
    ecPlayMacro,
    ecRedo,
    ecRedo,
    ecUndo,
};

// Characters typed by code point: letters of other scripts, wide characters, a non-breaking space, and
// what must never be typed (a raw byte, a surrogate half, a control character).
constexpr char32_t kTyped[] = {U'ж', U'中', U'😀', U'é', U'\u00A0', U'\u2028', 0xDC41, 0xD83D, 0x1F, 0x110000};
constexpr int kCommandCount = static_cast<int>(sizeof kCommands / sizeof kCommands[0]);

// Everything the lines and the caret must agree on, compared with a store built from the text.
void CheckConsistent(const TAdvEditorCore& ed, TAdvEditorCore& fresh) {
    // The stores' own invariants first (a broken one aborts here under the sanitizers).
    check(ed.CheckConsistency());
    const TAdvLines& lines = ed.Lines();
    const int count = lines.Count();
    int rows = 0;
    TTextPos offset = 0;
    for (int i = 0; i < count; ++i) {
        const TParagraph& p = lines.Paragraph(i);
        check(p.RowCount >= 1 && static_cast<int>(p.RowBreaks.size()) == p.RowCount - 1);
        check(lines.FirstRow(i) == rows);
        check(lines.LineOffset(i) == offset);
        check(lines.LineAtOffset(offset) == i);
        // Lines never hold a line break of the whole text.
        check(p.Text.find(U'\r') == TCompactString::npos && p.Text.find(U'\n') == TCompactString::npos);
        TCompactString joined;
        for (int k = 0; k < p.RowCount; ++k) {
            check(p.RowStart(k) <= p.RowEnd(k));
            check(lines.RowToLine(rows + k) == (TRowLine{i, k}));
            joined += lines.RowView(rows + k);
        }
        check(joined == p.Text.View());
        rows += p.RowCount;
        offset += static_cast<TTextPos>(p.Text.size()) + 2;
    }
    check(lines.TotalRows() == rows);
    check(lines.TextLength() == offset);
    check(lines.FirstRow(count) == rows);
    check(lines.RowToLine(rows) == TRowLine{});

    // The same lines set from scratch wrap into the same rows.
    std::vector<TCompactString> copy;
    for (int i = 0; i < count; ++i)
        copy.push_back(lines.LineRef(i));
    fresh.Lines().SetLines(std::move(copy));
    check(fresh.Lines().Count() == count);
    check(fresh.Lines().TotalRows() == rows);
    for (int i = 0; i < count; ++i) {
        check(fresh.Lines().LineRef(i) == lines.LineRef(i).View());
        check(fresh.Lines().Paragraph(i).RowBreaks == lines.Paragraph(i).RowBreaks);
    }
    check(fresh.CheckConsistency());

    // The caret stays within the text (and below the text only when the option allows it).
    check(ed.CaretX() >= 0 && ed.CaretX() <= ed.MaxLineLength());
    check(ed.CaretY() >= 0);
    if (!ed.Options.CaretPastEOF)
        check(ed.CaretY() <= std::max(rows - 1, 0));
    if (ed.SelActive())
        check(!CellBefore(ed.SelEnd(), ed.SelStart()));
    // Linear positions of the caret map back into the text.
    const TTextPos caretPos = ed.CaretToOffset(ed.CaretX(), ed.CaretY());
    check(caretPos >= 0 && caretPos <= offset);
}

// The headless view with a bounded clipboard: copy, paste and macro replays together could otherwise
// double the text again and again, which only makes a run slow.
class TFuzzView : public TBasicEditorView {
public:
    using TBasicEditorView::TBasicEditorView;
    void SetClipboardText(TCompactView text) override {
        if (text.size() <= 4096)
            Clipboard = text;
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    TInput in(data, size);
    TFuzzView view;
    TAdvEditorCore ed(&view);
    view.SetCore(&ed);
    ed.SetVisibleArea(20, 6);

    const std::uint8_t flags = in.Byte();
    ed.Options.CaretPastEOL = (flags & 1) == 0;
    ed.Options.CaretPastEOF = (flags & 2) != 0;
    ed.Options.AutoIndent = (flags & 4) == 0;
    ed.Options.SmartIndent = (flags & 8) == 0;
    ed.Options.SmartTabs = (flags & 16) == 0;
    ed.Options.SmartBackspace = (flags & 32) == 0;
    ed.Options.GroupUndo = (flags & 64) == 0;
    ed.Options.RightMargin = 2 + in.Byte() % 40;

    TBasicEditorView freshView;
    TAdvEditorCore fresh(&freshView);
    freshView.SetCore(&fresh);
    fresh.Options = ed.Options;

    // The text: set through the text setter, or (flag 128) loaded as the bytes of a file, which must
    // save back unchanged.
    const std::size_t high = in.Byte();
    const std::size_t textLength = ((high << 8) | in.Byte()) & 0x0FFF;
    const std::string bytes = in.Bytes(textLength);
    const bool asFile = (flags & 128) != 0;
    if (asFile) {
        ed.Lines().LoadFromBytes(bytes, false);
        check(ed.Lines().SaveToBytes() == bytes);
    } else {
        ed.Lines().SetTextStr(TCompactString::FromUtf8(bytes));
    }
    const TCompactString original = ed.Lines().Text();
    CheckConsistent(ed, fresh);

    // EDITOR_FUZZ_TRACE=1 prints each step and the text after it (for reading a crash input).
    static const bool trace = std::getenv("EDITOR_FUZZ_TRACE") != nullptr;
    auto show = [&](const char* what, int arg) {
        if (!trace)
            return;
        std::fprintf(stderr,
                     "%s %d -> caret (%d,%d), selection %d (%d,%d)-(%d,%d) anchor (%d,%d), undo index %d of "
                     "%d, redo steps %d\n",
                     what, arg, ed.CaretX(), ed.CaretY(), ed.SelActive(), ed.SelStart().Col,
                     ed.SelStart().Row, ed.SelEnd().Col, ed.SelEnd().Row, ed.Anchor().Col, ed.Anchor().Row,
                     ed.UndoBuffer().Index(), ed.UndoBuffer().Count(), ed.UndoBuffer().RedoSteps());
        for (int i = 0; i < ed.Lines().Count(); ++i)
            std::fprintf(stderr, "  |%s|\n", ed.Lines().LineRef(i).ToUtf8().c_str());
    };
    show("start", 0);

    // What each undo step found, for its redo: the text, the caret and the selection; whether nothing
    // but undo and redo ran since (only then must the caret and the selection come back too).
    struct TSnapshot {
        TCompactString Text;
        TEditorState State;
        bool Pristine = true;
    };
    std::vector<TSnapshot> undone;
    bool tracking = true; // false while a replayed macro's undos and redos are not accounted for
    auto undo = [&] {
        TSnapshot snap{ed.Lines().Text(), ed.SaveState(), true};
        const int steps = ed.UndoBuffer().RedoSteps();
        ed.ExecuteCommand(ecUndo);
        if (ed.UndoBuffer().RedoSteps() > steps)
            undone.push_back(std::move(snap));
    };
    auto redo = [&] {
        const int steps = ed.UndoBuffer().RedoSteps();
        ed.ExecuteCommand(ecRedo);
        if (ed.UndoBuffer().RedoSteps() < steps && tracking) {
            check(!undone.empty());
            check(ed.Lines().Text() == undone.back().Text.View());
            if (undone.back().Pristine && trace && !(ed.SaveState() == undone.back().State)) {
                const TEditorState& w = undone.back().State;
                std::fprintf(stderr,
                             "redo should give caret (%d,%d), selection %d (%d,%d)-(%d,%d) anchor (%d,%d)\n",
                             w.Caret.Col, w.Caret.Row, w.SelActive, w.SelStart.Col, w.SelStart.Row,
                             w.SelEnd.Col, w.SelEnd.Row, w.Anchor.Col, w.Anchor.Row);
                show("redo gave", 0);
            }
            if (undone.back().Pristine)
                check(ed.SaveState() == undone.back().State);
            undone.pop_back();
        }
    };
    auto account = [&](bool undoOrRedo) {
        if (!undoOrRedo)
            for (TSnapshot& s : undone)
                s.Pristine = false;
        if (!ed.UndoBuffer().CanRedo()) {
            undone.clear(); // a new edit dropped what could be redone
            tracking = true;
        }
        if (tracking)
            check(static_cast<int>(undone.size()) == ed.UndoBuffer().RedoSteps());
    };

    // Padding a text without any line to the caret adds its first line without an undo record (the
    // history records a line added after an existing one only), so undoing everything may leave one
    // empty line at the end for each time the text was emptied and then edited; at most one a step.
    int steps = 0;
    for (int step = 0; step < 400 && !in.Empty() && ed.Lines().TextLength() < (1 << 18); ++step, ++steps) {
        const std::uint8_t op = in.Byte();
        bool undoOrRedo = false;
        if (op < 56) { // type a character (printable or not, the editor decides)
            const std::uint8_t ch = in.Byte();
            ed.ExecuteCommand(ch);
            show("char", ch);
        } else if (op < 64) { // type a code point beyond Latin-1 (or one that must be refused)
            const char32_t ch = kTyped[in.Byte() % (sizeof kTyped / sizeof kTyped[0])];
            ed.TypeChar(ch);
            show("code point", static_cast<int>(ch));
        } else if (op < 72) { // click: place the caret
            const int col = in.Byte() % 64;
            const int row = in.Byte();
            ed.MoveCaret(col, row);
            show("click row", row);
        } else if (op < 76) { // the clipboard gets a text (any bytes, line breaks and tabs included)
            view.Clipboard = TCompactString::FromUtf8(in.Bytes(in.Byte()));
        } else {
            const int command = kCommands[(op - 76) % kCommandCount];
            if (command == ecUndo) {
                undo();
                undoOrRedo = true;
            } else if (command == ecRedo) {
                redo();
                undoOrRedo = true;
            } else {
                ed.ExecuteCommand(command);
                if (command == ecPlayMacro && ed.UndoBuffer().CanRedo())
                    tracking = false; // the macro may have undone or redone on its own
            }
            show("command", command);
        }
        view.RunPosted(); // Tab or Shift+Tab on a selection posts the block command
        account(undoOrRedo);
        CheckConsistent(ed, fresh);
    }

    // Undoing everything gives back the initial text; redoing everything the final text, step by
    // step as the undos found it; undoing everything again the initial text.
    if (ed.Recording())
        ed.ExecuteCommand(ecRecordMacro);
    while (ed.UpdateLock() > 0)
        ed.EndUpdate();
    for (int guard = 0; ed.UndoBuffer().CanRedo(); ++guard) { // what is still undone comes back first
        redo();
        check(guard < 100000);
    }
    CheckConsistent(ed, fresh);
    const TCompactString final = ed.Lines().Text();
    auto undoAll = [&] {
        for (int guard = 0; ed.UndoBuffer().Index() >= 0; ++guard) {
            const int before = ed.UndoBuffer().Index();
            undo();
            show("undo", before);
            check(ed.UndoBuffer().Index() < before && guard < 100000);
        }
        TCompactString expected = original;
        bool restored = ed.Lines().Text() == expected.View();
        for (int k = 0; k < steps && !restored; ++k) {
            expected += U"\r\n";
            restored = ed.Lines().Text() == expected.View();
        }
        check(restored);
        if (asFile && ed.Lines().Text() == original.View())
            check(ed.Lines().SaveToBytes() == bytes);
        CheckConsistent(ed, fresh);
    };
    undone.clear();
    tracking = true;
    undoAll();
    for (int guard = 0; ed.UndoBuffer().CanRedo(); ++guard) {
        redo();
        show("redo", guard);
        check(guard < 100000);
    }
    check(undone.empty());
    check(ed.Lines().Text() == final.View());
    CheckConsistent(ed, fresh);
    undoAll();
    return 0;
}
