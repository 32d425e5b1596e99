// The display-free code editor: caret, selection, scrolling state, attributes and every command.

#include "editor/core/EditorCore.h"

#include "editor/core/AEFuncs.h"

#include <algorithm>
#include <unordered_map>

// ---- TBasicEditorView -----------------------------------------------------------------------------

void TBasicEditorView::InvalidateRows(int, int) {
    ++RowInvalidations;
}
void TBasicEditorView::InvalidateAll() {
    ++FullInvalidations;
}

void TBasicEditorView::RecalcMetrics(bool, bool) {
    vertPos_ = ClampBarPosition(true, vertPos_);
    horzPos_ = ClampBarPosition(false, horzPos_);
}

void TBasicEditorView::ViewScrolled(bool, int, int) {}

void TBasicEditorView::SetScrollBarPosition(bool vertical, int pos) {
    (vertical ? vertPos_ : horzPos_) = ClampBarPosition(vertical, pos);
}

int TBasicEditorView::ClampBarPosition(bool vertical, int pos) const {
    if (!core_)
        return std::max(pos, 0);
    int total = vertical ? core_->Lines().TotalRows() : core_->Options.RightMargin;
    const int visible = vertical ? core_->VisibleRows() : core_->VisibleCols();
    total = std::max(total, 1);
    const int max = total > visible ? total - 1 : 0;
    const int large = visible - 1;
    if (pos > std::max(0, max - large))
        pos = max - large;
    return std::max(pos, 0);
}

void TBasicEditorView::RunPosted() {
    while (core_ && !Posted.empty()) {
        const int c = Posted.front();
        Posted.pop_front();
        core_->ExecuteCommand(c);
    }
}

// ---- TAdvEditorCore: set-up ---------------------------------------------------------------------

struct TAdvEditorCore::TCommandState {
    int Col = 0;
    int Row = 0;
    bool PlainMove = true;
    bool Early = false;
};

TAdvEditorCore::TAdvEditorCore(IEditorView* view) : view_(nullptr), lines_(this), undo_(this) {
    attrTable_.push_back(DefaultAttr);
    SetView(view);
}

TAdvEditorCore::~TAdvEditorCore() = default;

void TAdvEditorCore::SetView(IEditorView* view) {
    if (view) {
        view_ = view;
        ownView_.reset();
    } else {
        ownView_ = std::make_unique<TBasicEditorView>(this);
        view_ = ownView_.get();
    }
}

void TAdvEditorCore::LowerUpdateLock() {
    if (updateLock_ > 0)
        --updateLock_;
}

void TAdvEditorCore::EnsureLineLength(int n) {
    if (n >= maxLineLength_)
        maxLineLength_ = n + 1;
}

void TAdvEditorCore::TextReset() {
    undo_.Clear();
    DoLinesChanged();
    caretX_ = -1; // an impossible position, so that the move below always notifies
    caretY_ = -1;
    SetCaret(0, 0);
}

// ---- Notifications ----------------------------------------------------------------------------------

void TAdvEditorCore::DoChange() {
    view_->DoChange();
    view_->DoStatusChange();
}
void TAdvEditorCore::DoStatusChange() {
    view_->DoStatusChange();
}
void TAdvEditorCore::DoSelectionChange() {
    view_->DoSelectionChange();
}
void TAdvEditorCore::DoScroll() {
    view_->DoScroll();
}

void TAdvEditorCore::DoLinesChanged() {
    if (selActive_) {
        selActive_ = false;
        DoSelectionChange();
    }
    // The caret never stands below the text: keep it on the last row when lines went away.
    const int lastRow = std::max(0, lines_.TotalRows() - 1);
    if (caretY_ > lastRow && !Options.CaretPastEOF) {
        caretY_ = lastRow;
        view_->CaretMoved();
    }
    RecalcMetrics();
    Invalidate();
}

// ---- Caret ------------------------------------------------------------------------------------------

void TAdvEditorCore::ComputeCaretLine() {
    if (caretY_ >= 0 && caretY_ < lines_.TotalRows()) {
        const TLineCol lc = lines_.RowColToLineCol(caretX_, caretY_);
        caretLine_ = lc.Line;
        caretLineCol_ = lc.Col;
    } else {
        caretLine_ = lines_.Count();
        caretLineCol_ = caretX_;
    }
}

void TAdvEditorCore::SetCaret(int col, int row) {
    if (col == caretX_ && row == caretY_)
        return;
    if (!Options.CaretPastEOF)
        row = std::min(row, lines_.TotalRows() - 1);
    row = std::max(row, 0);
    col = std::max(std::min(col, maxLineLength_), 0);
    if (!Options.CaretPastEOL)
        col = std::min(col, lines_.RowLength(row));
    // Scroll the caret into view.
    if (row < topRow_)
        SetOrigin(leftCol_, row);
    else if (row > std::max(LastVisibleRow(), 0))
        SetOrigin(leftCol_, row - visibleRows_ + 1);
    if (col < leftCol_)
        SetOrigin(col, topRow_);
    else if (col > LastVisibleCol())
        SetOrigin(col - visibleCols_, topRow_);
    const bool changed = col != caretX_ || row != caretY_;
    caretX_ = col;
    caretY_ = row;
    view_->CaretMoved();
    if (changed)
        DoStatusChange();
}

void TAdvEditorCore::MoveCaret(int col, int row) {
    if (col != caretX_ || row != caretY_) {
        // Compare with where the caret would really go, so that a refused move leaves no record.
        int r = Options.CaretPastEOF ? row : std::min(row, lines_.TotalRows() - 1);
        r = std::max(r, 0);
        const int c = std::max(std::min(col, maxLineLength_), 0);
        if (c != caretX_ || r != caretY_)
            undo_.Add(std::make_unique<TCaretUndo>(this, caretX_, caretY_));
    }
    SetCaret(col, row);
    if (updateLock_ == 0)
        DoStatusChange();
}

void TAdvEditorCore::SetInsertMode(bool on) {
    if (insertMode_ == on)
        return;
    insertMode_ = on;
    DoStatusChange();
}

// ---- Scrolling --------------------------------------------------------------------------------------

void TAdvEditorCore::SetVisibleArea(int cols, int rows) {
    visibleCols_ = std::max(cols, 0);
    visibleRows_ = std::max(rows, 0);
}

void TAdvEditorCore::SetOrigin(int col, int row) {
    col = std::max(col, 0);
    row = std::max(row, 0);
    if (col != leftCol_) {
        view_->SetScrollBarPosition(false, col);
        ScrollView(false, col);
    }
    if (row != topRow_) {
        view_->SetScrollBarPosition(true, row);
        ScrollView(true, row);
    }
}

void TAdvEditorCore::ScrollView(bool vertical, int pos) {
    int& target = vertical ? topRow_ : leftCol_;
    const int old = target;
    target = pos;
    if (updateLock_ == 0 && old != pos)
        view_->ViewScrolled(vertical, old, pos);
    DoScroll();
}

// ---- Update lock, metrics, repaint ----------------------------------------------------------------

void TAdvEditorCore::BeginUpdate() {
    ++updateLock_;
}

void TAdvEditorCore::EndUpdate() {
    if (updateLock_ == 0)
        return;
    if (--updateLock_ == 0) {
        RecalcMetrics();
        DoStatusChange();
        view_->InvalidateAll();
    }
}

void TAdvEditorCore::Invalidate() {
    if (updateLock_ == 0)
        view_->InvalidateAll();
}

void TAdvEditorCore::RecalcMetrics(bool fontChanged, bool repaintGutter) {
    view_->RecalcMetrics(fontChanged, repaintGutter);
}

