/*
 * Edits one project source file at a time and keeps the editor, the file on disk and the saved
 * caret and scroll position in step. Opening decodes the file's bytes and remembers their encoding
 * and line ends, and saving encodes the text back the same way after first checking for changes
 * made outside. fileName_, filePath_, disk_ and format_ describe the same file and are set or
 * cleared together. The text operations at the end count lines from 0, except GoToLine, which
 * counts from 1.
 */
#include "SrcPage.h"

#include <algorithm>

#include <QFontDatabase>
#include <QPlainTextEdit>
#include <QPointer>
#include <QSaveFile>
#include <QScrollBar>
#include <QStringDecoder>
#include <QTextBlock>
#include <QTimer>
#include <QVBoxLayout>

#include "KMINI.h"
#include "Questions.h"

// Tries UTF-8 first and falls back to Latin-1, where every byte is a valid character. Stateless
// makes a sequence cut off at the end of the data an error too, so a file ending in the lone byte
// 0xE9 is read as Latin-1.
TSourceText TSourceText::Decode(const std::string& bytes) {
    TSourceText result;
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())));
    if (utf8.hasError()) {
        result.Utf8 = false;
        text = QString::fromLatin1(bytes.data(), static_cast<qsizetype>(bytes.size()));
    }
    // One CR LF anywhere marks the whole file, so "a\r\nb\nc" is encoded later with CR LF at both
    // line ends.
    result.CrLf = bytes.find("\r\n") != std::string::npos;
    if (result.CrLf)
        text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    result.Text = text;
    return result;
}

