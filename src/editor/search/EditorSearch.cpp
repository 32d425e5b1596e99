// Find, replace and go to line over the editor's logical lines.

#include "editor/search/EditorSearch.h"

#include "editor/core/AEFuncs.h"
#include "editor/core/EditorCore.h"
#include "editor/core/UniChar.h"

#include <pthread.h>

#include <algorithm>
#include <exception>
#include <functional>
#include <stdexcept>

namespace {

// Finds and replaces matches within single logical lines and applies the results to the editor.
// SetOptions prepares either a compiled regular expression or a plain text, lower-cased when case
// is ignored; until it succeeds the searches find nothing. FindInLine produces the matches, and
// FindFrom, IsMatch and ReplaceInLine build on it, so they agree on what counts as one. FindFrom
// and IsMatch share one scratch list, so a search object must not serve two threads at once. The
// free functions turn the caret or selection into a line and column, ask the search, and wrap text
// changes in an update block and an undo group.
bool IsWordChar(char32_t c) {
    return c == '_' || UniIsLetterOrDigit(c);
}

// Keeps one wchar_t per code point, so a position reported by the regular expression is also a
// column of the editor's line.
std::wstring ToWide(TCompactView s) {
    std::wstring w(s.size(), L'\0');
    for (std::size_t i = 0; i < s.size(); ++i)
        w[i] = static_cast<wchar_t>(s[i]);
    return w;
}

TCompactString FromWide(const std::wstring& w) {
    TCompactString s;
    s.reserve(w.size());
    for (wchar_t c : w)
        s.push_back(static_cast<char32_t>(c));
    return s;
}

using TUniIterator = std::regex_iterator<std::wstring::const_iterator, wchar_t, TUniRegexTraits>;

// Runs f on a thread with a stack of 512 MB (reserved, touched only as far as it is used) and waits
// for it; an exception of f is passed on.
void RunWithLargeStack(const std::function<void()>& f) {
    // The job sits on this function's stack. The new thread may point to it because pthread_join
    // below does not return before that thread has ended.
    struct TJob {
        const std::function<void()>* F;
        std::exception_ptr Error;
    } job{&f, nullptr};
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setstacksize(&attr, std::size_t{512} << 20);
    pthread_t thread;
    const int rc = pthread_create(
        &thread, &attr,
        [](void* p) -> void* {
            auto* j = static_cast<TJob*>(p);
            // An exception leaving a thread's start function would end the program, so it is
            // stored here and rethrown on the calling thread after the join.
            try {
                (*j->F)();
            } catch (...) {
                j->Error = std::current_exception();
            }
            return nullptr;
        },
        &job);
    pthread_attr_destroy(&attr);
    // After a failed start f has not run and there is no thread to join. Throwing keeps the caller
    // from taking this for a search without matches.
    if (rc != 0)
        throw std::runtime_error("cannot start the search of a long line");
    pthread_join(thread, nullptr);
    if (job.Error)
        std::rethrow_exception(job.Error);
}

} // namespace

// ToWide and FromWide cast code points to wchar_t and back; with a 2-byte wchar_t those above
// U+FFFF would lose their high bits.
static_assert(sizeof(wchar_t) == 4, "regular expressions run over code points held in wchar_t");

// With the icase flag the regex library passes characters of both the pattern and the text through
// this before comparing them, so the two sides meet in lower case.
wchar_t TUniRegexTraits::translate_nocase(wchar_t c) const {
    return static_cast<wchar_t>(UniToLower(static_cast<char32_t>(c)));
}

// Drops the state of the previous search first, so a failure leaves ready_ false and no old
// expression behind. The options are kept even then.
bool TEditorSearch::SetOptions(const TSearchOptions& options) {
    options_ = options;
    ready_ = false;
    error_.clear();
    regex_.reset();
    folded_.clear();
    if (options_.Text.empty()) {
        error_ = "Nothing to search for";
        return false;
    }
    if (options_.Regex) {
        auto flags = std::regex_constants::ECMAScript;
        if (!options_.MatchCase)
            flags |= std::regex_constants::icase;
        try {
            regex_ = std::make_unique<TUniRegex>(ToWide(options_.Text), flags);
        } catch (const std::regex_error& e) {
            error_ = std::string("Invalid regular expression: ") + e.what();
            return false;
        }
    } else if (!options_.MatchCase) {
        // Folded once here, since FindInLine compares this text with every line it searches.
        folded_ = LowerCase(options_.Text);
    }
    ready_ = true;
    return true;
}

