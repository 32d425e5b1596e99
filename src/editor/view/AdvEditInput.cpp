// The code editor's widget, its input: keys through the key map and typed characters, input methods,
// the mouse (click, drag with automatic scrolling, double click) and the wheel.

#include "editor/view/AdvEdit.h"

#include "editor/core/AEFuncs.h"

#include <QApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>

#include <algorithm>

// ---- Keys -----------------------------------------------------------------------------------------

void TAdvancedEditor::KeyDown(std::uint16_t key, std::uint8_t shift) {
    // An open completion list gets the key first. A key it takes never reaches the key map or
    // OnKeyDown, and keyHandled_ makes keyPressEvent drop the character as well.
    if (CompletionVisible()) {
        if (CompletionHandleKey(key)) {
            keyHandled_ = true;
            return;
        }
    }
    std::uint16_t command = 0;
    // Second key of a two-key command: it is looked up together with the stored first key. The
    // wait ends whether or not a command is found, and the key counts as handled either way, so a
    // wrong second key types nothing.
    if (waitingSecondKey_) {
        command = keyboard_.Lookup2(firstKey_, firstShift_, shift, key);
        waitingSecondKey_ = false;
        keyHandled_ = true;
    } else {
        if (OnKeyDown)
            OnKeyDown(key, shift);
        firstKey_ = key;
        firstShift_ = shift;
        command = key != 0 ? keyboard_.Lookup(key, shift) : 0;
        if (command == kcWaitSecondKey) {
            keyHandled_ = true;
            waitingSecondKey_ = true;
        } else {
            keyHandled_ = command != 0;
        }
    }
    // The completion hears of a backspace only after the command has been executed.
    if (command != 0 && command != kcWaitSecondKey) {
        ExecuteCommand(command);
        if (command == ecBackspace)
            CompletionNotifyChar('\b');
    }
}

void TAdvancedEditor::keyPressEvent(QKeyEvent* e) {
    const std::uint16_t key = VirtualKeyFromQt(e->key(), e->modifiers().toInt());
    const Qt::KeyboardModifiers mods = e->modifiers();
    const std::uint8_t shift = ShiftStateFromQt(mods.toInt());
    // Accepted ahead of the early returns below, so the key press does not travel on to the parent
    // widget on any of these paths.
    e->accept();
    // A modifier pressed on its own neither runs a command nor ends the wait for a second key.
    if (key == vk::Shift || key == vk::Control || key == vk::Menu || e->key() == Qt::Key_Meta ||
        e->key() == Qt::Key_AltGr)
        return;
    RunGuarded([&] { KeyDown(key, shift); });

    // The characters of the key press: dropped when the key ran a command; Alt combinations are
    // menu keys, not text.
    if (keyHandled_) {
        keyHandled_ = false;
        return;
    }
    const bool alt = mods & Qt::AltModifier, ctrl = mods & Qt::ControlModifier;
    if (alt && !ctrl) {
        pendingHighSurrogate_ = 0;
        return;
    }
    // The key's text as code points. A character outside the basic plane may come as its two
    // surrogate halves in two key events: the first half waits for the second.
    QString text = e->text();
    if (pendingHighSurrogate_ != 0) {
        if (!text.isEmpty() && QChar::isLowSurrogate(text[0].unicode()))
            text.prepend(QChar(pendingHighSurrogate_));
        pendingHighSurrogate_ = 0;
    }
    // U+1F600 sent in halves: the first event stores D83D and leaves the text empty, so the loop
    // types nothing; the second event puts D83D before DE00 and one character is typed. A stored
    // half not followed by a low surrogate is dropped.
    if (!text.isEmpty() && QChar::isHighSurrogate(text.back().unicode())) {
        pendingHighSurrogate_ = text.back().unicode();
        text.chop(1);
    }
    const TCompactString chars = FromQString(text, true);
    for (std::size_t i = 0; i < chars.size(); ++i) {
        char32_t u = chars[i];
        // For example 'c' (0x63) becomes 0x03, while '1' (0x31) is skipped. Values already below
        // 32 pass unchanged.
        if (ctrl && !alt) {
            // Ctrl with a letter gives its control character; Ctrl never types printable text
            // (Ctrl+Alt does: that is AltGr on some keyboards).
            if ((u >= 'a' && u <= 'z') || (u >= '@' && u <= '_'))
                u &= 0x1F;
            else if (u >= 32)
                continue;
        }
        HideCaret();
        RunGuarded([&] { TypeChar(u); });
        ShowCaret();
    }
}

// ---- Input methods --------------------------------------------------------------------------------