int TAdvEditorCore::RepaintLine(int row) {
    const TRowLine rl = lines_.RowToLine(row);
    if (rl.Line < 0)
        return row;
    const int first = lines_.FirstRow(rl.Line);
    const int last = first + lines_.Paragraph(rl.Line).RowCount - 1;
    const int from = std::max({first, topRow_ - 1, 0});
    const int to = std::min(last, LastVisibleRow() + 1);
    if (updateLock_ == 0 && from <= to)
        view_->InvalidateRows(from, to);
    return to;
}

void TAdvEditorCore::RepaintFrom(int row) {
    const int from = std::max(row - 1, 0);
    const int to = LastVisibleRow() + 1;
    if (updateLock_ == 0 && from <= to)
        view_->InvalidateRows(from, to);
}

void TAdvEditorCore::MarkAllForHighlight() {
    lines_.MarkAllForHighlight();
    Invalidate();
}

// ---- Linear positions -------------------------------------------------------------------------------

TTextPos TAdvEditorCore::CaretToOffset(int col, int row) const {
    if (row < 0)
        return -1;
    if (row >= lines_.TotalRows())
        return lines_.TextLength();
    const TRowLine rl = lines_.RowToLine(row);
    const TParagraph& p = lines_.Paragraph(rl.Line);
    return lines_.LineOffset(rl.Line) + p.RowStart(rl.Piece) + std::clamp(col, 0, p.RowLength(rl.Piece));
}

TCellPos TAdvEditorCore::OffsetToCaret(TTextPos pos) const {
    const int count = lines_.Count();
    if (count == 0)
        return {0, 0};
    pos = std::max<TTextPos>(pos, 0);
    int line = lines_.LineAtOffset(pos);
    if (line < count) {
        const TTextPos col = pos - lines_.LineOffset(line);
        const int len = lines_.LineLength(line);
        if (col <= len)
            return lines_.LineColToRowCol(line, static_cast<int>(col));
        ++line; // inside the line break: the start of the next line
        if (line < count)
            return lines_.LineColToRowCol(line, 0);
    }
    const int lastRow = lines_.TotalRows() - 1;
    return {lines_.RowLength(lastRow), lastRow};
}

void TAdvEditorCore::ReplaceText(TTextPos pos, TTextPos deleteLen, TCompactView insert, bool verbatim) {
    lines_.ReplaceText(pos, deleteLen, insert, verbatim);
}

namespace {
// Text between two linear positions of the whole text.
TCompactString TextBetween(const TAdvLines& lines, TTextPos a, TTextPos b) {
    TCompactString r;
    if (b <= a)
        return r;
    r.reserve(static_cast<std::size_t>(b - a));
    int line = lines.LineAtOffset(a);
    TTextPos pos = lines.LineOffset(line);
    const TCompactView crlf(U"\r\n");
    while (pos < b && line < lines.Count()) {
        const TCompactView t = lines.LineView(line);
        const auto len = static_cast<TTextPos>(t.size());
        const TTextPos segEnd = pos + len + 2;
        const TTextPos from = std::max(a, pos) - pos;
        const TTextPos to = std::min(b, segEnd) - pos;
        if (from < len)
            r.append(
                t.substr(static_cast<std::size_t>(from), static_cast<std::size_t>(std::min(to, len) - from)));
        // The part of the line break in the range: CR LF, CR alone or LF alone.
        const TTextPos brFrom = std::max(from, len), brTo = std::min<TTextPos>(to, len + 2);
        if (brFrom < brTo)
            r.append(
                crlf.substr(static_cast<std::size_t>(brFrom - len), static_cast<std::size_t>(brTo - brFrom)));
        pos = segEnd;
        ++line;
    }
    return r;
}

// Whether every line break of s is a CR LF and s holds no NUL (nothing for NormalizeBreaks to do).
bool IsNormalized(TCompactView s) {
    if (s.find(U'\0') != TCompactView::npos)
        return false;
    const std::size_t n = s.size();
    for (std::size_t p = 0;;) {
        const auto q = s.Visit([&](const auto* base, std::size_t len) {
            return static_cast<std::size_t>(FindLineBreak(base + p, base + len) - base);
        });
        if (q == n)
            return true;
        if (s[q] != U'\r' || q + 1 == n || s[q + 1] != U'\n')
            return false;
        p = q + 2;
    }
}

// Line breaks of any kind (CR LF, LF CR, CR, LF) become CR LF; a NUL ends the text. A text that is
// already so comes back as it is.
TCompactString NormalizeBreaks(TCompactString&& text) {
    if (IsNormalized(text))
        return std::move(text);
    const TCompactView s = text.View().substr(0, text.find(U'\0'));
    TCompactString r;
    r.reserve(s.size() + s.size() / 32 + 16);
    std::size_t p = 0;
    const std::size_t n = s.size();
    while (p < n) {
        const auto q = s.Visit([&](const auto* base, std::size_t len) {
            return static_cast<std::size_t>(FindLineBreak(base + p, base + len) - base);
        });
        r.append(s.substr(p, q - p));
        if (q == n)
            break;
        r += U"\r\n";
        const char32_t other = s[q] == U'\r' ? U'\n' : U'\r';
        p = q + 1;
        if (p < n && s[p] == other)
            ++p;
    }
    return r;
}

// Tabs expanded; the string itself when it has none.
TCompactString WithoutTabs(TCompactString s, int tabWidth) {
    if (s.find(U'\t') == TCompactString::npos)
        return s;
    return ExpandTabs(s, tabWidth);
}
} // namespace

// ---- Attributes -------------------------------------------------------------------------------------

void TAdvEditorCore::PrepareLineAttrs(int line, int row, int rowOffset, int rowLength, int, int,
                                      bool withMarker) {
    const bool exists = line >= 0 && line < lines_.Count();
    attrCount_ = (exists ? lines_.LineLength(line) : 0) + (withMarker ? 1 : 0) + 1;
    MarkSelection(row, rowOffset, rowLength);
    if (!exists)
        return;
    TParagraph& p = lines_.Paragraph(line);
    if (!lines_.NeedsHighlight(p))
        return;
    lines_.MarkHighlighted(p);
    p.Attrs.clear();
    if (!OnHighlight && !OnHighlightIndexes)
        return; // every character keeps the default
    const auto count = static_cast<std::size_t>(attrCount_);
    hookText_.clear();
    p.Text.View().AppendTo(hookText_);
    if (withMarker)
        hookText_.push_back(kEndMarker);
    if (OnHighlightIndexes) {
        p.Attrs.assign(count, 0);
        OnHighlightIndexes(*this, hookText_, p.Attrs, line);
        p.Attrs.resize(count, 0); // the handler keeps the length
    } else {
        attrTable_[0] = DefaultAttr;
        hookAttrs_.assign(count, DefaultAttr);
        OnHighlight(*this, hookText_, hookAttrs_, SelMarks(), line);
        hookAttrs_.resize(count, DefaultAttr);
        // Stored as table indexes; runs of one attribute are looked up once.
        TLineIndexAttrs indexes(count, 0);
        for (std::size_t i = 0; i < count;) {
            const TCharAttr& a = hookAttrs_[i];
            std::size_t end = i + 1;
            while (end < count && hookAttrs_[end] == a)
                ++end;
            const std::uint8_t index = a == DefaultAttr ? 0 : AttrIndex(a);
            std::fill(indexes.begin() + static_cast<std::ptrdiff_t>(i),
                      indexes.begin() + static_cast<std::ptrdiff_t>(end), index);
            i = end;
        }
        // A table that had to start over made the indexes of this line stale too: look them all up
        // again in the new table.
        if (lines_.NeedsHighlight(p)) {
            lines_.MarkHighlighted(p);
            for (std::size_t i = 0; i < count; ++i)
                indexes[i] = hookAttrs_[i] == DefaultAttr ? 0 : AttrIndex(hookAttrs_[i]);
        }
        p.Attrs = std::move(indexes);
    }
    // A line without any colour of its own needs no indexes.
    if (std::all_of(p.Attrs.begin(), p.Attrs.end(), [](std::uint8_t i) { return i == 0; }))
        p.Attrs.release();
}