// An edge is bad only when the characters on both of its sides are word characters. In "foobar" a
// match of "foo" ends between 'o' and 'b' and is refused; in "a+b" a match of "+b" starts between
// 'a' and '+' and passes. The start and end of the line count as good edges. The match must not be
// empty, because line[start] is read.
bool TEditorSearch::WordEdgeOk(TCompactView line, int col, int length) const {
    if (!options_.WholeWord)
        return true;
    const auto start = static_cast<std::size_t>(col), end = static_cast<std::size_t>(col + length);
    if (start > 0 && IsWordChar(line[start - 1]) && IsWordChar(line[start]))
        return false;
    if (end < line.size() && end > 0 && IsWordChar(line[end]) && IsWordChar(line[end - 1]))
        return false;
    return true;
}

// Appends to out without clearing it, so callers that reuse a list must empty it first.
void TEditorSearch::FindInLine(TCompactView line, int lineIndex, std::vector<TSearchMatch>& out) const {
    if (!ready_ || line.empty())
        return;
    if (regex_) {
        // Noted in a mutable flag that stays set until ResetSkipped, so that one flag can cover a
        // search over many lines.
        if (line.size() > kRegexMaxLine) {
            skipped_ = true;
            return;
        }
        auto search = [&] {
            const std::wstring w = ToWide(line);
            for (TUniIterator it(w.begin(), w.end(), *regex_), end; it != end; ++it) {
                const auto col = static_cast<int>(it->position(0));
                const auto len = static_cast<int>(it->length(0));
                // Empty matches, such as those of "x*" between other letters, are dropped here;
                // they could be neither selected nor marked.
                if (len > 0 && WordEdgeOk(line, col, len))
                    out.push_back({lineIndex, col, len});
            }
        };
        if (line.size() > kRegexOwnStack)
            RunWithLargeStack(search);
        else
            search();
        return;
    }
    const TCompactView needle = options_.MatchCase ? TCompactView(options_.Text) : TCompactView(folded_);
    TCompactString lowered;
    TCompactView hay = line;
    if (!options_.MatchCase) {
        // Columns found in the lowered copy are used on the original line, so LowerCase has to
        // keep one code point for each one it gets.
        lowered = LowerCase(line);
        hay = lowered;
    }
    const auto n = static_cast<int>(needle.size());
    std::size_t pos = 0;
    while ((pos = hay.find(needle, pos)) != TCompactView::npos) {
        const auto col = static_cast<int>(pos);
        if (WordEdgeOk(line, col, n)) {
            out.push_back({lineIndex, col, n});
            // An accepted match is stepped over whole, so matches never overlap. A refused one
            // moves the search by a single place, because a good match may begin inside it: with
            // whole words, "a a" in "ba a a" is refused at column 1 and accepted at column 3.
            pos += needle.size();
        } else {
            ++pos;
        }
    }
}

