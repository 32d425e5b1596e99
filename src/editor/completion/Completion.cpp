// The code editor's completion engine: matching, opening and closing the list, completing the word
// at the caret with an identifier or an expanded template, and the auto-change replacement.

#include "editor/completion/Completion.h"

#include "editor/core/AEFuncs.h"
#include "editor/core/EditorCore.h"
#include "editor/core/UndoBuf.h"
#include "editor/core/UniChar.h"
#include "editor/view/AEKeys.h"

#include <algorithm>
#include <memory>

namespace {
// Whether s begins with prefix, compared ignoring case (simple case mappings).
bool StartsWithNoCase(TCompactView s, TCompactView prefix) {
    // A prefix longer than s cannot match, and this test also keeps s[i] in range below. An empty
    // prefix matches every string, so a caller that must not act on an empty word tests for that
    // itself.
    if (prefix.size() > s.size())
        return false;
    for (std::size_t i = 0; i < prefix.size(); ++i)
        if (s[i] != prefix[i] && UniToLower(s[i]) != UniToLower(prefix[i]))
            return false;
    return true;
}

// Equal lengths turn the prefix test into a test of the whole text.
bool EqualNoCase(TCompactView a, TCompactView b) {
    return a.size() == b.size() && StartsWithNoCase(a, b);
}

// Whether the characters of w occur in s in their order (not necessarily side by side), ignoring case.
bool ContainsInOrderNoCase(TCompactView s, TCompactView w) {
    // j counts the characters of w found so far, each taken at its first possible place. For
    // "substr" and "str" the matches are at 0, 4 and 5, so j ends at 3; "sort" fails because no r
    // follows its t.
    std::size_t j = 0;
    for (std::size_t i = 0; i < s.size() && j < w.size(); ++i)
        if (s[i] == w[j] || UniToLower(s[i]) == UniToLower(w[j]))
            ++j;
    return j == w.size();
}

// Raises the editor's update lock for a scope (repainting once at the end).
class TUpdateScope {
public:
    explicit TUpdateScope(TAdvEditorCore& e) : e_(e) {
        e_.View().HideCaret();
        e_.BeginUpdate();
    }
    // Undoes the constructor's steps in reverse order, also when an exception leaves the scope, as
    // Complete's mode check can cause.
    ~TUpdateScope() {
        e_.EndUpdate();
        e_.View().ShowCaret();
    }
    // A copy would run the destructor twice for a single BeginUpdate.
    TUpdateScope(const TUpdateScope&) = delete;
    TUpdateScope& operator=(const TUpdateScope&) = delete;

private:
    TAdvEditorCore& e_;
};

// Replaces [from, to) of the line by text as one undo group (a TReplaceUndo that puts the caret back
// where it stood) and places the caret `caretAt` characters into the new text.
void ReplaceInLine(TAdvEditorCore& e, int line, int from, int to, const TCompactString& text,
                   std::size_t caretAt) {
    const TTextPos lineStart = e.Lines().LineOffset(line);
    // The old text is copied out before ReplaceText changes the line, because the undo record
    // needs it.
    const TCompactString old =
        e.Lines().LineView(line).substr(static_cast<std::size_t>(from), static_cast<std::size_t>(to - from));
    // The record is added before the replacement so that it holds the caret as it was. Its
    // positions are one higher than the offsets ReplaceText gets: with lineStart 100 and from 4 it
    // stores 105, while the text is replaced at 104.
    TUndoBuffer::BeginGroup(e);
    e.UndoBuffer().Add(std::make_unique<TReplaceUndo>(&e, e.CaretX(), e.CaretY(), lineStart + from + 1,
                                                      lineStart + to + 1, old, text));
    e.ReplaceText(lineStart + from, to - from, text, true);
    // The caret is worked out from an offset after the replacement, since the new text may hold
    // line breaks and then the caret belongs in another row.
    const TCellPos c = e.OffsetToCaret(lineStart + from + static_cast<TTextPos>(caretAt));
    e.SetCaret(c.Col, c.Row);
    e.ComputeCaretLine();
    TUndoBuffer::EndGroup(e);
}
} // namespace