std::uint8_t TAdvEditorCore::AttrIndex(const TCharAttr& attr) {
    attrTable_[0] = DefaultAttr;
    for (std::size_t i = 0; i < attrTable_.size(); ++i)
        if (attrTable_[i] == attr)
            return static_cast<std::uint8_t>(i);
    if (attrTable_.size() >= 256) {
        // The table is full: it starts over and every line's indexes are recomputed when drawn.
        attrTable_.resize(1);
        lines_.MarkAllForHighlight();
        Invalidate();
    }
    attrTable_.push_back(attr);
    return static_cast<std::uint8_t>(attrTable_.size() - 1);
}

TCharAttr TAdvEditorCore::AttrAt(std::uint8_t index) const {
    if (index == 0 || index >= attrTable_.size())
        return DefaultAttr;
    return attrTable_[index];
}

TCharAttr TAdvEditorCore::CharAttr(int line, int col) const {
    if (line < 0 || line >= lines_.Count() || col < 0)
        return DefaultAttr;
    const TLineIndexAttrs& a = lines_.Paragraph(line).Attrs;
    return static_cast<std::size_t>(col) < a.size() ? AttrAt(a[static_cast<std::size_t>(col)]) : DefaultAttr;
}

const TSelAttrs& TAdvEditorCore::SelMarks() const {
    if (!selMarksValid_) {
        selMarks_.assign(static_cast<std::size_t>(std::max(attrCount_, 0)), 0);
        if (selMarkFrom_ <= selMarkTo_)
            std::fill(selMarks_.begin() + selMarkFrom_, selMarks_.begin() + selMarkTo_ + 1, 1);
        selMarksValid_ = true;
    }
    return selMarks_;
}

void TAdvEditorCore::MarkSelection(int row, int rowOffset, int rowLength) {
    selMarkFrom_ = 0;
    selMarkTo_ = -1;
    selMarksValid_ = false;
    if (!selActive_)
        return;
    auto mark = [&](int from, int to) {
        if (from < 0 || to < from || from >= attrCount_ || to >= attrCount_)
            return;
        selMarkFrom_ = from;
        selMarkTo_ = to;
    };
    const int o = rowOffset, n = rowLength;
    if (selStart_.Row == row && selEnd_.Row == row)
        mark(o + selStart_.Col, o + std::min(n - 1, selEnd_.Col - 1));
    else if (row == selStart_.Row && selEnd_.Row > row)
        mark(o + selStart_.Col, o + n - 1);
    else if (row > selStart_.Row && row < selEnd_.Row)
        mark(o, o + n - 1);
    else if (row == selEnd_.Row && selStart_.Row < row)
        mark(o, o + std::min(n - 1, selEnd_.Col - 1));
}

// ---- Selection --------------------------------------------------------------------------------------

void TAdvEditorCore::SetSelActive(bool on) {
    if (selActive_ == on)
        return;
    selActive_ = on;
    DoSelectionChange();
}

void TAdvEditorCore::SetSelection(TCellPos start, TCellPos end, bool active) {
    if (CellBefore(end, start))
        std::swap(start, end);
    selStart_ = start;
    selEnd_ = end;
    anchor_ = start;
    prevSelStart_ = start;
    prevSelEnd_ = end;
    SetSelActive(active);
    Invalidate();
}

void TAdvEditorCore::ExtendSelection(int col, int row) {
    const TCellPos p{std::max(col, 0), std::max(row, 0)};
    if (!selActive_) {
        anchor_ = selStart_ = selEnd_ = p;
        prevSelStart_ = prevSelEnd_ = p;
        SetSelActive(true);
    } else {
        undo_.Add(std::make_unique<TSelectUndo>(this, caretX_, caretY_, selStart_, selEnd_));
        prevSelStart_ = selStart_;
        prevSelEnd_ = selEnd_;
        if (CellBefore(p, anchor_) || p == anchor_) {
            selStart_ = p;
            selEnd_ = anchor_;
        } else {
            selStart_ = anchor_;
            selEnd_ = p;
        }
        SetSelActive(true);
        if (groupDepth_ == 0) {
            if (!(prevSelStart_ == selStart_) && updateLock_ == 0)
                view_->InvalidateRows(std::min(prevSelStart_.Row, selStart_.Row),
                                      std::max(prevSelStart_.Row, selStart_.Row));
            if (!(prevSelEnd_ == selEnd_) && updateLock_ == 0)
                view_->InvalidateRows(std::min(prevSelEnd_.Row, selEnd_.Row),
                                      std::max(prevSelEnd_.Row, selEnd_.Row));
            DoSelectionChange();
        }
    }
    prevSelStart_.Row = std::min(prevSelStart_.Row, selStart_.Row);
    prevSelEnd_.Row = std::max(prevSelEnd_.Row, selEnd_.Row);
}

void TAdvEditorCore::ClearSelection() {
    if (!selActive_)
        return;
    SetSelActive(false);
    undo_.Add(std::make_unique<TUnselectUndo>(this, caretX_, caretY_, selStart_, selEnd_));
    if (updateLock_ == 0)
        view_->InvalidateRows(std::min(prevSelStart_.Row, selStart_.Row),
                              std::max(prevSelEnd_.Row, selEnd_.Row));
}

TCompactString TAdvEditorCore::GetSelText() {
    if (!selActive_)
        return {};
    const int rows = lines_.TotalRows();
    if (selStart_.Row < 0 || selStart_.Row >= rows || selEnd_.Row < 0 || selEnd_.Row >= rows) {
        view_->Beep();
        return {};
    }
    const TTextPos a = CaretToOffset(selStart_.Col, selStart_.Row);
    const TTextPos b = CaretToOffset(selEnd_.Col, selEnd_.Row);
    return TextBetween(lines_, a, b);
}

void TAdvEditorCore::DeleteSelection() {
    TCompactString s = GetSelText();
    SetSelActive(false);
    if (s.empty())
        return;
    view_->HideCaret();
    const TTextPos p = CaretToOffset(selStart_.Col, selStart_.Row);
    const auto length = static_cast<TTextPos>(s.size());
    undo_.Add(
        std::make_unique<TDeleteSelectedUndo>(this, caretX_, caretY_, std::move(s), selStart_, selEnd_, p));
    ReplaceText(p, length, {});
    const TCellPos c = OffsetToCaret(p);
    SetCaret(c.Col, c.Row);
    DoChange();
    RecalcMetrics();
    Invalidate();
    view_->ShowCaret();
}

void TAdvEditorCore::ReplaceSelection(TCompactView text) {
    BeginUpdate();
    TUndoBuffer::BeginGroup(*this);
    const TTextPos start = CaretToOffset(selStart_.Col, selStart_.Row);
    DeleteSelection();
    if (!text.empty()) {
        InsertAtCaret(text);
        SelectRange(start, static_cast<TTextPos>(NormalizeBreaks(TCompactString(text)).size()));
    }
    TUndoBuffer::EndGroup(*this);
    EndUpdate();
}

void TAdvEditorCore::SelectRange(TTextPos pos, TTextPos length) {
    SetSelActive(true);
    selStart_ = OffsetToCaret(pos);
    anchor_ = selStart_;
    SetCaret(selStart_.Col, selStart_.Row);
    if (selStart_.Row < topRow_ || selStart_.Row > LastVisibleRow())
        SetOrigin(leftCol_, std::max(0, caretY_ - visibleRows_ / 2));
    SetSelActive(length > 0);
    selEnd_ = OffsetToCaret(pos + std::max<TTextPos>(length, 0));
    prevSelStart_.Row = selStart_.Row;
    prevSelEnd_.Row = selEnd_.Row;
    SetCaret(selEnd_.Col, selEnd_.Row);
    Invalidate();
}

