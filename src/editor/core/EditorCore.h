#pragma once
// TAdvEditorCore: everything the code editor does without a display. It holds the lines, the caret,
// the selection, the undo history, the settings, bookmarks, macro recording, the update lock and the
// scroll origin, and runs every movement and editing command (ExecuteCommand). Whatever only a view
// can do (painting, the platform caret, scroll bars, the clipboard, posting a command for later) goes
// through IEditorView, which the editor widget implements.
//
// Text is Unicode: a character is one code point (TCompactString), typed with TypeChar or, for code
// points below 256, with the character commands 0..255.

#include "editor/core/AEAtoms.h"
#include "editor/core/AECmd.h"
#include "editor/core/AdvLines.h"
#include "editor/core/UndoBuf.h"

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class TAdvEditorCore;

// What the core asks of its view. The core calls the painting methods only while its update lock
// is 0. Rows and columns are absolute display coordinates (not relative to the scroll origin).
class IEditorView {
public:
    virtual ~IEditorView() = default;

    // Repaint display rows first..last (inclusive). last may lie beyond the visible rows.
    virtual void InvalidateRows(int first, int last) = 0;
    // Repaint the whole control (the next paint redraws the whole text area).
    virtual void InvalidateAll() = 0;
    // Recompute the view's metrics: measure the font when fontChanged, tell the core the visible
    // area (TAdvEditorCore::SetVisibleArea), set the scroll ranges from the core's TotalRows and
    // RightMargin, and repaint the gutter when asked.
    virtual void RecalcMetrics(bool fontChanged, bool repaintGutter) = 0;
    // The core changed TopRow (vertical) or LeftCol from oldPos to newPos: move the pixels or
    // invalidate. Called only while the update lock is 0.
    virtual void ViewScrolled(bool vertical, int oldPos, int newPos) = 0;
    // The scroll bar of a direction: its position, and storing a new one (the bar clamps it the way
    // its range allows: at most max(0, Max - LargeChange), at least Min).
    virtual int ScrollBarPosition(bool vertical) const = 0;
    virtual void SetScrollBarPosition(bool vertical, int pos) = 0;
    // The caret's cell changed: move the drawn caret there.
    virtual void CaretMoved() = 0;
    virtual void HideCaret() = 0;
    virtual void ShowCaret() = 0;
    virtual void RepaintGutter() = 0;
    virtual TCompactString ClipboardText() = 0;
    virtual void SetClipboardText(TCompactView text) = 0;
    // Run the command later, from the event loop.
    virtual void PostCommand(int command) = 0;
    virtual void Beep() = 0;

    // Notifications (the editor's DoChange, DoStatusChange, DoSelectionChange, DoScroll). After
    // DoChange the core runs DoStatusChange itself.
    virtual void DoChange() = 0;
    virtual void DoStatusChange() = 0;
    virtual void DoSelectionChange() = 0;
    virtual void DoScroll() = 0;

    // Completion hooks: a typed character (or 8 for Backspace), the auto-change offer (true when it
    // replaced the word itself), and the two completion commands (mode 0 identifiers, 1 templates).
    virtual void CompletionNotifyChar(char32_t ch) = 0;
    virtual bool CompletionAutoChange(char32_t ch) = 0;
    virtual void CompletionShow(int mode) = 0;
};

// A view without a display: scroll bars as numbers, a clipboard string, posted commands in a queue
// (RunPosted runs them). Used when the core has no view, by tests and by benchmarks.
class TBasicEditorView : public IEditorView {
public:
    explicit TBasicEditorView(TAdvEditorCore* core = nullptr) : core_(core) {}
    void SetCore(TAdvEditorCore* core) { core_ = core; }