// With the caret cell's top at 100, a line height of 16, a border of 1 and ten items shown six at
// a time at 13 pixels, the list gets top 115 and height 80. If the screen ends at 180, the bottom
// of 195 does not fit and the top becomes 115 - 80 - 16 + 1 = 20, so the list ends at 100, where
// the caret cell begins.
TScreenRect PlaceCompletionList(const TScreenRect& caretCell, int lineHeight, int borderWidth,
                                int borderHeight, int itemCount, int dropDownCount, int itemHeight, int width,
                                const TScreenRect& screen) {
    TScreenRect r;
    r.Left = caretCell.Left - 2 * borderWidth;
    r.Top = caretCell.Top + lineHeight - borderHeight;
    r.Height = std::min(dropDownCount, itemCount) * itemHeight + 2;
    r.Width = width;
    if (r.Bottom() > screen.Bottom()) {
        const int above = r.Top - r.Height - lineHeight + 1;
        // With too little room above as well, the list stays below the caret and runs over the
        // bottom edge.
        if (above >= 0)
            r.Top = above;
    }
    // Nor does it leave the screen at the right.
    if (r.Left + r.Width > screen.Left + screen.Width)
        r.Left = std::max(screen.Left, screen.Left + screen.Width - r.Width);
    return r;
}

// AutoChangeChar uses this set twice: such a character sets off a replacement, and one standing
// before a word marks where that word starts. As "_" belongs to it, "teh" counts as a word of its
// own in "my_teh".
bool IsAutoChangeTrigger(char32_t c) {
    switch (c) {
    case ' ':
    case '!':
    case '"':
    case '#':
    case '$':
    case '%':
    case '&':
    case '\'':
    case '(':
    case ')':
    case '*':
    case '+':
    case ',':
    case '-':
    case '.':
    case '/':
    case ':':
    case ';':
    case '<':
    case '=':
    case '>':
    case '?':
    case '[':
    case ']':
    case '^':
    case '_':
    case '{':
    case '}':
    case '~':
    case '@':
    case '`':
        return true;
    default:
        return false;
    }
}

// The list may be null: the engine then tracks the selected row in selectedIndex_. The editor is
// held by reference and has to outlive this object.
TCompletion::TCompletion(TAdvEditorCore& editor, ICompletionList* list) : editor_(editor), list_(list) {}

void TCompletion::SetIdentifiers(std::vector<TCompactString> list) {
    // The rows on show were built from the old entries, so an open list closes, inserting nothing,
    // before they are replaced.
    if (visible_)
        Close(false);
    identifiers_ = std::move(list);
}

void TCompletion::SetTemplates(std::vector<TCompactString> list) {
    if (visible_)
        Close(false);
    templates_ = std::move(list);
}

void TCompletion::SetAutoChange(std::vector<TCompactString> list) {
    autoChange_ = std::move(list);
    // The words are split with the Separator in force now; changing Separator later does not
    // rebuild them. "teh=the" gives the word "teh" and the replacement "the", and an entry with an
    // empty word is left out.
    autoChangeWords_.clear();
    for (const TCompactString& e : autoChange_) {
        TCompactString word = LowerCase(Field(e, 0));
        if (word.empty())
            continue;
        autoChangeWords_.push_back({std::move(word), Field(e, 1)});
    }
    // AutoChangeChar takes the shortest and longest length from the two ends of this order. The
    // sort is stable so that, of two entries with the same word, the one listed first is found
    // first.
    std::stable_sort(
        autoChangeWords_.begin(), autoChangeWords_.end(),
        [](const TAutoChangeWord& a, const TAutoChangeWord& b) { return a.Word.size() < b.Word.size(); });
}

// Fields count from 0. Completion reads field 0 as the name and, for templates, field 2 as the
// body.
TCompactString TCompletion::Field(TCompactView entry, int n) const {
    return ExtractField(entry, n, Separator);
}

int TCompletion::SelectedIndex() const {
    if (visible_ && list_)
        return list_->CurrentRow();
    return selectedIndex_;
}

TCompactString TCompletion::CaretWord() const {
    const TAdvLines& lines = editor_.Lines();
    if (lines.Count() == 0 || editor_.CaretY() < 0 || editor_.CaretY() >= lines.TotalRows())
        return {};
    const TLineCol lc = lines.RowColToLineCol(editor_.CaretX(), editor_.CaretY());
    return WordBefore(lines.LineView(lc.Line), lc.Col);
}