// ---- Editing ----------------------------------------------------------------------------------------

void TAdvEditorCore::PadToCaret() {
    RaiseUpdateLock();
    int rows = lines_.TotalRows();
    int l = rows > 0 ? lines_.RowLength(rows - 1) : caretX_;
    while (caretY_ > lines_.TotalRows() - 1) {
        rows = lines_.TotalRows();
        if (rows >= 1)
            undo_.Add(std::make_unique<TReLineUndo>(this, l, rows - 1, U"\r\n"));
        lines_.Add({});
        l = 0;
    }
    const int len = lines_.RowLength(caretY_);
    if (len < caretX_) {
        const TCompactString pad = Spaces(caretX_ - len);
        const TLineCol target = lines_.RowColToLineCol(caretX_, caretY_);
        undo_.Add(std::make_unique<TReLineUndo>(this, len, caretY_, pad));
        const TLineCol rowEnd = lines_.RowColToLineCol(len, caretY_);
        lines_.EditLineLocked(rowEnd.Line, rowEnd.Col, 0, pad);
        // Re-wrapping may cut the padded row before the caret (a column beyond the wrap column, or
        // a row that is not its line's last): the caret goes to the same place in the line, so that
        // it stands within its row for the edit that follows.
        if (lines_.RowLength(caretY_) < caretX_) {
            const TCellPos c = lines_.LineColToRowCol(target.Line, target.Col);
            SetCaret(c.Col, c.Row);
        }
    }
    LowerUpdateLock();
    RecalcMetrics();
    view_->SetScrollBarPosition(true, topRow_);
}

void TAdvEditorCore::InsertText(TCompactView text) {
    InsertText(TCompactString(text));
}

void TAdvEditorCore::InsertText(TCompactString&& text) {
    BeginUpdate();
    TCompactString s = WithoutTabs(NormalizeBreaks(std::move(text)), Options.TabWidth);
    DeleteSelection();
    InsertNormalized(std::move(s));
    EndUpdate();
    view_->SetScrollBarPosition(true, topRow_);
}

void TAdvEditorCore::InsertAtCaret(TCompactView text) {
    // The text goes in as the whole text would hold it, so that its undo record matches exactly.
    InsertNormalized(WithoutTabs(NormalizeBreaks(TCompactString(text)), Options.TabWidth));
}

void TAdvEditorCore::InsertNormalized(TCompactString s) {
    view_->HideCaret();
    BeginUpdate();
    PadToCaret();
    const TTextPos p = CaretToOffset(caretX_, caretY_);
    const auto length = static_cast<TTextPos>(s.size());
    // The record takes its position from the text before the insertion.
    auto record = std::make_unique<TInsertUndo>(this, caretX_, caretY_, std::move(s));
    ReplaceText(p, 0, record->Text, true);
    undo_.Add(std::move(record));
    const TCellPos c = OffsetToCaret(p + length);
    SetCaret(c.Col, c.Row);
    DoChange();
    EndUpdate();
    view_->ShowCaret();
}

int TAdvEditorCore::NextTabStop(int col) const {
    const int t = Options.TabWidth;
    if (t <= 0)
        return col;
    if (col < t)
        return t;
    if (col % t == 0)
        return col + t;
    return (col / t + 1) * t;
}

int TAdvEditorCore::SmartTabStop(int col, int row, TTabStopMode mode) {
    const int span = 2 * visibleRows_;
    if (mode == TTabStopMode::FirstNonBlank) {
        // The first column at or after col that is not a space of the reference line: the line of
        // the row, or the nearest non-empty line above it.
        if (col >= maxLineLength_)
            return NextTabStop(col);
        if (col < 0)
            return col;
        const TRowLine rl = lines_.RowToLine(row);
        int line = rl.Line >= 0 ? rl.Line : lines_.Count() - 1;
        for (int n = 0; line >= 0 && n < span + 1; --line, ++n) {
            const TCompactView t = lines_.LineView(line);
            if (t.empty())
                continue;
            const std::size_t j = t.find_first_not_of(U' ', static_cast<std::size_t>(col));
            return j == TCompactView::npos ? std::max(col, static_cast<int>(t.size())) : static_cast<int>(j);
        }
        return col;
    }
    // Tab mode. The marks cover the columns of the rows scanned (and one more): beyond them no column
    // can be a word start after blanks.
    std::vector<std::uint8_t>& stops = tabStops_;
    stops.assign(2, 0);
    auto mark = [&](int i) {
        if (i < 0 || i >= maxLineLength_)
            return;
        if (static_cast<std::size_t>(i) + 2 > stops.size())
            stops.resize(static_cast<std::size_t>(i) + 2, 0);
        stops[static_cast<std::size_t>(i)] = 1;
    };
    auto marked = [&](int i) {
        return i >= 0 && static_cast<std::size_t>(i) < stops.size() &&
               stops[static_cast<std::size_t>(i)] != 0;
    };
    if (Options.SmartTabs) {
        int p = 1;
        for (int r = row - 1, n = 0; r >= 0 && n < span; --r, ++n) {
            const TCompactView rt = lines_.RowView(r);
            const std::size_t last = rt.find_last_not_of(U' ');
            const TCompactView t = rt.substr(0, last == TCompactView::npos ? 0 : last + 1);
            const int len = static_cast<int>(t.size());
            if (len > 0)
                mark(len - 1);
            bool found = false;
            for (; p <= len; ++p) {
                if (t[static_cast<std::size_t>(p - 1)] == U' ') {
                    mark(p - 1);
                    if (p >= col)
                        found = true;
                }
            }
            if (found || p >= maxLineLength_ / 4)
                break;
        }
    }
    const int end = static_cast<int>(stops.size());
    for (int i = std::max(col + 1, 1); i < end; ++i)
        if (!marked(i) && marked(i - 1))
            return i;
    return NextTabStop(col);
}

int TAdvEditorCore::SmartBackspaceColumn(int col, int row) {
    const TCompactView rt = lines_.RowView(row);
    const std::size_t lastChar = rt.find_last_not_of(U' ');
    const TCompactView t = rt.substr(0, lastChar == TCompactView::npos ? 0 : lastChar + 1);
    const int len = static_cast<int>(t.size());
    const bool allSpaces = LeadingSpaces(t) >= std::min(col, len);
    if (!allSpaces || (col < len && t[static_cast<std::size_t>(col)] == U' '))
        return col - 1;
    // Marks: column 0 and the first non-blank column of each row above, within the blanks left of
    // the row below it.
    std::vector<std::uint8_t>& stops = tabStops_;
    stops.assign(static_cast<std::size_t>(std::max(col, 0)) + 1, 0);
    stops[0] = 1;
    int limit = col - 1;
    for (int r = row - 1, n = 0; r >= 0 && n < 2 * visibleRows_; --r, ++n) {
        const TCompactView head = lines_.RowView(r).substr(0, static_cast<std::size_t>(std::max(limit, 0)));
        const std::size_t j = head.find_first_not_of(U' ');
        if (j != TCompactView::npos) {
            if (j < stops.size())
                stops[j] = 1;
            limit = static_cast<int>(j) + 1;
        }
        if (limit <= 1)
            break;
    }
    for (int i = std::min(col, static_cast<int>(stops.size()) - 1); i > 0; --i)
        if (stops[static_cast<std::size_t>(i)])
            return i;
    return 0;
}

// ---- Undo -------------------------------------------------------------------------------------------

void TAdvEditorCore::Undo() {
    undo_.Undo();
    KeepCaretInText();
}

