/*
 * Reverses recorded edits of the editor core. The buffer holds the records in the order they were
 * made, and index_ marks the newest one not yet undone. TUndoBuffer::Undo hands control to the
 * current record, which claims its neighbours of the same kind through CollectRun, changes the
 * text by linear offsets or whole lines, and then restores caret or selection where its kind needs
 * it. Edits made meanwhile are not recorded, because Add refuses records while busy_ is set.
 * Groups are bracketed by a begin and an end record, and the undo loop walks from the end marker
 * back to its begin marker.
 */
#include "UndoBuf.h"

#include "AEFuncs.h"
#include "EditorCore.h"

#include <algorithm>
#include <vector>

namespace {
// Linear position of a display position, for the insert-family records.
TTextPos PositionOf(const TAdvEditorCore* editor, int x, int y) {
    const TAdvLines& lines = editor->Lines();
    // A row outside the text maps to the end of the text, and a negative column counts as 0.
    if (y < 0 || y >= lines.TotalRows())
        return lines.TextLength();
    const TLineCol lc = lines.RowColToLineCol(std::max(x, 0), y);
    return lines.LineOffset(lc.Line) + lc.Col;
}
} // namespace

void TUndo::Redo() {
    throw EAdvEditError("Redo not yet implemented");
}

// The offset is fixed when the record is built, from the wrapping in force at that moment. The
// caret cell x, y is kept only for putting the caret back.
TInsertUndo::TInsertUndo(TAdvEditorCore* editor, int x, int y, std::string text)
    : TCaretUndo(editor, x, y), Text(std::move(text)), Offset(PositionOf(editor, x, y)) {}

TOverwriteUndo::TOverwriteUndo(TAdvEditorCore* editor, int x, int y, std::string oldText, std::string newText)
    : TCaretUndo(editor, x, y), OldText(std::move(oldText)), NewText(std::move(newText)),
      Offset(PositionOf(editor, x, y)) {}

TDeleteSelectedUndo::TDeleteSelectedUndo(TAdvEditorCore* editor, int x, int y, std::string text,
                                         TCellPos selStart, TCellPos selEnd, TTextPos selOffset)
    : TDeleteUndo(editor, x, y, std::move(text)), SelStart(selStart), SelEnd(selEnd), SelOffset(selOffset) {}

void TCaretUndo::Undo(TUndoBuffer& buffer) {
    // A run of caret moves is undone in one jump to the oldest position; the places in between are
    // skipped.
    const int first = buffer.CollectRun(Kind());
    const auto* earliest = static_cast<TCaretUndo*>(buffer.At(first));
    Editor->SetCaret(earliest->X, earliest->Y);
}

// A run of like records is reversed record by record, latest first, each at the linear position it
// was made at. When the records stand side by side this is the same as reversing their joined texts
// at once; on wrapped lines an edit can re-wrap the rows, so that one caret position names different
// places in the text from one record to the next.

void TInsertUndo::Undo(TUndoBuffer& buffer) {
    // The index has to be read before CollectRun, which moves it down to the first record of the
    // run.
    const int last = buffer.Index();
    const int first = buffer.CollectRun(Kind());
    // Neighbouring insertions (typing) are taken out in one piece.
    TTextPos from = 0, length = -1;
    for (int i = last; i >= first; --i) {
        const auto* r = static_cast<TInsertUndo*>(buffer.At(i));
        const auto n = static_cast<TTextPos>(r->Text.size());
        // Typing "abc" at offset 5 leaves records at 5, 6 and 7. Going backwards, from falls from
        // 7 to 5 while length grows to 3, so a single ReplaceText(5, 3) removes all three.
        if (length >= 0 && r->Offset + n == from) {
            from = r->Offset;
            length += n;
            continue;
        }
        // A gap ends the piece. The later piece must go first, because its offset was measured
        // with the earlier insertions still in the text.
        if (length >= 0)
            Editor->ReplaceText(from, length, {});
        from = r->Offset;
        length = n;
    }
    if (length >= 0)
        Editor->ReplaceText(from, length, {});
    const auto* earliest = static_cast<TInsertUndo*>(buffer.At(first));
    Editor->SetCaret(earliest->X, earliest->Y);
}