TCompactString TCompletion::TypedWord() const {
    const TAdvLines& lines = editor_.Lines();
    if (lines.Count() == 0 || editor_.CaretY() < 0 || editor_.CaretY() >= lines.TotalRows())
        return {};
    const TLineCol lc = lines.RowColToLineCol(editor_.CaretX(), editor_.CaretY());
    const TCompactView t = lines.LineView(lc.Line);
    // The caret can stand beyond the end of the line: column 12 on a line of 5 characters is read
    // as column 5.
    const auto col = std::min(static_cast<std::size_t>(std::max(lc.Col, 0)), t.size());
    std::size_t from = col;
    while (from > 0 && !IsDelimiter(t[from - 1]))
        --from;
    return TCompactString(t.substr(from, col - from));
}

void TCompletion::FilterIdentifiers() {
    const TCompactString w = TypedWord();
    // State from an earlier word is cleared first. With no word typed, all identifiers are offered
    // and no row is selected.
    selectedIndex_ = -1;
    exact_ = false;
    prefixMatches_ = 0;
    if (w.empty()) {
        items_ = identifiers_;
        return;
    }
    // The entries whose name begins with the word, in the list's order, then those that hold its
    // characters in order; the exact match is selected, else the first entry.
    items_.clear();
    // Pointers are enough here, because identifiers_ does not change while they are in use.
    std::vector<const TCompactString*> inOrder;
    // Only the name in front of the separator is compared, so a word found in a description does
    // not count. With an empty separator, or none in the entry, the whole entry is the name.
    const TCompactView sep = Separator;
    for (const TCompactString& item : identifiers_) {
        const TCompactView v = item;
        const TCompactView name = sep.empty() ? v : v.substr(0, v.find(sep));
        if (StartsWithNoCase(name, w)) {
            // The name already begins with the word, so equal lengths mean a full match. The index
            // is the place this item is about to take, and the first full match keeps it.
            if (!exact_ && name.size() == w.size()) {
                exact_ = true;
                selectedIndex_ = static_cast<int>(items_.size());
            }
            items_.push_back(item);
        } else if (ContainsInOrderNoCase(name, w)) {
            inOrder.push_back(&item);
        }
    }
    // Counted before the looser matches are appended. For "str" the names "substr", "strlen" and
    // "str_replace" give the order strlen, str_replace, substr and a count of 2. Popup uses the
    // count to keep a list of loose matches from opening by itself.
    prefixMatches_ = static_cast<int>(items_.size());
    for (const TCompactString* item : inOrder)
        items_.push_back(*item);
    if (selectedIndex_ < 0 && !items_.empty())
        selectedIndex_ = 0;
}

void TCompletion::BuildItems() {
    // For identifiers, building and matching are one step, so Popup does not call Match after
    // this.
    if (mode_ == 0) {
        FilterIdentifiers();
        return;
    }
    const TCompactString w = CaretWord();
    items_.clear();
    for (const TCompactString& t : templates_)
        if (StartsWithNoCase(t, w))
            items_.push_back(t);
    // When no template begins with the word, all of them are offered rather than an empty list.
    if (items_.empty())
        items_ = templates_;
}

void TCompletion::Match() {
    // Identifier rows are rebuilt as the word changes. Template rows stay as they were when the
    // list opened, and only the selection moves.
    if (mode_ == 0) {
        FilterIdentifiers();
        return;
    }
    const TCompactString w = CaretWord();
    selectedIndex_ = -1;
    exact_ = false;
    // An empty or blank word would match the first row by accident, so it selects none.
    if (w.find_first_not_of(U' ') == TCompactView::npos)
        return;
    for (std::size_t i = 0; i < items_.size(); ++i) {
        if (StartsWithNoCase(items_[i], w)) {
            selectedIndex_ = static_cast<int>(i);
            exact_ = EqualNoCase(TrimSpaces(Field(items_[i], 0)), w);
            return;
        }
    }
}

