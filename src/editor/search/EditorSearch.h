#pragma once
// Find, replace and go to line over the code editor's logical lines, without a display. A search
// looks for a text (optionally matching case, optionally whole words only) or a regular expression
// (ECMAScript syntax over code points) within single lines. The editor operations select the next or
// previous match with wrap-around, replace the selected match, replace every match as one undo step,
// and move the caret to a line.

#include "editor/core/CompactString.h"
#include "editor/core/UndoBuf.h"

#include <memory>
#include <regex>
#include <string>
#include <vector>

class TAdvEditorCore;
class TAdvLines;

struct TSearchOptions {
    TCompactString Text;
    bool MatchCase = false;
    bool WholeWord = false; // the match neither starts nor ends inside a word (letters, digits, '_')
    bool Regex = false;
};

// A match: logical line, column and length in code points.
struct TSearchMatch {
    int Line = -1;
    int Col = 0;
    int Length = 0;
    bool Valid() const { return Line >= 0; }
    friend bool operator==(const TSearchMatch&, const TSearchMatch&) = default;
};

// Regular expressions over code points (wchar_t holds one on this platform): case-insensitive
// matching folds by the Unicode simple case mappings.
struct TUniRegexTraits : std::regex_traits<wchar_t> {
    wchar_t translate_nocase(wchar_t c) const;
};
using TUniRegex = std::basic_regex<wchar_t, TUniRegexTraits>;

class TEditorSearch {
public:
    TEditorSearch() = default;
    explicit TEditorSearch(const TSearchOptions& options) { SetOptions(options); }

    // Takes the options; false (with Error) when there is nothing to search for or the regular
    // expression does not compile.
    bool SetOptions(const TSearchOptions& options);
    const TSearchOptions& Options() const { return options_; }
    bool Ready() const { return ready_; }
    const std::string& Error() const { return error_; }

    // Every match of one line, left to right, not overlapping (empty matches are not reported).
    void FindInLine(TCompactView line, int lineIndex, std::vector<TSearchMatch>& out) const;
    // The regular-expression matcher needs stack in proportion to the line: lines longer than
    // kRegexOwnStack run on a thread of their own with a large stack, and lines longer than
    // kRegexMaxLine are not searched with a regular expression at all (SkippedLongLines tells so).
    static constexpr std::size_t kRegexOwnStack = 2000;
    static constexpr std::size_t kRegexMaxLine = 100000;
    bool SkippedLongLines() const { return skipped_; }
    void ResetSkipped() const { skipped_ = false; }
    // The first match at or after (line, col) going forward, or the last one that starts before
    // (line, col) going backward; with wrap the search goes on from the other end of the text
    // (wrapped then tells so). An invalid match when there is none.
    TSearchMatch FindFrom(const TAdvLines& lines, int line, int col, bool forward, bool wrap,
                          bool* wrapped = nullptr) const;
    // Whether text (one line's piece) is exactly one match.
    bool IsMatch(TCompactView line, int col, int length) const;
    // The text a match is replaced by: the replacement as it is, or for a regular expression with
    // $1, $&, ... expanded.
    TCompactString ReplacementFor(TCompactView line, const TSearchMatch& m, TCompactView replacement) const;
    // The whole line with every match replaced; the number of matches in *count.
    TCompactString ReplaceInLine(TCompactView line, TCompactView replacement, int* count) const;

private:
    bool WordEdgeOk(TCompactView line, int col, int length) const;

    TSearchOptions options_;
    TCompactString folded_; // the text in lower case (plain search without match case)
    std::unique_ptr<TUniRegex> regex_;
    bool ready_ = false;
    std::string error_;
    mutable std::vector<TSearchMatch> scratch_;
    mutable bool skipped_ = false;
};

// One undo record for edits of many whole lines (replace-all): each line's text before and after.
class TLineEditsUndo : public TCaretUndo {
public:
    using TCaretUndo::TCaretUndo;
    TUndoKind Kind() const override { return TUndoKind::LineEdits; }
    void Undo(TUndoBuffer& buffer) override;
    void Redo(TUndoBuffer& buffer) override;
    bool ChangesText() const override { return true; }
    std::vector<int> Lines; // ascending
    std::vector<TCompactString> Old, New;

private:
    void Apply(const std::vector<TCompactString>& texts);
};

// ---- Editor operations ------------------------------------------------------------------------

// Selects the next (or previous) match from the caret (forward: from the end of the selection;
// backward: before its start), scrolling it into view. False when there is none; *wrapped tells
// whether the search went round the end of the text.
bool FindNext(TAdvEditorCore& editor, const TEditorSearch& search, bool forward, bool wrap,
              bool* wrapped = nullptr);
// When the selection is exactly one match, replaces it (one undo group) and returns true.
bool ReplaceSelected(TAdvEditorCore& editor, const TEditorSearch& search, TCompactView replacement);
// Replaces every match in the text as one undo step; returns how many were replaced.
int ReplaceAll(TAdvEditorCore& editor, const TEditorSearch& search, TCompactView replacement);
// Moves the caret (with an undo record) to the first row of the logical line (0-based, clamped to
// the text), column 0, clearing the selection and bringing the row into view.
void GotoLine(TAdvEditorCore& editor, int line);