// Searches in two passes: from the start position to the end of the text in the given direction,
// then, with wrap, over the rest. The start line is visited in both, split at col, so no match is
// missed or taken twice. With matches at columns 2 and 8 of a single line, going forward from 9
// finds nothing in the first pass and 2 in the second.
TSearchMatch TEditorSearch::FindFrom(const TAdvLines& lines, int line, int col, bool forward, bool wrap,
                                     bool* wrapped) const {
    if (wrapped)
        *wrapped = false;
    const int count = lines.Count();
    if (!ready_ || count == 0)
        return {};
    line = std::clamp(line, 0, count - 1);
    // Returns a reference to the shared scratch list, valid only until the next call; the loops
    // below therefore return matches by value.
    auto matches = [&](int l) -> const std::vector<TSearchMatch>& {
        scratch_.clear();
        FindInLine(lines.LineView(l), l, scratch_);
        return scratch_;
    };
    if (forward) {
        for (int l = line; l < count; ++l)
            for (const TSearchMatch& m : matches(l))
                if (l > line || m.Col >= col)
                    return m;
        if (!wrap)
            return {};
        for (int l = 0; l <= line; ++l)
            for (const TSearchMatch& m : matches(l))
                if (l < line || m.Col < col) {
                    if (wrapped)
                        *wrapped = true;
                    return m;
                }
        return {};
    }
    // FindInLine lists matches from left to right, so walking them in reverse gives the last
    // acceptable one. The filters are plain function pointers that cannot capture, hence the line
    // and column passed as arguments.
    auto lastBefore = [&](int l, bool (*take)(const TSearchMatch&, int, int), int refLine) -> TSearchMatch {
        const auto& ms = matches(l);
        for (auto it = ms.rbegin(); it != ms.rend(); ++it)
            if (take(*it, refLine, col))
                return *it;
        return {};
    };
    for (int l = line; l >= 0; --l) {
        const TSearchMatch m = lastBefore(
            l, [](const TSearchMatch& m, int ref, int c) { return m.Line < ref || m.Col < c; }, line);
        if (m.Valid())
            return m;
    }
    if (!wrap)
        return {};
    for (int l = count - 1; l >= line; --l) {
        const TSearchMatch m = lastBefore(
            l, [](const TSearchMatch& m, int ref, int c) { return m.Line > ref || m.Col >= c; }, line);
        if (m.Valid()) {
            if (wrapped)
                *wrapped = true;
            return m;
        }
    }
    return {};
}

// Searches the whole line rather than the piece alone, since anchors, word edges and earlier
// matches depend on what surrounds it. For "aa" in "aaa" the only match is at column 0, so the
// piece at column 1 is no match.
bool TEditorSearch::IsMatch(TCompactView line, int col, int length) const {
    scratch_.clear();
    FindInLine(line, 0, scratch_);
    return std::any_of(scratch_.begin(), scratch_.end(),
                       [&](const TSearchMatch& m) { return m.Col == col && m.Length == length; });
}

TCompactString TEditorSearch::ReplacementFor(TCompactView line, const TSearchMatch& m,
                                             TCompactView replacement) const {
    if (!regex_)
        return replacement;
    // Match again at the same place so that the groups are known.
    TCompactString result(replacement);
    auto expand = [&] {
        const std::wstring w = ToWide(line);
        for (TUniIterator it(w.begin(), w.end(), *regex_), end; it != end; ++it)
            if (static_cast<int>(it->position(0)) == m.Col && static_cast<int>(it->length(0)) == m.Length) {
                result = FromWide(it->format(ToWide(replacement)));
                return;
            }
    };
    if (line.size() > kRegexMaxLine)
        return result;
    if (line.size() > kRegexOwnStack)
        RunWithLargeStack(expand);
    else
        expand();
    return result;
}

// Copies the text between matches and puts the replacement in place of each match, with at marking
// the end of what has been consumed. For "a1b22", the expression "\d+" and the replacement "<$&>",
// it appends "a", "<1>", "b" and "<22>", leaving at at 5.
TCompactString TEditorSearch::ReplaceInLine(TCompactView line, TCompactView replacement, int* count) const {
    std::vector<TSearchMatch> ms;
    FindInLine(line, 0, ms);
    if (count)
        *count = static_cast<int>(ms.size());
    if (ms.empty())
        return line;
    TCompactString out;
    out.reserve(line.size() + ms.size() * replacement.size());
    std::size_t at = 0;
    if (regex_) {
        // One pass: the iterator's matches carry their groups.
        auto replace = [&] {
            const std::wstring w = ToWide(line);
            const std::wstring fmt = ToWide(replacement);
            std::size_t k = 0;
            for (TUniIterator it(w.begin(), w.end(), *regex_), end; it != end && k < ms.size(); ++it) {
                const auto col = static_cast<std::size_t>(it->position(0));
                // ms lacks the matches that FindInLine refused, so the iterator may be ahead of
                // it. A refused match is passed over and its text is copied with the next
                // unchanged stretch.
                if (static_cast<int>(col) != ms[k].Col || static_cast<int>(it->length(0)) != ms[k].Length)
                    continue;
                out.append(line.substr(at, col - at));
                out.append(FromWide(it->format(fmt)));
                at = col + static_cast<std::size_t>(ms[k].Length);
                ++k;
            }
        };
        // No check against kRegexMaxLine is needed: FindInLine gives no matches for such a line,
        // so the function has already returned.
        if (line.size() > kRegexOwnStack)
            RunWithLargeStack(replace);
        else
            replace();
    } else {
        for (const TSearchMatch& m : ms) {
            out.append(line.substr(at, static_cast<std::size_t>(m.Col) - at));
            out.append(replacement);
            at = static_cast<std::size_t>(m.Col + m.Length);
        }
    }
    out.append(line.substr(at));
    return out;
}

