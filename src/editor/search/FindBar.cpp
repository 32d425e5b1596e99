// The find and replace bar over a code editor, and the marks it paints on every match on screen.

#include "editor/search/FindBar.h"

#include "editor/view/AEKeys.h"
#include "editor/view/AdvEdit.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QToolButton>

#include <algorithm>
#include <cstdlib>

// Builds the bar, connects its fields and buttons, and hooks it into the editor through an event
// filter and a paint callback. UpdateSearch turns the fields into search options, and the find and
// replace actions run it before calling the editor operations, so they work with what the fields
// show. Find reports the outcome in the notice label. PaintMarks uses the same search object to
// mark matches on the rows being painted, which is why changes to the options ask the viewport to
// repaint. The bar starts hidden, and while it is hidden no marks are painted.
TFindBar::TFindBar(QWidget* parent, TAdvancedEditor* editor) : QWidget(parent), editor_(editor) {
    auto* grid = new QGridLayout(this); // every child below is owned by this widget
    grid->setContentsMargins(4, 2, 4, 2);
    grid->setHorizontalSpacing(6);
    grid->setVerticalSpacing(2);

    findEdit_ = new QLineEdit(this);
    findEdit_->setPlaceholderText(tr("Find"));
    findEdit_->setClearButtonEnabled(true);
    matchCase_ = new QCheckBox(tr("Match case"), this);
    wholeWord_ = new QCheckBox(tr("Whole word"), this);
    regex_ = new QCheckBox(tr("Regular expression"), this);
    auto* prev = new QToolButton(this);
    prev->setArrowType(Qt::UpArrow);
    prev->setToolTip(tr("Previous match (Shift+F3)"));
    auto* next = new QToolButton(this);
    next->setArrowType(Qt::DownArrow);
    next->setToolTip(tr("Next match (F3)"));
    auto* close = new QToolButton(this);
    close->setText(QStringLiteral("\u2715"));
    close->setToolTip(tr("Close (Esc)"));
    close->setAutoRaise(true);
    notice_ = new QLabel(this);
    notice_->setMinimumWidth(160);

    replaceLabel_ = new QLabel(tr("Replace with:"), this);
    replaceEdit_ = new QLineEdit(this);
    replaceEdit_->setPlaceholderText(tr("Replace"));
    replaceButton_ = new QPushButton(tr("Replace"), this);
    replaceAllButton_ = new QPushButton(tr("Replace all"), this);

    auto* findLabel = new QLabel(tr("Find:"), this);
    grid->addWidget(findLabel, 0, 0);
    grid->addWidget(findEdit_, 0, 1);
    auto* options = new QHBoxLayout;
    options->addWidget(prev);
    options->addWidget(next);
    options->addWidget(matchCase_);
    options->addWidget(wholeWord_);
    options->addWidget(regex_);
    options->addWidget(notice_, 1);
    options->addWidget(close);
    grid->addLayout(options, 0, 2);
    grid->addWidget(replaceLabel_, 1, 0);
    grid->addWidget(replaceEdit_, 1, 1);
    auto* replaceRow = new QHBoxLayout;
    replaceRow->addWidget(replaceButton_);
    replaceRow->addWidget(replaceAllButton_);
    replaceRow->addStretch(1);
    grid->addLayout(replaceRow, 1, 2);
    grid->setColumnStretch(1, 1);
    findEdit_->setMinimumWidth(220);

    // textChanged also fires when Show fills the field from the selection, while textEdited fires
    // only for the user's edits. Filling the field therefore refreshes the marks without moving
    // the selection.
    connect(findEdit_, &QLineEdit::textChanged, this, [this] {
        UpdateSearch();
        editor_->viewport()->update();
    });
    connect(findEdit_, &QLineEdit::textEdited, this, [this] { Incremental(); });
    // Switching an option refreshes the search and the marks but leaves the selection alone until
    // the next find.
    for (QCheckBox* box : {matchCase_, wholeWord_, regex_})
        connect(box, &QCheckBox::toggled, this, [this] {
            UpdateSearch();
            editor_->viewport()->update();
        });
    connect(findEdit_, &QLineEdit::returnPressed, this, [this] { FindNext(); });
    connect(replaceEdit_, &QLineEdit::returnPressed, this, [this] { ReplaceOne(); });
    connect(next, &QToolButton::clicked, this, [this] { FindNext(); });
    connect(prev, &QToolButton::clicked, this, [this] { FindPrevious(); });
    connect(close, &QToolButton::clicked, this, [this] { CloseBar(); });
    connect(replaceButton_, &QPushButton::clicked, this, [this] { ReplaceOne(); });
    connect(replaceAllButton_, &QPushButton::clicked, this, [this] { ReplaceAllMatches(); });

    // Key events go to the widget with the focus, so the editor and both fields are watched for
    // the bar's keys.
    editor_->installEventFilter(this);
    findEdit_->installEventFilter(this);
    replaceEdit_->installEventFilter(this);
    editor_->OnPaintText = [this](QPainter& p, int firstRow, int lastRow) {
        PaintMarks(p, firstRow, lastRow);
    };
    // Without its editor the bar has nothing to work on.
    connect(editor_, &QObject::destroyed, this, [this] { hide(); });
    hide();
}

