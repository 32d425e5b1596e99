#pragma once
// TAdvLines: the code editor's text as logical lines of Unicode code points, each cut into display
// rows by word wrapping at the owner's wrap column, with the per-character colours last computed for
// it. Rows and linear positions (the whole text is every line followed by CR LF) are translated
// through two Fenwick trees, so lookups stay logarithmic on large files. An edit inside one line
// re-wraps that line from the edited row only, until its row breaks meet the old ones again, so a
// very long line costs little per keystroke.
//
// Files come in through the text codec (TextCodec.h): UTF-8, with every byte that is not valid UTF-8
// kept as a raw-byte code point, cut at the file's own line break. The store remembers that line break
// and whether the file ended with one, so that SaveToBytes writes an unedited file back byte for byte.

#include "editor/core/AEAtoms.h"
#include "editor/core/CompactString.h"
#include "editor/core/TextCodec.h"

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// How lines of the store changed (see IAdvLinesOwner::LinesEdited).
enum class TLinesEdit {
    Changed,  // the text of lines [at, at + count) changed
    Inserted, // count lines were inserted before line at
    Deleted,  // lines [at, at + count) were removed
};

// What a line store needs from its editor.
class IAdvLinesOwner {
public:
    virtual ~IAdvLinesOwner() = default;
    virtual int WrapColumn() const = 0; // W, the right margin
    virtual int TabWidth() const = 0;   // T
    virtual int UpdateLockCount() const = 0;
    // Raise / lower the update lock counter (no repaint work; the store notifies itself).
    virtual void RaiseUpdateLock() = 0;
    virtual void LowerUpdateLock() = 0;
    // A stored line or row of n characters exists: the owner grows its maximum line length.
    virtual void EnsureLineLength(int n) = 0;
    // The lines changed outside an update (lock 0).
    virtual void LinesChanged() = 0;
    // The text setter finished outside an update: clear the undo history, run the lines-changed
    // handler and move the caret to column 0, row 0.
    virtual void TextReset() = 0;
    virtual void ClearUndo() = 0;
    // The text changed (any line stored, inserted or removed), locked or not; told before the change.
    virtual void TextEdited() {}
    // Which lines changed, told after each change, locked or not (a highlighter keeps its remembered
    // states by these).
    virtual void LinesEdited(TLinesEdit, int /*at*/, int /*count*/) {}
};

// One logical line.
struct TParagraph {
    // The highlighting round of the store in which the colours were computed (0: not since the text
    // changed); see TAdvLines::NeedsHighlight.
    std::uint32_t HighlightedIn = 0;
    int RowCount = 1;
    TCompactString Text;
    // Start offsets within Text of the rows after the first (RowCount - 1 entries).
    TLazyVector<int> RowBreaks;
    // The colours of the line's characters and of its end marker, as indexes into the editor's
    // attribute table (TAdvEditorCore::CharAttr); empty when every character has the default colours.
    TLineIndexAttrs Attrs;

    int RowStart(int piece) const { return piece <= 0 ? 0 : RowBreaks[static_cast<std::size_t>(piece - 1)]; }
    int RowEnd(int piece) const {
        return piece + 1 >= RowCount ? static_cast<int>(Text.size())
                                     : RowBreaks[static_cast<std::size_t>(piece)];
    }
    int RowLength(int piece) const { return RowEnd(piece) - RowStart(piece); }
    TCompactView Row(int piece) const {
        return Text.View().substr(static_cast<std::size_t>(RowStart(piece)),
                                  static_cast<std::size_t>(RowLength(piece)));
    }
};

// Prefix sums over per-line values with point updates; rebuilt lazily after lines are inserted or
// removed, or after so many point updates that one rebuild is cheaper than going on with them.
class TLineSums {
public:
    void Invalidate() { InvalidateFrom(0); }
    // Values from index `from` on changed (or moved): the nodes that cover only earlier values stay.
    void InvalidateFrom(int from);
    bool Valid() const { return valid_; }
    // Brings the tree up to date with values, rebuilding only what the invalidations require.
    void Rebuild(const std::vector<std::int64_t>& values);
    void Add(int index, std::int64_t delta);
    std::int64_t Prefix(int count) const; // sum of values [0, count)
    // The index i with Prefix(i) <= v < Prefix(i + 1); -1 when v is negative, Size() when v is at
    // or beyond the total.
    int Find(std::int64_t v) const;
    int Size() const { return size_; }

private:
    std::vector<std::int64_t> tree_;
    int size_ = 0;
    int topBit_ = 0;
    int updates_ = 0;   // point updates since the last rebuild
    int validUpTo_ = 0; // nodes 1..validUpTo_ still hold their sums while !valid_
    bool valid_ = false;
};

