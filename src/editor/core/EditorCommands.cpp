// The display-free code editor's command executor: running a command (recording it into a macro on the
// way), the movement commands and the editing commands. The state they act on is in EditorCore.cpp.

#include "editor/core/EditorCore.h"

#include "editor/core/AEFuncs.h"

#include <algorithm>

// Runs the editor's commands. A command number or typed character enters through Execute, which
// records it if a macro is being recorded; RunNested then loads the caret into a TCommandState,
// RunCommand picks the handler, and RunNested moves the caret to the state's target unless the
// handler has set Early. Composite commands re-enter Execute through RunSequence and
// ExecuteCommand, bracketed by group and update commands so that they undo as one step. Text
// handlers work on the caret's line (caretLine_, caretLineCol_), which ComputeCaretLine must
// refresh after a deletion or padding, and add an undo record for each edit they make to lines_.
struct TAdvEditorCore::TCommandState {
    // Target caret column; RunNested fills it with caretX_, so a handler that leaves it alone
    // keeps the caret in its column.
    int Col = 0;
    int Row = 0;
    // Chooses how RunNested applies the target: MoveCaret when true, SetCaret when a handler has
    // cleared it because it changed the selection or the text.
    bool PlainMove = true;
    // Set when the caret is already where it belongs; RunNested then ignores Col, Row and
    // PlainMove, which may hold the position from before the command.
    bool Early = false;
};

// ---- Command executor -------------------------------------------------------------------------------

bool TAdvEditorCore::IsTypable(char32_t ch) {
    // Control characters are not typed; neither are surrogates (a keyboard that sends half a pair
    // has sent nothing yet), which also keeps raw-byte code points out of typed text.
    return ch >= 32 && ch <= 0x10FFFF && !(ch >= 0xD800 && ch <= 0xDFFF);
}

// Numbers from 0 to ecLastChar are their own character, so the number is passed on as ch too. Any
// other command gets ch 0, which IsTypable rejects; a character above ecLastChar therefore has to
// come through TypeChar.
void TAdvEditorCore::ExecuteCommand(int command) {
    Execute(command, command >= 0 && command <= ecLastChar ? static_cast<char32_t>(command) : 0);
}

// A character above ecLastChar would collide with the command numbers, so it travels beside ecChar
// instead of being the command itself.
void TAdvEditorCore::TypeChar(char32_t ch) {
    if (ch <= static_cast<char32_t>(ecLastChar))
        Execute(static_cast<int>(ch), ch);
    else
        Execute(ecChar, ch);
}

// Entry point for each command, including the steps of composite ones, which call it again from
// inside RunCommand.
void TAdvEditorCore::Execute(int command, char32_t ch) {
    view_->HideCaret();
    // The destructor shows the caret again even when the command throws, so each HideCaret keeps
    // its matching ShowCaret through nested calls.
    struct ShowGuard {
        IEditorView* v;
        ~ShowGuard() { v->ShowCaret(); }
    } guard{view_};
    // The depth test keeps the steps of an open group out of the recording: ecSelectAll is
    // recorded once and produces its steps again on replay. ecBeginGroup arrives while the depth
    // is still 0, so it has to be excluded by name.
    if (recording_ && groupDepth_ == 0 && command != ecRecordMacro && command != ecBeginGroup) {
        // Appends the low 16 bits of v, low byte first: 0x0141 becomes the bytes 0x41, 0x01. The
        // reader in ecPlayMacro depends on this order.
        auto unit = [this](std::uint32_t v) {
            recorded_ += static_cast<char>(v & 0xFF);
            recorded_ += static_cast<char>((v >> 8) & 0xFF);
        };
        unit(static_cast<std::uint32_t>(command));
        // The character follows ecChar as two units, low half first: U+1F600 is stored as 0xF600,
        // then 0x0001.
        if (command == ecChar) {
            unit(ch & 0xFFFF);
            unit(ch >> 16);
        }
    }
    RunNested(command, ch);
    // While a group is open the padding is left alone, since later steps of the group may still
    // need it; the command that brings the depth back to 0 settles it.
    if (groupDepth_ == 0)
        SettlePadding();
#ifndef NDEBUG
    // Debug builds verify the editor after every command; a broken invariant is reported (and ends a
    // sanitizer build) right after the command that broke it.
    CheckConsistency();
#endif
}

