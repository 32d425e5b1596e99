// The code editor's undo history: records, their reversal and re-application, undo and redo steps.

#include "editor/core/UndoBuf.h"

#include "editor/core/AEFuncs.h"
#include "editor/core/EditorCore.h"
#include "shared/text/SoftCheck.h"

#include <algorithm>
#include <vector>

namespace {
// Linear position of a display position, for the insert-family records.
TTextPos PositionOf(const TAdvEditorCore* editor, int x, int y) {
    const TAdvLines& lines = editor->Lines();
    if (y < 0 || y >= lines.TotalRows())
        return lines.TextLength();
    const TLineCol lc = lines.RowColToLineCol(std::max(x, 0), y);
    return lines.LineOffset(lc.Line) + lc.Col;
}

TTextPos Length(const TCompactString& s) {
    return static_cast<TTextPos>(s.size());
}

// Undo and redo put text back exactly as the records hold it.
void Replace(TAdvEditorCore* editor, TTextPos pos, TTextPos length, TCompactView text) {
    editor->ReplaceText(pos, length, text, true);
}
} // namespace

TInsertUndo::TInsertUndo(TAdvEditorCore* editor, int x, int y, TCompactString text)
    : TCaretUndo(editor, x, y), Text(std::move(text)), Offset(PositionOf(editor, x, y)) {}

TOverwriteUndo::TOverwriteUndo(TAdvEditorCore* editor, int x, int y, TCompactString oldText,
                               TCompactString newText)
    : TCaretUndo(editor, x, y), OldText(std::move(oldText)), NewText(std::move(newText)),
      Offset(PositionOf(editor, x, y)) {}

TDeleteSelectedUndo::TDeleteSelectedUndo(TAdvEditorCore* editor, int x, int y, TCompactString text,
                                         TCellPos selStart, TCellPos selEnd, TTextPos selOffset)
    : TDeleteUndo(editor, x, y, std::move(text)), SelStart(selStart), SelEnd(selEnd), SelOffset(selOffset) {}

void TCaretUndo::Undo(TUndoBuffer& buffer) {
    const int first = buffer.CollectRun(Kind());
    const auto* earliest = static_cast<TCaretUndo*>(buffer.At(first));
    Editor->SetCaret(earliest->X, earliest->Y);
}

// A run of like records is reversed record by record, latest first, each at the linear position it
// was made at. When the records stand side by side this is the same as reversing their joined texts
// at once; on wrapped lines an edit can re-wrap the rows, so that one caret position names different
// places in the text from one record to the next.

void TInsertUndo::Undo(TUndoBuffer& buffer) {
    const int last = buffer.Index();
    const int first = buffer.CollectRun(Kind());
    // Neighbouring insertions (typing) are taken out in one piece.
    TTextPos from = 0, length = -1;
    for (int i = last; i >= first; --i) {
        const auto* r = static_cast<TInsertUndo*>(buffer.At(i));
        const TTextPos n = Length(r->Text);
        if (length >= 0 && r->Offset + n == from) {
            from = r->Offset;
            length += n;
            continue;
        }
        if (length >= 0)
            Replace(Editor, from, length, {});
        from = r->Offset;
        length = n;
    }
    if (length >= 0)
        Replace(Editor, from, length, {});
    const auto* earliest = static_cast<TInsertUndo*>(buffer.At(first));
    Editor->SetCaret(earliest->X, earliest->Y);
}

void TInsertUndo::Redo(TUndoBuffer&) {
    Replace(Editor, Offset, 0, Text);
}

void TOverwriteUndo::Undo(TUndoBuffer& buffer) {
    const int last = buffer.Index();
    const int first = buffer.CollectRun(Kind());
    for (int i = last; i >= first; --i) {
        const auto* r = static_cast<TOverwriteUndo*>(buffer.At(i));
        Replace(Editor, r->Offset, Length(r->NewText), r->OldText);
    }
    const auto* earliest = static_cast<TOverwriteUndo*>(buffer.At(first));
    Editor->SetCaret(earliest->X, earliest->Y);
}

void TOverwriteUndo::Redo(TUndoBuffer&) {
    Replace(Editor, Offset, Length(OldText), NewText);
}

