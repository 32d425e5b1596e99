#include "ide/window/SrcPage.h"

#include <algorithm>
#include <filesystem>

#include <QHelpEvent>
#include <QPointer>
#include <QStringDecoder>
#include <QTimer>
#include <QToolTip>
#include <QVBoxLayout>

#include "editor/MegaEditor.h"
#include "editor/completion/PhpCompletion.h"
#include "editor/search/FindBar.h"
#include "ide/dialogs/Questions.h"
#include "ide/project/KestrumIni.h"
#include "ide/window/LiveLint.h"

TSourceText TSourceText::Decode(const std::string& bytes) {
    TSourceText result;
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())));
    if (utf8.hasError()) {
        result.Utf8 = false;
        text = QString::fromLatin1(bytes.data(), static_cast<qsizetype>(bytes.size()));
    }
    result.CrLf = bytes.find("\r\n") != std::string::npos;
    if (result.CrLf)
        text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    result.Text = text;
    return result;
}

std::string TSourceText::Encode(const QString& text) const {
    QString out = text;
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
    editor_ = new TMegaEditor(this);
    editor_->setObjectName("edSource");
    editor_->ApplyLook();
    editor_->SetReadOnly(true);
    layout->addWidget(editor_);
    findBar_ = new TFindBar(this, editor_);
    findBar_->setObjectName("findBar");
    findBar_->hide();
    layout->addWidget(findBar_);
    connect(findBar_, &TFindBar::Notice, this, [this](const QString& text) {
        if (OnNotice)
            OnNotice(text);
    });
    lint_ = new TLiveLint(this);
    lint_->Text = [this] { return Text(); };
    lint_->OnResult = [this](int line, const std::string& message) { ShowLintResult(line, message); };
    editor_->OnChange = [this] { LintSoon(); };
    editor_->viewport()->installEventFilter(this);
}

void TSrcPage::SetLintProgram(const std::string& program) {
    lint_->SetProgram(program);
}

bool TSrcPage::HoldsPhp() const {
    return fileName_.size() > 4 && QString::fromStdString(fileName_.substr(fileName_.size() - 4))
                                           .compare(QStringLiteral(".php"), Qt::CaseInsensitive) == 0;
}

void TSrcPage::LintSoon() {
    if (HoldsPhp() && !editor_->ReadOnly())
        lint_->TextChanged();
}

void TSrcPage::ShowLintResult(int line, const std::string& message) {
    if (line < 0) {
        editor_->ClearDiagnostics();
        return;
    }
    editor_->SetDiagnostic(line, QString::fromStdString(message));
    if (OnNotice)
        OnNotice(QString::fromStdString(fileName_ + ":" + std::to_string(line + 1) + ": " + message));
}

bool TSrcPage::eventFilter(QObject* watched, QEvent* event) {
    if (watched == editor_->viewport() && event->type() == QEvent::ToolTip) {
        const auto* help = static_cast<QHelpEvent*>(event);
        const QString message = editor_->DiagnosticAt(help->pos());
        if (message.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(help->globalPos(), message, editor_->viewport());
        return true;
    }
    return QFrame::eventFilter(watched, event);
}

void TSrcPage::OpenFind() {
    if (HoldsFile())
        findBar_->OpenFind();
}

void TSrcPage::OpenReplace() {
    if (HoldsFile())
        findBar_->OpenReplace();
}

void TSrcPage::SetCompletionEnabled(bool on) {
    completion_ = on;
    UpdateCompletion();
}

void TSrcPage::UpdateCompletion() {
    const std::string folder = projectFolder_ ? projectFolder_() : std::string();
    const std::string ext = fileName_.size() >= 4 ? fileName_.substr(fileName_.size() - 4) : std::string();
    const bool php = ext == ".php" || ext == ".PHP" || ext == ".Php";
    if (!completion_ || !HoldsFile() || !php || folder.empty()) {
        DisableCompletion(*editor_);
        return;
    }
    // The project's PHP files (the open one as the editor holds it, saved or not), its windows and the
    // script library beside the project folder, as the program finds it.
    std::vector<TIdentifierSource> sources;
    sources.push_back(TIdentifierSource::PhpSource(Text(), fileName_));
    std::error_code ec;
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        const std::string e = it->path().extension().string();
        std::error_code fileEc;
        if (!it->is_regular_file(fileEc) || name == fileName_)
            continue;
        if (e == ".php" || e == ".PHP")
            sources.push_back(TIdentifierSource::Php(it->path().string()));
        else if (e == ".xml" || e == ".XML")
            sources.push_back(TIdentifierSource::Windows(it->path().string()));
    }
    sources.push_back(TIdentifierSource::Library(folder + "../KM.Inc/"));
    sources.push_back(TIdentifierSource::Engine());
    SetupPhpCompletion(*editor_, sources);
}