// Storage of the paragraph objects of one line store. They are made in blocks; a paragraph taken out
// of the text goes back to a free list as it is and is cleaned when it is handed out again, keeping
// its text buffer when that is small. So removing many lines touches none of them, and inserting many
// lines (an undo of the removal, say) costs no allocation per line. The memory stays with the store
// until it is cleared or a much smaller text is set.
class TParagraphPool {
public:
    TParagraph* Take();       // a paragraph in its initial state (empty text)
    void Give(TParagraph* p); // p is no longer used by the text
    void Reset();             // frees every block; no paragraph may be in use
    std::size_t FreeCount() const { return free_.size(); }

private:
    TParagraph* TakeRaw();
    std::vector<std::unique_ptr<TParagraph[]>> blocks_;
    std::vector<TParagraph*> free_;
    std::size_t made_ = 0;
};

class TAdvLines {
    // Lets tests break the bookkeeping on purpose, to see that CheckConsistency notices.
    friend struct TAdvLinesTestAccess;

public:
    explicit TAdvLines(IAdvLinesOwner* owner);

    // ---- String-list operations -------------------------------------------------------------
    int Count() const { return static_cast<int>(paras_.size()); }
    int Capacity() const { return capacity_; }
    // The line i; empty (no error) outside 0..Count-1.
    TCompactString Get(int i) const;
    const TCompactString& LineRef(int i) const; // i must be valid
    TCompactView LineView(int i) const;         // empty outside 0..Count-1
    // The line as UTF-32 code points for code that reads std::u32string_view (the highlighter): a view
    // of the line itself when it is stored four bytes per code point, else of `scratch` filled with it.
    std::u32string_view LineU32(int i, std::u32string& scratch) const;
    int LineLength(int i) const;
    void Put(int i, TCompactView s);
    // Inserts the text (it may hold line breaks) as lines from index i; returns i.
    int Insert(int i, TCompactView s);
    int Add(TCompactView s) { return Insert(Count(), s); }
    void Delete(int i);
    void Clear();
    // The whole text: every line followed by CR LF.
    TCompactString Text() const;
    // Text setter with the reset steps (clears undo, moves the caret to 0,0 when outside an update).
    void SetTextStr(TCompactView s);
    // Sets the whole text without the reset steps.
    void AssignText(TCompactView s);
    // Equivalent to taking the whole text, replacing deleteLen characters at pos by insert and
    // assigning it back with AssignText, but only the affected lines are rebuilt. Verbatim: the
    // inserted text goes in exactly as it is (no tab expansion, a NUL does not end it), as undo and
    // redo need it.
    void ReplaceText(TTextPos pos, TTextPos deleteLen, TCompactView insert, bool verbatim = false);

    // ---- Files ------------------------------------------------------------------------------------
    // Reads the file and takes its lines (LoadFromBytes with tab expansion); throws EFileError when
    // it cannot be read. The undo history is cleared; the caret stays.
    void LoadFromFile(const std::string& fileName);
    // The same without tab expansion: every line exactly as the file holds it.
    void LoadFromFileExact(const std::string& fileName);
    // The whole file as bytes; EFileError when it cannot be opened or read (a folder included).
    static std::string ReadFileBytes(const std::string& fileName);
    // Decodes the bytes of a file (TextCodec.h) into the lines, remembering its line break and
    // whether it ended with one; TABs become spaces when asked. The undo history is cleared.
    void LoadFromBytes(std::string_view bytes, bool expandTabs);
    // Takes the lines as they are (no splitting at CR or NUL, no tab expansion; a CR or LF code point
    // inside a line is kept as the raw byte of that value); clears the history.
    void SetLines(std::vector<TCompactString> lines);
    // The lines encoded as a file: UTF-8 with raw bytes written back as their byte, joined by the
    // remembered line break, with a final break when the file had one.
    std::string SaveToBytes() const;
    // Writes SaveToBytes to the file; throws EFileError when it cannot be written.
    void SaveToFile(const std::string& fileName) const;
    textcodec::TLineEnd LineEnd() const { return lineEnd_; }
    void SetLineEnd(textcodec::TLineEnd end) { lineEnd_ = end; }
    bool FinalBreak() const { return finalBreak_; }
    void SetFinalBreak(bool on) { finalBreak_ = on; }

    // ---- Rows ---------------------------------------------------------------------------------
    int TotalRows() const { return totalRows_; }
    int FirstRow(int line) const;
    TRowLine RowToLine(int row) const;
    TCompactString GetRow(int row) const;
    TCompactView RowView(int row) const; // empty when no line holds the row
    int RowLength(int row) const;        // 0 when no line holds the row
    void PutRow(int row, TCompactView s);
    struct TRowInfo {
        int Line = -1;
        TCompactString LineText;
        int Offset = 0; // where the row starts within the line
    };
    TRowInfo GetRowLine(int row) const;
    TLineCol RowColToLineCol(int col, int row) const;
    TCellPos LineColToRowCol(int line, int col) const;
    // Linear position of the start of a line (Count() gives the length of the whole text).
    TTextPos LineOffset(int line) const;
    TTextPos TextLength() const { return LineOffset(Count()); }
    // The line whose span (text plus its CR LF) holds the linear position; Count() at or past the
    // end.
    int LineAtOffset(TTextPos pos) const;