void TOverwriteUndo::Undo(TUndoBuffer& buffer) {
    const int last = buffer.Index();
    const int first = buffer.CollectRun(Kind());
    for (int i = last; i >= first; --i) {
        const auto* r = static_cast<TOverwriteUndo*>(buffer.At(i));
        // The replaced stretch has the length of NewText, not OldText, since NewText is what now
        // stands there.
        Editor->ReplaceText(r->Offset, static_cast<TTextPos>(r->NewText.size()), r->OldText);
    }
    const auto* earliest = static_cast<TOverwriteUndo*>(buffer.At(first));
    Editor->SetCaret(earliest->X, earliest->Y);
}

namespace {
// Puts the texts of a run of deletions back, latest first; deletions that stood side by side go back
// in one piece.
void PutBackDeleted(TUndoBuffer& buffer, int first, int last) {
    TTextPos at = 0;
    std::string text;
    bool pending = false;
    for (int i = last; i >= first; --i) {
        const auto* r = static_cast<TInsertUndo*>(buffer.At(i));
        // Pressing Delete three times on "abc" at offset 10 gives "a", "b" and "c", all at 10.
        // Read latest first, the text grows from "c" to "bc" to "abc".
        if (pending && r->Offset == at) { // forward deletions at one place: the earlier text goes first
            text.insert(0, r->Text);
            continue;
        }
        // Backspacing over the same "abc" gives "c" at 12, "b" at 11 and "a" at 10. Read latest
        // first, "a" starts the piece at 10, and "b" at 11 and "c" at 12 each fit its end.
        if (pending && r->Offset == at + static_cast<TTextPos>(text.size())) { // backspaces
            text += r->Text;
            continue;
        }
        // This record does not adjoin the piece collected so far. That piece goes back first, so
        // that the older record's offset fits the text again.
        if (pending)
            buffer.Editor()->ReplaceText(at, 0, text);
        at = r->Offset;
        text = r->Text;
        pending = true;
    }
    if (pending)
        buffer.Editor()->ReplaceText(at, 0, text);
}
} // namespace

void TDeleteUndo::Undo(TUndoBuffer& buffer) {
    const int last = buffer.Index();
    const int first = buffer.CollectRun(Kind());
    PutBackDeleted(buffer, first, last);
    // The caret cell is derived from the offset after the text is back, since restoring it can
    // re-wrap the rows.
    const TCellPos c = Editor->OffsetToCaret(static_cast<TDeleteUndo*>(buffer.At(first))->Offset);
    Editor->SetCaret(c.Col, c.Row);
}

// Offset is taken after the deletion, at the caret it left: where the text goes back.
void TBackspaceUndo::Undo(TUndoBuffer& buffer) {
    const int last = buffer.Index();
    const int first = buffer.CollectRun(Kind());
    PutBackDeleted(buffer, first, last);
    const auto* earliest = static_cast<TBackspaceUndo*>(buffer.At(first));
    // Backspacing began behind the deleted text, so the caret returns to the end of the earliest
    // piece: "c" at 12 puts it at 13.
    const TCellPos c = Editor->OffsetToCaret(earliest->Offset + static_cast<TTextPos>(earliest->Text.size()));
    Editor->SetCaret(c.Col, c.Row);
}

void TReplaceUndo::Undo(TUndoBuffer&) {
    // Start counts from 1 and ReplaceText from 0. No run is collected here; the loop in
    // TUndoBuffer::Undo goes on to the next replacement if grouping is on.
    Editor->ReplaceText(Start - 1, static_cast<TTextPos>(NewText.size()), OldText);
    Editor->SetCaret(X, Y);
}