// Each step runs through Execute and so starts from the caret and selection that the step before
// it left.
void TAdvEditorCore::RunSequence(std::initializer_list<int> commands) {
    for (int c : commands)
        ExecuteCommand(c);
}

// On entry st holds the caret; on return it holds the target. A case that just breaks without
// touching st leaves the caret in place.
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
            // The added space gives WordBounds a character to look at when the caret stands at the
            // row's end: with three characters and Col 3, it is asked about position 4.
            const TCompactString t = lines_.GetRow(st.Row) + U" ";
            const TWordBounds wb = WordBounds(t, st.Col + 1);
            if (!wb.Word.empty()) {
                // WordBounds counts columns from 1, hence the - 1 on both ends. The first call
                // anchors the selection at the word's start, the second stretches it to the word's
                // end.
                ExtendSelection(wb.Start - 1, st.Row);
                ExtendSelection(wb.End - 1, st.Row);
                st.Col = wb.End - 1;
                st.PlainMove = false;
            }
        }
        break;
    case ecSelectAll:
        // ecEditorTop clears any old selection and puts the caret at the start, which is where
        // ecSelEditorBottom then anchors the new one.
        RunSequence({ecBeginGroup, ecBeginUpdate, ecEditorTop, ecSelEditorBottom, ecEndUpdate, ecEndGroup});
        DoSelectionChange();
        // st still holds the caret from before the sequence; without Early, RunNested would carry
        // the caret back there.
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
    case ecDuplicateLine:
        CmdDuplicateLine(st);
        break;
    case ecToggleComment:
        CmdToggleComment(st);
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
        // An empty selection leaves the clipboard as it was instead of emptying it.
        const TCompactString s = GetSelText();
        if (!s.empty())
            view_->SetClipboardText(s);
        break;
    }
    case ecCut: {
        const TCompactString s = GetSelText();
        if (!s.empty()) {
            // The text is taken and handed to the clipboard before DeleteSelection removes it from
            // the editor.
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
            // Worked out before the deletion, which can re-wrap the line and change its row count.
            // For a line of 3 rows it is true for piece 2.
            const bool lastRowOfLine = rl.Piece == lines_.Paragraph(rl.Line).RowCount - 1;
            // ecLineStart drops an existing selection, so what gets deleted is the caret's row
            // alone, whatever was selected before.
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
    // The new recording gathers in recorded_ and replaces macro_ when recording stops; until then
    // ecPlayMacro still runs the previous macro.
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
        // The loop reads its own copy, so a change to macro_ while the commands run cannot shift
        // the text under i.
        const std::string macro = macro_;
        playing_ = true;
        BeginUpdate();
        TUndoBuffer::BeginGroup(*this);
        // A command that throws must still close the group and the update and reset playing_; a
        // playing_ left true would make every later replay stop at the check above.
        try {
            std::size_t i = 0;
            // Reads one 16-bit unit, low byte first. If fewer than two bytes are left it jumps to
            // the end and returns 0, so a macro cut short ends the loop; a character read that way
            // comes out as 0 if both halves are gone, and CmdChar ignores it.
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
                    // The high half is read second, as it was written: 0xF600 | (0x0001 << 16)
                    // gives 0x1F600. TypeChar then chooses the command number again.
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
            // Toggling on the bookmark's own row clears it; toggling on another row moves it to
            // the caret.
            TBookmark& b = bookmarks_[static_cast<std::size_t>(c - ecToggleBookmark0)];
            if (!b.IsSet || b.Row != caretY_)
                b = {caretX_, caretY_, true};
            else
                b.IsSet = false;
            view_->RepaintGutter();
        } else if (c >= ecGotoBookmark0 && c <= ecGotoBookmark9) {
            const TBookmark& b = bookmarks_[static_cast<std::size_t>(c - ecGotoBookmark0)];
            if (b.IsSet) {
                // The view scrolls just in the direction where the bookmark is out of sight, and
                // then centres it: with 20 visible rows, a bookmark on row 50 gives a top row of
                // 40.
                int top = topRow_, left = leftCol_;
                if (b.Row < topRow_ || b.Row > LastVisibleRow())
                    top = b.Row - visibleRows_ / 2;
                // The horizontal origin is counted in cells, not characters, so the bookmark's
                // column is converted before it is compared.
                const int cell = CellOfCol(b.Col, b.Row);
                if (cell < leftCol_ || cell > LastVisibleCol())
                    left = cell - visibleCols_ / 2;
                SetOrigin(left, top);
                st.Col = b.Col;
                st.Row = b.Row;
            }
        }
        break;
    }
}