// The paint callback holds a pointer to this bar, so it has to be taken out of an editor that
// lives on; otherwise the next paint would call into a destroyed object.
TFindBar::~TFindBar() {
    if (editor_) {
        editor_->removeEventFilter(this);
        editor_->OnPaintText = nullptr;
    }
}

// Asks whether the field would show if the bar did, so the answer does not depend on the bar
// itself being open.
bool TFindBar::ReplaceShown() const {
    return replaceEdit_->isVisibleTo(this);
}

void TFindBar::OpenFind() {
    Show(false);
}

void TFindBar::OpenReplace() {
    Show(true);
}

void TFindBar::Show(bool withReplace) {
    const TCompactString sel = editor_->Core().GetSelText();
    // Only a selection within one line becomes the search text, because matches do not cross line
    // breaks. Without such a selection the previous text stays.
    if (!sel.empty() && sel.find(U'\r') == TCompactView::npos && sel.find(U'\n') == TCompactView::npos)
        findEdit_->setText(TAdvancedEditor::ToQString(sel));
    for (QWidget* w :
         std::initializer_list<QWidget*>{replaceLabel_, replaceEdit_, replaceButton_, replaceAllButton_})
        w->setVisible(withReplace);
    show();
    // UpdateSearch leaves the notice untouched when the text is empty, so an old one has to be
    // cleared here first.
    SetNotice({});
    UpdateSearch();
    findEdit_->setFocus(Qt::ShortcutFocusReason);
    // With the text selected, typing replaces it at once.
    findEdit_->selectAll();
    editor_->viewport()->update();
}

void TFindBar::CloseBar() {
    // Hidden before the repaint is requested, since PaintMarks looks at the visibility to decide
    // whether to draw; the repaint then removes the marks.
    hide();
    markedPieces_ = 0;
    editor_->viewport()->update();
    editor_->setFocus(Qt::OtherFocusReason);
    emit Closed();
}

QString TFindBar::NoticeText() const {
    return notice_->text();
}

// Clearing the notice with an empty text emits no signal.
void TFindBar::SetNotice(const QString& text, bool error) {
    notice_->setText(text);
    notice_->setStyleSheet(error ? QStringLiteral("color: #b00000") : QString());
    if (!text.isEmpty())
        emit Notice(text);
}

// An empty field makes the search unusable but is not shown as an error; a bad regular expression
// is. Success clears the notice, so callers set their own message afterwards.
bool TFindBar::UpdateSearch() {
    TSearchOptions o;
    o.Text = TAdvancedEditor::FromQString(findEdit_->text());
    o.MatchCase = matchCase_->isChecked();
    o.WholeWord = wholeWord_->isChecked();
    o.Regex = regex_->isChecked();
    if (!search_.SetOptions(o)) {
        if (!o.Text.empty())
            SetNotice(QString::fromStdString(search_.Error()), true);
        return false;
    }
    SetNotice({});
    return true;
}

void TFindBar::Incremental() {
    // The search is no longer ready here, so the repaint removes the marks; the selection stays as
    // it was.
    if (!UpdateSearch()) {
        editor_->viewport()->update();
        return;
    }
    // The match grows with the text: search again from where the current selection starts.
    TAdvEditorCore& core = editor_->Core();
    if (core.SelActive()) {
        const TCellPos a = core.SelStart(), b = core.SelEnd();
        // The ends of a selection may come in either order, so the earlier one is picked by row
        // and then by column.
        const TCellPos first = (a.Row < b.Row || (a.Row == b.Row && a.Col <= b.Col)) ? a : b;
        // FindNext starts from the end of an active selection, which would pass over the match
        // being typed. With "a" selected at column 0, typing "ab" has to search from 0 and not
        // from 1, so the selection is dropped and the caret put at its start.
        core.ClearSelection();
        core.SetCaret(first.Col, first.Row);
    }
    Find(true);
    editor_->viewport()->update();
}