void TAdvancedEditor::inputMethodEvent(QInputMethodEvent* e) {
    const QString commit = e->commitString();
    // Committed text is typed character by character through TypeChar, as key presses are, before
    // the composition is replaced below.
    if (!commit.isEmpty()) {
        const TCompactString chars = FromQString(commit, true);
        HideCaret();
        for (std::size_t i = 0; i < chars.size(); ++i) {
            const char32_t u = chars[i];
            RunGuarded([&] { TypeChar(u); });
        }
        ShowCaret();
    }
    // The composition is only stored for painting and is not put into the lines here; an empty
    // string removes it from the screen.
    if (preedit_ != e->preeditString()) {
        preedit_ = e->preeditString();
        viewport()->update();
    }
    e->accept();
}

QVariant TAdvancedEditor::inputMethodQuery(Qt::InputMethodQuery query) const {
    switch (query) {
    case Qt::ImEnabled:
        return true;
    case Qt::ImCursorRectangle:
        // The caret rectangle is in viewport coordinates, but the query is answered in those of
        // the widget, hence the mapping.
        return QRect(viewport()->mapTo(this, CaretRect().topLeft()), CaretRect().size());
    case Qt::ImFont:
        return font();
    case Qt::ImHints:
        return static_cast<int>(Qt::ImhMultiLine);
    case Qt::ImSurroundingText:
        return ToQString(core_.Lines().RowView(CaretY()));
    case Qt::ImCursorPosition:
    case Qt::ImAnchorPosition: {
        // A position in the UTF-16 text of the caret's row.
        const TCompactView row = core_.Lines().RowView(CaretY());
        // The caret may stand beyond the end of the row, so the column is limited before cutting.
        // With U+1F600 at the row's start, column 1 gives position 2.
        const int col = std::min(CaretX(), static_cast<int>(row.size()));
        return static_cast<int>(ToQString(row.substr(0, static_cast<std::size_t>(col))).size());
    }
    default:
        return QAbstractScrollArea::inputMethodQuery(query);
    }
}

// ---- Mouse ----------------------------------------------------------------------------------------

void TAdvancedEditor::MouseDown(Qt::MouseButton button, Qt::KeyboardModifiers mods, int x, int y) {
    // Set by DblClick just before this call: going on would clear the word it selected. Since
    // mouseIsDown_ stays false too, moving the mouse after a double click does not drag.
    if (swallowNextDown_) {
        swallowNextDown_ = false;
        return;
    }
    if (CompletionVisible())
        CompletionClose(false);
    mouseIsDown_ = true;
    dragged_ = false;
    const TCellPos cell = PointToCell(x, y);
    HideCaret();
    const bool shift = mods & Qt::ShiftModifier;
    if (button == Qt::LeftButton && !shift)
        core_.ClearSelection();
    setFocus(Qt::MouseFocusReason);
    // A click outside the existing rows leaves the caret where it is, though a plain left click
    // has already cleared the selection.
    if (cell.Row >= 0 && cell.Row < core_.Lines().TotalRows()) {
        // With nothing selected, Shift+click anchors the selection at the old caret. This must
        // come before MoveCaret, after which CaretX and CaretY give the clicked cell.
        if (shift && core_.GetSelText().empty())
            core_.ExtendSelection(CaretX(), CaretY());
        core_.MoveCaret(cell.Col, cell.Row);
        if (shift)
            core_.ExtendSelection(cell.Col, cell.Row);
    }
    ShowCaret();
}

void TAdvancedEditor::MouseMove(Qt::MouseButtons buttons, Qt::KeyboardModifiers mods, int x, int y) {
    // Kept for AutoScrollTick, which has to work without mouse events while the pointer rests
    // outside the viewport.
    lastMouse_ = QPoint(x, y);
    mouseCell_ = PointToCell(x, y);
    viewport()->setCursor(x < gutterWidth_ ? Qt::ArrowCursor : Qt::IBeamCursor);
    const bool onlyLeft =
        buttons == Qt::LeftButton && !(mods & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier));
    if (!onlyLeft || !mouseIsDown_)
        return;
    dragged_ = true;
    viewport()->setCursor(Qt::IBeamCursor);
    HideCaret();
    if (mouseCell_.Row >= 0 && mouseCell_.Row <= LastVisibleRow())
        DragTo(mouseCell_);
    const bool outside = x < 0 || x > viewport()->width() || y < 0 || y > viewport()->height();
    // Starting a running timer again would restart its interval, so steady movement outside could
    // put off the tick indefinitely.
    if (outside && !autoScrollTimer_.isActive())
        autoScrollTimer_.start();
    else if (!outside)
        autoScrollTimer_.stop();
    ShowCaret();
}

void TAdvancedEditor::MouseUp() {
    autoScrollTimer_.stop();
    mouseIsDown_ = false;
}