std::string TSourceText::Encode(const QString& text) const {
    QString out = text;
    // The editor's plain text separates lines with "\n" alone, so this replacement cannot double a
    // CR.
    if (CrLf)
        out.replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
    const QByteArray bytes = Utf8 ? out.toUtf8() : out.toLatin1();
    return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

TSrcPage::TSrcPage(QWidget* parent, TStoreSource store, TTextSource projectFolder)
    : QFrame(parent), store_(std::move(store)), projectFolder_(std::move(projectFolder)) {
    setObjectName("pnSrc");
    setFrameShape(QFrame::Panel);
    setFrameShadow(QFrame::Sunken);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(1, 1, 1, 1);
    editor_ = new QPlainTextEdit(this);
    editor_->setObjectName("edSource");
    editor_->setLineWrapMode(QPlainTextEdit::NoWrap);
    editor_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    // Four spaces wide, measured after setFont because the width depends on the font. The editor
    // stays read-only until OpenSource has loaded a file.
    editor_->setTabStopDistance(4 * editor_->fontMetrics().horizontalAdvance(QLatin1Char(' ')));
    editor_->setReadOnly(true);
    layout->addWidget(editor_);
}

// For "Main.php" and ".Cursor.X" the key is "Editor.Files.Main.php.Cursor.X".
std::string TSrcPage::StateKey(const char* suffix) const {
    return "Editor.Files." + fileName_ + suffix;
}

// Text shown without a file, such as "File not found", never counts as unsaved work.
bool TSrcPage::IsModified() const {
    return HoldsFile() && editor_->document()->isModified();
}

// The horizontal origin is stored in characters, so it still fits after a font change: a scroll
// value of 80 pixels with 8-pixel characters gives 10. The vertical bar of a QPlainTextEdit
// already counts lines. The minimum width of 1 guards the division.
void TSrcPage::StoreEditorState() {
    TKestrumINI* store = store_ ? store_() : nullptr;
    if (!HoldsFile() || !store)
        return;
    const int charWidth = std::max(1, editor_->fontMetrics().horizontalAdvance(QLatin1Char(' ')));
    const QTextCursor cursor = editor_->textCursor();
    store->WriteInteger(StateKey(".Origin.X"), editor_->horizontalScrollBar()->value() / charWidth);
    store->WriteInteger(StateKey(".Origin.Y"), editor_->verticalScrollBar()->value());
    store->WriteInteger(StateKey(".Cursor.X"), cursor.positionInBlock());
    store->WriteInteger(StateKey(".Cursor.Y"), cursor.blockNumber());
}

void TSrcPage::RestoreEditorState() {
    TKestrumINI* store = store_ ? store_() : nullptr;
    if (!HoldsFile() || !store)
        return;
    // Negative stored values are raised to 0 here; the upper limits depend on the text and are
    // applied below.
    const int caretX = std::max(0, store->ReadInteger(StateKey(".Cursor.X")));
    const int caretY = std::max(0, store->ReadInteger(StateKey(".Cursor.Y")));
    const int originX = std::max(0, store->ReadInteger(StateKey(".Origin.X")));
    const int originY = std::max(0, store->ReadInteger(StateKey(".Origin.Y")));

    QTextDocument* document = editor_->document();
    QTextBlock block = document->findBlockByNumber(std::min(caretY, document->blockCount() - 1));
    QTextCursor cursor(block);
    // A block's length includes its separator, so the last caret position is length - 1: "abc" has
    // length 4 and allows columns 0 to 3.
    cursor.setPosition(block.position() + std::min(caretX, std::max(0, block.length() - 1)));
    editor_->setTextCursor(cursor);

    // The scroll ranges are only right once the editor has laid out its text in its real size, which
    // may happen after this call (the page is shown afterwards): apply the origin now and once more
    // when the event loop comes back.
    const int charWidth = std::max(1, editor_->fontMetrics().horizontalAdvance(QLatin1Char(' ')));
    auto applyOrigin = [editor = QPointer<QPlainTextEdit>(editor_), originX, originY, charWidth] {
        if (!editor)
            return;
        editor->verticalScrollBar()->setValue(originY);
        editor->horizontalScrollBar()->setValue(originX * charWidth);
    };
    applyOrigin();
    // If another file is opened before the timer fires, the path differs and its scroll position
    // is left alone. Passing `this` as context drops the call when the page is destroyed.
    const std::string held = filePath_;
    QTimer::singleShot(0, this, [this, held, applyOrigin] {
        if (filePath_ == held)
            applyOrigin();
    });
}

void TSrcPage::OpenSource(const std::string& tabText) {
    // Must run before fileName_ changes, because the keys are built from it and the editor still
    // shows the previous file.
    StoreEditorState();
    const std::string folder = projectFolder_ ? projectFolder_() : std::string();
    const std::string path = folder + tabText;
    // An empty folder is refused because the path would otherwise be relative to the working
    // directory.
    if (!tabText.empty() && !folder.empty() && disk_.Load(path)) {
        format_ = TSourceText::Decode(disk_.Bytes());
        fileName_ = tabText;
        filePath_ = path;
        editor_->setPlainText(format_.Text);
        editor_->setReadOnly(false);
        editor_->document()->setModified(false);
        // Needs fileName_ for its keys and the new text for its limits, so it comes after both are
        // set.
        RestoreEditorState();
    } else {
        disk_.Forget();
        fileName_.clear();
        filePath_.clear();
        format_ = TSourceText();
        editor_->setPlainText(QStringLiteral("File not found"));
        editor_->setReadOnly(true);
        editor_->document()->setModified(false);
    }
}

// Replaces the text but keeps the caret's line and column, limited to the new text, and the scroll
// position. Unlike OpenSource it does not use the store.
void TSrcPage::TakeText(const std::string& bytes) {
    const QTextCursor cursor = editor_->textCursor();
    const int line = cursor.blockNumber();
    const int column = cursor.positionInBlock();
    const int top = editor_->verticalScrollBar()->value();
    const int left = editor_->horizontalScrollBar()->value();
    format_ = TSourceText::Decode(bytes);
    editor_->setPlainText(format_.Text);
    editor_->document()->setModified(false);
    QTextDocument* document = editor_->document();
    const QTextBlock block = document->findBlockByNumber(std::min(line, document->blockCount() - 1));
    QTextCursor moved(block);
    moved.setPosition(block.position() + std::min(column, std::max(0, block.length() - 1)));
    editor_->setTextCursor(moved);
    // Set last, since replacing the text and moving the caret can both scroll the view.
    editor_->verticalScrollBar()->setValue(top);
    editor_->horizontalScrollBar()->setValue(left);
}

// Returns true only when the editor's text was replaced by the disk copy. With no AskReload
// callback, the AskUser case takes the disk copy without a question.
bool TSrcPage::SyncWithDisk() {
    if (!HoldsFile())
        return false;
    std::string now;
    switch (DecideOutsideEdit(disk_.Check(&now) == TDiskCopy::TState::Changed, IsModified())) {
    case TOutsideAction::Nothing:
        return false;
    case TOutsideAction::AskUser:
        if (AskReload && !AskReload(OutsideEditQuestion(fileName_))) {
            disk_.Accept(now); // the editor's text replaces the file at the next save
            return false;
        }
        break;
    case TOutsideAction::TakeDiskCopy:
        break;
    }
    disk_.Accept(now);
    TakeText(now);
    return true;
}

// Syncing first lets an outside change be noticed before it is overwritten. If the disk copy was
// taken, the document is unmodified and nothing is written. On failure the modified flag stays
// set, so a later call tries again.
bool TSrcPage::SaveFile(std::string& error) {
    SyncWithDisk();
    if (!IsModified())
        return true;
    // Written to a temporary file that replaces the old one only when complete, so a failure never
    // leaves a truncated source file behind.
    QSaveFile file(QString::fromStdString(filePath_));
    const std::string bytes = format_.Encode(editor_->toPlainText());
    // A short write counts as a failure. Without commit, QSaveFile discards its temporary file.
    if (!file.open(QIODevice::WriteOnly) ||
        file.write(bytes.data(), static_cast<qint64>(bytes.size())) != static_cast<qint64>(bytes.size()) ||
        !file.commit()) {
        error = "Cannot save " + filePath_ + ": " + file.errorString().toStdString();
        return false;
    }
    // Hands over the encoded bytes, not the editor's text, so that later checks in SyncWithDisk
    // start from what was just saved.
    disk_.Remember(filePath_, bytes);
    editor_->document()->setModified(false);
    return true;
}

// Does not store the caret and scroll position; a caller that wants them kept must call
// StoreEditorState first, while fileName_ is still set.
void TSrcPage::Clear() {
    disk_.Forget();
    fileName_.clear();
    filePath_.clear();
    format_ = TSourceText();
    editor_->clear();
    editor_->setReadOnly(true);
    editor_->document()->setModified(false);
}

void TSrcPage::FocusEditor() {
    editor_->setFocus(Qt::OtherFocusReason);
}

// ---- Text operations ---------------------------------------------------------------------------------
// Lines are the document's blocks; a column counts code points, while QString positions count UTF-16
// units, so columns are converted both ways.

namespace {

// A surrogate pair advances two units but one column. In a text of "a", one character outside the
// 16-bit range and "b", column 2 is offset 3. A column past the end gives the text's length.
int Utf16Offset(const QString& text, int column) {
    int offset = 0;
    for (int i = 0; i < column && offset < text.size(); ++i)
        offset += (text.at(offset).isHighSurrogate() && offset + 1 < text.size()) ? 2 : 1;
    return offset;
}

// The inverse: low surrogates are not counted, so offset 3 in that text is column 2 again.
int ColumnAt(const QString& text, int offset) {
    int column = 0;
    for (int i = 0; i < offset && i < text.size(); ++i)
        if (!text.at(i).isLowSurrogate())
            ++column;
    return column;
}

} // namespace

// At least 1, since an empty document still has one block; the clamps to LineCount() - 1 rely on
// this.
int TSrcPage::LineCount() const {
    return editor_->document()->blockCount();
}

// A line outside the document gives the same empty string as an empty line.
std::string TSrcPage::LineText(int line) const {
    if (line < 0 || line >= LineCount())
        return {};
    return editor_->document()->findBlockByNumber(line).text().toStdString();
}

void TSrcPage::MoveCaret(int column, int line) {
    QTextDocument* document = editor_->document();
    const QTextBlock block = document->findBlockByNumber(std::clamp(line, 0, document->blockCount() - 1));
    QTextCursor cursor(block);
    cursor.setPosition(block.position() + Utf16Offset(block.text(), std::max(0, column)));
    editor_->setTextCursor(cursor);
}

// Scrolls without moving the caret. The vertical bar takes a line number, the horizontal one
// pixels.
void TSrcPage::SetOrigin(int column, int line) {
    const int charWidth = std::max(1, editor_->fontMetrics().horizontalAdvance(QLatin1Char(' ')));
    editor_->verticalScrollBar()->setValue(std::max(0, line));
    editor_->horizontalScrollBar()->setValue(std::max(0, column) * charWidth);
}

// Uses a cursor of its own, so the user's selection is not replaced. The edit can be undone and
// marks the document as modified.
void TSrcPage::InsertText(int column, int line, const std::string& text) {
    if (!HoldsFile())
        return;
    QTextDocument* document = editor_->document();
    const QTextBlock block = document->findBlockByNumber(std::clamp(line, 0, document->blockCount() - 1));
    QTextCursor cursor(block);
    cursor.setPosition(block.position() + Utf16Offset(block.text(), std::max(0, column)));
    cursor.insertText(QString::fromStdString(text));
}

void TSrcPage::GoToLine(int line) {
    MoveCaret(0, std::clamp(line, 1, LineCount()) - 1);
    editor_->centerCursor();
}

// Counts from 0, so GoToLine needs this value plus 1 to reach the same line.
int TSrcPage::CaretLine() const {
    return editor_->textCursor().blockNumber();
}

int TSrcPage::CaretColumn() const {
    const QTextCursor cursor = editor_->textCursor();
    return ColumnAt(cursor.block().text(), cursor.positionInBlock());
}