void TDeleteSelectedUndo::Undo(TUndoBuffer& buffer) {
    const int last = buffer.Index();
    const int first = buffer.CollectRun(Kind());
    for (int i = last; i >= first; --i) {
        const auto* r = static_cast<TDeleteSelectedUndo*>(buffer.At(i));
        // SelOffset, given by the creator of the record, says where the text goes back. The
        // inherited Offset is derived from the caret cell instead.
        Editor->ReplaceText(r->SelOffset, 0, r->Text);
    }
    const auto* earliest = static_cast<TDeleteSelectedUndo*>(buffer.At(first));
    Editor->SetSelection(SelStart, SelEnd, !earliest->Text.empty());
    Editor->SetCaret(earliest->X, earliest->Y);
}

void TSelectUndo::Undo(TUndoBuffer&) {
    Editor->SetSelection(SelStart, SelEnd, !(SelStart == SelEnd));
    Editor->SetCaret(X, Y);
}

void TIndentUndo::Undo(TUndoBuffer&) {
    // A negative amount must become 0 before the cast, or it would turn into a huge count.
    const auto amount = static_cast<std::size_t>(std::max(Amount, 0));
    Editor->BeginUpdate();
    Editor->Lines().EditLines(FirstLine, LastLine, [amount](int, std::string& t) {
        // A line shorter than the amount loses only what it has: with an amount of 4, a line of 2
        // characters becomes empty.
        const std::size_t n = std::min(t.size(), amount);
        if (n == 0)
            return false;
        t.erase(0, n);
        return true;
    });
    Editor->EndUpdate();
}

// A run of unindent records (one per line of a block) puts the spaces back in one pass over the
// lines, with one lines-changed notification.
void TUnindentUndo::Undo(TUndoBuffer& buffer) {
    TAdvLines& lines = Editor->Lines();
    const int last = buffer.Index();
    const int first = buffer.CollectRun(Kind());
    // These starting values make hi < lo when no record names an existing line with a positive
    // count. The method then returns with the run already consumed.
    int lo = lines.Count(), hi = -1;
    for (int i = first; i <= last; ++i) {
        const auto* r = static_cast<TUnindentUndo*>(buffer.At(i));
        if (r->Line >= 0 && r->Line < lines.Count() && r->Count > 0) {
            lo = std::min(lo, r->Line);
            hi = std::max(hi, r->Line);
        }
    }
    if (hi < lo)
        return;
    std::vector<int> spaces(static_cast<std::size_t>(hi - lo + 1), 0);
    for (int i = first; i <= last; ++i) {
        const auto* r = static_cast<TUnindentUndo*>(buffer.At(i));
        if (r->Line >= lo && r->Line <= hi && r->Count > 0)
            spaces[static_cast<std::size_t>(r->Line - lo)] += r->Count;
    }
    lines.EditLines(lo, hi, [&](int i, std::string& t) {
        const int n = spaces[static_cast<std::size_t>(i - lo)];
        if (n <= 0)
            return false;
        t.insert(0, static_cast<std::size_t>(n), ' ');
        return true;
    });
}

// ---- TUndoBuffer ----------------------------------------------------------------------------------

TUndo* TUndoBuffer::At(int i) const {
    // Returning null for an index outside the list lets Current() report that nothing is left to
    // undo, when index_ is -1.
    if (i < 0 || i >= Count())
        return nullptr;
    return records_[static_cast<std::size_t>(i)].get();
}

TUndo* TUndoBuffer::Add(std::unique_ptr<TUndo> record) {
    // A refused record is destroyed here and the caller gets null, so the result has to be checked
    // before use. Without the busy_ test, the edits made by an undo would be recorded as new ones.
    if (busy_ || !record)
        return nullptr;
    // A new edit discards the records already undone: with 5 records and index_ at 2, records 3
    // and 4 go and the new one becomes number 3. The buffer owns it; the returned pointer lasts
    // only as long as the record stays in the list.
    records_.erase(records_.begin() + (index_ + 1), records_.end());
    records_.push_back(std::move(record));
    index_ = Count() - 1;
    editor_->DoStatusChange();
    return records_.back().get();
}