void TAdvEditorCore::Redo() {
    undo_.Redo();
    KeepCaretInText();
}

void TAdvEditorCore::KeepCaretInText() {
    // An undo inside a group that is still open (a macro that undoes while it replays) can take back
    // lines under a caret that a record of the group placed there.
    const int lastRow = std::max(lines_.TotalRows() - 1, 0);
    if (Options.CaretPastEOF || caretY_ <= lastRow)
        return;
    caretY_ = lastRow;
    if (!Options.CaretPastEOL)
        caretX_ = std::min(caretX_, lines_.RowLength(lastRow));
    view_->CaretMoved();
    DoStatusChange();
}

TEditorState TAdvEditorCore::SaveState() const {
    return {{caretX_, caretY_}, selActive_, selStart_, selEnd_, anchor_};
}

void TAdvEditorCore::RestoreState(const TEditorState& state) {
    selStart_ = state.SelStart;
    selEnd_ = state.SelEnd;
    anchor_ = state.Anchor;
    prevSelStart_ = state.SelStart;
    prevSelEnd_ = state.SelEnd;
    SetSelActive(state.SelActive);
    SetCaret(state.Caret.Col, state.Caret.Row);
    // The caret goes back exactly where it stood, also where placing it now would be refused (an
    // undo that changed the text under it left it past a row's end, say).
    const TCellPos c = state.Caret;
    const bool rowExists = c.Row >= 0 && (c.Row < lines_.TotalRows() || Options.CaretPastEOF);
    if (rowExists && c.Col >= 0 && !(c == Caret())) {
        caretX_ = c.Col;
        caretY_ = c.Row;
        view_->CaretMoved();
        DoStatusChange();
    }
    Invalidate();
}

// ---- Command executor -------------------------------------------------------------------------------

bool TAdvEditorCore::IsTypable(char32_t ch) {
    // Control characters are not typed; neither are surrogates (a keyboard that sends half a pair
    // has sent nothing yet), which also keeps raw-byte code points out of typed text.
    return ch >= 32 && ch <= 0x10FFFF && !(ch >= 0xD800 && ch <= 0xDFFF);
}

void TAdvEditorCore::ExecuteCommand(int command) {
    Execute(command, command >= 0 && command <= ecLastChar ? static_cast<char32_t>(command) : 0);
}

void TAdvEditorCore::TypeChar(char32_t ch) {
    if (ch <= static_cast<char32_t>(ecLastChar))
        Execute(static_cast<int>(ch), ch);
    else
        Execute(ecChar, ch);
}

void TAdvEditorCore::Execute(int command, char32_t ch) {
    view_->HideCaret();
    struct ShowGuard {
        IEditorView* v;
        ~ShowGuard() { v->ShowCaret(); }
    } guard{view_};
    if (recording_ && groupDepth_ == 0 && command != ecRecordMacro && command != ecBeginGroup) {
        auto unit = [this](std::uint32_t v) {
            recorded_ += static_cast<char>(v & 0xFF);
            recorded_ += static_cast<char>((v >> 8) & 0xFF);
        };
        unit(static_cast<std::uint32_t>(command));
        if (command == ecChar) {
            unit(ch & 0xFFFF);
            unit(ch >> 16);
        }
    }
    TCommandState st;
    st.Col = caretX_;
    st.Row = caretY_;
    RunCommand(command, ch, st);
    if (st.Early)
        return;
    if (st.PlainMove)
        MoveCaret(st.Col, st.Row);
    else
        SetCaret(st.Col, st.Row);
}

void TAdvEditorCore::RunSequence(std::initializer_list<int> commands) {
    for (int c : commands)
        ExecuteCommand(c);
}

void TAdvEditorCore::RunCommand(int c, char32_t ch, TCommandState& st) {
    if ((c >= 0 && c <= ecLastChar) || c == ecChar) {
        CmdChar(ch, st);
        return;
    }
    switch (c) {
    case ecLeft:
    case ecRight:
    case ecUp:
    case ecDown:
    case ecSelLeft:
    case ecSelRight:
    case ecSelUp:
    case ecSelDown:
    case ecPageTop:
    case ecPageBottom:
    case ecPageUp:
    case ecPageDown:
    case ecSelPageUp:
    case ecSelPageDown:
    case ecLineStart:
    case ecLineEnd:
    case ecSelLineStart:
    case ecSelLineEnd:
    case ecEditorTop:
    case ecEditorBottom:
    case ecSelEditorTop:
    case ecSelEditorBottom:
        CmdMove(c, st);
        break;
    case ecWordLeft:
    case ecSelWordLeft:
        CmdWordLeft(c == ecSelWordLeft, st);
        break;
    case ecWordRight:
    case ecSelWordRight:
        CmdWordRight(c == ecSelWordRight, st);
        break;
    case ecSelectWord:
        if (!selActive_ && st.Row >= 0 && st.Row < lines_.TotalRows()) {
            const TCompactString t = lines_.GetRow(st.Row) + U" ";
            const TWordBounds wb = WordBounds(t, st.Col + 1);
            if (!wb.Word.empty()) {
                ExtendSelection(wb.Start - 1, st.Row);
                ExtendSelection(wb.End - 1, st.Row);
                st.Col = wb.End - 1;
                st.PlainMove = false;
            }
        }
        break;
    case ecSelectAll:
        RunSequence({ecBeginGroup, ecBeginUpdate, ecEditorTop, ecSelEditorBottom, ecEndUpdate, ecEndGroup});
        DoSelectionChange();
        st.Early = true;
        break;
    case ecScrollUp:
    case ecScrollDown:
    case ecScrollPageUp:
    case ecScrollPageDown:
        CmdScroll(c, st);
        break;
    case ecLineBreak:
        CmdLineBreak(st);
        break;
    case ecBackspace:
        CmdBackspace(st);
        break;
    case ecDeleteChar:
        CmdDeleteChar(st);
        break;
    case ecToggleMode:
        insertMode_ = !insertMode_;
        DoStatusChange();
        break;
    case ecTab:
        CmdTab(st);
        break;
    case ecBackTab:
        if (selActive_)
            view_->PostCommand(ecBlockUnindent);
        else
            st.Col = NextTabStop(st.Col);
        break;
    case ecBlockIndent:
    case ecBlockUnindent:
        CmdBlockIndent(c == ecBlockIndent, st);
        break;
    case ecDeleteSelection:
        if (selActive_) {
            DeleteSelection();
            st.Early = true;
        }
        break;
    case ecCopy: {
        const TCompactString s = GetSelText();
        if (!s.empty())
            view_->SetClipboardText(s);
        break;
    }
    case ecCut: {
        const TCompactString s = GetSelText();
        if (!s.empty()) {
            view_->SetClipboardText(s);
            DeleteSelection();
            st.Early = true;
        }
        break;
    }
    case ecPaste:
        InsertText(view_->ClipboardText());
        st.Early = true;
        break;
    case ecDeleteLine:
        if (caretY_ >= 0 && caretY_ < lines_.TotalRows()) {
            // Only the last row of a line takes the line break with it.
            const TRowLine rl = lines_.RowToLine(caretY_);
            const bool lastRowOfLine = rl.Piece == lines_.Paragraph(rl.Line).RowCount - 1;
            RunSequence({ecBeginGroup, ecBeginUpdate, ecLineStart, ecSelLineEnd, ecDeleteSelection});
            if (lastRowOfLine)
                ExecuteCommand(ecDeleteChar);
            RunSequence({ecEndUpdate, ecEndGroup});
        }
        st.Early = true;
        break;
    case ecDeleteWord:
    case ecDeleteWordLeft: {
        // On an empty row the word commands delete one character like Delete and Backspace.
        const bool right = c == ecDeleteWord;
        if (lines_.RowLength(caretY_) > 0)
            RunSequence({ecBeginGroup, ecBeginUpdate, right ? ecSelWordRight : ecSelWordLeft,
                         ecDeleteSelection, ecEndUpdate, ecEndGroup});
        else
            ExecuteCommand(right ? ecDeleteChar : ecBackspace);
        st.Early = true;
        break;
    }
    case ecUpperCase:
    case ecLowerCase:
    case ecToggleCase:
        CmdCase(c);
        st.Early = true;
        break;
    case ecUndo:
        Undo();
        st.Early = true;
        break;
    case ecRedo:
        Redo();
        st.Early = true;
        break;
    case ecBeginGroup:
        TUndoBuffer::BeginGroup(*this);
        break;
    case ecEndGroup:
        TUndoBuffer::EndGroup(*this);
        break;
    case ecBeginUpdate:
        BeginUpdate();
        break;
    case ecEndUpdate:
        EndUpdate();
        break;
    case ecCompleteIdentifier:
    case ecCompleteTemplate:
        // A completion places the caret itself (a template puts it inside the inserted lines).
        st.Early = true;
        view_->CompletionShow(c == ecCompleteIdentifier ? 0 : 1);
        break;
    case ecRecordMacro:
        if (!recording_) {
            recorded_.clear();
            recording_ = true;
        } else {
            recording_ = false;
            macro_ = recorded_;
        }
        DoStatusChange();
        break;
    case ecPlayMacro: {
        st.Early = true;
        // A macro that contains its own replay would never end: replays do not nest.
        if (playing_)
            break;
        const std::string macro = macro_;
        playing_ = true;
        BeginUpdate();
        TUndoBuffer::BeginGroup(*this);
        try {
            std::size_t i = 0;
            auto unit = [&]() -> std::uint32_t {
                if (i + 1 >= macro.size()) {
                    i = macro.size();
                    return 0;
                }
                const std::uint32_t v =
                    static_cast<unsigned char>(macro[i]) |
                    (static_cast<unsigned>(static_cast<unsigned char>(macro[i + 1])) << 8);
                i += 2;
                return v;
            };
            while (i + 1 < macro.size()) {
                const auto command = static_cast<int>(unit());
                if (command == ecChar) {
                    const std::uint32_t low = unit();
                    TypeChar(static_cast<char32_t>(low | (unit() << 16)));
                } else {
                    ExecuteCommand(command);
                }
            }
        } catch (...) {
            TUndoBuffer::EndGroup(*this);
            EndUpdate();
            playing_ = false;
            throw;
        }
        TUndoBuffer::EndGroup(*this);
        EndUpdate();
        playing_ = false;
        KeepCaretInText();
        break;
    }
    default:
        if (c >= ecToggleBookmark0 && c <= ecToggleBookmark9) {
            TBookmark& b = bookmarks_[static_cast<std::size_t>(c - ecToggleBookmark0)];
            if (!b.IsSet || b.Row != caretY_)
                b = {caretX_, caretY_, true};
            else
                b.IsSet = false;
            view_->RepaintGutter();
        } else if (c >= ecGotoBookmark0 && c <= ecGotoBookmark9) {
            const TBookmark& b = bookmarks_[static_cast<std::size_t>(c - ecGotoBookmark0)];
            if (b.IsSet) {
                int top = topRow_, left = leftCol_;
                if (b.Row < topRow_ || b.Row > LastVisibleRow())
                    top = b.Row - visibleRows_ / 2;
                if (b.Col < leftCol_ || b.Col > LastVisibleCol())
                    left = b.Col - visibleCols_ / 2;
                SetOrigin(left, top);
                st.Col = b.Col;
                st.Row = b.Row;
            }
        }
        break;
    }
}

