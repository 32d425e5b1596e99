#pragma once
// The code manager: takes the code editor to the click handler that the window designer asks for, and
// writes an empty handler method into the window's class when there is none yet.
//
// It works on the editor's text through TCodeEditor only (lines, caret, scroll origin, insertion), so
// it needs no display; the IDE's source page is the editor it is given.

#include <string>
#include <string_view>
#include <vector>

// The operations of a code editor that the code manager uses. Lines and columns count from 0; a column
// counts characters (code points) of the line's UTF-8 text.
class TCodeEditor {
public:
    virtual ~TCodeEditor() = default;

    virtual int LineCount() const = 0;
    // The text of a line without its line end; empty outside the text.
    virtual std::string LineText(int line) const = 0;
    // Places the caret, within the text (a column past the line's end goes to its end).
    virtual void MoveCaret(int column, int line) = 0;
    // Scrolls so that `line` is the first visible line and `column` the first visible column, as far as
    // the text allows.
    virtual void SetOrigin(int column, int line) = 0;
    // Inserts `text` (lines separated by "\n") at a place in the text, as one edit a user can undo.
    virtual void InsertText(int column, int line, const std::string& text) = 0;
};

class TCodeManager {
public:
    enum class TResult {
        Found,   // the handler was there: the caret is in it
        Written, // the handler was written into the class: the caret is in its empty body
        NoClass, // neither the handler nor the class's declaration is in the text: nothing changed
        BadName, // the handler text names no valid method: nothing changed
        NoBody,  // the class is declared but its body never opens: nothing changed
    };

    explicit TCodeManager(TCodeEditor& editor) : editor_(editor) {}

    // True when some line contains `text`, letter case ignored; the line and the column of the first
    // match are kept.
    bool FindText(std::string_view text);
    int FoundLine() const { return foundLine_; }
    int FoundColumn() const { return foundColumn_; }

    // Places the caret in the handler `handler` ("Ctl_Button1_onClick()", as the designer composes it)
    // of the class `className` (the window's id), writing the handler as the class's first method when
    // the text declares no method of that name.
    TResult GoToHandler(const std::string& className, const std::string& handler);

    // The lines written for a new handler named `name`: its declaration, an indented empty body line, the
    // closing brace and an empty line.
    static std::vector<std::string> HandlerLines(const std::string& name);

    // Where a search matched: line and character column.
    struct TPlace {
        int Line = -1;
        int Column = -1;
        bool Found() const { return Line >= 0; }
    };
    // The first line that declares the function `name` ("function name(", letter case ignored, any
    // blanks between the parts); the place of its name.
    static TPlace FindFunction(const std::vector<std::string>& lines, std::string_view name);
    // The first line that declares the class `name` ("class name", letter case ignored, not in a line
    // comment); the place of the word "class".
    static TPlace FindClass(const std::vector<std::string>& lines, std::string_view name);
    // The opening brace of the class body declared at `classPlace`: the first "{" after it, unless a
    // ";", a "}" or the end of the PHP code ("?>") comes first.
    static TPlace FindBodyStart(const std::vector<std::string>& lines, TPlace classPlace);
    // True for a PHP identifier: a letter, "_" or a byte above 0x7F, then those or digits.
    static bool IsIdentifier(std::string_view name);

private:
    std::vector<std::string> Lines() const;

    TCodeEditor& editor_;
    int foundLine_ = -1;
    int foundColumn_ = -1;
};