TUndo* TUndoBuffer::Current() const {
    return At(index_);
}

bool TUndoBuffer::SameKind(const TUndo& record) const {
    const TUndo* cur = Current();
    return cur && cur->Kind() == record.Kind();
}

// Expects the record at index_ to be of this kind and does not check it. index_ is left on the
// first record of the run, so the caller's --index_ steps past the whole run. With kinds Caret,
// Insert, Insert, Insert and index_ at 3, it returns 1 and the caller ends at 0. With GroupUndo
// off, the run is the current record alone.
int TUndoBuffer::CollectRun(TUndoKind kind) {
    int i = index_;
    if (editor_->Options.GroupUndo) {
        while (i - 1 >= 0 && records_[static_cast<std::size_t>(i - 1)]->Kind() == kind)
            --i;
    }
    index_ = i;
    return i;
}

void TUndoBuffer::Undo() {
    if (busy_ || !Current())
        return;
    struct BusyGuard {
        bool& flag;
        explicit BusyGuard(bool& f) : flag(f) { flag = true; }
        ~BusyGuard() { flag = false; }
    };
    {
        // The guard clears busy_ even if a record's Undo throws. Its block ends before DoChange is
        // called, so edits made by a change handler are recorded normally.
        BusyGuard guard(busy_);
        TUndoKind k = Current()->Kind();
        int n = 0;
        while (TUndo* r = Current()) {
            const TUndoKind rk = r->Kind();
            // Outside a group the walk stops at the first record of another kind, except ReLine,
            // which is undone along with its neighbours. Inside a group, n > 0 lets every kind
            // through.
            if (rk != k && rk != TUndoKind::ReLine && n <= 0)
                break;
            // Going backwards, the end marker comes first and raises n; the begin marker lowers it
            // again. For End, Insert, Begin, n runs 1, 1, 0, and k becomes None so that an older
            // Insert does not get pulled in.
            if (rk == TUndoKind::BeginCompound) {
                k = TUndoKind::None;
                --n;
            } else if (rk == TUndoKind::EndCompound) {
                ++n;
            }
            const TUndoKind kBefore = k;
            r->Undo(*this);
            --index_;
            // An undo that starts on a ReLine record takes over the kind of the record before it,
            // so the edit that goes with it is undone in the same step.
            if (kBefore == TUndoKind::ReLine)
                k = Current() ? Current()->Kind() : TUndoKind::None;
            if (!editor_->Options.GroupUndo)
                break;
        }
    }
    // While updates are locked, nothing is refreshed or notified here.
    if (editor_->UpdateLock() == 0) {
        editor_->RecalcMetrics();
        editor_->Invalidate();
        editor_->DoChange();
    }
}

void TUndoBuffer::Clear() {
    records_.clear();
    index_ = -1;
    editor_->DoStatusChange();
}

// Forgets the newest record without reversing its edit.
void TUndoBuffer::DropLast() {
    if (records_.empty())
        return;
    records_.pop_back();
    index_ = Count() - 1;
}

void TUndoBuffer::BeginGroup(TAdvEditorCore& editor) {
    editor.RaiseGroupDepth();
    editor.UndoBuffer().Add(std::make_unique<TBeginCompoundUndo>(&editor));
}

void TUndoBuffer::EndGroup(TAdvEditorCore& editor) {
    TUndoBuffer& buf = editor.UndoBuffer();
    const TUndo* cur = buf.Current();
    // An empty group would otherwise leave an undo step that does nothing. During an undo the
    // begin record was refused by Add, so a begin marker at index_ would belong to another group;
    // the busy_ test keeps it. The depth is lowered in either case to match BeginGroup.
    if (!buf.busy_ && cur && cur->Kind() == TUndoKind::BeginCompound && buf.index_ == buf.Count() - 1)
        buf.DropLast(); // nothing was recorded in the group
    else
        buf.Add(std::make_unique<TEndCompoundUndo>(&editor));
    editor.LowerGroupDepth();
}