    void InvalidateRows(int first, int last) override;
    void InvalidateAll() override;
    void RecalcMetrics(bool fontChanged, bool repaintGutter) override;
    void ViewScrolled(bool vertical, int oldPos, int newPos) override;
    int ScrollBarPosition(bool vertical) const override { return vertical ? vertPos_ : horzPos_; }
    void SetScrollBarPosition(bool vertical, int pos) override;
    void CaretMoved() override {}
    void HideCaret() override {}
    void ShowCaret() override {}
    void RepaintGutter() override { ++GutterPaints; }
    TCompactString ClipboardText() override { return Clipboard; }
    void SetClipboardText(TCompactView text) override { Clipboard = text; }
    void PostCommand(int command) override { Posted.push_back(command); }
    void Beep() override { ++Beeps; }
    void DoChange() override { ++Changes; }
    void DoStatusChange() override { ++StatusChanges; }
    void DoSelectionChange() override { ++SelectionChanges; }
    void DoScroll() override { ++Scrolls; }
    void CompletionNotifyChar(char32_t ch) override { CompletionChars.push_back(ch); }
    bool CompletionAutoChange(char32_t) override { return false; }
    void CompletionShow(int) override {}

    // Runs the posted commands in order (those posted meanwhile too).
    void RunPosted();
    // The clamp of a bar: at most max(0, Max - LargeChange), at least 0, with Max and LargeChange
    // from the core's rows (vertical) or right margin (horizontal) and its visible area.
    int ClampBarPosition(bool vertical, int pos) const;

    TCompactString Clipboard;
    std::deque<int> Posted;
    std::u32string CompletionChars;
    int Beeps = 0, Changes = 0, StatusChanges = 0, SelectionChanges = 0, Scrolls = 0, GutterPaints = 0;
    int RowInvalidations = 0, FullInvalidations = 0;

private:
    TAdvEditorCore* core_;
    int vertPos_ = 0;
    int horzPos_ = 0;
};

// Settings of the editor (the values this system uses are the defaults).
struct TEditorOptions {
    int TabWidth = 4;
    int BlockIndent = 4;
    int RightMargin = 80; // also the wrap column
    bool AutoIndent = true;
    bool SmartIndent = true;
    bool SmartTabs = true;
    bool SmartBackspace = true;
    bool CaretPastEOL = true;
    bool CaretPastEOF = false;
    bool PlainHome = true;
    bool GroupUndo = true;
    bool WantTabs = true;
    // The Tab key puts in one tab character instead of spaces to the next stop, and inserted text
    // keeps its tabs (for files that are indented with tabs).
    bool TabChar = false;
    // What starts a line comment (ecToggleComment); empty: the text has no line comments.
    std::u32string LineComment = U"//";
    int FixedIndent = 0; // indent column of a line break when SmartIndent is off
};

// The smart tab stop rules: tab mode (Tab key) and first-non-blank mode (line breaks).
enum class TTabStopMode { Tab, FirstNonBlank };

class TAdvEditorCore : private IAdvLinesOwner {
    // Lets tests break the state on purpose, to see that CheckConsistency notices.
    friend struct TAdvEditorCoreTestAccess;

public:
    explicit TAdvEditorCore(IEditorView* view = nullptr);
    ~TAdvEditorCore() override;
    TAdvEditorCore(const TAdvEditorCore&) = delete;
    TAdvEditorCore& operator=(const TAdvEditorCore&) = delete;

    // The view (nullptr: an internal TBasicEditorView).
    void SetView(IEditorView* view);
    IEditorView& View() const { return *view_; }

    TAdvLines& Lines() { return lines_; }
    const TAdvLines& Lines() const { return lines_; }
    TUndoBuffer& UndoBuffer() { return undo_; }
    const TUndoBuffer& UndoBuffer() const { return undo_; }

    TEditorOptions Options;

    // ---- Caret ----------------------------------------------------------------------------------
    int CaretX() const { return caretX_; }
    int CaretY() const { return caretY_; }
    TCellPos Caret() const { return {caretX_, caretY_}; }
    // The caret's logical line and column, refreshed by the edit commands (ComputeCaretLine).
    int CaretLine() const { return caretLine_; }
    int CaretLineCol() const { return caretLineCol_; }
    void ComputeCaretLine();
    // Places the caret without an undo record (clamped: row to the text, column to 0..M) and
    // scrolls it into view.
    void SetCaret(int col, int row);
    // As SetCaret, with a caret undo record when the position differs.
    void MoveCaret(int col, int row);
    bool InsertMode() const { return insertMode_; }
    void SetInsertMode(bool on);
    // Scrolls the least that puts the caret's cell within the visible area.
    void ScrollCaretIntoView();