bool TFindBar::Find(bool forward) {
    if (!search_.Ready() && !UpdateSearch())
        return false;
    bool wrapped = false;
    // Reset first, so that the note about skipped lines speaks of this search and not of an
    // earlier one.
    search_.ResetSkipped();
    // The leading :: is needed because the member FindNext hides the free function. Wrapping is
    // on, so a failure means that no searched line has a match.
    const bool found = ::FindNext(editor_->Core(), search_, forward, true, &wrapped);
    QString notice;
    if (!found)
        notice = tr("\"%1\" was not found").arg(findEdit_->text());
    else if (wrapped)
        notice = forward ? tr("Search wrapped around to the top") : tr("Search wrapped around to the bottom");
    SetNotice(notice + SkippedNote(), !found);
    return found;
}

bool TFindBar::FindNext() {
    return UpdateSearch() && Find(true);
}

bool TFindBar::FindPrevious() {
    return UpdateSearch() && Find(false);
}

// When the selection is not a match, nothing is replaced and the next match is only selected; a
// second call then replaces it and moves on. The result is true if either step did something.
bool TFindBar::ReplaceOne() {
    if (!UpdateSearch())
        return false;
    const TCompactString with = TAdvancedEditor::FromQString(replaceEdit_->text());
    const bool replaced = ReplaceSelected(editor_->Core(), search_, with);
    const bool found = Find(true);
    editor_->viewport()->update();
    return replaced || found;
}

int TFindBar::ReplaceAllMatches() {
    if (!UpdateSearch())
        return 0;
    search_.ResetSkipped();
    const int n = ReplaceAll(editor_->Core(), search_, TAdvancedEditor::FromQString(replaceEdit_->text()));
    if (n == 0)
        SetNotice(tr("\"%1\" was not found").arg(findEdit_->text()) + SkippedNote(), true);
    else
        SetNotice((n == 1 ? tr("Replaced 1 match") : tr("Replaced %1 matches").arg(n)) + SkippedNote());
    editor_->viewport()->update();
    return n;
}

// Returns text to append to a notice, hence its leading space, or nothing when no line was
// skipped.
QString TFindBar::SkippedNote() const {
    if (!search_.SkippedLongLines())
        return {};
    return tr(" (lines longer than %1 characters are not searched with a regular expression)")
        .arg(TEditorSearch::kRegexMaxLine);
}

// Handles Escape when the focus is on one of the check boxes or buttons, which have no event
// filter; they pass the unused key up to this widget.
void TFindBar::keyPressEvent(QKeyEvent* e) {
    if (e->key() == Qt::Key_Escape) {
        CloseBar();
        return;
    }
    QWidget::keyPressEvent(e);
}

// Qt sends ShortcutOverride before the key press itself. Both go through the same test, so a key
// claimed in the first round is also handled in the second.
bool TFindBar::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress && event->type() != QEvent::ShortcutOverride)
        return QWidget::eventFilter(watched, event);
    auto* ke = static_cast<QKeyEvent*>(event);
    const bool shift = ke->modifiers() & Qt::ShiftModifier;
    // Shift is allowed because it chooses the direction, and the keypad flag because the keypad's
    // Enter carries it. Ctrl, Alt or Meta leave the key to others.
    const bool plain = (ke->modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier)) == Qt::NoModifier;
    const bool inBar = watched != editor_;
    // F3 is taken with the bar open or closed. Escape is taken only while the bar is open, and not
    // from an editor showing its completion list, which needs the key itself. Shift+Enter in a
    // field searches backward; Enter alone is left to the returnPressed handlers.
    bool mine = false;
    if (plain && ke->key() == Qt::Key_F3)
        mine = true;
    else if (ke->modifiers() == Qt::NoModifier && ke->key() == Qt::Key_Escape)
        mine = isVisible() && !(watched == editor_ && editor_->CompletionVisible());
    else if (inBar && plain && shift && (ke->key() == Qt::Key_Return || ke->key() == Qt::Key_Enter))
        mine = true;
    if (!mine)
        return QWidget::eventFilter(watched, event);
    if (event->type() == QEvent::ShortcutOverride) {
        event->accept(); // the key is ours, ahead of the window's shortcuts
        return true;
    }
    if (ke->key() == Qt::Key_Escape) {
        CloseBar();
        return true;
    }
    if (!isVisible()) {
        OpenFind(); // F3 with the bar closed opens it with the last text
        // Show moves the focus to the find field; F3 pressed in the editor should leave the user
        // there.
        editor_->setFocus(Qt::OtherFocusReason);
    }
    if (shift)
        FindPrevious();
    else
        FindNext();
    return true;
}

