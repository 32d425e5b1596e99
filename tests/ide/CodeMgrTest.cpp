// The code manager on a text in memory: finding text, going to a handler, writing a missing handler
// into the window's class once, and leaving files alone where no class (or no valid name) is found.

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "ide/codenav/CodeMgr.h"

namespace {

// An editor over lines in memory that records what the manager does.
class TLinesEditor : public TCodeEditor {
public:
    // Splits at '\n' only, so a '\r' stays at the end of its line. The rest after the last break
    // is stored even when empty: "" gives one empty line and "a\n" gives "a" and "".
    explicit TLinesEditor(const std::string& text) {
        std::string line;
        for (char c : text) {
            if (c == '\n') {
                lines.push_back(line);
                line.clear();
            } else {
                line += c;
            }
        }
        // Because of this push the list holds at least one line, which the limits in MoveCaret and
        // the front() in InsertText rely on.
        lines.push_back(line);
    }
    // The inverse of the constructor: breaks go between lines and none after the last, so a text
    // that was only loaded comes back byte for byte.
    std::string Text() const {
        std::string text;
        for (std::size_t i = 0; i < lines.size(); ++i)
            text += (i ? "\n" : "") + lines[i];
        return text;
    }

    int LineCount() const override { return static_cast<int>(lines.size()); }
    std::string LineText(int line) const override {
        return line >= 0 && line < LineCount() ? lines[static_cast<std::size_t>(line)] : std::string();
    }
    void MoveCaret(int column, int line) override {
        // The line is limited first, since the column's limit is the length of the line the caret
        // ends up on. That length is in bytes.
        caretLine = std::clamp(line, 0, LineCount() - 1);
        caretColumn = std::clamp(column, 0, static_cast<int>(lines[caretLine].size()));
    }
    void SetOrigin(int column, int line) override {
        // Stored as given, without limits, so a test sees exactly what the manager asked for.
        originColumn = column;
        originLine = line;
    }
    // Cuts the line at the column, a byte index here, and puts the new text between the halves.
    // With "class A{}", column 8 and "\nx\n", the result is the three lines "class A{", "x" and
    // "}".
    void InsertText(int column, int line, const std::string& text) override {
        // Counted before any check, so an insertion that fails or changes nothing shows up as
        // well.
        ++inserts;
        // at() throws for a line that does not exist. The reference holds only until lines grows
        // below, which may move the strings.
        std::string& target = lines.at(static_cast<std::size_t>(line));
        // On failure this leaves only InsertText, with the text unchanged; the test itself runs on
        // and fails at its end.
        ASSERT_LE(static_cast<std::size_t>(column), target.size());
        const std::string after = target.substr(static_cast<std::size_t>(column));
        target.resize(static_cast<std::size_t>(column));
        // A second editor serves as the line splitter, so inserted text follows the same rules as
        // loaded text.
        TLinesEditor added(text);
        target += added.lines.front();
        lines.insert(lines.begin() + line + 1, added.lines.begin() + 1, added.lines.end());
        // The tail goes behind the last added line, looked up anew because the insertion may have
        // moved the strings. For text without a break, size() - 1 is 0 and the tail returns to the
        // same line.
        lines[static_cast<std::size_t>(line) + added.lines.size() - 1] += after;
    }