    // ---- Display cells ------------------------------------------------------------------------------
    // Where column col of the row is drawn, in cells from the row's start: tabs reach to the next tab
    // stop, wide characters take two cells, the free space past the row one cell per column
    // (DisplayCells.h). Rows outside the text count one cell per column.
    int CellOfCol(int col, int row) const;
    // The column of the row whose boundary is nearest to a point `cell` cells from the row's start.
    int ColOfCell(double cell, int row) const;

    // ---- Geometry set by the view, scroll origin ------------------------------------------------
    // LeftCol, VisibleCols and LastVisibleCol count display cells.
    int MaxLineLength() const { return maxLineLength_; }
    int TopRow() const { return topRow_; }
    int LeftCol() const { return leftCol_; }
    int VisibleRows() const { return visibleRows_; }
    int VisibleCols() const { return visibleCols_; }
    int LastVisibleRow() const { return topRow_ + visibleRows_ - 1; }
    int LastVisibleCol() const { return leftCol_ + visibleCols_ - 1; }
    void SetVisibleArea(int cols, int rows);
    // Scroll so that LeftCol = col and TopRow = row (each at least 0), moving the scroll bars.
    void SetOrigin(int col, int row);
    // Set TopRow (vertical) or LeftCol to pos and let the view follow.
    void ScrollView(bool vertical, int pos);

    // ---- Update lock, metrics, repaint ---------------------------------------------------------
    int UpdateLock() const { return updateLock_; }
    void BeginUpdate();
    void EndUpdate();
    void Invalidate();
    void RecalcMetrics(bool fontChanged = false, bool repaintGutter = false);
    // Repaint the rows of the line holding the row (within the visible band); returns the last row.
    int RepaintLine(int row);
    void RepaintFrom(int row);
    void MarkAllForHighlight();

    // ---- Linear positions -------------------------------------------------------------------------
    TTextPos CaretToOffset(int col, int row) const;
    TCellPos OffsetToCaret(TTextPos pos) const;
    // The whole-text edit of the undo records and block operations (see TAdvLines::ReplaceText).
    void ReplaceText(TTextPos pos, TTextPos deleteLen, TCompactView insert, bool verbatim = false);

    // ---- Attributes for painting ----------------------------------------------------------------
    // The end-of-line marker that follows a line when its attributes are computed.
    static constexpr char32_t kEndMarker = 0xAC;
    // Called with (editor, line text + end marker, attributes, selection marks, line index) when a
    // stale line is drawn; attrs holds one element per character of the text plus one, each the
    // default attribute; the handler may change any element but not the length.
    std::function<void(TAdvEditorCore& sender, std::u32string_view text, TLineAttrs& attrs,
                       const TSelAttrs& selMarks, int line)>
        OnHighlight;
    // The compact form of the same hook for highlighters that think in token kinds: indexes holds
    // one attribute-table index per character of the text plus one, all 0 (the default); the handler
    // writes AttrIndex values. When assigned it is used instead of OnHighlight.
    std::function<void(TAdvEditorCore& sender, std::u32string_view text, TLineIndexAttrs& indexes, int line)>
        OnHighlightIndexes;
    // Told after lines changed, were inserted or were removed (locked or not), with the lines
    // concerned: what a highlighter that remembers states per line needs to keep them true.
    std::function<void(TLinesEdit kind, int at, int count)> OnLinesEdited;
    // The attribute every character starts with before highlighting (font colour, Color, style).
    TCharAttr DefaultAttr;
    // The editor's table of distinct attributes: AttrIndex finds or adds one (index 0 is always
    // DefaultAttr); AttrAt reads one. The table holds 256 entries; when a new attribute finds it full,
    // it starts over and every line is highlighted again, so indexes are valid only until the next
    // call of AttrIndex.
    std::uint8_t AttrIndex(const TCharAttr& attr);
    TCharAttr AttrAt(std::uint8_t index) const;
    // The attribute of character col of the line (col = its length: the end marker).
    TCharAttr CharAttr(int line, int col) const;
    int AttrCount() const { return attrCount_; }
    // The selection flags of the row last prepared, one per position of AttrCount.
    const TSelAttrs& SelMarks() const;
    // Whether position i of the line last prepared is marked selected (the same as SelMarks()[i]).
    bool SelectedAt(int i) const { return selMarkFrom_ <= i && i <= selMarkTo_; }
    // Sizes AttrCount to the line's length + 1 (+ 1 more with the end marker), marks the selection of
    // the row and, when the line is stale, recomputes its attributes through the highlighter hook.
    void PrepareLineAttrs(int line, int row, int rowOffset, int rowLength, int firstCol, int lastCol,
                          bool withMarker);
    void MarkSelection(int row, int rowOffset, int rowLength);

