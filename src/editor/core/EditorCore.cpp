// The display-free code editor's state: caret, selection, scrolling, attributes, editing and undo. The
// commands that act on it are in EditorCommands.cpp.

#include "editor/core/EditorCore.h"

#include "editor/core/AEFuncs.h"
#include "editor/core/DisplayCells.h"
#include "shared/text/SoftCheck.h"

#include <algorithm>
#include <cmath>

// ---- TBasicEditorView -----------------------------------------------------------------------------

void TBasicEditorView::InvalidateRows(int, int) {
    // There is no display to repaint here, so a request is only counted and its row range is
    // ignored.
    ++RowInvalidations;
}
void TBasicEditorView::InvalidateAll() {
    ++FullInvalidations;
}

// The row count, the right margin or the window size may have changed since the positions were
// stored, so both are limited again. The two flags have no effect in this view.
void TBasicEditorView::RecalcMetrics(bool, bool) {
    vertPos_ = ClampBarPosition(true, vertPos_);
    horzPos_ = ClampBarPosition(false, horzPos_);
}

void TBasicEditorView::ViewScrolled(bool, int, int) {}

// The stored position can be smaller than the one asked for, so the bar may differ from the core's
// own origin, which SetOrigin limits only at zero.
void TBasicEditorView::SetScrollBarPosition(bool vertical, int pos) {
    (vertical ? vertPos_ : horzPos_) = ClampBarPosition(vertical, pos);
}

// The largest position is the one that still fills the window. With 100 rows and 20 visible, max
// is 99 and large is 19, so the limit is 80 and rows 80 to 99 show. When everything fits, max is 0
// and the result is 0.
int TBasicEditorView::ClampBarPosition(bool vertical, int pos) const {
    // Without a core there is no size to measure against, so only negative positions are cut.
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

// A command leaves the queue before it runs, so one that posts further commands adds them behind
// and they run in this same loop. The core pointer is tested again before each command.
void TBasicEditorView::RunPosted() {
    while (core_ && !Posted.empty()) {
        const int c = Posted.front();
        Posted.pop_front();
        core_->ExecuteCommand(c);
    }
}

// ---- TAdvEditorCore: set-up ---------------------------------------------------------------------

TAdvEditorCore::TAdvEditorCore(IEditorView* view) : view_(nullptr), lines_(this), undo_(this) {
    // Entry 0 stands for DefaultAttr throughout: index 0 in a line's attributes means "no colour
    // of its own", and AttrIndex writes to this entry without checking that it exists.
    attrTable_.push_back(DefaultAttr);
    SetView(view);
}

TAdvEditorCore::~TAdvEditorCore() = default;

// A view passed in stays the caller's property. With null the core makes and owns a
// TBasicEditorView, so view_ can be used without a null test everywhere else.
void TAdvEditorCore::SetView(IEditorView* view) {
    if (view) {
        view_ = view;
        ownView_.reset();
    } else {
        ownView_ = std::make_unique<TBasicEditorView>(this);
        view_ = ownView_.get();
    }
}

// Unlike EndUpdate, reaching zero here triggers no metrics, status change or repaint; the caller
// has to do what is needed, as PadToCaret does.
void TAdvEditorCore::LowerUpdateLock() {
    if (updateLock_ > 0)
        --updateLock_;
}

// maxLineLength_ is the upper limit for the caret column in SetCaret, so it is kept above n: with
// n = 80 it becomes at least 81. Shorter lengths do not lower it.
void TAdvEditorCore::EnsureLineLength(int n) {
    if (n >= maxLineLength_)
        maxLineLength_ = n + 1;
}

void TAdvEditorCore::TextReset() {
    // The padding is forgotten before the undo list is cleared, because it may hold a pointer to a
    // record in that list.
    autoPad_ = {};
    undo_.Clear();
    DoLinesChanged();
    caretX_ = -1; // an impossible position, so that the move below always notifies
    caretY_ = -1;
    SetCaret(0, 0);
}

void TAdvEditorCore::LinesEdited(TLinesEdit kind, int at, int count) {
    // The padding's line follows the lines inserted or removed before it.
    if (autoPad_.Line >= 0 && kind == TLinesEdit::Inserted && at <= autoPad_.Line)
        autoPad_.Line += count;
    else if (autoPad_.Line >= 0 && kind == TLinesEdit::Deleted && at <= autoPad_.Line)
        autoPad_.Line = at + count <= autoPad_.Line ? autoPad_.Line - count : -1;
    // The handler runs after the padding has been adjusted.
    if (OnLinesEdited)
        OnLinesEdited(kind, at, count);
}

// ---- Notifications ----------------------------------------------------------------------------------

void TAdvEditorCore::DoChange() {
    // A change of the text also counts as a status change, so callers of DoChange need not report
    // one separately.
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
    // The selection is held as columns and rows, which may mean other text once the lines have
    // changed, so it is dropped rather than adjusted.
    if (selActive_) {
        selActive_ = false;
        DoSelectionChange();
    }
    // The caret never stands below the text: keep it on the last row when lines went away.
    const int lastRow = std::max(0, lines_.TotalRows() - 1);
    // Only the row is lowered here: the column stays as it is, nothing scrolls and no status
    // change is sent. With CaretPastEOF the caret may stay below the text.
    if (caretY_ > lastRow && !Options.CaretPastEOF) {
        caretY_ = lastRow;
        view_->CaretMoved();
    }
    RecalcMetrics();
    Invalidate();
}

// ---- Caret ------------------------------------------------------------------------------------------

void TAdvEditorCore::ComputeCaretLine() {
    // caretLine_ and caretLineCol_ are not kept in step with the caret; call this before reading
    // them. Below the text the line is one past the last, and the column is the caret's own.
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
    // A caret already at the requested cell causes no scrolling and no notification. TextReset
    // relies on this test failing, hence its impossible starting position.
    if (col == caretX_ && row == caretY_)
        return;
    // The row is settled before the column, since the column's limit may be the length of that
    // row. With no rows at all the limit is -1, which the next step raises to 0.
    if (!Options.CaretPastEOF)
        row = std::min(row, lines_.TotalRows() - 1);
    row = std::max(row, 0);
    col = std::max(std::min(col, maxLineLength_), 0);
    if (!Options.CaretPastEOL)
        col = std::min(col, lines_.RowLength(row));
    // Scrolling comes before the caret fields change, so the view hears of the move when the
    // origin already fits the new position.
    ScrollIntoView(col, row);
    // A request may be limited back to the current cell. The view is then still told of a move,
    // but there is no status change to report.
    const bool changed = col != caretX_ || row != caretY_;
    caretX_ = col;
    caretY_ = row;
    view_->CaretMoved();
    if (changed)
        DoStatusChange();
}

void TAdvEditorCore::ScrollCaretIntoView() {
    ScrollIntoView(caretX_, caretY_);
}

// Scrolls no further than needed: a row above the window becomes its top row, a row below becomes
// its bottom row. With 20 visible rows, going to row 30 from above gives top row 11, so rows 11 to
// 30 show.
void TAdvEditorCore::ScrollIntoView(int col, int row) {
    if (row < topRow_)
        SetOrigin(leftCol_, row);
    else if (row > std::max(LastVisibleRow(), 0))
        SetOrigin(leftCol_, row - visibleRows_ + 1);
    // The horizontal origin counts display cells, not characters, so the column is converted
    // before it is compared; a tab to its left can make the two differ.
    const int cell = CellOfCol(col, row);
    if (cell < leftCol_)
        SetOrigin(cell, topRow_);
    else if (cell > LastVisibleCol())
        SetOrigin(cell - visibleCols_, topRow_);
}

// The undoable form of SetCaret: it first records the old position, which must happen while
// caretX_ and caretY_ still hold it.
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
    // Sent even when SetCaret found nothing to move. Under an update lock it is left to EndUpdate,
    // which sends one at the end.
    if (updateLock_ == 0)
        DoStatusChange();
}