std::string TSrcPage::StateKey(const char* suffix) const {
    return "Editor.Files." + fileName_ + suffix;
}

bool TSrcPage::IsModified() const {
    return HoldsFile() && editor_->Modified();
}

void TSrcPage::StoreEditorState() {
    TKestrumINI* store = store_ ? store_() : nullptr;
    if (!HoldsFile() || !store)
        return;
    store->WriteInteger(StateKey(".Origin.X"), editor_->LeftCol());
    store->WriteInteger(StateKey(".Origin.Y"), editor_->TopRow());
    store->WriteInteger(StateKey(".Cursor.X"), editor_->CaretX());
    store->WriteInteger(StateKey(".Cursor.Y"), editor_->CaretY());
}

void TSrcPage::RestoreEditorState() {
    TKestrumINI* store = store_ ? store_() : nullptr;
    if (!HoldsFile() || !store)
        return;
    // Values from the store are clamped to the text: a file that became shorter (or a hand-edited
    // project file) never puts the caret or the view beyond it.
    const int lastRow = std::max(0, editor_->Lines().TotalRows() - 1);
    const int caretX = std::clamp(store->ReadInteger(StateKey(".Cursor.X")), 0, editor_->RightMargin());
    const int caretY = std::clamp(store->ReadInteger(StateKey(".Cursor.Y")), 0, lastRow);
    const int originX = std::clamp(store->ReadInteger(StateKey(".Origin.X")), 0, editor_->RightMargin());
    const int originY = std::clamp(store->ReadInteger(StateKey(".Origin.Y")), 0, lastRow);
    // The caret is placed without an undo record: the first undo after opening a file takes back
    // an edit, not this move.
    editor_->SetCaret(caretX, caretY);
    // The visible area is only right once the page is laid out in its real size, which may happen
    // after this call (the page is shown afterwards): apply the origin now and once more when the
    // event loop comes back.
    auto applyOrigin = [editor = QPointer<TMegaEditor>(editor_), originX, originY] {
        if (editor)
            editor->SetOrigin(originX, originY);
    };
    applyOrigin();
    // A jump made meanwhile (a log line or the designer opened the file at a line) wins: the view
    // then only keeps the caret in sight in the page's real size.
    const std::string held = filePath_;
    const int jumps = jumps_;
    QTimer::singleShot(0, this, [this, held, jumps, applyOrigin] {
        if (filePath_ != held)
            return;
        if (jumps_ == jumps)
            applyOrigin();
        else
            editor_->Core().ScrollCaretIntoView();
    });
}

void TSrcPage::ShowNotFound() {
    editor_->CloseFile();
    editor_->Lines().SetTextStr(TCompactString::FromUtf8("File not found"));
    editor_->SetModified(false);
    editor_->SetReadOnly(true);
}

void TSrcPage::StashHistory() {
    if (!HoldsFile() || editor_->ReadOnly())
        return;
    histories_[filePath_] = {editor_->FileBytes(), editor_->Core().UndoBuffer().TakeHistory()};
}

void TSrcPage::RestoreHistory() {
    const auto it = histories_.find(filePath_);
    if (it == histories_.end())
        return;
    // Changed on disk meanwhile (or read differently): the records no longer fit the text.
    if (it->second.Bytes == editor_->FileBytes())
        editor_->Core().UndoBuffer().GiveHistory(std::move(it->second.History));
    histories_.erase(it);
}

void TSrcPage::OpenSource(const std::string& tabText) {
    StoreEditorState();
    StashHistory();
    lint_->Stop();
    editor_->ClearDiagnostics();
    const std::string folder = projectFolder_ ? projectFolder_() : std::string();
    const std::string path = folder + tabText;
    if (!tabText.empty() && !folder.empty() && disk_.Load(path)) {
        try {
            editor_->OpenBytes(path, disk_.Bytes());
            fileName_ = tabText;
            filePath_ = path;
            editor_->SetReadOnly(false);
            RestoreHistory();
            RestoreEditorState();
            UpdateCompletion();
            LintSoon();
            return;
        } catch (const std::exception&) {
            // Shown as a file that cannot be read, below.
        }
    }
    disk_.Forget();
    fileName_.clear();
    filePath_.clear();
    findBar_->CloseBar();
    UpdateCompletion();
    ShowNotFound();
    // A FIFO or device in the file's place was refused without waiting on it.
    if (!tabText.empty() && !folder.empty() && IsSpecialFile(path) && OnNotice)
        OnNotice(QString::fromStdString(tabText + " is not a regular file; it was not opened."));
}