    // ---- Selection ------------------------------------------------------------------------------
    bool SelActive() const { return selActive_; }
    TCellPos SelStart() const { return selStart_; }
    TCellPos SelEnd() const { return selEnd_; }
    TCellPos Anchor() const { return anchor_; }
    void SetSelActive(bool on);
    // Restores a selection without an undo record (used by undo).
    void SetSelection(TCellPos start, TCellPos end, bool active);
    void ExtendSelection(int col, int row);
    void ClearSelection();
    TCompactString GetSelText();
    void DeleteSelection();
    void ReplaceSelection(TCompactView text);
    void SelectRange(TTextPos pos, TTextPos length);

    // ---- Editing ----------------------------------------------------------------------------------
    // The host's text insertion at the caret (also paste): line breaks become CR LF, tabs expand
    // (unless Options.TabChar),
    // the selection is replaced.
    void InsertText(TCompactView text);
    void InsertText(TCompactString&& text);
    void InsertAtCaret(TCompactView text);
    // Materialise the caret position (append lines, pad the row with spaces), recording the padding
    // for undo; then recompute metrics and move the vertical bar to TopRow.
    void PadToCaret();
    int NextTabStop(int col) const;
    int SmartTabStop(int col, int row, TTabStopMode mode);
    int SmartBackspaceColumn(int col, int row);

    // ---- Commands -------------------------------------------------------------------------------
    // Runs one command (0..255 types that character). Errors propagate to the caller.
    void ExecuteCommand(int command);
    // Types one character, any code point: like the character commands, with the same rules
    // (characters below 32, surrogates and raw bytes are not typed).
    void TypeChar(char32_t ch);
    // Whether TypeChar would insert the character.
    static bool IsTypable(char32_t ch);
    void Undo();
    void Redo();
    // The caret and the selection, and putting them back (without undo records).
    TEditorState SaveState() const;
    void RestoreState(const TEditorState& state);
    int GroupDepth() const { return groupDepth_; }
    void RaiseGroupDepth() { ++groupDepth_; }
    void LowerGroupDepth() { --groupDepth_; }

    const TBookmark& Bookmark(int n) const { return bookmarks_.at(static_cast<std::size_t>(n)); }
    bool Recording() const { return recording_; }
    const std::string& Recorded() const { return recorded_; }
    const std::string& Macro() const { return macro_; }
    void SetMacro(std::string macro) { macro_ = std::move(macro); }

    // ---- Invariants ------------------------------------------------------------------------------
    // Whether the editor's state agrees with itself: the line store and the undo buffer are
    // consistent, the caret lies at or after column 0 and (unless CaretPastEOF) on a row of the text,
    // an active selection starts no later than it ends (a selection may reach rows an edit took away:
    // GetSelText refuses it then), the scroll
    // origin and the counters are not negative, and the attribute table is within its 256 entries.
    // Each broken invariant is reported through SCRIVEL_SOFT_CHECK. Run after every command in
    // debug builds; costs a pass over all lines.
    bool CheckConsistency() const;

    // ---- Notifications (forwarded to the view) -----------------------------------------------
    void DoChange();
    void DoStatusChange();
    void DoSelectionChange();
    void DoScroll();
    void DoLinesChanged();

private:
    // Moves a caret left below the last row (where the options do not allow it) onto the last row.
    void KeepCaretInText();
    // Scrolls the least that puts the cell of (col, row) within the visible area.
    void ScrollIntoView(int col, int row);
    // IAdvLinesOwner
    int WrapColumn() const override { return Options.RightMargin; }
    int TabWidth() const override { return Options.TabWidth; }
    int UpdateLockCount() const override { return updateLock_; }
    void RaiseUpdateLock() override { ++updateLock_; }
    void LowerUpdateLock() override;
    void EnsureLineLength(int n) override;
    void LinesChanged() override { DoLinesChanged(); }
    void TextReset() override;
    void ClearUndo() override { undo_.Clear(); }
    // A change of the text that no undo record stands for (or one made before its record) drops what
    // could be redone: the undone records no longer fit the text.
    void TextEdited() override {
        if (!undo_.Busy() && undo_.CanRedo())
            undo_.DropRedo();
    }
    void LinesEdited(TLinesEdit kind, int at, int count) override;

