#pragma once
// A display-free editor for tests: the core with a headless view of 80 x 25 cells. Test texts are
// written as UTF-8 and compared as UTF-8 (raw bytes give back their byte).

#include "editor/core/EditorCore.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <ostream>
#include <string>

inline void PrintTo(const TCompactString& s, std::ostream* os) {
    *os << '"' << s.ToUtf8() << '"';
}

inline std::string U8(TCompactView s) {
    return s.ToUtf8();
}

inline TCompactString T(std::string_view utf8) {
    return TCompactString::FromUtf8(utf8);
}

class EditorTest : public ::testing::Test {
protected:
    EditorTest() : view(&ed), ed(&view) {
        view.SetCore(&ed);
        ed.SetVisibleArea(80, 25);
    }

    // Lines joined with '\n'.
    std::string Text() const {
        std::string r;
        for (int i = 0; i < ed.Lines().Count(); ++i) {
            if (i)
                r += '\n';
            r += ed.Lines().LineRef(i).ToUtf8();
        }
        return r;
    }
    // Sets the text (lines separated by '\n') through the text setter.
    void SetText(const std::string& s) { ed.Lines().SetTextStr(T(s)); }
    // Types the characters of a UTF-8 text, one command per code point.
    void Type(const std::string& s) {
        const TCompactString chars = T(s);
        for (std::size_t i = 0; i < chars.size(); ++i)
            ed.TypeChar(chars[i]);
    }
    void Run(std::initializer_list<int> commands) {
        for (int c : commands)
            ed.ExecuteCommand(c);
    }
    void Caret(int col, int row) { ed.MoveCaret(col, row); }
    TCellPos CaretPos() const { return ed.Caret(); }
    std::string Sel() { return ed.GetSelText().ToUtf8(); }

    TBasicEditorView view;
    TAdvEditorCore ed;
};

inline std::ostream& operator<<(std::ostream& os, const TCellPos& p) {
    return os << "(" << p.Col << "," << p.Row << ")";
}

inline std::ostream& operator<<(std::ostream& os, const TEditorState& s) {
    return os << "caret " << s.Caret << (s.SelActive ? ", selection " : ", no selection ") << s.SelStart
              << "-" << s.SelEnd << " anchor " << s.Anchor;
}