namespace {
// Puts the texts of a run of deletions back, latest first; deletions that stood side by side go back
// in one piece.
void PutBackDeleted(TUndoBuffer& buffer, int first, int last) {
    TTextPos at = 0;
    TCompactString text;
    bool pending = false;
    for (int i = last; i >= first; --i) {
        const auto* r = static_cast<TInsertUndo*>(buffer.At(i));
        if (pending && r->Offset == at) { // forward deletions at one place: the earlier text goes first
            text.insert(0, r->Text);
            continue;
        }
        if (pending && r->Offset == at + Length(text)) { // backspaces
            text += r->Text.View();
            continue;
        }
        if (pending)
            Replace(buffer.Editor(), at, 0, text);
        at = r->Offset;
        text = r->Text;
        pending = true;
    }
    if (pending)
        Replace(buffer.Editor(), at, 0, text);
}
} // namespace

void TDeleteUndo::Undo(TUndoBuffer& buffer) {
    const int last = buffer.Index();
    const int first = buffer.CollectRun(Kind());
    PutBackDeleted(buffer, first, last);
    const TCellPos c = Editor->OffsetToCaret(static_cast<TDeleteUndo*>(buffer.At(first))->Offset);
    Editor->SetCaret(c.Col, c.Row);
}

// Offset of a deletion is where the deleted text started (for Backspace: the caret it left).
void TDeleteUndo::Redo(TUndoBuffer&) {
    Replace(Editor, Offset, Length(Text), {});
}

void TBackspaceUndo::Undo(TUndoBuffer& buffer) {
    const int last = buffer.Index();
    const int first = buffer.CollectRun(Kind());
    PutBackDeleted(buffer, first, last);
    const auto* earliest = static_cast<TBackspaceUndo*>(buffer.At(first));
    const TCellPos c = Editor->OffsetToCaret(earliest->Offset + Length(earliest->Text));
    Editor->SetCaret(c.Col, c.Row);
}

void TTrimPadUndo::Undo(TUndoBuffer&) {
    Replace(Editor, Offset, 0, Text);
    Editor->ReclaimPadding(Offset, static_cast<int>(Text.size()));
}

void TReplaceUndo::Undo(TUndoBuffer&) {
    Replace(Editor, Start - 1, Length(NewText), OldText);
    Editor->SetCaret(X, Y);
}

void TReplaceUndo::Redo(TUndoBuffer&) {
    Replace(Editor, Start - 1, Length(OldText), NewText);
}

void TDeleteSelectedUndo::Undo(TUndoBuffer& buffer) {
    const int last = buffer.Index();
    const int first = buffer.CollectRun(Kind());
    for (int i = last; i >= first; --i) {
        const auto* r = static_cast<TDeleteSelectedUndo*>(buffer.At(i));
        Replace(Editor, r->SelOffset, 0, r->Text);
    }
    const auto* earliest = static_cast<TDeleteSelectedUndo*>(buffer.At(first));
    Editor->SetSelection(SelStart, SelEnd, !earliest->Text.empty());
    Editor->SetCaret(earliest->X, earliest->Y);
}

void TDeleteSelectedUndo::Redo(TUndoBuffer&) {
    Replace(Editor, SelOffset, Length(Text), {});
}

void TSelectUndo::Undo(TUndoBuffer&) {
    Editor->SetSelection(SelStart, SelEnd, !(SelStart == SelEnd));
    Editor->SetCaret(X, Y);
}

void TIndentUndo::Undo(TUndoBuffer&) {
    const auto amount = static_cast<std::size_t>(std::max(Amount, 0));
    Editor->BeginUpdate();
    Editor->Lines().EditLines(FirstLine, LastLine, [amount](int, TCompactString& t) {
        const std::size_t n = std::min(t.size(), amount);
        if (n == 0)
            return false;
        t.erase(0, n);
        return true;
    });
    Editor->EndUpdate();
}

void TIndentUndo::Redo(TUndoBuffer&) {
    const auto amount = static_cast<std::size_t>(std::max(Amount, 0));
    Editor->BeginUpdate();
    Editor->Lines().EditLines(FirstLine, LastLine, [this, amount](int, TCompactString& t) {
        if (amount == 0)
            return false;
        t.insert(0, amount, Fill);
        return true;
    });
    Editor->EndUpdate();
}