void TAdvEditorCore::SetInsertMode(bool on) {
    if (insertMode_ == on)
        return;
    insertMode_ = on;
    DoStatusChange();
}

// ---- Display cells --------------------------------------------------------------------------------

int TAdvEditorCore::CellOfCol(int col, int row) const {
    // A row outside the text has no characters to measure, so one column counts as one cell.
    if (row < 0 || row >= lines_.TotalRows())
        return col;
    return ::ColToCell(lines_.RowView(row), col, Options.TabWidth);
}

// The cell may be fractional. Outside the text it is rounded to the nearest column, so 4.6 gives
// 5, and a negative result becomes 0.
int TAdvEditorCore::ColOfCell(double cell, int row) const {
    if (row < 0 || row >= lines_.TotalRows())
        return std::max(0, static_cast<int>(std::lround(cell)));
    return ::CellToCol(lines_.RowView(row), cell, Options.TabWidth);
}

// ---- Scrolling --------------------------------------------------------------------------------------

void TAdvEditorCore::SetVisibleArea(int cols, int rows) {
    // Only the sizes are stored: the origin stays where it is and nobody is notified, so a caret
    // now outside the window stays there until something scrolls.
    visibleCols_ = std::max(cols, 0);
    visibleRows_ = std::max(rows, 0);
}

// Only the lower bound is enforced, so the origin can lie beyond the last row. The two directions
// are handled apart, and a move in both sends two scroll notifications.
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
    // The origin is changed before the view is told, so a view that reads it back gets the new
    // value. Under an update lock ViewScrolled is skipped, because EndUpdate repaints everything;
    // the scroll notification goes out regardless.
    target = pos;
    if (updateLock_ == 0 && old != pos)
        view_->ViewScrolled(vertical, old, pos);
    DoScroll();
}

