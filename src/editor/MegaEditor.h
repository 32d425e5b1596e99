#pragma once
// TMegaEditor: the code editor as the IDE uses it. It gives TAdvancedEditor the IDE's look, holds one
// file at a time, picks the syntax highlighter by the file's extension and keeps the highlighter's
// remembered line states in step with every edit, so that only what is shown gets scanned.
//
// A file's bytes come in through the text codec (undecodable bytes are kept as raw bytes) and go out
// with the file's own line break and its own final line break, so saving an unedited file gives back
// its bytes. Tabs stay tab characters (each takes one cell on the screen); the Tab key puts in a tab
// in a file whose indented lines mostly start with a tab, spaces otherwise. Saving
// writes a temporary file that replaces the file in one step: a failed save leaves the file as it was
// and the text in the editor.

#include "editor/highlight/PhpHighlighter.h"
#include "editor/view/AdvEdit.h"

#include <array>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class TMegaEditor : public TAdvancedEditor {
    Q_OBJECT
public:
    explicit TMegaEditor(QWidget* parent = nullptr);
    ~TMegaEditor() override;

    // The IDE's look: silver background, a bold 12-point fixed-pitch font in black (Courier New, or
    // the closest fixed-pitch family the system has), grey selection, gutter with line numbers.
    void ApplyLook();
    // The family ApplyLook uses for "Courier New" on this system.
    static QString FixedFamily();

    // Opens a file: the text, the highlighter (by extension) and the undo history are replaced; the
    // caret and the scroll position stay for the host to restore. Throws EFileError when the file
    // cannot be read; the editor then holds no file, no text and no highlighter.
    void OpenFile(const std::string& path);
    // The same with the file's bytes already read by the host.
    void OpenBytes(const std::string& path, std::string_view bytes);
    // Forgets the file: no text, no highlighter, no file name.
    void CloseFile();

    // Writes the text to FileName (nothing when no file is held): UTF-8, raw bytes as their bytes,
    // the file's line break and final line break. `written` receives the bytes written. Throws
    // EFileError when the file cannot be written; the file then keeps its old content and the
    // editor its text, still modified.
    void SaveFile(std::string* written = nullptr);
    // The bytes SaveFile would write.
    std::string FileBytes() const { return Lines().SaveToBytes(); }

    const std::string& FileName() const { return fileName_; }
    // Whether the text changed since it was opened or last saved.
    bool Modified() const { return modified_; }
    void SetModified(bool on) { modified_ = on; }
    // A read-only editor moves, selects and copies, but every command that would change the text
    // does nothing.
    bool ReadOnly() const { return readOnly_; }
    void SetReadOnly(bool on) { readOnly_ = on; }

    // The current highlighter, or nullptr (a file of another kind, or none).
    TPHPHighLight* Highlighter() const { return highlighter_.get(); }
    // The text colour of each kind the highlighter gives (TCharCtx).
    TColor KindColor(int kind) const { return kindColors_.at(static_cast<std::size_t>(kind)); }
    void SetKindColor(int kind, TColor color);

    // Moves the caret to the start of a logical line (1 = the first; clamped to the text), on the
    // line's first row, and scrolls it into view, centred when it was off the screen.
    void GoToLine(int line);

    // After the inherited notification every line is highlighted again when next shown, and the
    // rows from the first edited line down are repainted.
    void DoChange() override;
    void ExecuteCommand(int command) override;
    void TypeChar(char32_t ch) override;

    // Whether a command changes the text (what a read-only editor refuses).
    static bool IsEditingCommand(int command);
    // Whether more indented lines start with a tab than with a space.
    static bool IndentedWithTabs(const TAdvLines& lines);

private:
    // The editor's lines as the highlighter reads them.
    class TDocument : public ISyntaxDocument {
    public:
        explicit TDocument(const TAdvLines& lines) : lines_(lines) {}
        int LineCount() const override { return lines_.Count(); }
        std::u32string_view Line(int i) const override { return lines_.LineU32(i, scratch_); }

    private:
        const TAdvLines& lines_;
        mutable std::u32string scratch_;
    };

    void DropHighlighter();
    void Highlight(std::u32string_view text, TLineIndexAttrs& indexes, int line);
    void LinesEdited(TLinesEdit kind, int at, int count);

    TDocument document_;
    std::unique_ptr<TPHPHighLight> highlighter_;
    std::string fileName_;
    bool modified_ = false;
    bool readOnly_ = false;
    bool loading_ = false;
    int firstEdited_ = -1; // the first line edited since the last change notification
    std::array<TColor, kCharCtxCount> kindColors_{};
    std::vector<std::uint8_t> kinds_; // scratch of Highlight
};
