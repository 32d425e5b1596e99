// The IDE's code editor: look, one file at a time, highlighter by extension, incremental highlighting.

#include "editor/MegaEditor.h"

#include "shared/files/SafeSave.h"

#include <QFontDatabase>

#include <algorithm>
#include <cstdio>
#include <cstring>

// The highlighter reads the text through document_, which only refers to the base class's lines,
// so it follows every edit without copying the text. document_ is declared before highlighter_ and
// is therefore destroyed after it.
TMegaEditor::TMegaEditor(QWidget* parent) : TAdvancedEditor(parent), document_(Lines()) {
    for (int k = 0; k < kCharCtxCount; ++k)
        kindColors_[static_cast<std::size_t>(k)] = ::KindColor(static_cast<std::uint8_t>(k));
    // Every line edit in the core arrives here. The lambda holds a bare this, which is why the
    // destructor has to unhook it.
    Core().OnLinesEdited = [this](TLinesEdit kind, int at, int count) { LinesEdited(kind, at, count); };
}

// The core belongs to the base class, which is destroyed after the members declared here. Both
// hooks are cleared first, so a late notification cannot reach members that are already gone.
TMegaEditor::~TMegaEditor() {
    Core().OnLinesEdited = nullptr;
    DropHighlighter();
}

QString TMegaEditor::FixedFamily() {
    // Worked out once, on the first call, and kept for the life of the process. The first listed
    // family that is both installed and really fixed pitch wins; if none is, the system's own
    // fixed font is taken.
    static const QString family = [] {
        for (const char* name : {"Courier New", "Liberation Mono", "DejaVu Sans Mono", "Nimbus Mono PS",
                                 "FreeMono", "Noto Mono"}) {
            const QString n = QString::fromLatin1(name);
            if (QFontDatabase::hasFamily(n) && QFontDatabase::isFixedPitch(n))
                return n;
        }
        return QFontDatabase::systemFont(QFontDatabase::FixedFont).family();
    }();
    return family;
}

void TMegaEditor::ApplyLook() {
    SetColor(clSilver);
    QFont f(FixedFamily(), 12);
    f.setStyleHint(QFont::TypeWriter);
    f.setFixedPitch(true);
    f.setBold(true);
    setFont(f);
    SetFontColor(clBlack);
    SetSelColor(0x999999);
    SetSelTextColor(clBlack);
    SetMarginColor(clGray);
    SetBorderStyle(TBorderStyle::None);
    SetGutterWidth(20);
    SetGutterColor(clSilver);
    SetLineNumbers(true);
}

void TMegaEditor::SetKindColor(int kind, TColor color) {
    // at() throws std::out_of_range for a kind outside the table. A negative kind turns into a
    // huge index and throws as well.
    kindColors_.at(static_cast<std::size_t>(kind)) = color;
    MarkAllForHighlight();
}

// ---- Files ------------------------------------------------------------------------------------------

bool TMegaEditor::IndentedWithTabs(const TAdvLines& lines) {
    int tabs = 0;
    int spaces = 0;
    const int count = lines.Count();
    for (int i = 0; i < count; ++i) {
        const TCompactView t = lines.LineView(i);
        if (t.empty())
            continue;
        if (t[0] == U'\t')
            ++tabs;
        else if (t[0] == U' ' && t.find_first_not_of(U' ') != TCompactView::npos)
            ++spaces;
    }
    return tabs > spaces;
}

void TMegaEditor::DropHighlighter() {
    // The callback goes before the object it uses.
    Core().OnHighlightIndexes = nullptr;
    highlighter_.reset();
}

void TMegaEditor::CloseFile() {
    fileName_.clear();
    DropHighlighter();
    // While loading_ is set, LinesEdited returns at once, so emptying the text neither marks the
    // editor modified nor records a first edited line.
    loading_ = true;
    Lines().Clear();
    loading_ = false;
    Core().Options.TabChar = false;
    Core().Options.LineComment = U"//";
    MarkAllForHighlight();
    modified_ = false;
}

void TMegaEditor::OpenFile(const std::string& path) {
    std::string bytes;
    try {
        bytes = TAdvLines::ReadFileBytes(path);
    } catch (const EFileError&) {
        // The previous file is closed even though the new one could not be read, so its text
        // cannot be taken for the file that was asked for.
        CloseFile();
        throw;
    }
    OpenBytes(path, bytes);
}

void TMegaEditor::OpenBytes(const std::string& path, std::string_view bytes) {
    CloseFile();
    loading_ = true;
    try {
        // Tabs stay tab characters: a file's characters are written back as they were read.
        Lines().LoadFromBytes(bytes, false);
    } catch (...) {
        loading_ = false;
        CloseFile();
        throw;
    }
    loading_ = false;
    // An edit of the previous text may still be waiting for its DoChange; its line number means
    // nothing in the new text.
    firstEdited_ = -1;
    // This counts the loaded lines, so it has to follow LoadFromBytes. CloseFile has set the
    // option back to false before that.
    Core().Options.TabChar = IndentedWithTabs(Lines());
    // Line comments: // in PHP, HTML with scripts and JavaScript; CSS and plain text have none.
    const std::optional<THighlightMode> mode = HighlightModeForFile(path);
    Core().Options.LineComment = mode && *mode != THighlightMode::Css ? U"//" : U"";
    if (mode) {
        highlighter_ = std::make_unique<TPHPHighLight>(document_, *mode);
        Core().OnHighlightIndexes = [this](TAdvEditorCore&, std::u32string_view text,
                                           TLineIndexAttrs& indexes,
                                           int line) { Highlight(text, indexes, line); };
        // The load ran with loading_ set and sent the highlighter no line notifications, so its
        // line states are started afresh from the text now in place.
        highlighter_->ResetStates();
    }
    MarkAllForHighlight();
    fileName_ = path;
    modified_ = false;
}