// A run of unindent records (one per line of a block) puts the blanks back in one pass over the
// lines, with one lines-changed notification: each line gets back what its records took, in the
// order they took it.
void TUnindentUndo::Undo(TUndoBuffer& buffer) {
    TAdvLines& lines = Editor->Lines();
    const int last = buffer.Index();
    const int first = buffer.CollectRun(Kind());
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
    std::vector<TCompactString> blanks(static_cast<std::size_t>(hi - lo + 1));
    for (int i = first; i <= last; ++i) {
        const auto* r = static_cast<TUnindentUndo*>(buffer.At(i));
        if (r->Line >= lo && r->Line <= hi && r->Count > 0)
            blanks[static_cast<std::size_t>(r->Line - lo)].append(static_cast<std::size_t>(r->Count),
                                                                  r->Fill);
    }
    lines.EditLines(lo, hi, [&](int i, TCompactString& t) {
        const TCompactString& b = blanks[static_cast<std::size_t>(i - lo)];
        if (b.empty())
            return false;
        t.insert(0, b.View());
        return true;
    });
}

void TUnindentUndo::Redo(TUndoBuffer&) {
    if (Count <= 0)
        return;
    const auto n = static_cast<std::size_t>(Count);
    Editor->Lines().EditLines(Line, Line, [n](int, TCompactString& t) {
        t.erase(0, std::min(n, t.size()));
        return true;
    });
}

// ---- TUndoBuffer ----------------------------------------------------------------------------------

TUndo* TUndoBuffer::At(int i) const {
    if (i < 0 || i >= Count())
        return nullptr;
    return records_[static_cast<std::size_t>(i)].get();
}

TUndo* TUndoBuffer::Add(std::unique_ptr<TUndo> record) {
    if (busy_ || !record)
        return nullptr;
    const auto at = static_cast<std::size_t>(index_ + 1);
    if (record->ChangesText() || redoSteps_.empty()) {
        records_.erase(records_.begin() + static_cast<std::ptrdiff_t>(at), records_.end());
        redoSteps_.clear();
    }
    // A caret or selection record made while something can be redone goes in before the undone
    // records, which stay where a redo finds them.
    record->PrevAdded = lastAdded_ && lastAdded_ == Current() ? lastAdded_ : nullptr;
    records_.insert(records_.begin() + static_cast<std::ptrdiff_t>(at), std::move(record));
    index_ = static_cast<int>(at);
    lastAdded_ = records_[at].get();
    editor_->DoStatusChange();
    return records_[at].get();
}

TUndo* TUndoBuffer::Current() const {
    return At(index_);
}

bool TUndoBuffer::SameKind(const TUndo& record) const {
    const TUndo* cur = Current();
    return cur && cur->Kind() == record.Kind();
}

int TUndoBuffer::CollectRun(TUndoKind kind) {
    int i = index_;
    if (editor_->Options.GroupUndo) {
        while (i - 1 >= 0 && records_[static_cast<std::size_t>(i - 1)]->Kind() == kind)
            --i;
    }
    index_ = i;
    return i;
}

namespace {
struct TBusyGuard {
    bool& flag;
    explicit TBusyGuard(bool& f) : flag(f) { flag = true; }
    ~TBusyGuard() { flag = false; }
    TBusyGuard(const TBusyGuard&) = delete;
    TBusyGuard& operator=(const TBusyGuard&) = delete;
};
} // namespace

void TUndoBuffer::Undo() {
    if (busy_ || !Current())
        return;
    lastAdded_ = nullptr;
    const int before = index_;
    const TEditorState state = editor_->SaveState();
    {
        TBusyGuard guard(busy_);
        TUndoKind k = Current()->Kind();
        int n = 0;
        while (TUndo* r = Current()) {
            const TUndoKind rk = r->Kind();
            if (rk != k && rk != TUndoKind::ReLine && n <= 0)
                break;
            if (rk == TUndoKind::BeginCompound) {
                k = TUndoKind::None;
                --n;
            } else if (rk == TUndoKind::EndCompound) {
                ++n;
            }
            const TUndoKind kBefore = k;
            r->Undo(*this);
            --index_;
            // Padding records belong to the step next to them: the undo goes on with that step.
            if (kBefore == TUndoKind::ReLine || kBefore == TUndoKind::TrimPad)
                k = Current() ? Current()->Kind() : TUndoKind::None;
            if (!editor_->Options.GroupUndo)
                break;
        }
    }
    if (index_ < before)
        redoSteps_.push_back({before - index_, state});
    Finish();
}