// Runs a command with a fresh state from the current caret, without the recording, caret hiding
// and padding that Execute adds. The word movements use it to continue on another row as part of
// the same command.
void TAdvEditorCore::RunNested(int command, char32_t ch) {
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

// ---- Movement ---------------------------------------------------------------------------------------

void TAdvEditorCore::CmdMove(int c, TCommandState& st) {
    const bool sel = c == ecSelLeft || c == ecSelRight || c == ecSelUp || c == ecSelDown ||
                     c == ecSelPageUp || c == ecSelPageDown || c == ecSelLineStart || c == ecSelLineEnd ||
                     c == ecSelEditorTop || c == ecSelEditorBottom;
    const int rows = lines_.TotalRows();
    // Returning here skips both ExtendSelection and ClearSelection, so Up on the first row, like
    // Down on the last, leaves the selection to itself.
    if ((c == ecUp || c == ecSelUp) && st.Row <= 0)
        return;
    if ((c == ecDown || c == ecSelDown) && st.Row >= rows - 1)
        return;
    const bool page = c == ecPageUp || c == ecPageDown || c == ecSelPageUp || c == ecSelPageDown;
    // This BeginUpdate is closed by the EndUpdate at the end of the method; a return added in
    // between would leave the update open.
    if (sel && page) {
        BeginUpdate();
        ExtendSelection(caretX_, caretY_);
    } else if (sel && !selActive_) {
        // Anchors a new selection at the old caret before the target is worked out. With a
        // selection already active the anchor stays where it is.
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
        // The limit to 0 comes last so that an empty text, where rows - 1 is -1, gives row 0. With
        // 100 rows and 20 visible, Page Down from row 90 goes to 110 and is cut to 99.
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
            // Scrolls so that the last row is the lowest visible one: row 99 with 20 visible rows
            // gives a top row of 80. A text shorter than the view stays at 0.
            SetOrigin(std::max(0, CellOfCol(st.Col, st.Row) - visibleCols_),
                      std::max(0, st.Row - visibleRows_ + 1));
        }
        break;
    default:
        break;
    }
    // Moves to another row keep the caret's place on the screen (tabs and wide characters differ
    // from row to row).
    if (st.Row != caretY_ && st.Col == caretX_ && caretY_ >= 0 && caretY_ < rows)
        st.Col = ColOfCell(CellOfCol(caretX_, caretY_), st.Row);
    // The selection follows the final target, after the column has been adapted to the new row;
    // clearing PlainMove then makes RunNested use SetCaret.
    if (sel) {
        ExtendSelection(st.Col, st.Row);
        st.PlainMove = false;
        if (page)
            EndUpdate();
    } else {
        ClearSelection();
    }
}

// Walks back over delimiters, then over the word before them, and stops at its first character: in
// "foo bar" the caret goes from 7 to 4, and from 4 to 0.
void TAdvEditorCore::CmdWordLeft(bool sel, TCommandState& st) {
    if (lines_.TotalRows() == 0 || st.Row < 0 || st.Row >= lines_.TotalRows())
        return;
    const TCompactView t = lines_.RowView(st.Row);
    // A caret in the free space past the row's end searches from the row's last character.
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
    // The loop stopped on the delimiter in front of the word, so the word starts one further on:
    // in "foo bar", i is 3 and the column 4.
    if (i >= 0 && word) {
        st.Col = i + 1;
    } else {
        // The search ran into the row's start. A caret that stood past the row's end first comes
        // back to that end; one within the row goes to column 0.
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
        // The nested command starts from caretX_ and caretY_, so the caret had to be placed at
        // column 0 first; from there it takes the previous-row branch above. Early then keeps the
        // outer RunNested from undoing that move.
        RunNested(sel ? ecSelWordLeft : ecWordLeft);
        st.Early = true;
    }
}