    void PutLocked(int i, TCompactView s);
    void PutRowLocked(int row, TCompactView s);
    // Replaces n characters at column col of line i by s (in place, re-wrapping from the edited row),
    // with the owner's update lock held; list-index error outside the lines.
    void EditLineLocked(int i, int col, int n, TCompactView s);
    // Cuts line i at column col: the line keeps what stands before col and the rest becomes a new
    // line after it (with `indent` spaces in front), with the owner's update lock held.
    void SplitLineLocked(int i, int col, int indent);

    // Edits lines first..last (clamped to the text) in place: edit(i, text) changes the text of line
    // i and returns whether it changed it. Changed lines are re-wrapped; the lines-changed
    // notification runs once at the end. Tabs the edit puts in are stored as they are.
    void EditLines(int first, int last, const std::function<bool(int, TCompactString&)>& edit);

    // ---- Paragraph access for the view and the highlighter ---------------------------------
    TParagraph& Paragraph(int i) { return *paras_.at(static_cast<std::size_t>(i)); }
    const TParagraph& Paragraph(int i) const { return *paras_.at(static_cast<std::size_t>(i)); }
    // Every line's colours are computed again before they are used. Costs the same for any number of
    // lines: the store starts a new highlighting round, and a line whose colours come from an earlier
    // round needs highlighting.
    void MarkAllForHighlight();
    bool NeedsHighlight(const TParagraph& p) const { return p.HighlightedIn != highlightRound_; }
    bool NeedsHighlight(int i) const { return NeedsHighlight(Paragraph(i)); }
    void MarkHighlighted(TParagraph& p) const { p.HighlightedIn = highlightRound_; }
    // Bytes the lines hold (text, row breaks, colours, line records), for memory reports.
    std::size_t MemoryUse() const;

    // Whether the store's own bookkeeping agrees with its lines: every line's row breaks rise inside
    // its text and match its row count, the per-line row counts and spans (length + 2) and their
    // totals and prefix sums equal a recount. (An empty store, after Clear, is consistent.) Each
    // broken invariant is reported through SCRIVEL_SOFT_CHECK. Costs a pass over all lines.
    bool CheckConsistency() const;

private:
    void CheckIndex(long long i, long long limit) const;
    void SetLineText(int i, TCompactString s); // stores, wraps and keeps the sums up to date
    // Replaces n characters at col of line i by s and re-wraps from the edited row.
    void EditLineText(int i, int col, int n, TCompactView s);
    void LineTextChanged(int i, int oldRows, std::int64_t oldSpan); // after Text of line i changed
    void Wrap(TParagraph& p) const;
    // Re-wraps after the n characters at pos became m characters, starting from the row before the
    // edited one and keeping the old breaks once the new ones meet them again.
    void Rewrap(TParagraph& p, int pos, int n, int m) const;
    // Paragraphs are owned by the pool; the lists hold the ones in use, in text order.
    using TParaList = std::vector<TParagraph*>;
    void InsertParagraphs(int at, TParaList&& lines);
    void EraseParagraphs(int from, int to);
    void GrowCapacity(int needed);
    void Changed();
    void EnsureSums() const;
    // The lines of the pieces read as one text (see ReplaceText), each wrapped. Unless verbatim, the
    // text ends at its first NUL character.
    TParaList SplitToParagraphs(std::initializer_list<TCompactView> pieces, bool verbatim);
    void ReplaceAll(TCompactView text); // every line replaced by the lines of text
    void ReplaceAllParagraphs(TParaList&& lines);
    void LoadFile(TCompactString&& file, bool expandTabs); // the file's bytes as one-byte code points
    void LoadLocked(TCompactString&& file, bool expandTabs);
    // Large text buffers the store already owns (of lines that went, of the file last read) are kept
    // for the next large line it needs, so that splitting a very long line does not wait for new
    // memory. Only buffers of at least kSpareBytes are kept, at most two.
    static constexpr std::size_t kSpareBytes = std::size_t{1} << 20;
    void KeepSpare(TCompactString&& text);
    TCompactString TakeSpare(std::size_t n, int unit);

    IAdvLinesOwner* owner_;
    // Paragraphs are held by pointer so that inserting or removing lines moves pointers only; the
    // row counts and spans (length + 2) are mirrored in compact arrays for the prefix sums.
    TParagraphPool pool_;
    TParaList paras_;
    std::vector<std::int64_t> rowVals_;
    std::vector<std::int64_t> spanVals_;
    int capacity_ = 0;
    int totalRows_ = 0;
    mutable TLineSums rowSums_;
    mutable TLineSums charSums_;
    std::vector<TCompactString> spares_;
    mutable std::vector<int> wrapScratch_; // new row breaks while re-wrapping
    textcodec::TLineEnd lineEnd_ = textcodec::TLineEnd::CrLf;
    bool finalBreak_ = true;
    std::uint32_t highlightRound_ = 1; // never 0
};