void TCompletion::Popup(int mode, bool forced) {
    // Hides a list still open and stops a pending timer, so that the new list starts from a closed
    // state.
    Close(false);
    mode_ = mode;
    BuildItems();
    if (mode_ != 0)
        Match();
    if (items_.empty())
        return;
    // The delay timer opens the list only for entries that begin with the word and are not the word.
    if (!forced && (selectedIndex_ < 0 || exact_ || (mode_ == 0 && prefixMatches_ == 0)))
        return;
    // Without a list_ the engine still counts as open, and HandleKey then moves selectedIndex_
    // alone. autoOpened_ tells NotifyChar later whether a typed character may choose an entry.
    visible_ = true;
    autoOpened_ = !forced;
    if (list_)
        list_->Open(selectedIndex_);
}

void TCompletion::Show(int mode) {
    if (!Enabled)
        return;
    if (visible_)
        Close(false);
    if (mode == 0) {
        // A single entry that matches the typed word goes in at once.
        mode_ = 0;
        FilterIdentifiers();
        // The typed word must not be empty, since an empty word matches everything and a lone
        // identifier would then go in unasked.
        if (items_.size() == 1 && !TypedWord().empty()) {
            // Both words are compared because Complete also replaces the part of the word after
            // the caret, so a full match in front of it can still leave something to replace.
            if (!exact_ ||
                CaretWord().View() != TypedWord().View()) // the word already in full changes nothing
                Complete(Field(items_.front(), 0));
            return;
        }
        Popup(0, true);
        return;
    }
    if (templates_.empty())
        return;
    mode_ = 1;
    BuildItems();
    Match();
    // A template whose name is already typed in full expands at once; otherwise the list opens to
    // choose from.
    if (exact_ && selectedIndex_ >= 0)
        Complete(Field(items_[static_cast<std::size_t>(selectedIndex_)], 2));
    else
        Popup(1, true);
}

void TCompletion::Close(bool insert) {
    // The current row is read while the list is still up. The state is cleared before Complete
    // runs, so whatever reacts to the text change finds the list closed.
    const bool wasVisible = visible_;
    if (wasVisible && list_)
        selectedIndex_ = list_->CurrentRow();
    visible_ = false;
    autoOpened_ = false;
    if (list_) {
        if (wasVisible)
            list_->Hide();
        // The timer stops even when no list was open, which cancels an opening still waiting for
        // its delay.
        list_->StopTimer();
    }
    // The row may be -1 or lie outside the current items, so it is checked before use.
    if (insert && wasVisible && selectedIndex_ >= 0 && selectedIndex_ < static_cast<int>(items_.size())) {
        const TCompactString& item = items_[static_cast<std::size_t>(selectedIndex_)];
        Complete(Field(item, mode_ == 0 ? 0 : 2));
    }
}

void TCompletion::SelectRow(int row) {
    if (!visible_ || !list_)
        return;
    // With no items both limits are -1, which clears the selection.
    list_->SetCurrentRow(std::clamp(row, -1, static_cast<int>(items_.size()) - 1));
}

void TCompletion::NotifyChar(char32_t ch) {
    if (visible_) {
        if (IsCompletionWordChar(ch)) {
            Match();
            // Only a list that opened by itself goes away here; one the user asked for stays open,
            // even when empty.
            if (mode_ == 0 && autoOpened_ && (items_.empty() || (exact_ && items_.size() == 1))) {
                Close(false); // nothing more to offer
                return;
            }
            if (list_) {
                if (mode_ == 0)
                    list_->Open(selectedIndex_); // the rows changed with the word
                else
                    list_->SetCurrentRow(selectedIndex_);
            }
        } else {
            // A list that opened by itself never takes a typed character as a choice: only Enter and
            // Tab insert from it.
            Close(!autoOpened_);
        }
    } else if (Enabled && list_) {
        // Each character starts the delay again, so the list opens after a pause in typing and not
        // in the middle of it.
        list_->StartTimer(Interval);
    }
}

void TCompletion::TimerFired() {
    if (list_)
        list_->StopTimer();
    // Both conditions are tested again, since either may have changed while the timer ran.
    if (Enabled && !visible_)
        Popup(0, false);
}

