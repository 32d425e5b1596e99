#pragma once
// The source page of the main window: the PHP file of the selected tab in the IDE's code editor
// (TMegaEditor), which loads it, colours it and saves it, and whose caret and scroll position are kept
// per file in the project store under "Editor.Files.{file name}.Origin.X/.Origin.Y/.Cursor.X/.Cursor.Y"
// (the editor's first visible column and display row, and the caret's column and display row).

#include <functional>
#include <map>
#include <string>

#include <QFrame>

#include "editor/core/UndoBuf.h"
#include "ide/app/DiskCopy.h"
#include "ide/codenav/CodeMgr.h"

class TFindBar;
class TLiveLint;
class TMegaEditor;
class TKestrumINI;

// How bytes become text for the IDE's plain text views (the log, the project's info page) and back:
// UTF-8 when the bytes are valid UTF-8 (otherwise Latin-1, byte for byte), and CR LF line ends when
// the text used them. The code editor reads its files through its own codec.
struct TSourceText {
    QString Text; // lines separated by "\n"
    bool Utf8 = true;
    bool CrLf = false;

    static TSourceText Decode(const std::string& bytes);
    std::string Encode(const QString& text) const;
};

class TSrcPage : public QFrame, public TCodeEditor {
    Q_OBJECT
public:
    using TStoreSource = std::function<TKestrumINI*()>;
    using TTextSource = std::function<std::string()>;

    // `store` gives the project store (nullptr when none), `projectFolder` RunTime.PrjPath.
    TSrcPage(QWidget* parent, TStoreSource store, TTextSource projectFolder);

    // Opens the file named by a tab text from the project folder: stores the state of the file shown so
    // far, loads the new one and restores its state. A file that cannot be read leaves the editor
    // read-only with the single line "File not found" and no file held.
    void OpenSource(const std::string& tabText);

    // Writes the editor's scroll origin and caret for the held file into the project store.
    void StoreEditorState();
    // Moves the caret and scroll origin to the stored values of the held file (absent keys give 0).
    void RestoreEditorState();

    // Saves the held file when it was changed since loading or the last save. Returns false and sets
    // `error` when it could not be written (the text stays in the editor, still marked changed).
    // SyncWithDisk runs first, so a file that another program changed is never overwritten unasked.
    bool SaveFile(std::string& error);

    // Looks whether another program changed the held file since it was loaded or saved. Without
    // unsaved edits the editor takes the new content silently (caret and scroll position kept as far as
    // they go); with unsaved edits AskReload decides (true: take the disk's content; false: keep the
    // editor's text, which replaces the file at the next save; no asker: take the disk's). True when
    // the editor took the disk's content.
    bool SyncWithDisk();
    // Asked with the question text when the held file changed both on disk and in the editor.
    std::function<bool(const std::string& question)> AskReload;

    // Forgets the held file and empties the editor (after the project changed).
    void Clear();

    bool HoldsFile() const { return !fileName_.empty(); }
    // Bare name of the held file (the tab text), empty when none is held.
    const std::string& FileName() const { return fileName_; }
    // Full path of the held file, empty when none is held.
    const std::string& FilePath() const { return filePath_; }
    bool IsModified() const;

    // Inserts text at the caret as typed text would go in (replacing the selection; one undo step).
    void InsertText(const std::string& utf8);
    // The editor's whole text as UTF-8, lines joined by "\n" (raw bytes as U+FFFD).
    std::string Text() const;

    void FocusEditor();
    TMegaEditor* Editor() const { return editor_; }

    // The find bar below the editor: the find row only (Ctrl+F) or with the replace row (Ctrl+H).
    void OpenFind();
    void OpenReplace();
    TFindBar* FindBar() const { return findBar_; }
    // Where the find bar's notices go (wrapped around, not found, replaced n); the main window's status
    // bar.
    std::function<void(const QString& text)> OnNotice;

    // Completion in PHP files (Ctrl+Space identifiers, Ctrl+J templates) offers the engine's functions,
    // the script library's classes and functions, and the classes, functions, variables and control
    // ids of the project's files, collected when a file is opened and after each save. On by default.
    void SetCompletionEnabled(bool on);

    // PHP files are checked while they are edited: after a short pause the loader `program` (its lint
    // mode; empty: no checks) compiles the editor's text, and the first error's line is marked in the
    // editor (its message on hover and through OnNotice). The check in progress, if any.
    void SetLintProgram(const std::string& program);
    TLiveLint* Lint() const { return lint_; }

    // ---- The text of the held file, for the tools that navigate and edit it (code manager, the error
    // lines of the execution log, Go to Line). Lines and columns count from 0; a column counts
    // characters (code points). Positions outside the text are taken to its nearest place.
    int LineCount() const override;
    std::string LineText(int line) const override;
    void MoveCaret(int column, int line) override;
    // Scrolls so that `line` is the first visible line and `column` the first visible column.
    void SetOrigin(int column, int line) override;
    // Inserts `text` ("\n" between lines) as one undoable edit; the caret stays where it was.
    void InsertText(int column, int line, const std::string& text) override;
    // The caret to the start of the 1-based line `line` (the first or last line when it lies outside),
    // scrolled into view.
    void GoToLine(int line);
    // The caret's line and its column in that line (both from 0).
    int CaretLine() const;
    int CaretColumn() const;

private:
    std::string StateKey(const char* suffix) const;
    // Shows `bytes` as the held file's text, keeping the caret and the scroll position.
    void TakeText(const std::string& bytes);
    void ShowNotFound();
    // Sets completion up for the held file (or off, for other files), with freshly collected identifiers.
    void UpdateCompletion();
    // Whether the held file is a PHP file (its text is checked).
    bool HoldsPhp() const;
    // A check of the held PHP file's text is due (any mark stays until the answer comes).
    void LintSoon();
    void ShowLintResult(int line, const std::string& message);
    bool eventFilter(QObject* watched, QEvent* event) override;
    // The held file's undo and redo, kept while another file is shown (or the same one is read again
    // after a save), and given back when the file comes back with the text they were made on.
    void StashHistory();
    void RestoreHistory();

    TStoreSource store_;
    TTextSource projectFolder_;
    TMegaEditor* editor_;
    TFindBar* findBar_;
    TLiveLint* lint_;
    bool completion_ = true;
    std::string fileName_;
    std::string filePath_;
    TDiskCopy disk_;
    // Counts the caret moves and scrolls asked for from outside (jumps to a line): a scroll position
    // restored later from the store must not take the view away from where a jump put it.
    int jumps_ = 0;
    struct TStashedHistory {
        std::string Bytes; // the text the history was made on, as the file's bytes
        TUndoBuffer::THistory History;
    };
    std::map<std::string, TStashedHistory> histories_; // by the file's path
};