// ---- Update lock, metrics, repaint ----------------------------------------------------------------

void TAdvEditorCore::BeginUpdate() {
    // Locks nest. While one is held the repaint requests made through Invalidate are dropped, and
    // the outermost EndUpdate replaces them with a single full repaint.
    ++updateLock_;
}

void TAdvEditorCore::EndUpdate() {
    // An EndUpdate without a matching BeginUpdate is ignored, so the count cannot go negative.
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

// Repaints the visible part of the whole line that the row belongs to, not just the row, with a
// margin of one row on both sides of the window. For a line on rows 10 to 14 and a window showing
// 12 to 31, that is rows 11 to 14. The result is the end of that range, or the row itself when it
// is not in the text.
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

// Starts one row above the given one and ends one row below the window. For a row well below the
// window the range is empty and no request is made.
void TAdvEditorCore::RepaintFrom(int row) {
    const int from = std::max(row - 1, 0);
    const int to = LastVisibleRow() + 1;
    if (updateLock_ == 0 && from <= to)
        view_->InvalidateRows(from, to);
}

void TAdvEditorCore::MarkAllForHighlight() {
    // Marking recomputes nothing by itself: PrepareLineAttrs does that for a marked line when it
    // is next prepared, so a repaint has to follow.
    lines_.MarkAllForHighlight();
    Invalidate();
}

// ---- Linear positions -------------------------------------------------------------------------------

TTextPos TAdvEditorCore::CaretToOffset(int col, int row) const {
    // Offsets count characters, with two for each line break. A row above the text gives -1, a row
    // below it the text's length, and a column past the row's end counts as that end, so a caret
    // in empty space does not survive the trip through OffsetToCaret.
    if (row < 0)
        return -1;
    if (row >= lines_.TotalRows())
        return lines_.TextLength();
    const TRowLine rl = lines_.RowToLine(row);
    const TParagraph& p = lines_.Paragraph(rl.Line);
    return lines_.LineOffset(rl.Line) + p.RowStart(rl.Piece) + std::clamp(col, 0, p.RowLength(rl.Piece));
}

// Example with the lines "ab" and "cd": offset 2 is the end of the first line, 4 the start of the
// second, and 3, between CR and LF, also gives the start of the second. Offsets past the text give
// the end of the last row.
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
    // Precondition: b is not beyond the end of the text. The loop counts a break after every line
    // it visits, the last one included, so a larger b would add a break that the text does not
    // have.
    r.reserve(static_cast<std::size_t>(b - a));
    int line = lines.LineAtOffset(a);
    TTextPos pos = lines.LineOffset(line);
    const TCompactView crlf(U"\r\n");
    while (pos < b && line < lines.Count()) {
        const TCompactView t = lines.LineView(line);
        const auto len = static_cast<TTextPos>(t.size());
        // A line occupies its length plus two offsets. For "ab" and "cd" with a = 1 and b = 5, the
        // first line ends its segment at 4 and gives "b" and a CR LF, the second gives "c": four
        // characters, which is b - a.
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
        // Visit hands over the raw characters, whose type the lambda leaves open. FindLineBreak
        // gives the end when there is no break left, so q == n means the rest is plain text.
        const auto q = s.Visit([&](const auto* base, std::size_t len) {
            return static_cast<std::size_t>(FindLineBreak(base + p, base + len) - base);
        });
        if (q == n)
            return true;
        // Refused here are a lone LF, an LF before a CR, a CR as the last character and a CR
        // followed by something other than LF.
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
    // Breaks of one character grow to two, so some room is added to save reallocations; the text
    // may still outgrow it.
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
        // Two different break characters in a row are one break, two equal ones are two. So
        // "a\n\r\nb" has two breaks: LF CR is taken as a pair, then the remaining LF stands alone.
        const char32_t other = s[q] == U'\r' ? U'\n' : U'\r';
        p = q + 1;
        if (p < n && s[p] == other)
            ++p;
    }
    return r;
}

// Tabs expanded (unless the editor keeps tab characters); the string itself when it has none.
TCompactString WithoutTabs(TCompactString s, int tabWidth, bool keepTabs) {
    if (keepTabs || s.find(U'\t') == TCompactString::npos)
        return s;
    return ExpandTabs(s, tabWidth);
}
} // namespace

// ---- Attributes -------------------------------------------------------------------------------------