// ---- Undo record ------------------------------------------------------------------------------------

void TLineEditsUndo::Apply(const std::vector<TCompactString>& texts) {
    // front() and back() below need at least one line.
    if (Lines.empty())
        return;
    std::size_t k = 0;
    Editor->BeginUpdate();
    Editor->Lines().EditLines(Lines.front(), Lines.back(), [&](int i, TCompactString& t) {
        if (k >= Lines.size() || Lines[k] != i)
            return false;
        t = texts[k++];
        return true;
    });
    Editor->EndUpdate();
}

// The caret is set after the texts are back, since its old position belongs to the old text.
void TLineEditsUndo::Undo(TUndoBuffer&) {
    Apply(Old);
    Editor->SetCaret(X, Y);
}

void TLineEditsUndo::Redo(TUndoBuffer&) {
    Apply(New);
}

// ---- Editor operations ------------------------------------------------------------------------------

namespace {
// The logical (line, col) of a linear position.
TSearchMatch PositionAt(const TAdvLines& lines, TTextPos pos) {
    // The text must have at least one line, or the index would become -1; the callers return early
    // on an empty text. A position within a line break is pulled back to the end of its line.
    const int line = std::min(lines.LineAtOffset(pos), lines.Count() - 1);
    const TTextPos col = pos - lines.LineOffset(line);
    return {line, static_cast<int>(std::clamp<TTextPos>(col, 0, lines.LineLength(line))), 0};
}
} // namespace

bool FindNext(TAdvEditorCore& editor, const TEditorSearch& search, bool forward, bool wrap, bool* wrapped) {
    if (wrapped)
        *wrapped = false;
    TAdvLines& lines = editor.Lines();
    if (!search.Ready() || lines.Count() == 0)
        return false;
    TTextPos from;
    if (editor.SelActive()) {
        const TTextPos a = editor.CaretToOffset(editor.SelStart().Col, editor.SelStart().Row);
        const TTextPos b = editor.CaretToOffset(editor.SelEnd().Col, editor.SelEnd().Row);
        // Going on from the far edge of the selection keeps the current match from being found
        // again. In "ab ab" with the first "ab" selected, forward starts at 2 and finds 3. The two
        // ends may come in either order.
        from = forward ? std::max(a, b) : std::min(a, b);
    } else {
        from = editor.CaretToOffset(editor.CaretX(), editor.CaretY());
    }
    const TSearchMatch at = PositionAt(lines, from);
    const TSearchMatch m = search.FindFrom(lines, at.Line, at.Col, forward, wrap, wrapped);
    if (!m.Valid())
        return false;
    editor.SelectRange(lines.LineOffset(m.Line) + m.Col, m.Length);
    editor.DoSelectionChange();
    return true;
}