// Walks over the rest of the word and then over the delimiters, to the start of the next word: in
// "foo bar" from 0 to 4. Without a further word it stops at the row's end, and the next call goes
// on to the following row.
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
    // At the end of the last row there is nowhere to go; st is unchanged and the caret stays.
    if (st.Row >= lines_.TotalRows() - 1)
        return;
    st.Row += 1;
    st.Col = 0;
    const TCompactView next = lines_.RowView(st.Row);
    // A row that starts with a space is searched once more from column 0, so the caret lands on
    // its first word rather than on the indentation. The caret is moved first because RunNested
    // starts from it.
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
    // With the caret on the last row and that row already at the top, another step down would
    // leave no row of text in view, so the scroll is skipped.
    const bool stuck = c == ecScrollDown && caretY_ == lines_.TotalRows() - 1 && caretY_ == topRow_;
    if (!stuck) {
        view_->SetScrollBarPosition(true, pos + delta);
        // The position is read back from the view, so the text follows what the scroll bar holds
        // rather than the requested pos + delta.
        ScrollView(true, view_->ScrollBarPosition(true));
    }
    // The caret's row is pulled along with the view: scrolling down from top row 10 to 11 takes a
    // caret on row 10 to row 11.
    if (st.Row < topRow_)
        st.Row = topRow_;
    else if (st.Row > LastVisibleRow())
        st.Row = LastVisibleRow();
}

// ---- Editing commands -------------------------------------------------------------------------------

void TAdvEditorCore::AfterRowEdit(int line, int oldRowCount, int row) {
    // Repaints the edited line; the rows below shift only if the line now wraps into a different
    // number of rows, and just then the metrics and everything below are redone. Callers must read
    // oldRowCount before their edit.
    const int last = RepaintLine(row);
    if (line >= 0 && line < lines_.Count() && lines_.Paragraph(line).RowCount != oldRowCount) {
        RecalcMetrics();
        RepaintFrom(last + 1);
    }
}

// Types one character, inserting or overwriting by insertMode_. Untypable input returns before any
// state changes.
void TAdvEditorCore::CmdChar(char32_t ch, TCommandState& st) {
    if (!IsTypable(ch))
        return;
    st.PlainMove = false;
    st.Early = true;
    PadToCaret();
    const bool wordChar = IsCompletionWordChar(ch);
    // Completion hears of a non-word character before the text changes and of a word character
    // after it, at the end of the method.
    if (!wordChar)
        view_->CompletionNotifyChar(ch);
    // Typing over a selection replaces it as one undo step.
    const bool replacing = selActive_ && !GetSelText().empty();
    if (replacing)
        TUndoBuffer::BeginGroup(*this);
    DeleteSelection();
    // Must follow DeleteSelection, which can move the caret to another line; the edit below relies
    // on caretLine_.
    ComputeCaretLine();
    // When this returns true the character is not entered here; only the group and the
    // notification are finished.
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
            // At the row's end old stays empty, so nothing is replaced and overwrite mode appends
            // like insert mode.
            TCompactString old;
            if (x < lines_.RowLength(caretY_))
                old.push_back(lines_.LineView(line)[static_cast<std::size_t>(col)]);
            undo_.Add(std::make_unique<TOverwriteUndo>(this, x, caretY_, old, typed));
            lines_.EditLineLocked(line, col, static_cast<int>(old.size()), typed);
        }
        // The edit can re-wrap the line and make the old row and column stale. The place within
        // the line is kept instead, and the caret's cell is derived from it after the edit.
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

