#pragma once
// A display-free editor for tests: the core with a headless view of 80 x 25 cells.

#include "EditorCore.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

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
            r += ed.Lines().Get(i);
        }
        return r;
    }
    // Sets the text (lines separated by '\n') through the text setter.
    void SetText(const std::string& s) { ed.Lines().SetTextStr(s); }
    void Type(const std::string& s) {
        for (char c : s)
            ed.ExecuteCommand(static_cast<unsigned char>(c));
    }
    void Run(std::initializer_list<int> commands) {
        for (int c : commands)
            ed.ExecuteCommand(c);
    }
    void Caret(int col, int row) { ed.MoveCaret(col, row); }
    TCellPos CaretPos() const { return ed.Caret(); }

    TBasicEditorView view;
    TAdvEditorCore ed;
};

inline std::ostream& operator<<(std::ostream& os, const TCellPos& p) {
    return os << "(" << p.Col << "," << p.Row << ")";
}