bool ReplaceSelected(TAdvEditorCore& editor, const TEditorSearch& search, TCompactView replacement) {
    TAdvLines& lines = editor.Lines();
    if (!search.Ready() || !editor.SelActive() || lines.Count() == 0)
        return false;
    TTextPos a = editor.CaretToOffset(editor.SelStart().Col, editor.SelStart().Row);
    TTextPos b = editor.CaretToOffset(editor.SelEnd().Col, editor.SelEnd().Row);
    if (a > b)
        std::swap(a, b);
    const TSearchMatch s = PositionAt(lines, a);
    const TTextPos lineStart = lines.LineOffset(s.Line);
    if (b - lineStart > lines.LineLength(s.Line))
        return false; // the selection runs over a line break: no match does
    const TSearchMatch m{s.Line, s.Col, static_cast<int>(b - a)};
    const TCompactView text = lines.LineView(m.Line);
    if (m.Length == 0 || !search.IsMatch(text, m.Col, m.Length))
        return false;
    const TCompactString with = search.ReplacementFor(text, m, replacement);
    // Copied before ReplaceText changes the line that text looks into; the undo record needs the
    // old characters.
    const TCompactString old =
        text.substr(static_cast<std::size_t>(m.Col), static_cast<std::size_t>(m.Length));
    editor.View().HideCaret();
    editor.BeginUpdate();
    TUndoBuffer::BeginGroup(editor);
    editor.ClearSelection();
    editor.UndoBuffer().Add(
        std::make_unique<TReplaceUndo>(&editor, editor.CaretX(), editor.CaretY(), a + 1, b + 1, old, with));
    editor.ReplaceText(a, b - a, with, true);
    // The caret goes behind the new text, so a following FindNext does not start inside it.
    // Replacing "a" by "aa" would otherwise find its own result again.
    const TCellPos c = editor.OffsetToCaret(a + static_cast<TTextPos>(with.size()));
    editor.SetCaret(c.Col, c.Row);
    TUndoBuffer::EndGroup(editor);
    editor.DoChange();
    editor.EndUpdate();
    editor.View().ShowCaret();
    return true;
}

int ReplaceAll(TAdvEditorCore& editor, const TEditorSearch& search, TCompactView replacement) {
    TAdvLines& lines = editor.Lines();
    if (!search.Ready() || lines.Count() == 0)
        return 0;
    // Takes the caret position before anything changes, as Undo returns to it.
    auto record = std::make_unique<TLineEditsUndo>(&editor, editor.CaretX(), editor.CaretY());
    int total = 0;
    editor.View().HideCaret();
    editor.BeginUpdate();
    TUndoBuffer::BeginGroup(editor);
    editor.ClearSelection();
    lines.EditLines(0, lines.Count() - 1, [&](int i, TCompactString& t) {
        int n = 0;
        TCompactString replaced = search.ReplaceInLine(t, replacement, &n);
        // A line whose text would come out the same is neither recorded nor counted, so replacing
        // "a" by "a" leaves no undo step.
        if (n == 0 || replaced == TCompactView(t))
            return false;
        total += n;
        record->Lines.push_back(i);
        // The old text is moved out of the line and t is filled again right after; Lines, Old and
        // New grow together so that one index serves them.
        record->Old.push_back(std::move(t));
        t = replaced;
        record->New.push_back(std::move(replaced));
        return true;
    });
    if (!record->Lines.empty())
        editor.UndoBuffer().Add(std::move(record));
    TUndoBuffer::EndGroup(editor);
    // The caret stays where it was, within the text as it is now.
    editor.SetCaret(editor.CaretX(), editor.CaretY());
    editor.DoLinesChanged();
    if (total > 0)
        editor.DoChange();
    editor.EndUpdate();
    editor.View().ShowCaret();
    return total;
}

void GotoLine(TAdvEditorCore& editor, int line) {
    TAdvLines& lines = editor.Lines();
    editor.ClearSelection();
    if (lines.Count() == 0) {
        editor.MoveCaret(0, 0);
        return;
    }
    line = std::clamp(line, 0, lines.Count() - 1);
    const int row = lines.FirstRow(line);
    // Scrolls only when the row is out of view, and then puts it near the middle: with 40 visible
    // rows, row 100 gives a top row of 80, and row 5 gives 0. A row already in view needs only the
    // sideways scroll undone, as the caret goes to column 0.
    if (row < editor.TopRow() || row > editor.LastVisibleRow())
        editor.SetOrigin(0, std::max(0, row - editor.VisibleRows() / 2));
    else if (editor.LeftCol() > 0)
        editor.SetOrigin(0, editor.TopRow());
    editor.MoveCaret(0, row);
}