// Splits the caret's line and indents the new one. Here n is the number of spaces to add and col
// the caret's column on the new row; the two can differ.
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
        // Spaces that already lead the rest count towards the indentation: for column 4 and one
        // leading space, n is 3. If the rest holds nothing but spaces, none are added and the
        // caret alone goes to col.
        if (rest.find_first_not_of(U' ') != TCompactView::npos) {
            const int lead = LeadingSpaces(rest);
            if (col - lead > 0)
                n = col - lead;
        }
    }
    // In a file indented with tabs the new line starts with the blanks that start this one.
    TCompactString prefix;
    if (Options.TabChar && Options.AutoIndent) {
        std::size_t m = 0;
        // Stopping at k copies just the blanks before the caret: a break in the middle of the
        // indentation does not repeat the part that moves down with the rest.
        while (m < static_cast<std::size_t>(k) && (t[m] == U' ' || t[m] == U'\t'))
            ++m;
        prefix = TCompactString(t.substr(0, m));
        // The copied prefix replaces the computed spaces, so the split itself must add none.
        n = 0;
        col = static_cast<int>(m);
    }
    TUndoBuffer::BeginGroup(*this);
    // The undo text has to match what the edit below adds: the line break plus either n spaces or
    // the prefix. From the split on, t and rest must not be used, as they view the line being
    // changed.
    undo_.Add(std::make_unique<TInsertUndo>(this, caretX_, caretY_,
                                            TCompactView(U"\r\n") + (prefix.empty() ? Spaces(n) : prefix)));
    if (l < lines_.Count()) {
        lines_.SplitLineLocked(l, k, n);
        if (!prefix.empty())
            lines_.EditLineLocked(l + 1, 0, 0, prefix);
    } else {
        lines_.Insert(l, {}); // no line at all yet
    }
    // Where the text had no line, there is no line l + 1 after the insertion; the minimum falls
    // back to the last line.
    const int row = lines_.FirstRow(std::min(l + 1, lines_.Count() - 1));
    TUndoBuffer::EndGroup(*this);
    RecalcMetrics();
    RepaintFrom(lines_.FirstRow(l));
    DoChange();
    SetCaret(col, row);
}

// Appends line + 1 to line and puts the caret at the seam. The caller must make sure that line + 1
// exists; both callers check this.
void TAdvEditorCore::JoinLines(int line) {
    BeginUpdate();
    TUndoBuffer::BeginGroup(*this);
    undo_.Add(std::make_unique<TCaretUndo>(this, caretX_, caretY_));
    const int fr = lines_.FirstRow(line);
    const TCompactView a = lines_.LineView(line);
    const TCompactView b = lines_.LineView(line + 1);
    const int joinCol = static_cast<int>(a.size());
    // Undo sees the join as both lines deleted and one inserted: "ab" and "cd" are recorded as
    // "ab\r\ncd\r\n" going out and "abcd\r\n" coming in.
    undo_.Add(std::make_unique<TDeleteUndo>(this, 0, fr, a + U"\r\n" + b + U"\r\n"));
    undo_.Add(std::make_unique<TInsertUndo>(this, 0, fr, a + b + U"\r\n"));
    TUndoBuffer::EndGroup(*this);
    // b is a view of the second line's text, so it is copied before the lines are changed.
    const TCompactString tail(b);
    lines_.EditLineLocked(line, joinCol, 0, tail);
    lines_.Delete(line + 1);
    EndUpdate();
    const TCellPos c = lines_.LineColToRowCol(line, joinCol);
    SetCaret(c.Col, c.Row);
}

// Common start of Backspace and Delete. True means that removing the selection was the whole job;
// false means that the caret is padded and its line known, ready for an edit. Early is set either
// way, so the caller must place the caret itself.
bool TAdvEditorCore::DeleteSelectionOrPad(TCommandState& st) {
    st.PlainMove = false;
    st.Early = true;
    if (selActive_) {
        DeleteSelection();
        DoChange();
        return true;
    }
    PadToCaret();
    ComputeCaretLine();
    return false;
}