void TAdvEditorCore::RunNested(int command) {
    TCommandState st;
    st.Col = caretX_;
    st.Row = caretY_;
    RunCommand(command, 0, st);
    if (st.Early)
        return;
    if (st.PlainMove)
        MoveCaret(st.Col, st.Row);
    else
        SetCaret(st.Col, st.Row);
}

// ---- Movement ---------------------------------------------------------------------------------------

void TAdvEditorCore::CmdMove(int c, TCommandState& st) {
    const bool sel = c == ecSelLeft || c == ecSelRight || c == ecSelUp || c == ecSelDown ||
                     c == ecSelPageUp || c == ecSelPageDown || c == ecSelLineStart || c == ecSelLineEnd ||
                     c == ecSelEditorTop || c == ecSelEditorBottom;
    const int rows = lines_.TotalRows();
    if ((c == ecUp || c == ecSelUp) && st.Row <= 0)
        return;
    if ((c == ecDown || c == ecSelDown) && st.Row >= rows - 1)
        return;
    const bool page = c == ecPageUp || c == ecPageDown || c == ecSelPageUp || c == ecSelPageDown;
    if (sel && page) {
        BeginUpdate();
        ExtendSelection(caretX_, caretY_);
    } else if (sel && !selActive_) {
        ExtendSelection(caretX_, caretY_);
    }
    switch (c) {
    case ecLeft:
    case ecSelLeft:
        st.Col -= 1;
        break;
    case ecRight:
    case ecSelRight:
        st.Col += 1;
        break;
    case ecUp:
    case ecSelUp:
        st.Row -= 1;
        break;
    case ecDown:
    case ecSelDown:
        st.Row += 1;
        break;
    case ecPageTop:
        st.Row = topRow_;
        break;
    case ecPageBottom:
        st.Row = topRow_ + visibleRows_ - 1;
        break;
    case ecPageUp:
    case ecSelPageUp:
    case ecPageDown:
    case ecSelPageDown: {
        const bool up = c == ecPageUp || c == ecSelPageUp;
        st.Row += up ? -visibleRows_ : visibleRows_;
        st.Row = std::max(std::min(st.Row, rows - 1), 0);
        break;
    }
    case ecLineStart:
    case ecSelLineStart:
        st.Col = 0;
        break;
    case ecLineEnd:
    case ecSelLineEnd:
        st.Col = lines_.RowLength(st.Row);
        break;
    case ecEditorTop:
    case ecSelEditorTop:
        st.Col = 0;
        st.Row = 0;
        SetOrigin(0, 0);
        break;
    case ecEditorBottom:
    case ecSelEditorBottom:
        if (rows > 0) {
            st.Row = rows - 1;
            st.Col = lines_.RowLength(st.Row);
            SetOrigin(std::max(0, st.Col - visibleCols_), std::max(0, st.Row - visibleRows_ + 1));
        }
        break;
    default:
        break;
    }
    if (sel) {
        ExtendSelection(st.Col, st.Row);
        st.PlainMove = false;
        if (page)
            EndUpdate();
    } else {
        ClearSelection();
    }
}

void TAdvEditorCore::CmdWordLeft(bool sel, TCommandState& st) {
    if (lines_.TotalRows() == 0 || st.Row < 0 || st.Row >= lines_.TotalRows())
        return;
    const TCompactView t = lines_.RowView(st.Row);
    const int col = std::min(st.Col, static_cast<int>(t.size()));
    if (col == 0) {
        if (st.Row > 0) {
            st.Row -= 1;
            st.Col = lines_.RowLength(st.Row);
        }
        return;
    }
    if (sel && !selActive_)
        ExtendSelection(caretX_, caretY_);
    int i = col - 1;
    while (i >= 0 && IsDelimiter(t[static_cast<std::size_t>(i)]))
        --i;
    bool word = false;
    while (i >= 0 && !IsDelimiter(t[static_cast<std::size_t>(i)])) {
        --i;
        word = true;
    }
    if (i >= 0 && word) {
        st.Col = i + 1;
    } else {
        st.Col = col;
        if (st.Col == caretX_)
            st.Col = 0;
    }
    if (sel) {
        ExtendSelection(st.Col, st.Row);
        st.PlainMove = false;
    } else {
        ClearSelection();
    }
    if (!word && st.Col == 0 && st.Row > 0) {
        // Only blanks before the caret: continue to the end of the previous row.
        if (st.PlainMove)
            MoveCaret(0, st.Row);
        else
            SetCaret(0, st.Row);
        RunNested(sel ? ecSelWordLeft : ecWordLeft);
        st.Early = true;
    }
}