void TMegaEditor::SaveFile(std::string* written) {
    if (fileName_.empty())
        return;
    std::string bytes = FileBytes();
    // An empty string means success. On failure the exception leaves before modified_ is cleared
    // and before the caller's string is touched, so the text still counts as unsaved.
    const std::string error = WriteFileAtomically(fileName_, bytes);
    if (!error.empty())
        throw EFileError(error);
    modified_ = false;
    if (written)
        *written = std::move(bytes);
}

// ---- Highlighting -------------------------------------------------------------------------------

void TMegaEditor::Highlight(std::u32string_view, TLineIndexAttrs& indexes, int line) {
    if (!highlighter_)
        return;
    // The attribute of each kind: the default one with the kind's colour.
    std::array<std::uint8_t, kCharCtxCount> kindIndex{};
    // The table is rebuilt on every call, so a changed kind colour or default attribute takes
    // effect the next time a line is highlighted. A kind whose colour equals the default gets
    // index 0 and needs no attribute of its own.
    for (int k = 0; k < kCharCtxCount; ++k) {
        TCharAttr a = Core().DefaultAttr;
        a.Color = kindColors_[static_cast<std::size_t>(k)];
        kindIndex[static_cast<std::size_t>(k)] = a == Core().DefaultAttr ? 0 : Core().AttrIndex(a);
    }
    // The line is read by number through document_; the text handed to this callback is not used.
    highlighter_->HighlightLine(line, kinds_);
    // The two lengths may differ. Characters beyond the shorter one keep the index they came in
    // with, and a kind outside the table takes the last kind's colour.
    const std::size_t n = std::min(kinds_.size(), indexes.size());
    for (std::size_t i = 0; i < n; ++i)
        indexes[i] = kindIndex[std::min<std::size_t>(kinds_[i], kCharCtxCount - 1)];
}

void TMegaEditor::LinesEdited(TLinesEdit kind, int at, int count) {
    if (loading_)
        return;
    modified_ = true;
    firstEdited_ = firstEdited_ < 0 ? at : std::min(firstEdited_, at);
    if (highlighter_) {
        switch (kind) {
        case TLinesEdit::Changed:
            highlighter_->LinesChanged(at, count);
            break;
        case TLinesEdit::Inserted:
            highlighter_->LinesInserted(at, count);
            break;
        case TLinesEdit::Deleted:
            highlighter_->LinesDeleted(at, count);
            break;
        }
    }
    // An edit may change the colours of any line after it; starting a new highlighting round costs
    // the same for any number of lines.
    Lines().MarkAllForHighlight();
}

void TMegaEditor::DoChange() {
    TAdvancedEditor::DoChange();
    Lines().MarkAllForHighlight();
    // Lines above the first edited one keep their colours (the scanner's states only flow down).
    if (firstEdited_ >= 0) {
        const int first = std::min(firstEdited_, std::max(0, Lines().Count() - 1));
        InvalidateRows(Lines().FirstRow(first), LastVisibleRow() + 1);
        firstEdited_ = -1;
    }
}

// ---- Commands -----------------------------------------------------------------------------------

bool TMegaEditor::IsEditingCommand(int command) {
    // These range tests rely on the numeric order of the ec constants. A new command placed inside
    // a range counts as editing unless it is excluded here, as ecToggleMode and ecCopy are.
    if (command > ecNone && command <= ecChar)
        return true;
    if (command >= ecLineBreak && command <= ecRedo)
        return command != ecToggleMode && command != ecCopy;
    return command == ecCompleteIdentifier || command == ecCompleteTemplate || command == ecPlayMacro ||
           command == ecDeleteWordLeft || command == ecDuplicateLine || command == ecToggleComment;
}

void TMegaEditor::ExecuteCommand(int command) {
    // Commands and typed characters come in through separate methods, so TypeChar makes its own
    // read-only check.
    if (readOnly_ && IsEditingCommand(command))
        return;
    TAdvancedEditor::ExecuteCommand(command);
}

void TMegaEditor::TypeChar(char32_t ch) {
    if (readOnly_)
        return;
    TAdvancedEditor::TypeChar(ch);
}

void TMegaEditor::GoToLine(int line) {
    const int count = Lines().Count();
    if (count <= 0)
        return;
    // Lines are counted from 1 outside and from 0 inside, so 0 and negative numbers lead to the
    // first line.
    const int index = std::clamp(line - 1, 0, count - 1);
    const int row = Lines().FirstRow(index);
    // If only the horizontal scroll is off, the top row stays where it is. Otherwise the row is
    // centred: row 200 with 40 visible rows puts row 180 on top, and row 5 puts row 0 there.
    if (row < TopRow() || row > LastVisibleRow() || LeftCol() > 0)
        SetOrigin(0,
                  row < TopRow() || row > LastVisibleRow() ? std::max(0, row - VisibleRows() / 2) : TopRow());
    MoveCaret(0, row);
}