bool TCompletion::HandleKey(std::uint16_t key) {
    if (!visible_)
        return false;
    const int n = static_cast<int>(items_.size());
    const int cur = list_ ? list_->CurrentRow() : selectedIndex_;
    // A page is one row less than the list shows, so one row stays in sight: 5 for a DropDownCount
    // of 6, and at least 1.
    const int page = std::max(1, DropDownCount - 1);
    int row = cur;
    switch (key) {
    case vk::Return:
    case vk::Tab:
        Close(true);
        return true;
    case vk::Escape:
        Close(false);
        return true;
    case vk::Up:
        row = cur < 0 ? 0 : cur - 1;
        break;
    case vk::Down:
        row = cur + 1;
        break;
    case vk::Prior:
        row = cur < 0 ? 0 : cur - page;
        break;
    case vk::Next:
        row = cur < 0 ? page : cur + page;
        break;
    default:
        return false;
    }
    // Moves stop at the ends: with 20 items, PgDn from row 17 aims at 22 and lands on 19. With no
    // items nothing moves, but the key is still consumed and does not reach the editor.
    row = std::clamp(row, 0, std::max(0, n - 1));
    if (n > 0) {
        selectedIndex_ = row;
        if (list_)
            list_->SetCurrentRow(row);
    }
    return true;
}

void TCompletion::Complete(TCompactView text) {
    if (completing_)
        return;
    // The flag stays set through DoLinesChanged and DoChange, so a handler that leads back here is
    // ignored. TReset clears it on every way out, the exception included.
    completing_ = true;
    struct TReset {
        bool& flag;
        ~TReset() { flag = false; }
    } reset{completing_};

    TCompactString newText;
    std::size_t caretAt = 0;
    int indent = 0;
    {
        TUpdateScope update(editor_);
        TUndoBuffer::BeginGroup(editor_);
        // Line and offset are read after this call, so that a change it makes to the line is
        // counted in them.
        editor_.PadToCaret();
        TAdvLines& lines = editor_.Lines();
        const TTextPos p = editor_.CaretToOffset(editor_.CaretX(), editor_.CaretY());
        const int line = std::min(lines.LineAtOffset(p), lines.Count() - 1);
        const TCompactView t = lines.LineView(line);
        const int col =
            static_cast<int>(std::min<TTextPos>(p - lines.LineOffset(line), static_cast<TTextPos>(t.size())));
        // The word the caret stands in or just after; nothing is replaced when the character before
        // the caret is not part of a word (the completion goes in at the caret).
        int from = col;
        while (from > 0 && !IsDelimiter(t[static_cast<std::size_t>(from - 1)]))
            --from;
        int to = col;
        // The end moves right only when the caret has a word before it. With the caret after "str"
        // in "strlen" the whole of "strlen" is replaced.
        if (from < col)
            while (to < static_cast<int>(t.size()) && !IsDelimiter(t[static_cast<std::size_t>(to)]))
                ++to;
        // The column of the word's start becomes the indent of the template's further lines, so
        // they line up with the first one.
        indent = from;

        // Tabs are expanded before the caret mark is looked for, so that caretAt counts the
        // characters that really go in.
        const TCompactString body = ExpandTabs(text, editor_.Options.TabWidth);
        if (mode_ == 0) {
            newText = body;
            caretAt = newText.size();
        } else if (mode_ == 1) {
            const TCompactView b = body;
            const TCompactView crlf = CRLF, mark = CaretChar;
            bool caretSet = false;
            for (std::size_t i = 0; i < b.size();) {
                // An empty line mark has to be skipped: it would match everywhere and move i by 0,
                // and the loop would not end. For the body "if (|) {/n}" at indent 4, caretAt is 4
                // and the "}" follows a line break and four spaces.
                if (!crlf.empty() && b.substr(i, crlf.size()) == crlf) {
                    newText.append(U"\r\n");
                    newText.append(Spaces(indent));
                    i += crlf.size();
                } else if (!caretSet && !mark.empty() && b.substr(i, mark.size()) == mark) {
                    // The first mark sets the caret and is dropped; any later one is copied as
                    // ordinary text.
                    caretAt = newText.size();
                    caretSet = true;
                    i += mark.size();
                } else {
                    newText.push_back(b[i]);
                    ++i;
                }
            }
            if (!caretSet)
                caretAt = newText.size();
        } else {
            // The update scope and the flag are released by their destructors, but the undo group
            // is not, so it is ended by hand before the throw.
            TUndoBuffer::EndGroup(editor_);
            throw EAdvEditError("Invalid Completion Mode");
        }
        ReplaceInLine(editor_, line, from, to, newText, caretAt);
        TUndoBuffer::EndGroup(editor_);
        editor_.DoLinesChanged();
        editor_.DoChange();
    }
}