void TAdvEditorCore::CmdBackspace(TCommandState& st) {
    if (!selActive_ && caretY_ >= 0 && caretY_ < lines_.TotalRows() && caretX_ > lines_.RowLength(caretY_)) {
        // Past the row's end there is nothing to delete up to the target column: the caret moves.
        const int target = Options.SmartBackspace ? SmartBackspaceColumn(caretX_, caretY_) : caretX_ - 1;
        // The upper limit makes the caret move by at least one column. With a row of 3 characters
        // and the caret at 10, a target of 9 is still in free space and nothing is edited; a
        // target below 3 goes on to the deletion.
        const int to = std::clamp(target, 0, caretX_ - 1);
        if (to >= lines_.RowLength(caretY_)) {
            st.Col = to;
            return;
        }
    }
    if (DeleteSelectionOrPad(st))
        return;
    const int l = caretLine_;
    const int k = caretLineCol_;
    const int col = caretX_;
    const int row = caretY_;
    if (col == 0 && row == 0)
        return;
    if (col == 0) {
        // Column 0 of a row is the line's start only if k is 0, and then the lines are joined.
        // Otherwise it is a wrapped row, and the character to delete ends the row above within the
        // same line.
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
            // The record takes the caret after the move, so this must stay below SetCaret; the
            // ordinary case further down keeps the same order.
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
    // Where the target and the caret enclose no characters of the row, there is nothing to remove.
    const int end = std::min(col, static_cast<int>(t.size()));
    if (target >= end)
        return;
    const TCompactString removed(
        t.substr(static_cast<std::size_t>(target), static_cast<std::size_t>(end - target)));
    const int oldRows = lines_.Paragraph(l).RowCount;
    const int lineCol = lines_.RowColToLineCol(target, row).Col;
    lines_.EditLineLocked(l, lineCol, end - target, {});
    // Each removed character lowers the place in the line by one; the row and column are derived
    // from it because the shorter line may wrap differently.
    caretLineCol_ -= end - target;
    const TCellPos c = lines_.LineColToRowCol(l, caretLineCol_);
    SetCaret(c.Col, c.Row);
    undo_.Add(std::make_unique<TBackspaceUndo>(this, caretX_, caretY_, removed));
    AfterRowEdit(l, oldRows, caretY_);
    DoChange();
}

void TAdvEditorCore::CmdDeleteChar(TCommandState& st) {
    // An empty text first gets one empty line, so that the caret has a line to work on.
    if (lines_.Count() == 0)
        lines_.Add({});
    if (DeleteSelectionOrPad(st))
        return;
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
    // The caret is at its row's end, but the line goes on in the next row, so the next character
    // of the same line is deleted. At the line's true end the next line is joined instead.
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
        // Block indentation is posted to the view rather than run here, and this command ends with
        // the caret unchanged.
        view_->PostCommand(ecBlockIndent);
        return;
    }
    PadToCaret();
    // Read again because PadToCaret runs after RunNested filled st.
    st.Col = caretX_;
    st.Row = caretY_;
    const int col = SmartTabStop(caretX_, caretY_, TTabStopMode::Tab);
    if (!insertMode_) {
        st.Col = col; // overwrite mode only moves the caret
        return;
    }
    st.PlainMove = false;
    st.Early = true;
    // n counts characters, not cells: one for a tab, otherwise the distance to the stop, such as 3
    // spaces from column 5 to 8. That is why it can be added to caretLineCol_ below.
    const int n = Options.TabChar ? 1 : col - caretX_;
    if (n <= 0)
        return;
    const TCompactString ins = Options.TabChar ? TCompactString(TCompactView(U"\t")) : Spaces(n);
    ComputeCaretLine();
    const int l = caretLine_;
    const int oldRows = lines_.Paragraph(l).RowCount;
    undo_.Add(std::make_unique<TInsertTabUndo>(this, caretX_, caretY_, ins));
    const int x = std::min(caretX_, lines_.RowLength(caretY_));
    lines_.EditLineLocked(l, lines_.RowColToLineCol(x, caretY_).Col, 0, ins);
    caretLineCol_ += n;
    AfterRowEdit(l, oldRows, caretY_);
    DoChange();
    const TCellPos c = lines_.LineColToRowCol(l, caretLineCol_);
    SetCaret(c.Col, c.Row);
}