void TFindBar::PaintMarks(QPainter& p, int firstRow, int lastRow) {
    if (!isVisible() || !search_.Ready()) {
        markedPieces_ = 0;
        return;
    }
    const TAdvLines& lines = editor_->Lines();
    if (lines.TotalRows() == 0)
        return;
    // The requested rows may reach past the text, and the row lookups below need existing rows.
    firstRow = std::max(firstRow, 0);
    lastRow = std::min(lastRow, lines.TotalRows() - 1);
    if (firstRow > lastRow)
        return;
    const QColor fill(255, 190, 0, 90), edge(200, 120, 0), current(255, 120, 0, 170);
    // The selected match (the one found last) stands out.
    TSearchMatch selected;
    const TAdvEditorCore& core = editor_->Core();
    if (core.SelActive()) {
        const TLineCol a = lines.RowColToLineCol(core.SelStart().Col, core.SelStart().Row);
        const TLineCol b = lines.RowColToLineCol(core.SelEnd().Col, core.SelEnd().Row);
        if (a.Line == b.Line)
            selected = {a.Line, std::min(a.Col, b.Col), std::abs(b.Col - a.Col)};
    }
    // The painter belongs to the editor's own painting, so the changed pen has to be put back
    // afterwards.
    p.save();
    p.setPen(edge);
    int pieces = 0;
    const int firstLine = lines.RowToLine(firstRow).Line, lastLine = lines.RowToLine(lastRow).Line;
    for (int line = std::max(firstLine, 0); line <= lastLine && line < lines.Count(); ++line) {
        scratch_.clear();
        // The whole line is searched even when only some of its wrapped rows are on screen,
        // because a match may begin on a row above them.
        search_.FindInLine(lines.LineView(line), line, scratch_);
        if (scratch_.empty())
            continue;
        const TParagraph& para = lines.Paragraph(line);
        const int lineRow = lines.FirstRow(line);
        for (const TSearchMatch& m : scratch_) {
            // A match on a wrapped line may cover several rows: one piece per row.
            for (int piece = 0; piece < para.RowCount; ++piece) {
                // Cuts the match to the part on this row. With rows of 80 columns, a match at
                // column 75 of length 10 gives 75 to 80 on the first row and 80 to 85 on the
                // second, which are columns 0 to 5 there. Rows that the match does not touch give
                // an empty range.
                const int from = std::max(m.Col, para.RowStart(piece));
                const int to = std::min(m.Col + m.Length, para.RowEnd(piece));
                if (from >= to)
                    continue;
                const int row = lineRow + piece;
                if (row < firstRow || row > lastRow)
                    continue;
                const int offset = para.RowStart(piece);
                const TAdvEditorCore& core = editor_->Core();
                // Works in cells rather than columns, as the width on screen is the cell
                // difference times the character width. Columns are counted from the row's start,
                // and the scroll position is taken off for the rectangle.
                const int fromCell = core.CellOfCol(from - offset, row);
                const int toCell = core.CellOfCol(to - offset, row);
                const QRect cell = editor_->CellRect(fromCell - editor_->LeftCol(), row - editor_->TopRow());
                // drawRect paints its outline one pixel beyond the rectangle at the right and
                // bottom; the reduced height keeps the lower edge inside the row.
                const QRect r(cell.left() - 1, cell.top(), (toCell - fromCell) * editor_->CharWidth(),
                              cell.height() - 1);
                p.fillRect(r, m == selected ? current : fill);
                p.drawRect(r);
                ++pieces;
            }
        }
    }
    p.restore();
    markedPieces_ = pieces;
}