void TAdvEditorCore::PrepareLineAttrs(int line, int row, int rowOffset, int rowLength, int, int,
                                      bool withMarker) {
    const bool exists = line >= 0 && line < lines_.Count();
    // One slot per character, one for the end marker if wanted, and one more after them. A line of
    // 10 characters with a marker has 12 slots; a missing line without a marker has 1.
    attrCount_ = (exists ? lines_.LineLength(line) : 0) + (withMarker ? 1 : 0) + 1;
    // Done on every call, before the early returns, because the selection can change while the
    // line's colours stay valid. OnHighlight is also given these marks.
    MarkSelection(row, rowOffset, rowLength);
    if (!exists)
        return;
    TParagraph& p = lines_.Paragraph(line);
    if (!lines_.NeedsHighlight(p))
        return;
    // Cleared before the handler and AttrIndex run. If the table starts over meanwhile, AttrIndex
    // marks all lines again, and that is how the check further down notices it.
    lines_.MarkHighlighted(p);
    // Empty attributes mean the default for the whole line, which is what remains if no handler is
    // set.
    p.Attrs.clear();
    if (!OnHighlight && !OnHighlightIndexes)
        return; // every character keeps the default
    const auto count = static_cast<std::size_t>(attrCount_);
    hookText_.clear();
    p.Text.View().AppendTo(hookText_);
    if (withMarker)
        hookText_.push_back(kEndMarker);
    if (OnHighlightIndexes) {
        // This handler fills the table indexes directly, so neither hookAttrs_ nor AttrIndex is
        // involved.
        p.Attrs.assign(count, 0);
        OnHighlightIndexes(*this, hookText_, p.Attrs, line);
        p.Attrs.resize(count, 0); // the handler keeps the length
    } else {
        // DefaultAttr may have been changed since the last call, so entry 0 is refreshed before
        // the handler runs.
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

// Gives the table index of an attribute, adding it if it is new. Entry 0 is refreshed first and
// searched first, so an attribute equal to the default gets 0.
std::uint8_t TAdvEditorCore::AttrIndex(const TCharAttr& attr) {
    attrTable_[0] = DefaultAttr;
    for (std::size_t i = 0; i < attrTable_.size(); ++i)
        if (attrTable_[i] == attr)
            return static_cast<std::uint8_t>(i);
    // An index has to fit in one byte, so 256 entries are the limit. Only the default is kept, and
    // the new attribute then becomes entry 1. Indexes handed out earlier are no longer valid,
    // which PrepareLineAttrs has to allow for.
    if (attrTable_.size() >= 256) {
        // The table is full: it starts over and every line's indexes are recomputed when drawn.
        attrTable_.resize(1);
        lines_.MarkAllForHighlight();
        Invalidate();
    }
    attrTable_.push_back(attr);
    return static_cast<std::uint8_t>(attrTable_.size() - 1);
}

// After the table has started over, a line not yet prepared again may hold an index past its end;
// that gives the default instead of a read outside the table.
TCharAttr TAdvEditorCore::AttrAt(std::uint8_t index) const {
    if (index == 0 || index >= attrTable_.size())
        return DefaultAttr;
    return attrTable_[index];
}

// A column without a stored index has the default attribute. This covers lines whose indexes were
// released because none of them differed from 0.
TCharAttr TAdvEditorCore::CharAttr(int line, int col) const {
    if (line < 0 || line >= lines_.Count() || col < 0)
        return DefaultAttr;
    const TLineIndexAttrs& a = lines_.Paragraph(line).Attrs;
    return static_cast<std::size_t>(col) < a.size() ? AttrAt(a[static_cast<std::size_t>(col)]) : DefaultAttr;
}

// The array is built only when asked for, from the range that MarkSelection left, and is kept
// until the next MarkSelection. selMarkTo_ is inclusive, hence the + 1.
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
    // The range 0 to -1 stands for no marks.
    selMarkFrom_ = 0;
    selMarkTo_ = -1;
    selMarksValid_ = false;
    if (!selActive_)
        return;
    auto mark = [&](int from, int to) {
        // An empty or out-of-range span leaves the row unmarked. This is the case for an empty
        // row, and for a selection that lies wholly past the row's end. It also keeps the fill in
        // SelMarks within its array.
        if (from < 0 || to < from || from >= attrCount_ || to >= attrCount_)
            return;
        selMarkFrom_ = from;
        selMarkTo_ = to;
    };
    const int o = rowOffset, n = rowLength;
    // The marks are columns of the whole line, so the row's offset is added, and the selection's
    // end column is exclusive. For a row at offset 80 with 40 characters and a selection from
    // column 5 to 9, columns 85 to 88 are marked.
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

// Ends given in reverse are swapped, and the anchor becomes the earlier one in either case, so a
// later ExtendSelection grows from there. No undo record is made.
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
    // The first call only plants the anchor and starts an empty selection at this cell; it takes a
    // further call to give it an extent.
    if (!selActive_) {
        anchor_ = selStart_ = selEnd_ = p;
        prevSelStart_ = prevSelEnd_ = p;
        SetSelActive(true);
    } else {
        // Recorded before the ends change, since the record takes the old ones.
        undo_.Add(std::make_unique<TSelectUndo>(this, caretX_, caretY_, selStart_, selEnd_));
        prevSelStart_ = selStart_;
        prevSelEnd_ = selEnd_;
        // The anchor stays put and the new cell becomes whichever end it falls on. With the anchor
        // at column 5, going to column 3 of that row selects 3 to 5, and going on to column 8
        // selects 5 to 8.
        if (CellBefore(p, anchor_) || p == anchor_) {
            selStart_ = p;
            selEnd_ = anchor_;
        } else {
            selStart_ = anchor_;
            selEnd_ = p;
        }
        SetSelActive(true);
        // Only the rows between the old and new place of an end that moved are repainted. The
        // selection was active already, so SetSelActive sent nothing and the change is reported
        // here. Inside an undo group both are left out.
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
    // The remembered rows are widened to cover the old and the new selection, so that
    // ClearSelection repaints both.
    prevSelStart_.Row = std::min(prevSelStart_.Row, selStart_.Row);
    prevSelEnd_.Row = std::max(prevSelEnd_.Row, selEnd_.Row);
}

void TAdvEditorCore::ClearSelection() {
    if (!selActive_)
        return;
    // Switching the selection off leaves its ends in place, so the record and the repaint below
    // can still use them.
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
    // An end can lie below the text when the caret may go there. Such a selection is refused with
    // a beep and gives no text, rather than being cut to fit.
    if (selStart_.Row < 0 || selStart_.Row >= rows || selEnd_.Row < 0 || selEnd_.Row >= rows) {
        view_->Beep();
        return {};
    }
    const TTextPos a = CaretToOffset(selStart_.Col, selStart_.Row);
    const TTextPos b = CaretToOffset(selEnd_.Col, selEnd_.Row);
    return TextBetween(lines_, a, b);
}

void TAdvEditorCore::DeleteSelection() {
    // The text has to be fetched while the selection is still active; GetSelText gives nothing
    // once it is off.
    TCompactString s = GetSelText();
    SetSelActive(false);
    // Reached for an empty selection and for one that covers only space past a row's end. The
    // selection is gone by now, but no undo record is made.
    if (s.empty())
        return;
    view_->HideCaret();
    const TTextPos p = CaretToOffset(selStart_.Col, selStart_.Row);
    // The length is taken before the string moves into the record. Its line breaks are CR LF, so
    // its size is also the distance in offsets.
    const auto length = static_cast<TTextPos>(s.size());
    undo_.Add(
        std::make_unique<TDeleteSelectedUndo>(this, caretX_, caretY_, std::move(s), selStart_, selEnd_, p));
    ReplaceText(p, length, {});
    // The caret is placed by offset rather than at selStart_, so a selection that began past the
    // end of its row leaves the caret at the row's end.
    const TCellPos c = OffsetToCaret(p);
    SetCaret(c.Col, c.Row);
    DoChange();
    RecalcMetrics();
    Invalidate();
    view_->ShowCaret();
}

void TAdvEditorCore::ReplaceSelection(TCompactView text) {
    BeginUpdate();
    // The group ties the records of the deletion and the insertion together.
    TUndoBuffer::BeginGroup(*this);
    const TTextPos start = CaretToOffset(selStart_.Col, selStart_.Row);
    DeleteSelection();
    if (!text.empty()) {
        InsertAtCaret(text);
        // Offsets count a line break as two, so the length is taken after normalizing: "a\nb"
        // counts as 4, not 3.
        SelectRange(start, static_cast<TTextPos>(NormalizeBreaks(TCompactString(text)).size()));
    }
    TUndoBuffer::EndGroup(*this);
    EndUpdate();
}

void TAdvEditorCore::SelectRange(TTextPos pos, TTextPos length) {
    SetSelActive(true);
    selStart_ = OffsetToCaret(pos);
    anchor_ = selStart_;
    // The caret visits the start first, so that the start is scrolled into view before the caret
    // settles at the end of the range.
    SetCaret(selStart_.Col, selStart_.Row);
    // SetCaret does not scroll if the caret stood there already, so the row can still be out of
    // the window. It is then brought to about the middle.
    if (selStart_.Row < topRow_ || selStart_.Row > LastVisibleRow())
        SetOrigin(leftCol_, std::max(0, caretY_ - visibleRows_ / 2));
    // A length of zero or less leaves no selection, just the caret at pos.
    SetSelActive(length > 0);
    selEnd_ = OffsetToCaret(pos + std::max<TTextPos>(length, 0));
    prevSelStart_.Row = selStart_.Row;
    prevSelEnd_.Row = selEnd_.Row;
    SetCaret(selEnd_.Col, selEnd_.Row);
    Invalidate();
}

// ---- Editing ----------------------------------------------------------------------------------------

void TAdvEditorCore::PadToCaret() {
    // Makes a caret that stands past the text or past its row's end stand on real text. With the
    // single line "ab" and the caret at column 4 of row 2, two lines are added and then four
    // spaces. The bare lock holds back repaints without EndUpdate's work at the end.
    RaiseUpdateLock();
    int rows = lines_.TotalRows();
    // The column where the next break goes: the end of the last row for the first line added, 0
    // for the empty ones after it.
    int l = rows > 0 ? lines_.RowLength(rows - 1) : caretX_;
    while (caretY_ > lines_.TotalRows() - 1) {
        rows = lines_.TotalRows();
        // In an empty text the first line added has no row before it that could take a break, so
        // it leaves no record.
        if (rows >= 1)
            undo_.Add(std::make_unique<TReLineUndo>(this, l, rows - 1, U"\r\n"));
        lines_.Add({});
        l = 0;
    }
    const int len = lines_.RowLength(caretY_);
    if (len < caretX_) {
        const TCompactString pad = Spaces(caretX_ - len);
        const TLineCol target = lines_.RowColToLineCol(caretX_, caretY_);
        // The pointer is kept in autoPad_ only to recognise the record later; the undo buffer owns
        // it.
        const TUndo* record = undo_.Add(std::make_unique<TReLineUndo>(this, len, caretY_, pad));
        const TLineCol rowEnd = lines_.RowColToLineCol(len, caretY_);
        lines_.EditLineLocked(rowEnd.Line, rowEnd.Col, 0, pad);
        // Only the spaces are remembered as padding, not the lines added above. SettlePadding
        // decides later whether they stay.
        autoPad_ = {rowEnd.Line, rowEnd.Col, caretX_ - len, record};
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

void TAdvEditorCore::SettlePadding() {
    if (autoPad_.Line < 0)
        return;
    // A copy, because autoPad_ is cleared before the padding is removed and its values are still
    // needed.
    const TAutoPad pad = autoPad_;
    if (pad.Line >= lines_.Count()) {
        autoPad_ = {};
        return;
    }
    const TCompactView t = lines_.LineView(pad.Line);
    const int n = static_cast<int>(t.size());
    // With padding of 5 at column 10, a line of 13 characters counts as trailing if columns 10 to
    // 12 are spaces. A line of 16 has something after the padding, and one of 9 has lost part of
    // what came before it.
    bool trailing = n >= pad.Col && n <= pad.Col + pad.Len;
    for (int i = pad.Col; trailing && i < n; ++i)
        trailing = t[static_cast<std::size_t>(i)] == U' ';
    if (!trailing) {
        // Text follows the padding: it stays while the caret works on its line, and is the
        // user's once the caret leaves.
        ComputeCaretLine();
        if (n < pad.Col || caretLine_ != pad.Line)
            autoPad_ = {};
        return;
    }
    autoPad_ = {};
    if (n == pad.Col)
        return;
    // The cell and the row count are taken before the edit, as removing the padding can change how
    // the line wraps.
    const TCellPos at = lines_.LineColToRowCol(pad.Line, pad.Col);
    const int oldRows = lines_.Paragraph(pad.Line).RowCount;
    // The trace can be removed only if the padding is whole, its record is the current one and
    // nothing waits to be redone. Otherwise the removal gets a record of its own, so that earlier
    // and later steps still find the text they were made for.
    if (n == pad.Col + pad.Len && pad.Record && undo_.Current() == pad.Record && !undo_.CanRedo()) {
        // Padded and nothing else: the padding and its record go as if they had never been.
        lines_.EditLineLocked(pad.Line, pad.Col, n - pad.Col, {});
        undo_.DropLast();
    } else {
        // The removed spaces go into the record before the edit, since t looks at the line that is
        // about to change.
        undo_.Add(std::make_unique<TTrimPadUndo>(
            this, at.Col, at.Row, TCompactString(t.substr(static_cast<std::size_t>(pad.Col)))));
        lines_.EditLineLocked(pad.Line, pad.Col, n - pad.Col, {});
    }
    AfterRowEdit(pad.Line, oldRows, at.Row);
    KeepCaretInText();
    DoChange();
}

// Makes the given stretch padding again, without a record. SettlePadding will therefore remove it
// by way of a TTrimPadUndo and not by dropping a record.
void TAdvEditorCore::ReclaimPadding(TTextPos pos, int length) {
    const TCellPos cell = OffsetToCaret(pos);
    const TLineCol at = lines_.RowColToLineCol(cell.Col, cell.Row);
    autoPad_ = {at.Line, at.Col, length, nullptr};
}

// The same test as in SettlePadding, without changing anything; the two have to stay in step. It
// also holds when the line ends exactly where the padding would begin.
bool TAdvEditorCore::PaddingIsTrailing() const {
    if (autoPad_.Line < 0 || autoPad_.Line >= lines_.Count())
        return false;
    const TCompactView t = lines_.LineView(autoPad_.Line);
    const int n = static_cast<int>(t.size());
    bool trailing = n >= autoPad_.Col && n <= autoPad_.Col + autoPad_.Len;
    for (int i = autoPad_.Col; trailing && i < n; ++i)
        trailing = t[static_cast<std::size_t>(i)] == U' ';
    return trailing;
}

void TAdvEditorCore::InsertText(TCompactView text) {
    InsertText(TCompactString(text));
}

void TAdvEditorCore::InsertText(TCompactString&& text) {
    BeginUpdate();
    TCompactString s = WithoutTabs(NormalizeBreaks(std::move(text)), Options.TabWidth, Options.TabChar);
    DeleteSelection();
    InsertNormalized(std::move(s));
    EndUpdate();
    // Set once more now that the text has its final size, since a view may limit the position by
    // the number of rows, as TBasicEditorView does.
    view_->SetScrollBarPosition(true, topRow_);
}

void TAdvEditorCore::InsertAtCaret(TCompactView text) {
    // The text goes in as the whole text would hold it, so that its undo record matches exactly.
    InsertNormalized(WithoutTabs(NormalizeBreaks(TCompactString(text)), Options.TabWidth, Options.TabChar));
}

// Expects CR LF breaks, because the string's size is used as a distance in offsets to place the
// caret behind the insertion.
void TAdvEditorCore::InsertNormalized(TCompactString s) {
    view_->HideCaret();
    BeginUpdate();
    // Without this, CaretToOffset would pull a caret in empty space back to the row's end and the
    // text would go in there. The padding's records also come before the insertion's own.
    PadToCaret();
    const TTextPos p = CaretToOffset(caretX_, caretY_);
    const auto length = static_cast<TTextPos>(s.size());
    // The record takes its position from the text before the insertion.
    auto record = std::make_unique<TInsertUndo>(this, caretX_, caretY_, std::move(s));
    // The string was moved into the record, so it is inserted from there, before the record itself
    // is handed to the undo buffer.
    ReplaceText(p, 0, record->Text, true);
    undo_.Add(std::move(record));
    const TCellPos c = OffsetToCaret(p + length);
    SetCaret(c.Col, c.Row);
    DoChange();
    EndUpdate();
    view_->ShowCaret();
}

// With a tab width of 4, column 2 gives 4, column 4 gives 8 and column 5 gives 8. A width of zero
// or less has no stops and gives the column back.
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
    // The search upwards is limited to two windows of rows, which bounds the work in a long text.
    const int span = 2 * visibleRows_;
    if (mode == TTabStopMode::FirstNonBlank) {
        // The first column at or after col that is not a space of the reference line: the line of
        // the row, or the nearest non-empty line above it.
        if (col >= maxLineLength_)
            return NextTabStop(col);
        if (col < 0)
            return col;
        const TRowLine rl = lines_.RowToLine(row);
        // For a row below the text the search begins at the last line.
        int line = rl.Line >= 0 ? rl.Line : lines_.Count() - 1;
        for (int n = 0; line >= 0 && n < span + 1; --line, ++n) {
            const TCompactView t = lines_.LineView(line);
            if (t.empty())
                continue;
            // With a reference line of four spaces and "foo", column 2 gives 4 and column 4 stays
            // 4. With nothing but spaces from col on, the result is the line's length or col,
            // whichever is larger.
            const std::size_t j = t.find_first_not_of(U' ', static_cast<std::size_t>(col));
            return j == TCompactView::npos ? std::max(col, static_cast<int>(t.size())) : static_cast<int>(j);
        }
        return col;
    }
    // Tab mode. The marks cover the columns of the rows scanned (and one more): beyond them no column
    // can be a word start after blanks.
    std::vector<std::uint8_t>& stops = tabStops_;
    // A scratch buffer shared with SmartBackspaceColumn; both fill it anew before use.
    stops.assign(2, 0);
    auto mark = [&](int i) {
        if (i < 0 || i >= maxLineLength_)
            return;
        // Room is kept for one column beyond the mark, so that the search at the end can find the
        // unmarked column right after it.
        if (static_cast<std::size_t>(i) + 2 > stops.size())
            stops.resize(static_cast<std::size_t>(i) + 2, 0);
        stops[static_cast<std::size_t>(i)] = 1;
    };
    auto marked = [&](int i) {
        return i >= 0 && static_cast<std::size_t>(i) < stops.size() &&
               stops[static_cast<std::size_t>(i)] != 0;
    };
    // Blanks and the last character of the rows above are marked, and a stop is an unmarked column
    // right after a marked one. For "ab  cd" above, columns 2, 3 and 5 are marked, so Tab goes
    // from column 0 to 4, the start of "cd", and from 4 to 6, the row's end.
    if (Options.SmartTabs) {
        // Not reset from row to row: columns covered by a nearer row are not scanned for blanks
        // again, so a row further up adds only what lies beyond them.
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
            // Stops at the nearest row with a blank at or after the caret, or once a quarter of
            // the maximum line length has been scanned.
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
    // True when only spaces lie left of the caret, which includes a blank row.
    const bool allSpaces = LeadingSpaces(t) >= std::min(col, len);
    // Among other text, or in the middle of the indentation, Backspace goes back a single column.
    // Only at the first character after the blanks, or past the end of a blank row, does it look
    // for an outer indentation.
    if (!allSpaces || (col < len && t[static_cast<std::size_t>(col)] == U' '))
        return col - 1;
    // Marks: column 0 and the first non-blank column of each row above, within the blanks left of
    // the row below it.
    std::vector<std::uint8_t>& stops = tabStops_;
    stops.assign(static_cast<std::size_t>(std::max(col, 0)) + 1, 0);
    stops[0] = 1;
    // Rows count only if they are indented less than the limit, which shrinks on the way up. From
    // column 8 with rows above indented by 8, 4 and 0, the first is passed over, the second marks
    // 4 and the third marks 0, so the result is 4.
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
    // Cleared first, because its record may be the one about to be undone. Whatever autoPad_ holds
    // afterwards was set during the undo.
    autoPad_ = {};
    undo_.Undo();
    // Padding put back on its own stays as the undo left it: only padding with typed text after it
    // is the editor's again (it goes with that text).
    if (PaddingIsTrailing())
        autoPad_ = {};
    KeepCaretInText();
}

void TAdvEditorCore::Redo() {
    autoPad_ = {};
    undo_.Redo();
    KeepCaretInText();
}

void TAdvEditorCore::KeepCaretInText() {
    // An undo inside a group that is still open (a macro that undoes while it replays) can take back
    // lines under a caret that a record of the group placed there.
    const int lastRow = std::max(lines_.TotalRows() - 1, 0);
    if (Options.CaretPastEOF || caretY_ <= lastRow)
        return;
    // Written straight to the fields, so nothing scrolls. The column is cut only if the caret may
    // not stand past a row's end.
    caretY_ = lastRow;
    if (!Options.CaretPastEOL)
        caretX_ = std::min(caretX_, lines_.RowLength(lastRow));
    view_->CaretMoved();
    DoStatusChange();
}

// The scroll origin is not part of the state; on the way back the view scrolls only as far as
// SetCaret needs.
TEditorState TAdvEditorCore::SaveState() const {
    return {{caretX_, caretY_}, selActive_, selStart_, selEnd_, anchor_};
}

void TAdvEditorCore::RestoreState(const TEditorState& state) {
    // The ends are restored before SetSelActive, so a handler told of the change sees the restored
    // selection.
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
    // The row must exist unless the caret may go below the text, whereas a column past the row's
    // end is accepted as it was saved.
    const bool rowExists = c.Row >= 0 && (c.Row < lines_.TotalRows() || Options.CaretPastEOF);
    if (rowExists && c.Col >= 0 && !(c == Caret())) {
        caretX_ = c.Col;
        caretY_ = c.Row;
        view_->CaretMoved();
        DoStatusChange();
    }
    Invalidate();
}

// ---- Invariants -------------------------------------------------------------------------------------

bool TAdvEditorCore::CheckConsistency() const {
    // The results are joined with &= and not &&, so a failed check does not keep the later ones
    // from running.
    bool ok = lines_.CheckConsistency();
    ok &= undo_.CheckConsistency();
    const int lastRow = std::max(lines_.TotalRows() - 1, 0);
    ok &= SCRIVEL_SOFT_CHECK(caretX_ >= 0 && caretY_ >= 0, "editor: caret at or after column and row 0");
    ok &=
        SCRIVEL_SOFT_CHECK(Options.CaretPastEOF || caretY_ <= lastRow, "editor: caret on a row of the text");
    // The ends are checked only while the selection is active; after it is switched off they may
    // keep old values.
    if (selActive_) {
        ok &= SCRIVEL_SOFT_CHECK(!CellBefore(selEnd_, selStart_), "editor: selection starts before it ends");
        ok &= SCRIVEL_SOFT_CHECK(selStart_.Row >= 0 && selStart_.Col >= 0 && selEnd_.Col >= 0,
                                 "editor: selection at or after column and row 0");
    }
    ok &= SCRIVEL_SOFT_CHECK(topRow_ >= 0 && leftCol_ >= 0, "editor: scroll origin not negative");
    ok &= SCRIVEL_SOFT_CHECK(updateLock_ >= 0 && groupDepth_ >= 0, "editor: update lock and group depth");
    ok &= SCRIVEL_SOFT_CHECK(!attrTable_.empty() && attrTable_.size() <= 256,
                             "editor: attribute table within 256 entries");
    return ok;
}