void TAdvancedEditor::AutoScrollTick() {
    const int w = viewport()->width(), h = viewport()->height();
    const int x = lastMouse_.x(), y = lastMouse_.y();
    if (x >= 0 && x <= w && y >= 0 && y <= h)
        return;
    // Up to 20 pixels outside, each tick moves one row; farther out, a whole page. With a height
    // of 400 and 30 visible rows, y = 410 takes row 50 to 51, y = 430 takes it to 80. The steps
    // add up in mouseCell_ until the next mouse move sets it afresh.
    if (y < -20)
        mouseCell_.Row -= VisibleRows();
    else if (y < 0)
        mouseCell_.Row -= 1;
    else if (y > h + 20)
        mouseCell_.Row += VisibleRows();
    else if (y > h)
        mouseCell_.Row += 1;
    if (x < -20)
        mouseCell_.Col -= VisibleCols() / 2;
    else if (x < 0)
        mouseCell_.Col -= 1;
    else if (x > w + 20)
        mouseCell_.Col += VisibleCols() / 2;
    else if (x > w)
        mouseCell_.Col += 1;
    // Without rows the upper limit is -1 and the result 0, a row that does not exist; the check
    // below stops before it is used.
    mouseCell_.Row = std::max(0, std::min(mouseCell_.Row, core_.Lines().TotalRows() - 1));
    mouseCell_.Col = std::max(0, mouseCell_.Col);
    if (core_.Lines().TotalRows() == 0)
        return;
    HideCaret();
    DragTo(mouseCell_);
    ShowCaret();
}

// Extends the selection to the cell and moves the caret there. The selection is anchored where the
// button went down (the caret then), also when the first cell reached lies some cells away from it
// or comes from an automatic-scroll tick.
void TAdvancedEditor::DragTo(TCellPos cell) {
    if (!core_.SelActive())
        core_.ExtendSelection(CaretX(), CaretY());
    core_.ExtendSelection(cell.Col, cell.Row);
    core_.MoveCaret(cell.Col, cell.Row);
}

void TAdvancedEditor::DblClick() {
    // Set ahead of the early returns, so the MouseDown that follows is swallowed even when no word
    // is found.
    swallowNextDown_ = true;
    const int row = CaretY();
    if (row < 0 || row >= core_.Lines().TotalRows())
        return;
    // WordBounds counts from 1. The added space keeps a caret behind the last character within the
    // text: for "abc" and CaretX 3 it asks for position 4, the space.
    const TCompactString t = core_.Lines().RowView(row) + U" ";
    const TWordBounds wb = WordBounds(t, CaretX() + 1);
    if (wb.Word.empty())
        return;
    HideCaret();
    // The first call sets the anchor at the word's start, the second stretches the selection to
    // its end, where the caret then goes.
    core_.ExtendSelection(wb.Start - 1, row);
    core_.ExtendSelection(wb.End - 1, row);
    core_.MoveCaret(wb.End - 1, row);
    ShowCaret();
}

void TAdvancedEditor::wheelEvent(QWheelEvent* e) {
    const int delta = e->angleDelta().y();
    // No vertical movement: ignoring the event lets the parent widget have it.
    if (delta == 0) {
        e->ignore();
        return;
    }
    const int lines = std::max(1, QApplication::wheelScrollLines());
    // Only the sign of the delta counts, not its size. With 3 lines per step, position 10 becomes
    // 7 for a positive delta and 13 for a negative one.
    vertBar_.SetPosition(vertBar_.Position() + (delta <= 0 ? lines : -lines));
    RunGuarded([&] { core_.ScrollView(true, vertBar_.Position()); });
    e->accept();
}

void TAdvancedEditor::mousePressEvent(QMouseEvent* e) {
    const QPoint pt = e->position().toPoint();
    RunGuarded([&] { MouseDown(e->button(), e->modifiers(), pt.x(), pt.y()); });
    e->accept();
}

void TAdvancedEditor::mouseMoveEvent(QMouseEvent* e) {
    const QPoint pt = e->position().toPoint();
    // Move events carry no single button, so the set of buttons held down is passed.
    RunGuarded([&] { MouseMove(e->buttons(), e->modifiers(), pt.x(), pt.y()); });
    e->accept();
}

void TAdvancedEditor::mouseReleaseEvent(QMouseEvent* e) {
    // Releasing any button ends the drag and its automatic scrolling.
    MouseUp();
    e->accept();
}

void TAdvancedEditor::mouseDoubleClickEvent(QMouseEvent* e) {
    const QPoint pt = e->position().toPoint();
    RunGuarded([&] {
        // DblClick must run before MouseDown, which it tells to do nothing. A double click of
        // another button is treated as an ordinary press.
        if (e->button() == Qt::LeftButton)
            DblClick();
        MouseDown(e->button(), e->modifiers(), pt.x(), pt.y());
    });
    e->accept();
}