    std::vector<std::string> lines;
    int caretLine = 0, caretColumn = 0, originLine = 0, originColumn = 0, inserts = 0;
};

using TResult = TCodeManager::TResult;

const char* const kTemplate = "<?php\n"
                              "\n"
                              "class MainWnd extends Win32Wnd{\n"
                              "  function Ctl_btnClose_onClick(){\n"
                              "      $this->Hide();\n"
                              "  }\n"
                              "\n"
                              "}\n"
                              "?>";

TEST(CodeManager, FindTextIgnoresCaseAndKeepsLineAndColumn) {
    TLinesEditor editor("<?php\n  $x = 1; // é ctl_button1_onclick()\n?>");
    TCodeManager manager(editor);
    ASSERT_TRUE(manager.FindText("Ctl_Button1_OnClick()"));
    EXPECT_EQ(manager.FoundLine(), 1);
    // Two spaces, "$x = 1;", a space, "//", a space, "é" and a space make 15 characters but 16
    // bytes.
    EXPECT_EQ(manager.FoundColumn(), 15); // a character column: "é" is two bytes, one character
    EXPECT_FALSE(manager.FindText("Ctl_Button2_onClick()"));
}

TEST(CodeManager, AMissingHandlerIsWrittenAsTheClassesFirstMethodAndAskingAgainOnlyMovesTheCaret) {
    TLinesEditor editor(kTemplate);
    TCodeManager manager(editor);
    EXPECT_EQ(manager.GoToHandler("MainWnd", "Ctl_Button1_onClick()"), TResult::Written);
    const std::string written = "<?php\n"
                                "\n"
                                "class MainWnd extends Win32Wnd{\n"
                                "  function Ctl_Button1_onClick(){\n"
                                "      \n"
                                "  }\n"
                                "\n"
                                "  function Ctl_btnClose_onClick(){\n"
                                "      $this->Hide();\n"
                                "  }\n"
                                "\n"
                                "}\n"
                                "?>";
    EXPECT_EQ(editor.Text(), written);
    // The caret in the empty body, the class line at the top of the view.
    EXPECT_EQ(editor.caretLine, 4);
    // Column 4 lies inside the six spaces of the body line, not at their end.
    EXPECT_EQ(editor.caretColumn, 4);
    EXPECT_EQ(editor.originLine, 2);
    EXPECT_EQ(editor.originColumn, 0);

    // Caret and origin are moved away so that the expectations below can't be met by values left
    // over from the first call.
    editor.MoveCaret(0, 0);
    editor.SetOrigin(0, 0);
    EXPECT_EQ(manager.GoToHandler("MainWnd", "Ctl_Button1_onClick()"), TResult::Found);
    EXPECT_EQ(editor.Text(), written);
    // Still the one insertion of the first call: the second found the handler and wrote nothing.
    EXPECT_EQ(editor.inserts, 1);
    EXPECT_EQ(editor.caretLine, 4);
    EXPECT_EQ(editor.caretColumn, 4);
    EXPECT_EQ(editor.originLine, 3);
}

TEST(CodeManager, AHandlerIsFoundWhateverItsLetterCaseAndSpacing) {
    const struct {
        const char* Declaration;
        bool Found;
    } cases[] = {
        {"  function ctl_button1_onclick(){", true},
        {"  FUNCTION Ctl_Button1_OnClick (){", true},
        {"  public function Ctl_Button1_onClick(): void {", true},
        {"\tfunction\tCtl_Button1_onClick( $unused = null ) {", true},
        {"  function &Ctl_Button1_onClick(){", true},
        // Not a declaration of that method: a longer name, a call, a comment, a mention in a string.
        {"  function Ctl_Button1_onClick2(){", false},
        {"  function xCtl_Button1_onClick(){", false},
        {"  function Ctl_Button1_onClickX(){", false},
        {"  myfunction Ctl_Button1_onClick(){", false},
        {"  function init(){ $this->Ctl_Button1_onClick(); }", false},
        {"  // function Ctl_Button1_onClick(){", false},
        {"  # function Ctl_Button1_onClick(){", false},
        {"   * function Ctl_Button1_onClick() is written by the designer", false},
    };
    for (const auto& c : cases) {
        TLinesEditor editor(std::string("<?php\nclass MainWnd extends Win32Wnd{\n") + c.Declaration +
                            "\n      Rem('x');\n  }\n}\n?>");
        const std::string before = editor.Text();
        TCodeManager manager(editor);
        const TResult result = manager.GoToHandler("MainWnd", "Ctl_Button1_onClick()");
        if (c.Found) {
            EXPECT_EQ(result, TResult::Found) << c.Declaration;
            EXPECT_EQ(editor.Text(), before) << c.Declaration;
            EXPECT_EQ(editor.caretLine, 3) << c.Declaration;
            EXPECT_EQ(editor.originLine, 2) << c.Declaration;
        } else {
            EXPECT_EQ(result, TResult::Written) << c.Declaration;
            EXPECT_EQ(editor.lines[2], "  function Ctl_Button1_onClick(){") << c.Declaration;
            EXPECT_EQ(editor.lines[6], c.Declaration);
        }
    }
}

TEST(CodeManager, TheHandlerGoesInsideTheClassBodyWhereverItsBraceIs) {
    const struct {
        const char* Before;
        const char* After;
    } cases[] = {
        // The class of a new window: an empty body on the class line.
        {"<?php\r\n\nclass NewWnd01 extends Win32Wnd{}\n?>",
         "<?php\r\n\nclass NewWnd01 extends Win32Wnd{\n  function H(){\n      \n  }\n\n}\n?>"},
        {"<?php class NewWnd01 extends Win32Wnd { } ?>",
         "<?php class NewWnd01 extends Win32Wnd {\n  function H(){\n      \n  }\n\n } ?>"},
        // The brace on the next line.
        {"<?php\nclass NewWnd01 extends Win32Wnd\n{\n}\n?>",
         "<?php\nclass NewWnd01 extends Win32Wnd\n{\n  function H(){\n      \n  }\n\n}\n?>"},
        // A comment after the brace stays on its line.
        {"<?php\nclass NewWnd01 extends Win32Wnd{ // the main window\n}\n",
         "<?php\nclass NewWnd01 extends Win32Wnd{ // the main window\n  function H(){\n      \n  }\n\n}\n"},
        // The brace ends the text.
        {"class NewWnd01 {", "class NewWnd01 {\n  function H(){\n      \n  }\n"},
        // Letter case, another class first, a comment that names the class.
        {"<?php\n// class NewWnd01 is the main window\nclass NewWnd01x {}\nfinal CLASS newwnd01 extends "
         "W{\n}",
         "<?php\n// class NewWnd01 is the main window\nclass NewWnd01x {}\nfinal CLASS newwnd01 extends W{\n"
         "  function H(){\n      \n  }\n\n}"},
    };
    // What follows the opening brace moves below the new method and its blank line: " } ?>" keeps
    // its leading space. Where the brace ends the text, neither a blank line nor a closing brace
    // is added.
    for (const auto& c : cases) {
        TLinesEditor editor(c.Before);
        TCodeManager manager(editor);
        EXPECT_EQ(manager.GoToHandler("NewWnd01", "H()"), TResult::Written) << c.Before;
        EXPECT_EQ(editor.Text(), c.After) << c.Before;
        // The caret on the empty body line.
        EXPECT_EQ(editor.LineText(editor.caretLine), "      ") << c.Before;
        // Together with the line above, this ties the caret to the new method wherever the class
        // stands, so the table needs no line numbers.
        EXPECT_EQ(editor.LineText(editor.caretLine - 1), "  function H(){") << c.Before;
        EXPECT_EQ(editor.caretColumn, 4) << c.Before;
    }
}

TEST(CodeManager, WithoutTheClassOrAValidNameNothingIsWritten) {
    const struct {
        const char* Text;
        const char* Handler;
        // NoClass means no declaration of that very name, comments not counting. NoBody means the
        // class is named but a ';', a "?>", a '}' or the end of the text comes before its '{'; a
        // brace further on must not be taken for it. The BadName rows use a text with a proper
        // class, so only the name can be the cause.
        TResult Result;
    } cases[] = {
        {"<?php\nclass OtherWnd extends Win32Wnd{\n}\n?>", "Ctl_A_onClick()", TResult::NoClass},
        {"<?php\n// class MainWnd extends Win32Wnd{\n?>", "Ctl_A_onClick()", TResult::NoClass},
        {"<?php\nclass MainWndX extends Win32Wnd{\n}\n?>", "Ctl_A_onClick()", TResult::NoClass},
        {"", "Ctl_A_onClick()", TResult::NoClass},
        {"<?php\nclass MainWnd extends Win32Wnd\n?>", "Ctl_A_onClick()", TResult::NoBody},
        {"<?php\n$x = new class MainWnd;\n{\n}", "Ctl_A_onClick()", TResult::NoBody},
        {"<?php\nclass MainWnd extends Win32Wnd\n?>\n<?php function f() {\n}", "Ctl_A_onClick()",
         TResult::NoBody},
        {"<?php\nclass MainWnd extends Win32Wnd }\n{\n}", "Ctl_A_onClick()", TResult::NoBody},
        // Names the inspector may have been given that no method can have.
        {"<?php\nclass MainWnd extends Win32Wnd{\n}\n?>", "()", TResult::BadName},
        {"<?php\nclass MainWnd extends Win32Wnd{\n}\n?>", "a\"); Rem(\"x()", TResult::BadName},
        {"<?php\nclass MainWnd extends Win32Wnd{\n}\n?>", "1st()", TResult::BadName},
        {"<?php\nclass MainWnd extends Win32Wnd{\n}\n?>", "two words()", TResult::BadName},
        {"<?php\nclass MainWnd extends Win32Wnd{\n}\n?>", "a\nfunction b()", TResult::BadName},
    };
    for (const auto& c : cases) {
        TLinesEditor editor(c.Text);
        TCodeManager manager(editor);
        EXPECT_EQ(manager.GoToHandler("MainWnd", c.Handler), c.Result) << c.Text << " / " << c.Handler;
        EXPECT_EQ(editor.Text(), c.Text);
        // An insertion of nothing would leave the text equal, so the calls are counted too.
        EXPECT_EQ(editor.inserts, 0);
    }
}

TEST(CodeManager, AnExistingHandlerOnTheLastLineKeepsTheCaretInTheText) {
    TLinesEditor editor("class MainWnd { function Ctl_A_onClick(){}}");
    TCodeManager manager(editor);
    EXPECT_EQ(manager.GoToHandler("MainWnd", "Ctl_A_onClick()"), TResult::Found);
    EXPECT_EQ(editor.caretLine, 0);
    EXPECT_EQ(manager.FoundLine(), 0);
    // The column of the method's name, not of the keyword: "class MainWnd { " has 16 characters
    // and "function " another 9.
    EXPECT_EQ(manager.FoundColumn(), 25);
}

TEST(CodeManager, NamesBeyondAsciiAreIdentifiersAndColumnsCountCharacters) {
    EXPECT_TRUE(TCodeManager::IsIdentifier("Ctl_Knöpfchen_onClick"));
    // A leading underscore is allowed and digits may follow it; a leading digit is refused, as the
    // "1st()" case above shows.
    EXPECT_TRUE(TCodeManager::IsIdentifier("_x1"));
    EXPECT_FALSE(TCodeManager::IsIdentifier(""));
    EXPECT_FALSE(TCodeManager::IsIdentifier("a-b"));
    TLinesEditor editor("<?php\nclass Fenêtre extends Win32Wnd{ // é\n}");
    TCodeManager manager(editor);
    EXPECT_EQ(manager.GoToHandler("Fenêtre", "Ctl_Knöpfchen_onClick()"), TResult::Written);
    EXPECT_EQ(editor.lines[2], "  function Ctl_Knöpfchen_onClick(){");
    EXPECT_EQ(manager.FoundLine(), 1);
    EXPECT_EQ(manager.FoundColumn(), 0);
}

} // namespace