    friend class TUndoBuffer;
    struct TCommandState;
    void Execute(int command, char32_t ch);
    void RunCommand(int command, char32_t ch, TCommandState& st);
    void CmdMove(int command, TCommandState& st);
    void CmdWordLeft(bool select, TCommandState& st);
    void CmdWordRight(bool select, TCommandState& st);
    void CmdChar(char32_t ch, TCommandState& st);
    void CmdLineBreak(TCommandState& st);
    // The start of Backspace and Delete: a selection is deleted instead (true: the command is done);
    // otherwise the caret's position is materialised and its line computed.
    bool DeleteSelectionOrPad(TCommandState& st);
    void CmdBackspace(TCommandState& st);
    void CmdDeleteChar(TCommandState& st);
    void CmdTab(TCommandState& st);
    void CmdDuplicateLine(TCommandState& st);
    void CmdToggleComment(TCommandState& st);
    void CmdBlockIndent(bool indent, TCommandState& st);
    void CmdScroll(int command, TCommandState& st);
    void CmdCase(int command);
    void RunSequence(std::initializer_list<int> commands);
    // Runs one command without recording it and places the caret where it leaves it.
    void RunNested(int command, char32_t ch = 0);
    void InsertNormalized(TCompactString s);
    // Takes back the spaces PadToCaret put after a line's end once nothing stands after them (the
    // character typed there was removed, or nothing was typed), and forgets them once the caret
    // leaves their line with text after them. Runs after every command.
    void SettlePadding();
    // Whether the remembered padding is all that stands at the end of its line.
    bool PaddingIsTrailing() const;

public:
    // Undo put back spaces the editor had taken away as its own padding (`length` of them at `pos`):
    // they are its padding again, and go again once the text typed after them goes.
    void ReclaimPadding(TTextPos pos, int length);

private:
    void JoinLines(int line);
    void AfterRowEdit(int line, int oldRowCount, int row);
    int BarLargeChange() const { return visibleRows_ - 1; }

    IEditorView* view_;
    std::unique_ptr<TBasicEditorView> ownView_;
    TAdvLines lines_;
    TUndoBuffer undo_;

    int caretX_ = 0, caretY_ = 0;
    int caretLine_ = 0, caretLineCol_ = 0;
    bool insertMode_ = true;

    int maxLineLength_ = 512;
    std::vector<std::uint8_t> tabStops_; // scratch of the tab-stop rules
    int topRow_ = 0, leftCol_ = 0;
    int visibleRows_ = 0, visibleCols_ = 0;
    int updateLock_ = 0;
    int groupDepth_ = 0;

    int attrCount_ = 0;
    int selMarkFrom_ = 0, selMarkTo_ = -1; // marked positions of the line last prepared
    mutable TSelAttrs selMarks_;           // their flags, made when asked for
    mutable bool selMarksValid_ = false;
    std::vector<TCharAttr> attrTable_; // distinct attributes; [0] stands for DefaultAttr
    TLineAttrs hookAttrs_;             // scratch of the OnHighlight hook
    std::u32string hookText_;          // scratch: the line and its end marker

    // The spaces PadToCaret last put after a line's end: line, first column, count, and their undo
    // record (Line -1: none).
    struct TAutoPad {
        int Line = -1;
        int Col = 0;
        int Len = 0;
        const TUndo* Record = nullptr;
    };
    TAutoPad autoPad_;

    bool selActive_ = false;
    TCellPos selStart_, selEnd_, anchor_, prevSelStart_, prevSelEnd_;

    std::array<TBookmark, 10> bookmarks_{};
    bool recording_ = false;
    std::string recorded_;
    std::string macro_;
    bool playing_ = false;
};