void TSrcPage::TakeText(const std::string& bytes) {
    const int caretX = editor_->CaretX(), caretY = editor_->CaretY();
    const int left = editor_->LeftCol(), top = editor_->TopRow();
    editor_->OpenBytes(filePath_, bytes);
    const int lastRow = std::max(0, editor_->Lines().TotalRows() - 1);
    editor_->SetCaret(caretX, std::min(caretY, lastRow));
    editor_->SetOrigin(left, std::min(top, lastRow));
    LintSoon();
}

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

bool TSrcPage::SaveFile(std::string& error) {
    SyncWithDisk();
    if (!IsModified())
        return true;
    // The editor writes a temporary file that replaces the old one only when complete, so a failure
    // never leaves a truncated source file behind.
    std::string bytes;
    try {
        editor_->SaveFile(&bytes);
    } catch (const std::exception& e) {
        error = e.what(); // names the file and the reason
        return false;
    }
    disk_.Remember(filePath_, std::move(bytes));
    UpdateCompletion(); // what the saved file declares is offered from now on
    return true;
}

void TSrcPage::Clear() {
    histories_.clear();
    lint_->Stop();
    editor_->ClearDiagnostics();
    disk_.Forget();
    fileName_.clear();
    filePath_.clear();
    findBar_->CloseBar();
    DisableCompletion(*editor_);
    editor_->CloseFile();
    editor_->SetReadOnly(true);
}

void TSrcPage::InsertText(const std::string& utf8) {
    if (HoldsFile() && !editor_->ReadOnly())
        editor_->InsertText(TCompactString::FromUtf8(utf8));
}

std::string TSrcPage::Text() const {
    const TAdvLines& lines = editor_->Lines();
    std::string out;
    for (int i = 0; i < lines.Count(); ++i) {
        if (i > 0)
            out += '\n';
        out += TAdvancedEditor::ToQString(lines.LineView(i)).toStdString();
    }
    return out;
}

void TSrcPage::FocusEditor() {
    editor_->setFocus(Qt::OtherFocusReason);
}

// ---- Text operations ---------------------------------------------------------------------------------
// Lines are the editor's logical lines; the editor places its caret and origin in display rows, so a
// wrapped line's place is converted both ways.

int TSrcPage::LineCount() const {
    return editor_->Lines().Count();
}

std::string TSrcPage::LineText(int line) const {
    if (line < 0 || line >= LineCount())
        return {};
    return editor_->Lines().LineView(line).ToUtf8();
}

void TSrcPage::MoveCaret(int column, int line) {
    ++jumps_;
    const TAdvLines& lines = editor_->Lines();
    if (lines.Count() == 0) {
        editor_->SetCaret(0, 0);
        return;
    }
    line = std::clamp(line, 0, lines.Count() - 1);
    column = std::clamp(column, 0, lines.LineLength(line));
    const TCellPos cell = lines.LineColToRowCol(line, column);
    editor_->SetCaret(cell.Col, cell.Row);
}

void TSrcPage::SetOrigin(int column, int line) {
    ++jumps_;
    const TAdvLines& lines = editor_->Lines();
    const int row = lines.Count() == 0 ? 0 : lines.FirstRow(std::clamp(line, 0, lines.Count() - 1));
    editor_->SetOrigin(std::max(0, column), row);
}

void TSrcPage::InsertText(int column, int line, const std::string& text) {
    if (!HoldsFile() || editor_->ReadOnly())
        return;
    const int caretLine = CaretLine();
    const int caretColumn = CaretColumn();
    MoveCaret(column, line);
    editor_->InsertText(TCompactString::FromUtf8(text));
    MoveCaret(caretColumn, caretLine);
}

void TSrcPage::GoToLine(int line) {
    if (!HoldsFile())
        return;
    ++jumps_;
    editor_->GoToLine(std::clamp(line, 1, std::max(1, LineCount())));
}

int TSrcPage::CaretLine() const {
    const TAdvLines& lines = editor_->Lines();
    if (editor_->CaretY() < 0 || editor_->CaretY() >= lines.TotalRows())
        return std::max(lines.Count() - 1, 0); // below the text (the caret may stand past its end)
    return lines.RowToLine(editor_->CaretY()).Line;
}

int TSrcPage::CaretColumn() const {
    const TAdvLines& lines = editor_->Lines();
    if (editor_->CaretY() < 0 || editor_->CaretY() >= lines.TotalRows())
        return 0;
    return lines.RowColToLineCol(editor_->CaretX(), editor_->CaretY()).Col;
}