void TUndoBuffer::Redo() {
    if (busy_ || redoSteps_.empty())
        return;
    const TRedoStep step = redoSteps_.back();
    redoSteps_.pop_back();
    lastAdded_ = nullptr;
    {
        TBusyGuard guard(busy_);
        // The records follow Index in the order they were made; the text is as it was before the
        // first of them.
        for (int k = 0; k < step.Count && index_ + 1 < Count(); ++k) {
            ++index_;
            records_[static_cast<std::size_t>(index_)]->Redo(*this);
        }
        editor_->RestoreState(step.State);
    }
    Finish();
}

void TUndoBuffer::DropRedo() {
    records_.erase(records_.begin() + (index_ + 1), records_.end());
    redoSteps_.clear();
}

void TUndoBuffer::Finish() {
    if (editor_->UpdateLock() == 0) {
        editor_->RecalcMetrics();
        editor_->Invalidate();
        editor_->DoChange();
    }
}

void TUndoBuffer::Clear() {
    records_.clear();
    redoSteps_.clear();
    lastAdded_ = nullptr;
    index_ = -1;
    editor_->DoStatusChange();
}

TUndoBuffer::THistory TUndoBuffer::TakeHistory() {
    THistory history{std::move(records_), std::move(redoSteps_), index_};
    records_.clear();
    redoSteps_.clear();
    lastAdded_ = nullptr;
    index_ = -1;
    editor_->DoStatusChange();
    return history;
}

void TUndoBuffer::GiveHistory(THistory&& history) {
    records_ = std::move(history.Records);
    redoSteps_ = std::move(history.RedoSteps);
    index_ = std::clamp(history.Index, -1, Count() - 1);
    // A new record never merges with one typed before the file was left.
    lastAdded_ = nullptr;
    editor_->DoStatusChange();
}

void TUndoBuffer::DropLast() {
    if (records_.empty())
        return;
    if (lastAdded_ == records_.back().get())
        lastAdded_ = records_.back()->PrevAdded;
    records_.pop_back();
    index_ = std::min(index_, Count() - 1);
}

void TUndoBuffer::BeginGroup(TAdvEditorCore& editor) {
    editor.RaiseGroupDepth();
    editor.UndoBuffer().Add(std::make_unique<TBeginCompoundUndo>(&editor));
}

void TUndoBuffer::EndGroup(TAdvEditorCore& editor) {
    TUndoBuffer& buf = editor.UndoBuffer();
    const TUndo* cur = buf.Current();
    if (!buf.busy_ && cur && cur->Kind() == TUndoKind::BeginCompound && cur == buf.lastAdded_) {
        // Nothing was recorded in the group: its begin record goes again.
        buf.lastAdded_ = cur->PrevAdded;
        buf.records_.erase(buf.records_.begin() + buf.index_);
        --buf.index_;
    } else {
        buf.Add(std::make_unique<TEndCompoundUndo>(&editor));
    }
    editor.LowerGroupDepth();
}

bool TUndoBuffer::CheckConsistency() const {
    bool ok = SCRIVEL_SOFT_CHECK(index_ >= -1 && index_ < Count(), "undo: index within the records");
    ok &= SCRIVEL_SOFT_CHECK(
        std::all_of(records_.begin(), records_.end(), [](const auto& r) { return r != nullptr; }),
        "undo: every record present");
    long long redo = 0;
    bool positive = true;
    for (const TRedoStep& step : redoSteps_) {
        positive = positive && step.Count > 0;
        redo += step.Count;
    }
    ok &= SCRIVEL_SOFT_CHECK(positive, "undo: every redo step takes back records");
    ok &= SCRIVEL_SOFT_CHECK(redo <= static_cast<long long>(Count()) - 1 - index_,
                             "undo: redo steps within the records after the index");
    return ok;
}