void TAdvEditorCore::CmdWordRight(bool sel, TCommandState& st) {
    if (lines_.TotalRows() == 0 || st.Row < 0 || st.Row >= lines_.TotalRows())
        return;
    const TCompactView t = lines_.RowView(st.Row);
    const int len = static_cast<int>(t.size());
    if (st.Col < len) {
        if (sel && !selActive_)
            ExtendSelection(caretX_, caretY_);
        int i = std::max(st.Col, 0);
        while (i < len && !IsDelimiter(t[static_cast<std::size_t>(i)]))
            ++i;
        while (i < len && IsDelimiter(t[static_cast<std::size_t>(i)]))
            ++i;
        st.Col = i;
        if (sel) {
            ExtendSelection(st.Col, st.Row);
            st.PlainMove = false;
        } else {
            ClearSelection();
        }
        return;
    }
    if (st.Row >= lines_.TotalRows() - 1)
        return;
    st.Row += 1;
    st.Col = 0;
    const TCompactView next = lines_.RowView(st.Row);
    if (!next.empty() && next[0] == ' ') {
        MoveCaret(0, st.Row);
        RunNested(sel ? ecSelWordRight : ecWordRight);
        st.Early = true;
    }
}

void TAdvEditorCore::CmdScroll(int c, TCommandState& st) {
    const int pos = view_->ScrollBarPosition(true);
    const int large = BarLargeChange();
    const int delta = c == ecScrollUp ? -1 : c == ecScrollDown ? 1 : c == ecScrollPageUp ? -large : large;
    const bool stuck = c == ecScrollDown && caretY_ == lines_.TotalRows() - 1 && caretY_ == topRow_;
    if (!stuck) {
        view_->SetScrollBarPosition(true, pos + delta);
        ScrollView(true, view_->ScrollBarPosition(true));
    }
    if (st.Row < topRow_)
        st.Row = topRow_;
    else if (st.Row > LastVisibleRow())
        st.Row = LastVisibleRow();
}

// ---- Editing commands -------------------------------------------------------------------------------

void TAdvEditorCore::AfterRowEdit(int line, int oldRowCount, int row) {
    const int last = RepaintLine(row);
    if (line >= 0 && line < lines_.Count() && lines_.Paragraph(line).RowCount != oldRowCount) {
        RecalcMetrics();
        RepaintFrom(last + 1);
    }
}

void TAdvEditorCore::CmdChar(char32_t ch, TCommandState& st) {
    if (!IsTypable(ch))
        return;
    st.PlainMove = false;
    st.Early = true;
    PadToCaret();
    const bool wordChar = IsCompletionWordChar(ch);
    if (!wordChar)
        view_->CompletionNotifyChar(ch);
    // Typing over a selection replaces it as one undo step.
    const bool replacing = selActive_ && !GetSelText().empty();
    if (replacing)
        TUndoBuffer::BeginGroup(*this);
    DeleteSelection();
    ComputeCaretLine();
    if (!view_->CompletionAutoChange(ch)) {
        const int x = std::min(caretX_, lines_.RowLength(caretY_));
        const int line = caretLine_;
        const int oldRows = lines_.Paragraph(line).RowCount;
        const int col = lines_.RowColToLineCol(x, caretY_).Col;
        const TCompactString typed(1, ch);
        if (insertMode_) {
            undo_.Add(std::make_unique<TInsertUndo>(this, x, caretY_, typed));
            lines_.EditLineLocked(line, col, 0, typed);
        } else {
            TCompactString old;
            if (x < lines_.RowLength(caretY_))
                old.push_back(lines_.LineView(line)[static_cast<std::size_t>(col)]);
            undo_.Add(std::make_unique<TOverwriteUndo>(this, x, caretY_, old, typed));
            lines_.EditLineLocked(line, col, static_cast<int>(old.size()), typed);
        }
        caretLineCol_ = col + 1;
        AfterRowEdit(line, oldRows, caretY_);
        const TCellPos c = lines_.LineColToRowCol(caretLine_, caretLineCol_);
        SetCaret(c.Col, c.Row);
        DoChange();
    }
    if (replacing)
        TUndoBuffer::EndGroup(*this);
    if (wordChar)
        view_->CompletionNotifyChar(ch);
}

void TAdvEditorCore::CmdLineBreak(TCommandState& st) {
    st.PlainMove = false;
    st.Early = true;
    DeleteSelection();
    PadToCaret();
    ComputeCaretLine();
    const int l = caretLine_;
    const TCompactView t = lines_.LineView(l);
    const int k = std::min(caretLineCol_, static_cast<int>(t.size()));
    const TCompactView rest = t.substr(static_cast<std::size_t>(k));
    int n = 0;
    int col = 0;
    if (Options.AutoIndent) {
        col =
            Options.SmartIndent ? SmartTabStop(0, caretY_, TTabStopMode::FirstNonBlank) : Options.FixedIndent;
        if (rest.find_first_not_of(U' ') != TCompactView::npos) {
            const int lead = LeadingSpaces(rest);
            if (col - lead > 0)
                n = col - lead;
        }
    }
    TUndoBuffer::BeginGroup(*this);
    undo_.Add(std::make_unique<TInsertUndo>(this, caretX_, caretY_, TCompactView(U"\r\n") + Spaces(n)));
    if (l < lines_.Count())
        lines_.SplitLineLocked(l, k, n);
    else
        lines_.Insert(l, {}); // no line at all yet
    const int row = lines_.FirstRow(std::min(l + 1, lines_.Count() - 1));
    TUndoBuffer::EndGroup(*this);
    RecalcMetrics();
    RepaintFrom(lines_.FirstRow(l));
    DoChange();
    SetCaret(col, row);
}

void TAdvEditorCore::JoinLines(int line) {
    BeginUpdate();
    TUndoBuffer::BeginGroup(*this);
    undo_.Add(std::make_unique<TCaretUndo>(this, caretX_, caretY_));
    const int fr = lines_.FirstRow(line);
    const TCompactView a = lines_.LineView(line);
    const TCompactView b = lines_.LineView(line + 1);
    const int joinCol = static_cast<int>(a.size());
    undo_.Add(std::make_unique<TDeleteUndo>(this, 0, fr, a + U"\r\n" + b + U"\r\n"));
    undo_.Add(std::make_unique<TInsertUndo>(this, 0, fr, a + b + U"\r\n"));
    TUndoBuffer::EndGroup(*this);
    const TCompactString tail(b);
    lines_.EditLineLocked(line, joinCol, 0, tail);
    lines_.Delete(line + 1);
    EndUpdate();
    const TCellPos c = lines_.LineColToRowCol(line, joinCol);
    SetCaret(c.Col, c.Row);
}