// Inserts a line break and the line's text at the line's end, which also works for the last line,
// and puts the caret at the same place in the copy.
void TAdvEditorCore::CmdDuplicateLine(TCommandState& st) {
    st.Early = true;
    ComputeCaretLine();
    const int l = caretLine_;
    if (l < 0 || l >= lines_.Count())
        return;
    const int k = caretLineCol_;
    BeginUpdate();
    TUndoBuffer::BeginGroup(*this);
    if (selActive_)
        ClearSelection();
    const TCellPos end = lines_.LineColToRowCol(l, lines_.LineLength(l));
    SetCaret(end.Col, end.Row);
    // The copy goes in verbatim: its characters (tabs too) are those of the line.
    InsertNormalized(TCompactView(U"\r\n") + lines_.LineView(l));
    const TCellPos c = lines_.LineColToRowCol(l + 1, k);
    SetCaret(c.Col, c.Row);
    TUndoBuffer::EndGroup(*this);
    EndUpdate();
}

// Builds the new text of all the lines concerned first and then swaps it in with one deletion and
// one insertion. The early returns leave text, undo and caret alone.
void TAdvEditorCore::CmdToggleComment(TCommandState& st) {
    st.Early = true;
    const TCompactString mark(std::u32string_view(Options.LineComment));
    if (mark.empty() || lines_.Count() == 0)
        return;
    ComputeCaretLine();
    int first = caretLine_;
    int last = caretLine_;
    const bool hadSelection = selActive_ && selStart_ != selEnd_;
    if (hadSelection) {
        const TRowLine rs = lines_.RowToLine(selStart_.Row);
        const TRowLine re = lines_.RowToLine(selEnd_.Row);
        // A row that belongs to no line counts as the last line.
        first = rs.Line < 0 ? lines_.Count() - 1 : rs.Line;
        last = re.Line < 0 ? lines_.Count() - 1 : re.Line;
        if (last > first && re.Piece == 0 && selEnd_.Col == 0)
            --last; // a selection that ends at the start of a line leaves that line out
    }
    if (first < 0 || first >= lines_.Count())
        return;
    last = std::min(last, lines_.Count() - 1);
    // Returns the number of leading spaces and tabs; a result equal to the line's length marks a
    // blank line, which both loops below pass over.
    const auto indentOf = [](TCompactView t) {
        std::size_t i = 0;
        while (i < t.size() && (t[i] == U' ' || t[i] == U'\t'))
            ++i;
        return i;
    };
    // Off when every line with text starts with the mark; on otherwise.
    bool allCommented = true;
    bool anyText = false;
    for (int i = first; i <= last; ++i) {
        const TCompactView t = lines_.LineView(i);
        const std::size_t at = indentOf(t);
        if (at == t.size())
            continue;
        anyText = true;
        if (t.substr(at, mark.size()) != mark.View())
            allCommented = false;
    }
    // A block of blank lines ends here, before an undo step is opened.
    if (!anyText)
        return;
    TCompactString block;
    int caretShift = 0;
    for (int i = first; i <= last; ++i) {
        const TCompactView t = lines_.LineView(i);
        const std::size_t at = indentOf(t);
        if (i > first)
            block += TCompactView(U"\r\n");
        if (at == t.size()) {
            block += t;
            continue;
        }
        block += t.substr(0, at);
        int shift = 0;
        if (allCommented) {
            // One space after the mark goes with it, mirroring the one added when commenting: with
            // the mark "//", "  // x" becomes "  x" and shift is -3.
            std::size_t from = at + mark.size();
            if (from < t.size() && t[from] == U' ')
                ++from;
            shift = -static_cast<int>(from - at);
            block += t.substr(from);
        } else {
            block += mark.View();
            block += U' ';
            block += t.substr(at);
            shift = static_cast<int>(mark.size()) + 1;
        }
        // A caret inside the indentation stays put. One behind it shifts with the text but never
        // left of the indentation: with at 2, caret column 3 and shift -3, it moves by -1 to
        // column 2.
        if (i == caretLine_ && caretLineCol_ > static_cast<int>(at))
            caretShift = std::max(shift, static_cast<int>(at) - caretLineCol_);
    }
    // Saved because the deletion and insertion below move the caret and may change these fields.
    const int caretLine = caretLine_;
    const int caretCol = caretLineCol_;
    const TCellPos a = lines_.LineColToRowCol(first, 0);
    const TCellPos b = lines_.LineColToRowCol(last, lines_.LineLength(last));
    const TTextPos start = CaretToOffset(a.Col, a.Row);
    const TTextPos stop = CaretToOffset(b.Col, b.Row);
    BeginUpdate();
    TUndoBuffer::BeginGroup(*this);
    SelectRange(start, stop - start);
    DeleteSelection();
    InsertNormalized(block);
    if (hadSelection) {
        // The whole new block is selected, so running the command again acts on the same lines.
        SelectRange(start, static_cast<TTextPos>(block.size()));
    } else {
        const TCellPos c = lines_.LineColToRowCol(caretLine, std::max(0, caretCol + caretShift));
        SetCaret(c.Col, c.Row);
    }
    TUndoBuffer::EndGroup(*this);
    EndUpdate();
    DoChange();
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
    // Where the selection's end is adjusted below, newEnd becomes the end of the line before, so
    // the restored selection covers exactly the lines that were indented.
    TCellPos newEnd = selEnd_;
    if (re.Piece == 0 && selEnd_.Col == 0) {
        --last; // a selection that ends at the start of a line leaves that line out
        if (last >= 0)
            newEnd = lines_.LineColToRowCol(last, lines_.LineLength(last));
    }
    // True when the selection lies wholly at the start of one line: leaving that line out leaves
    // none.
    if (last < first)
        return;
    // A file indented with tabs is indented by one tab per level.
    const bool tabs = Options.TabChar;
    const int amount = tabs ? 1 : Options.BlockIndent;
    const char32_t fill = tabs ? U'\t' : U' ';
    ComputeCaretLine();
    const bool caretInBlock = caretLine_ >= first && caretLine_ <= last;
    // Early stays false here: RunNested places the caret with SetCaret from st, which is shifted
    // along with the text below.
    st.PlainMove = false;
    TUndoBuffer::BeginGroup(*this);
    // Goes in ahead of the line records so that the group holds the caret and selection from
    // before the edit.
    undo_.Add(std::make_unique<TSelectUndo>(this, caretX_, caretY_, selStart_, selEnd_));
    BeginUpdate();
    if (indent) {
        // One record serves all lines, since each gets the same amount. Unindenting needs a record
        // per line, because the number of characters removed can differ.
        undo_.Add(std::make_unique<TIndentUndo>(this, first, last, amount, fill));
        lines_.EditLines(first, last, [amount, fill](int, TCompactString& t) {
            if (amount <= 0)
                return false;
            t.insert(0, static_cast<std::size_t>(amount), fill);
            return true;
        });
    } else {
        lines_.EditLines(first, last, [this, tabs](int i, TCompactString& t) {
            // A leading tab goes as one level; otherwise up to a level's worth of spaces.
            const bool tab = tabs && !t.empty() && t[0] == U'\t';
            // A line with less indentation loses just what it has: with a BlockIndent of 4 and 2
            // leading spaces, m is 2.
            const int m = tab ? 1 : std::min(Options.BlockIndent, LeadingSpaces(t));
            undo_.Add(std::make_unique<TUnindentUndo>(this, i, m, tab ? U'\t' : U' '));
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

// Changes the case of the selected text; without any selected text nothing happens and no
// replacement is made.
void TAdvEditorCore::CmdCase(int c) {
    if (!selActive_)
        return;
    const TCompactString s = GetSelText();
    if (s.empty())
        return;
    ReplaceSelection(c == ecUpperCase ? UpperCase(s) : c == ecLowerCase ? LowerCase(s) : ToggleCase(s));
}