bool TCompletion::AutoChangeChar(char32_t ch) {
    if (autoChangeWords_.empty() || !IsAutoChangeTrigger(ch))
        return false;
    TAdvLines& lines = editor_.Lines();
    // CaretLine and CaretLineCol are read after this, so that they match the present caret
    // position.
    editor_.ComputeCaretLine();
    const int line = editor_.CaretLine();
    if (line < 0 || line >= lines.Count())
        return false;
    const TCompactView t = lines.LineView(line);
    const int col = std::min(editor_.CaretLineCol(), static_cast<int>(t.size()));

    // Takes text already in lower case, as the stored words are, and returns the first match or
    // -1.
    auto find = [this](TCompactView lower) -> int {
        for (std::size_t i = 0; i < autoChangeWords_.size(); ++i)
            if (autoChangeWords_[i].Word == lower)
                return static_cast<int>(i);
        return -1;
    };
    const TCompactString lowerCh = LowerCase(TCompactString(1, ch));
    const int chWord = find(lowerCh);
    const int minLen = static_cast<int>(autoChangeWords_.front().Word.size());
    const int maxLen = static_cast<int>(autoChangeWords_.back().Word.size());
    // A word starts at the beginning of the line or after a trigger character. The index must not
    // be negative, which is why the length is compared with col before each call.
    auto startsWord = [&](int s) {
        return s == 0 || IsAutoChangeTrigger(t[static_cast<std::size_t>(s - 1)]);
    };

    int found = -1, from = col;
    bool withChar = false;
    // Lengths are tried from short to long, so the shortest word that fits wins. For "a teh" and a
    // typed space, length 3 starts at column 2, behind a space, and is found; the result is "the"
    // and the space.
    for (int len = std::max(1, minLen); len <= maxLen && found < 0; ++len) {
        // The text of that length ending at the caret.
        if (len <= col && startsWord(col - len)) {
            const int i =
                find(LowerCase(t.substr(static_cast<std::size_t>(col - len), static_cast<std::size_t>(len))));
            if (i >= 0) {
                found = i;
                from = col - len;
                break;
            }
        }
        // The shorter text before the caret with the typed character appended.
        if (len >= 2 && len - 1 <= col && startsWord(col - len + 1)) {
            TCompactString cand = LowerCase(
                t.substr(static_cast<std::size_t>(col - len + 1), static_cast<std::size_t>(len - 1)));
            cand.append(lowerCh);
            const int i = find(cand);
            if (i >= 0) {
                found = i;
                from = col - len + 1;
                withChar = true;
            }
        }
    }
    TCompactString text;
    if (found >= 0) {
        text = autoChangeWords_[static_cast<std::size_t>(found)].Replacement;
        // The typed character is not in the text yet, so the replacement has to carry it, or its
        // own replacement if it has one. A word that already included it needs nothing added.
        if (!withChar) {
            if (chWord >= 0)
                text.append(autoChangeWords_[static_cast<std::size_t>(chWord)].Replacement);
            else
                text.push_back(ch);
        }
    } else if (chWord >= 0) {
        // Only the typed character is a word here; from is still col, so the text before the caret
        // stays.
        text = autoChangeWords_[static_cast<std::size_t>(chWord)].Replacement;
    } else {
        // Nothing was inserted, so the caller still has to insert the character.
        return false;
    }
    int to = col;
    if (!editor_.InsertMode() && to < static_cast<int>(t.size()))
        ++to; // overwrite mode: the character under the caret goes too
    text = ExpandTabs(text, editor_.Options.TabWidth);
    {
        TUpdateScope update(editor_);
        ReplaceInLine(editor_, line, from, to, text, text.size());
        editor_.DoLinesChanged();
        editor_.DoChange();
    }
    return true;
}