void TAdvEditorCore::CmdBackspace(TCommandState& st) {
    st.PlainMove = false;
    st.Early = true;
    if (selActive_) {
        DeleteSelection();
        DoChange();
        return;
    }
    PadToCaret();
    ComputeCaretLine();
    const int l = caretLine_;
    const int k = caretLineCol_;
    const int col = caretX_;
    const int row = caretY_;
    if (col == 0 && row == 0)
        return;
    if (col == 0) {
        if (k == 0) {
            if (l == 0)
                return;
            JoinLines(l - 1);
        } else {
            const TCompactString removed(lines_.LineView(l).substr(static_cast<std::size_t>(k - 1), 1));
            lines_.EditLineLocked(l, k - 1, 1, {});
            caretLineCol_ = k - 1;
            const TCellPos c = lines_.LineColToRowCol(l, k - 1);
            SetCaret(c.Col, c.Row);
            undo_.Add(std::make_unique<TBackspaceUndo>(this, caretX_, caretY_, removed));
        }
        RecalcMetrics();
        RepaintFrom(caretY_);
        DoChange();
        return;
    }
    int target = Options.SmartBackspace ? SmartBackspaceColumn(col, row) : col - 1;
    target = std::clamp(target, 0, col - 1);
    const TCompactView t = lines_.RowView(row);
    const int end = std::min(col, static_cast<int>(t.size()));
    if (target >= end)
        return;
    const TCompactString removed(
        t.substr(static_cast<std::size_t>(target), static_cast<std::size_t>(end - target)));
    const int oldRows = lines_.Paragraph(l).RowCount;
    const int lineCol = lines_.RowColToLineCol(target, row).Col;
    lines_.EditLineLocked(l, lineCol, end - target, {});
    caretLineCol_ -= end - target;
    const TCellPos c = lines_.LineColToRowCol(l, caretLineCol_);
    SetCaret(c.Col, c.Row);
    undo_.Add(std::make_unique<TBackspaceUndo>(this, caretX_, caretY_, removed));
    AfterRowEdit(l, oldRows, caretY_);
    DoChange();
}

void TAdvEditorCore::CmdDeleteChar(TCommandState& st) {
    st.PlainMove = false;
    st.Early = true;
    if (lines_.Count() == 0)
        lines_.Add({});
    if (selActive_) {
        DeleteSelection();
        DoChange();
        return;
    }
    PadToCaret();
    ComputeCaretLine();
    const int l = caretLine_;
    const int k = caretLineCol_;
    const int x = caretX_;
    if (x < lines_.RowLength(caretY_)) {
        const int oldRows = lines_.Paragraph(l).RowCount;
        const int lineCol = lines_.RowColToLineCol(x, caretY_).Col;
        undo_.Add(std::make_unique<TDeleteUndo>(
            this, x, caretY_,
            TCompactString(lines_.LineView(l).substr(static_cast<std::size_t>(lineCol), 1))));
        lines_.EditLineLocked(l, lineCol, 1, {});
        AfterRowEdit(l, oldRows, caretY_);
        // When the line re-wraps into fewer rows, the caret's row may be gone (the last row of the
        // text): it follows its place in the line instead of staying below the text.
        if (!Options.CaretPastEOF && caretY_ > lines_.TotalRows() - 1) {
            const TCellPos c = lines_.LineColToRowCol(l, k);
            SetCaret(c.Col, c.Row);
        }
        DoChange();
        return;
    }
    if (caretY_ >= lines_.TotalRows() - 1)
        return;
    if (k < lines_.LineLength(l)) {
        undo_.Add(std::make_unique<TDeleteUndo>(
            this, caretX_, caretY_,
            TCompactString(lines_.LineView(l).substr(static_cast<std::size_t>(k), 1))));
        lines_.EditLineLocked(l, k, 1, {});
        const TCellPos c = lines_.LineColToRowCol(l, k);
        SetCaret(c.Col, c.Row);
    } else if (l + 1 < lines_.Count()) {
        JoinLines(l);
    }
    RecalcMetrics();
    RepaintFrom(caretY_);
    DoChange();
}

void TAdvEditorCore::CmdTab(TCommandState& st) {
    if (selActive_) {
        view_->PostCommand(ecBlockIndent);
        return;
    }
    PadToCaret();
    st.Col = caretX_;
    st.Row = caretY_;
    const int col = SmartTabStop(caretX_, caretY_, TTabStopMode::Tab);
    if (!insertMode_) {
        st.Col = col; // overwrite mode only moves the caret
        return;
    }
    st.PlainMove = false;
    st.Early = true;
    const int n = col - caretX_;
    if (n <= 0)
        return;
    ComputeCaretLine();
    const int l = caretLine_;
    const int oldRows = lines_.Paragraph(l).RowCount;
    undo_.Add(std::make_unique<TInsertTabUndo>(this, caretX_, caretY_, Spaces(n)));
    const int x = std::min(caretX_, lines_.RowLength(caretY_));
    lines_.EditLineLocked(l, lines_.RowColToLineCol(x, caretY_).Col, 0, Spaces(n));
    caretLineCol_ += n;
    AfterRowEdit(l, oldRows, caretY_);
    DoChange();
    const TCellPos c = lines_.LineColToRowCol(l, caretLineCol_);
    SetCaret(c.Col, c.Row);
}

void TAdvEditorCore::CmdBlockIndent(bool indent, TCommandState& st) {
    if (!selActive_)
        return;
    const TRowLine rs = lines_.RowToLine(selStart_.Row);
    const TRowLine re = lines_.RowToLine(selEnd_.Row);
    if (rs.Line < 0 || re.Line < 0)
        return;
    const int first = rs.Line;
    int last = re.Line;
    TCellPos newEnd = selEnd_;
    if (re.Piece == 0 && selEnd_.Col == 0) {
        --last; // a selection that ends at the start of a line leaves that line out
        if (last >= 0)
            newEnd = lines_.LineColToRowCol(last, lines_.LineLength(last));
    }
    if (last < first)
        return;
    const int amount = Options.BlockIndent;
    ComputeCaretLine();
    const bool caretInBlock = caretLine_ >= first && caretLine_ <= last;
    st.PlainMove = false;
    TUndoBuffer::BeginGroup(*this);
    undo_.Add(std::make_unique<TSelectUndo>(this, caretX_, caretY_, selStart_, selEnd_));
    BeginUpdate();
    if (indent) {
        undo_.Add(std::make_unique<TIndentUndo>(this, first, last, amount));
        lines_.EditLines(first, last, [amount](int, TCompactString& t) {
            if (amount <= 0)
                return false;
            t.insert(0, static_cast<std::size_t>(amount), U' ');
            return true;
        });
    } else {
        lines_.EditLines(first, last, [this, amount](int i, TCompactString& t) {
            const int m = std::min(amount, LeadingSpaces(t));
            undo_.Add(std::make_unique<TUnindentUndo>(this, i, m));
            if (m <= 0)
                return false;
            t.erase(0, static_cast<std::size_t>(m));
            return true;
        });
    }
    TUndoBuffer::EndGroup(*this);
    if (indent) {
        selStart_.Col += amount;
        selEnd_ = {newEnd.Col + amount, newEnd.Row};
        if (caretInBlock)
            st.Col += amount;
    } else {
        selStart_.Col = std::max(0, selStart_.Col - amount);
        selEnd_ = {newEnd.Col - amount < 0 ? lines_.LineLength(last) : newEnd.Col - amount, newEnd.Row};
        if (caretInBlock)
            st.Col = std::max(0, st.Col - amount);
    }
    // A selection that started past the end of its line (in the free space the caret may enter) can
    // come out with its start after its end: the start then moves to the end.
    if (CellBefore(selEnd_, selStart_))
        selStart_ = selEnd_;
    selActive_ = true;
    // Re-wrapping may leave the text with fewer rows than the caret's row: keep the caret in the text.
    if (!Options.CaretPastEOF)
        st.Row = std::min(st.Row, std::max(lines_.TotalRows() - 1, 0));
    EndUpdate();
    DoChange();
}

void TAdvEditorCore::CmdCase(int c) {
    if (!selActive_)
        return;
    const TCompactString s = GetSelText();
    if (s.empty())
        return;
    ReplaceSelection(c == ecUpperCase ? UpperCase(s) : c == ecLowerCase ? LowerCase(s) : ToggleCase(s));
}
