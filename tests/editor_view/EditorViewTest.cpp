// The editor widget: keys through Qt key events reach the right commands, the mouse places the caret
// and selects, and painting puts the gutter, margin, text, selection and caret at the cells the
// layout gives them.

#include "editor/view/AdvEdit.h"

#include "kit/QtApp.h"
#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <QInputMethodEvent>
#include <QMimeData>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Distinct colours so that every part of the picture can be told apart.
constexpr TColor kBack = clSilver;
constexpr TColor kSel = 0xFF0000;     // blue
constexpr TColor kSelText = 0xFFFFFF; // white
constexpr TColor kMargin = 0x0000FF;  // red
constexpr TColor kGutter = 0x00FF00;  // green

QRgb Rgb(TColor c) {
    return qRgb(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
}

class EditorViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        kit::QtApp();
        ed = std::make_unique<TAdvancedEditor>();
        ed->SetColor(kBack);
        ed->SetFontColor(clBlack);
        ed->SetSelColor(kSel);
        ed->SetSelTextColor(kSelText);
        ed->SetMarginColor(kMargin);
        ed->SetGutterColor(kGutter);
        // The caret's row in the control colour too, so that every row shows the same background
        // (the current line's colour is tested on its own).
        ed->SetCurrentLineColor(kBack);
        ed->SetGutterWidth(20);
        ed->SetBorderStyle(TBorderStyle::None);
        // Wide enough for the right margin (80 columns) to be visible.
        ed->resize(100 * ed->CharWidth() + 60, 12 * ed->LineHeight() + 30);
        ed->show();
        QApplication::setActiveWindow(ed.get());
        ed->setFocus();
        QCoreApplication::processEvents();
    }

    void SetText(const std::string& s) {
        ed->Lines().SetTextStr(TCompactString::FromUtf8(s));
        QCoreApplication::processEvents();
    }
    // Line i as UTF-8.
    std::string Line(int i) { return ed->Lines().Get(i).ToUtf8(); }
    std::string Sel() { return ed->Core().GetSelText().ToUtf8(); }
    // A key press whose text is any string.
    void TypeText(const QString& text, Qt::Key key = Qt::Key_unknown) {
        QTest::sendKeyEvent(QTest::Click, ed.get(), key, text, Qt::NoModifier);
    }
    // QTest::keyClicks for any text: one key press per character (QTest::keyClicks itself maps each
    // character to an ASCII key code and stops at the first other one).
    void KeyClicks(const QString& text) {
        for (qsizetype i = 0; i < text.size(); ++i) {
            const bool pair = text[i].isHighSurrogate() && i + 1 < text.size();
            TypeText(text.mid(i, pair ? 2 : 1));
            i += pair ? 1 : 0;
        }
    }
    TCellPos Caret() { return ed->Core().Caret(); }

    // The point of the left edge of a cell (absolute column and row), halfway down the row.
    QPoint CellPoint(int col, int row) {
        return QPoint(ed->TextLeft() + (col - ed->LeftCol()) * ed->CharWidth(),
                      (row - ed->TopRow()) * ed->LineHeight() + ed->LineHeight() / 2);
    }
    void Mouse(QEvent::Type type, QPoint pt, Qt::MouseButton button, Qt::MouseButtons buttons,
               Qt::KeyboardModifiers mods = Qt::NoModifier) {
        QMouseEvent e(type, pt, ed->viewport()->mapToGlobal(pt), button, buttons, mods);
        QCoreApplication::sendEvent(ed->viewport(), &e);
    }
    void Click(int col, int row, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        const QPoint pt = CellPoint(col, row);
        Mouse(QEvent::MouseButtonPress, pt, Qt::LeftButton, Qt::LeftButton, mods);
        Mouse(QEvent::MouseButtonRelease, pt, Qt::LeftButton, Qt::NoButton, mods);
    }
    QImage Render() {
        QImage img(ed->viewport()->size(), QImage::Format_RGB32);
        img.fill(Qt::magenta);
        ed->viewport()->render(&img);
        return img;
    }

    std::unique_ptr<TAdvancedEditor> ed;
};

// ---- Keys ------------------------------------------------------------------------------------------

struct KeyStroke {
    Qt::Key key;
    Qt::KeyboardModifiers mods = Qt::NoModifier;
    char text = 0; // the character the key produces, when it is not the plain key's
};

struct KeyCase {
    const char* name;
    std::vector<KeyStroke> keys;
    TCellPos caret;
    bool selActive;
    TCellPos selStart, selEnd;
    const char* line0;
    const char* line1;
};

TEST_F(EditorViewTest, KeysReachTheirCommands) {
    const auto C = Qt::ControlModifier, S = Qt::ShiftModifier, A = Qt::AltModifier;
    const KeyCase cases[] = {
        {"arrows",
         {{Qt::Key_Right}, {Qt::Key_Right}, {Qt::Key_Down}, {Qt::Key_Left}},
         {1, 1},
         false,
         {},
         {},
         "foo bar",
         "second line"},
        {"shift arrows select",
         {{Qt::Key_Right, S}, {Qt::Key_Right, S}, {Qt::Key_Right, S}},
         {3, 0},
         true,
         {0, 0},
         {3, 0},
         "foo bar",
         "second line"},
        {"end, home",
         {{Qt::Key_End}, {Qt::Key_Home, S}},
         {0, 0},
         true,
         {0, 0},
         {7, 0},
         "foo bar",
         "second line"},
        {"ctrl+right", {{Qt::Key_Right, C}}, {4, 0}, false, {}, {}, "foo bar", "second line"},
        {"ctrl+end", {{Qt::Key_End, C}}, {11, 1}, false, {}, {}, "foo bar", "second line"},
        {"ctrl+shift+end", {{Qt::Key_End, C | S}}, {11, 1}, true, {0, 0}, {11, 1}, "foo bar", "second line"},
        // Ctrl+Page Down, Ctrl+N and Ctrl+Tab belong to the host window (switching tabs, new project).
        {"ctrl+pgdn is the host's", {{Qt::Key_PageDown, C}}, {0, 0}, false, {}, {}, "foo bar", "second line"},
        {"ctrl+tab is the host's", {{Qt::Key_Tab, C}}, {0, 0}, false, {}, {}, "foo bar", "second line"},
        {"typing", {{Qt::Key_X}, {Qt::Key_Y}}, {2, 0}, false, {}, {}, "xyfoo bar", "second line"},
        {"shifted letter", {{Qt::Key_Q, S, 'Q'}}, {1, 0}, false, {}, {}, "Qfoo bar", "second line"},
        {"enter",
         {{Qt::Key_Right}, {Qt::Key_Right}, {Qt::Key_Right}, {Qt::Key_Return}},
         {0, 1},
         false,
         {},
         {},
         "foo",
         " bar"},
        {"ctrl+n is the host's",
         {{Qt::Key_End}, {Qt::Key_N, C}},
         {7, 0},
         false,
         {},
         {},
         "foo bar",
         "second line"},
        {"backspace", {{Qt::Key_End}, {Qt::Key_Backspace}}, {6, 0}, false, {}, {}, "foo ba", "second line"},
        {"delete", {{Qt::Key_Delete}}, {0, 0}, false, {}, {}, "oo bar", "second line"},
        {"ctrl+y redoes",
         {{Qt::Key_A}, {Qt::Key_B}, {Qt::Key_Z, C}, {Qt::Key_Y, C}},
         {2, 0},
         false,
         {},
         {},
         "abfoo bar",
         "second line"},
        {"ctrl+shift+z redoes",
         {{Qt::Key_A}, {Qt::Key_Z, C}, {Qt::Key_Z, C | S}},
         {1, 0},
         false,
         {},
         {},
         "afoo bar",
         "second line"},
        {"ctrl+d duplicates the line",
         {{Qt::Key_Right}, {Qt::Key_Right}, {Qt::Key_D, C}},
         {2, 1},
         false,
         {},
         {},
         "foo bar",
         "foo bar"},
        {"ctrl+/ comments the line",
         {{Qt::Key_Right}, {Qt::Key_Slash, C}},
         {4, 0},
         false,
         {},
         {},
         "// foo bar",
         "second line"},
        {"ctrl+/ twice gives the line back",
         {{Qt::Key_Right}, {Qt::Key_Slash, C}, {Qt::Key_Slash, C}},
         {1, 0},
         false,
         {},
         {},
         "foo bar",
         "second line"},
        {"ctrl+/ comments the selected lines",
         {{Qt::Key_Down, S}, {Qt::Key_End, S}, {Qt::Key_Slash, C}},
         {14, 1},
         true,
         {0, 0},
         {14, 1},
         "// foo bar",
         "// second line"},
        {"ctrl+t deletes the word", {{Qt::Key_T, C}}, {0, 0}, false, {}, {}, "bar", "second line"},
        {"ctrl+z undoes typing",
         {{Qt::Key_A}, {Qt::Key_B}, {Qt::Key_Z, C}},
         {0, 0},
         false,
         {},
         {},
         "foo bar",
         "second line"},
        {"alt+backspace undoes, inserts nothing",
         {{Qt::Key_A}, {Qt::Key_Backspace, A}},
         {0, 0},
         false,
         {},
         {},
         "foo bar",
         "second line"},
        {"shift+tab inserts nothing",
         {{Qt::Key_Backtab, S}},
         {0, 0},
         false,
         {},
         {},
         "foo bar",
         "second line"},
        {"ctrl+alt+left is not bound",
         {{Qt::Key_End}, {Qt::Key_Left, C | A}},
         {7, 0},
         false,
         {},
         {},
         "foo bar",
         "second line"},
        {"ctrl+a selects all", {{Qt::Key_A, C}}, {11, 1}, true, {0, 0}, {11, 1}, "foo bar", "second line"},
        {"insert toggles overwrite",
         {{Qt::Key_Insert}, {Qt::Key_Z}},
         {1, 0},
         false,
         {},
         {},
         "zoo bar",
         "second line"},
        {"tab", {{Qt::Key_Tab}}, {4, 0}, false, {}, {}, "    foo bar", "second line"},
        {"ctrl+c, ctrl+v",
         {{Qt::Key_End, S}, {Qt::Key_C, C}, {Qt::Key_Down}, {Qt::Key_V, C}},
         {14, 1},
         false,
         {},
         {},
         "foo bar",
         "second foo barline"},
        {"ctrl+x", {{Qt::Key_Right, C | S}, {Qt::Key_X, C}}, {0, 0}, false, {}, {}, "bar", "second line"},
    };
    for (const KeyCase& c : cases) {
        SCOPED_TRACE(c.name);
        SetText("foo bar\r\nsecond line\r\n");
        if (!ed->InsertMode())
            QTest::keyClick(ed.get(), Qt::Key_Insert);
        for (const KeyStroke& k : c.keys) {
            if (k.text)
                QTest::keyClick(ed.get(), k.text, k.mods);
            else
                QTest::keyClick(ed.get(), k.key, k.mods);
        }
        EXPECT_EQ(Caret(), c.caret) << Caret().Col << "," << Caret().Row;
        EXPECT_EQ(ed->Core().SelActive(), c.selActive);
        if (c.selActive) {
            EXPECT_EQ(ed->Core().SelStart(), c.selStart);
            EXPECT_EQ(ed->Core().SelEnd(), c.selEnd);
        }
        EXPECT_EQ(Line(0), c.line0);
        EXPECT_EQ(Line(1), c.line1);
    }
}

TEST_F(EditorViewTest, TwoKeyBindingRunsOnTheSecondKeyAndSwallowsItsCharacters) {
    ed->Keyboard().AddKey2(ecLineEnd, 'Q', ssCtrl, 'E', 0);
    SetText("foo bar\r\n");
    QTest::keyClick(ed.get(), Qt::Key_Q, Qt::ControlModifier);
    EXPECT_EQ(Caret(), (TCellPos{0, 0}));
    QTest::keyClick(ed.get(), Qt::Key_Shift, Qt::ShiftModifier); // a lone modifier keeps the wait
    QTest::keyClick(ed.get(), Qt::Key_E);
    EXPECT_EQ(Caret(), (TCellPos{7, 0}));
    EXPECT_EQ(Line(0), "foo bar");

    // A second key that completes no binding does nothing, and its character is dropped.
    QTest::keyClick(ed.get(), Qt::Key_Q, Qt::ControlModifier);
    QTest::keyClick(ed.get(), Qt::Key_X);
    EXPECT_EQ(Line(0), "foo bar");
    // After that the map is back to single keys.
    QTest::keyClick(ed.get(), Qt::Key_X);
    EXPECT_EQ(Line(0), "foo barx");
}

TEST_F(EditorViewTest, HostKeyHandlerRunsFirstAndMayChangeTheKey) {
    SetText("foo bar\r\n");
    ed->OnKeyDown = [](std::uint16_t& key, std::uint8_t) {
        if (key == vk::F1)
            key = vk::End;
    };
    QTest::keyClick(ed.get(), Qt::Key_F1);
    EXPECT_EQ(Caret(), (TCellPos{7, 0}));
}

// Copy puts Unicode text on the clipboard for other programs (a raw byte as U+FFFD) and the exact text
// for the editor itself; paste takes either.
TEST_F(EditorViewTest, ClipboardCarriesUnicode) {
    ed->Lines().LoadFromBytes("Gr\xC3\xBC\xC3\x9F"
                              "e \xE4\xB8\xAD\xF0\x9F\x98\x80\xFF.\r\n",
                              false);
    QCoreApplication::processEvents();
    QTest::keyClick(ed.get(), Qt::Key_End, Qt::ShiftModifier);
    QTest::keyClick(ed.get(), Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), QString::fromUtf8("Grüße 中😀\uFFFD."));
    // Pasted back, the raw byte is the byte again.
    QTest::keyClick(ed.get(), Qt::Key_End);
    QTest::keyClick(ed.get(), Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(ed->Lines().LineRef(0), U"Grüße 中😀\xDCFF.Grüße 中😀\xDCFF.");
    EXPECT_EQ(ed->Lines().SaveToBytes(), "Gr\xC3\xBC\xC3\x9F"
                                         "e \xE4\xB8\xAD\xF0\x9F\x98\x80\xFF."
                                         "Gr\xC3\xBC\xC3\x9F"
                                         "e \xE4\xB8\xAD\xF0\x9F\x98\x80\xFF.\r\n");
    // Another program's text: pairs become their characters, a lone half U+FFFD.
    QString other = QString::fromUtf8("ж😀");
    other.append(QChar(0xD800));
    QApplication::clipboard()->setText(other);
    SetText("");
    QTest::keyClick(ed.get(), Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(ed->Lines().LineRef(0), U"ж😀\uFFFD");
    EXPECT_EQ(Caret(), (TCellPos{3, 0}));
}

// Keyboards and input methods type any character; each takes one cell, and the caret moves over
// whole characters.
TEST_F(EditorViewTest, TypesCharactersBeyondLatin1) {
    SetText("\r\n");
    KeyClicks(QString::fromUtf8("üß€中😀")); // the emoji's surrogate pair in one key event
    const QString pair = QString::fromUtf8("😺");
    TypeText(pair.left(1)); // ... or its halves in two
    TypeText(pair.right(1));
    TypeText(QString(QChar(0xDE00))); // a lone low half is nothing
    EXPECT_EQ(Line(0), "üß€中😀😺");
    EXPECT_EQ(Caret(), (TCellPos{6, 0}));
    // An input method commits text (and composes first: the composition is shown, not typed).
    QInputMethodEvent compose(QString::fromUtf8("ni"), {});
    QCoreApplication::sendEvent(ed.get(), &compose);
    EXPECT_EQ(ed->PreeditText(), QString::fromUtf8("ni"));
    EXPECT_EQ(Line(0), "üß€中😀😺");
    QInputMethodEvent commit;
    commit.setCommitString(QString::fromUtf8("你好"));
    QCoreApplication::sendEvent(ed.get(), &commit);
    EXPECT_EQ(ed->PreeditText(), QString());
    EXPECT_EQ(Line(0), "üß€中😀😺你好");
    EXPECT_EQ(Caret(), (TCellPos{8, 0}));
    EXPECT_TRUE(ed->inputMethodQuery(Qt::ImEnabled).toBool());
    EXPECT_EQ(ed->inputMethodQuery(Qt::ImCursorRectangle).toRect().left(),
              ed->CaretRect().left() + ed->viewport()->x());
    // Left twice, Shift+Left: the selection is one whole character; the caret stands on a cell
    // (the ideograph and the emoji before it take two cells each).
    QTest::keyClick(ed.get(), Qt::Key_Left);
    QTest::keyClick(ed.get(), Qt::Key_Left);
    QTest::keyClick(ed.get(), Qt::Key_Left, Qt::ShiftModifier);
    EXPECT_EQ(Sel(), "😺");
    EXPECT_EQ(ed->CaretRect().left(), ed->CellRect(7, 0).left() - 1);
    QTest::keyClick(ed.get(), Qt::Key_Delete);
    EXPECT_EQ(Line(0), "üß€中😀你好");
    QTest::keyClick(ed.get(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(Line(0), "üß€中😀😺你好");
    QTest::keyClick(ed.get(), Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(Line(0), "üß€中😀你好");
}

TEST_F(EditorViewTest, WordMovesAndDoubleClickOverLettersOfAnyScript) {
    SetText("$x = Grüße_ПРИВЕТ + 中文;\r\n");
    QTest::keyClick(ed.get(), Qt::Key_Right, Qt::ControlModifier);
    EXPECT_EQ(Caret(), (TCellPos{5, 0}));
    QTest::keyClick(ed.get(), Qt::Key_Right, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(Sel(), "Grüße_ПРИВЕТ + ");
    const struct {
        int col;
        const char* word;
    } cases[] = {{7, "Grüße_ПРИВЕТ"}, {14, "Grüße_ПРИВЕТ"}, {17, "Grüße_ПРИВЕТ"}, {21, "中文"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.col);
        const QPoint pt = CellPoint(c.col, 0);
        Mouse(QEvent::MouseButtonPress, pt, Qt::LeftButton, Qt::LeftButton);
        Mouse(QEvent::MouseButtonRelease, pt, Qt::LeftButton, Qt::NoButton);
        Mouse(QEvent::MouseButtonDblClick, pt, Qt::LeftButton, Qt::LeftButton);
        Mouse(QEvent::MouseButtonRelease, pt, Qt::LeftButton, Qt::NoButton);
        EXPECT_EQ(Sel(), c.word);
    }
}

TEST_F(EditorViewTest, PostedCommandRunsFromTheEventLoop) {
    SetText("foo bar\r\nsecond\r\n");
    ed->PostCommand(ecEditorBottom);
    EXPECT_EQ(Caret(), (TCellPos{0, 0}));
    QCoreApplication::processEvents();
    EXPECT_EQ(Caret(), (TCellPos{6, 1}));
}

TEST_F(EditorViewTest, RedoRunsFromItsKeyAndFromTheEventLoop) {
    SetText("abc\r\n");
    QTest::keyClick(ed.get(), Qt::Key_End);
    QTest::keyClick(ed.get(), Qt::Key_X);
    QTest::keyClick(ed.get(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(Line(0), "abc");
    QTest::keyClick(ed.get(), Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(Line(0), "abcx");
    EXPECT_EQ(Caret(), (TCellPos{4, 0}));
    QTest::keyClick(ed.get(), Qt::Key_Z, Qt::ControlModifier);
    ed->PostCommand(ecRedo);
    EXPECT_EQ(Line(0), "abc");
    QCoreApplication::processEvents();
    EXPECT_EQ(Line(0), "abcx");
}

// ---- Mouse -----------------------------------------------------------------------------------------

TEST_F(EditorViewTest, ClickPlacesTheCaretAndShiftClickExtends) {
    SetText("foo bar baz\r\nsecond line\r\nthird\r\n");
    Click(3, 0);
    EXPECT_EQ(Caret(), (TCellPos{3, 0}));
    EXPECT_FALSE(ed->Core().SelActive());

    Click(2, 1, Qt::ShiftModifier);
    EXPECT_EQ(Caret(), (TCellPos{2, 1}));
    EXPECT_EQ(ed->Core().SelStart(), (TCellPos{3, 0}));
    EXPECT_EQ(ed->Core().SelEnd(), (TCellPos{2, 1}));

    // The anchor stays where the selection began.
    Click(1, 0, Qt::ShiftModifier);
    EXPECT_EQ(ed->Core().SelStart(), (TCellPos{1, 0}));
    EXPECT_EQ(ed->Core().SelEnd(), (TCellPos{3, 0}));
    EXPECT_EQ(Sel(), "oo");

    // A plain click drops the selection; right of a row's end the caret stays there.
    Click(20, 2);
    EXPECT_EQ(Caret(), (TCellPos{20, 2}));
    EXPECT_FALSE(ed->Core().SelActive());

    // Below the last row the caret stops at the last row.
    const QPoint below(ed->TextLeft() + 2 * ed->CharWidth(), 8 * ed->LineHeight() + 2);
    Mouse(QEvent::MouseButtonPress, below, Qt::LeftButton, Qt::LeftButton);
    Mouse(QEvent::MouseButtonRelease, below, Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(Caret(), (TCellPos{2, 2}));
}

TEST_F(EditorViewTest, PointToCellRoundsToTheNearestBoundary) {
    SetText("0123456789\r\n");
    const int cw = ed->CharWidth(), left = ed->TextLeft();
    EXPECT_EQ(ed->PointToCell(left + 3 * cw + cw / 2 - 1, 1).Col, 3);
    EXPECT_EQ(ed->PointToCell(left + 3 * cw + cw / 2 + 1, 1).Col, 4);
    EXPECT_EQ(ed->PointToCell(0, 1).Col, 0);                       // over the gutter
    EXPECT_EQ(ed->PointToCell(left, 5 * ed->LineHeight()).Row, 0); // below the text: the last row
}

TEST_F(EditorViewTest, ClickWithoutRowsPlacesNothing) {
    ed->Lines().Clear();
    QCoreApplication::processEvents();
    ASSERT_EQ(ed->Lines().TotalRows(), 0);
    Click(3, 0);
    EXPECT_EQ(Caret(), (TCellPos{0, 0}));
    EXPECT_EQ(ed->Lines().Count(), 0);
}

TEST_F(EditorViewTest, DragSelectsFromThePressPoint) {
    SetText("foo bar baz\r\nsecond line\r\n");
    const QPoint from = CellPoint(1, 0);
    Mouse(QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
    // The first move event already lies several cells away.
    Mouse(QEvent::MouseMove, CellPoint(5, 0), Qt::NoButton, Qt::LeftButton);
    Mouse(QEvent::MouseMove, CellPoint(4, 1), Qt::NoButton, Qt::LeftButton);
    Mouse(QEvent::MouseButtonRelease, CellPoint(4, 1), Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(ed->Core().SelStart(), (TCellPos{1, 0}));
    EXPECT_EQ(ed->Core().SelEnd(), (TCellPos{4, 1}));
    EXPECT_EQ(Caret(), (TCellPos{4, 1}));
    EXPECT_EQ(Sel(), "oo bar baz\r\nseco");

    // Moving without the button held selects nothing.
    Click(0, 0);
    Mouse(QEvent::MouseMove, CellPoint(3, 1), Qt::NoButton, Qt::NoButton);
    EXPECT_FALSE(ed->Core().SelActive());
    EXPECT_EQ(Caret(), (TCellPos{0, 0}));
}

TEST_F(EditorViewTest, DoubleClickSelectsTheWord) {
    SetText("foo bar+baz\r\n");
    const struct {
        int col;
        TCellPos start, end;
        const char* text;
    } cases[] = {
        {5, {4, 0}, {7, 0}, "bar"}, // middle of a word
        {3, {0, 0}, {3, 0}, "foo"}, // just after a word, on the space
        {0, {0, 0}, {3, 0}, "foo"}, // at a word's start
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const QPoint pt = CellPoint(c.col, 0);
        Mouse(QEvent::MouseButtonPress, pt, Qt::LeftButton, Qt::LeftButton);
        Mouse(QEvent::MouseButtonRelease, pt, Qt::LeftButton, Qt::NoButton);
        Mouse(QEvent::MouseButtonDblClick, pt, Qt::LeftButton, Qt::LeftButton);
        Mouse(QEvent::MouseButtonRelease, pt, Qt::LeftButton, Qt::NoButton);
        EXPECT_EQ(ed->Core().SelStart(), c.start);
        EXPECT_EQ(ed->Core().SelEnd(), c.end);
        EXPECT_EQ(Caret(), c.end);
        EXPECT_EQ(Sel(), c.text);
    }
}

TEST_F(EditorViewTest, DraggingBelowTheWindowScrollsAndStopsAtTheLastRow) {
    std::string text;
    for (int i = 0; i < 60; ++i)
        text += "line " + std::to_string(i) + "\r\n";
    SetText(text);
    const int h = ed->viewport()->height();
    Mouse(QEvent::MouseButtonPress, CellPoint(0, 0), Qt::LeftButton, Qt::LeftButton);
    // Up to 20 pixels below the client area: one row per tick.
    Mouse(QEvent::MouseMove, QPoint(ed->TextLeft() + 2, h + 10), Qt::NoButton, Qt::LeftButton);
    EXPECT_TRUE(QTest::qWaitFor([&] { return ed->TopRow() > 0; }, 5000));
    EXPECT_LT(ed->TopRow(), ed->VisibleRows()); // not a page per tick
    // Far below: a page per tick, never past the last row.
    Mouse(QEvent::MouseMove, QPoint(ed->TextLeft() + 2, h + 200), Qt::NoButton, Qt::LeftButton);
    EXPECT_TRUE(QTest::qWaitFor([&] { return Caret().Row == 59; }, 5000));
    QTest::qWait(250); // more ticks at the end change nothing
    Mouse(QEvent::MouseButtonRelease, QPoint(ed->TextLeft() + 2, h + 200), Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(ed->Core().SelEnd().Row, 59);
    EXPECT_EQ(Caret().Row, 59);
    EXPECT_EQ(Sel().substr(0, 8), "line 0\r\n");
    // Once released, the timer is off.
    const int top = ed->TopRow();
    QTest::qWait(250);
    EXPECT_EQ(ed->TopRow(), top);
}

// ---- Scrolling --------------------------------------------------------------------------------------

TEST_F(EditorViewTest, ScrollBarsFollowTheText) {
    SetText("short\r\n");
    EXPECT_EQ(ed->VertBar().Min(), 0);
    EXPECT_EQ(ed->VertBar().Max(), 0);
    EXPECT_FALSE(ed->verticalScrollBar()->isEnabled());

    std::string text;
    for (int i = 0; i < 100; ++i)
        text += "x\r\n";
    SetText(text);
    EXPECT_EQ(ed->VertBar().Max(), 99);
    EXPECT_EQ(ed->VertBar().PageSize(), ed->VisibleRows());
    EXPECT_TRUE(ed->verticalScrollBar()->isEnabled());

    // Bar line and page steps scroll the view; the wheel scrolls the bar and the view, not the caret.
    ed->VertBar().HandleScroll(scLineDown);
    EXPECT_EQ(ed->TopRow(), 1);
    ed->VertBar().HandleScroll(scPageDown);
    EXPECT_EQ(ed->TopRow(), 1 + ed->VisibleRows() - 1);
    const int top = ed->TopRow();
    QWheelEvent wheel(QPointF(50, 50), ed->mapToGlobal(QPointF(50, 50)), QPoint(), QPoint(0, -120),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(ed->viewport(), &wheel);
    EXPECT_EQ(ed->TopRow(), top + QApplication::wheelScrollLines());
    EXPECT_EQ(Caret(), (TCellPos{0, 0}));

    // An origin beyond the text scrolls there (blank rows); the bar keeps its own clamp.
    ed->SetOrigin(0, 500);
    EXPECT_EQ(ed->TopRow(), 500);
    EXPECT_EQ(ed->VertBar().Position(), 100 - ed->VisibleRows());
    ed->clearFocus();
    const QImage img = Render();
    const QRect cell = ed->CellRect(0, 0);
    for (int x = cell.left(); x < cell.left() + 3 * ed->CharWidth(); ++x)
        ASSERT_EQ(img.pixel(x, cell.center().y()), Rgb(kBack)) << x;
}

TEST_F(EditorViewTest, HorizontalScrollShiftsTextAndMargin) {
    SetText("abcdefghijklmnopqrstuvwxyz\r\n");
    ed->clearFocus();
    const QImage before = Render();
    ed->SetOrigin(10, 0);
    EXPECT_EQ(ed->LeftCol(), 10);
    const QImage after = Render();
    // Column 10 ('k') is now drawn in the first cell, and the margin line moved left by 10 cells.
    const QRect first = ed->CellRect(0, 0), k = ed->CellRect(10, 0);
    EXPECT_EQ(after.copy(first), before.copy(k));
    EXPECT_EQ(after.pixel(ed->CellRect(70, 0).left(), first.center().y()), Rgb(kMargin));
    EXPECT_EQ(after.pixel(ed->CellRect(80, 0).left(), first.center().y()), Rgb(kBack));
}

// ---- Painting -------------------------------------------------------------------------------------

TEST_F(EditorViewTest, GeometryOfCellsAndCaret) {
    const int cw = ed->CharWidth();
    EXPECT_EQ(ed->CellRect(0, 0).left(), 23);
    EXPECT_EQ(ed->CellRect(2, 1).left(), 23 + 2 * cw);
    EXPECT_EQ(ed->CellRect(2, 1).top(), ed->LineHeight());
    EXPECT_EQ(ed->CaretRect().left(), 22);
    EXPECT_EQ(ed->VisibleCols(), (ed->viewport()->width() - 22) / cw);
    EXPECT_EQ(ed->VisibleRows(), ed->viewport()->height() / ed->LineHeight());
}

TEST_F(EditorViewTest, PaintsGutterMarginTextAndCaret) {
    SetText("hello world\r\n");
    ASSERT_TRUE(ed->hasFocus());
    QTest::keyClick(ed.get(), Qt::Key_Right);
    const QImage img = Render();
    const int lh = ed->LineHeight(), cw = ed->CharWidth();
    const int y = lh / 2;

    // Gutter: its colour, then a line in the control colour and a gray line.
    EXPECT_EQ(img.pixel(5, y), Rgb(kGutter));
    EXPECT_EQ(img.pixel(20, y), Rgb(kBack));
    EXPECT_EQ(img.pixel(21, y), Rgb(clGray));

    // Right margin at the left edge of column 80, on text rows and on rows past the text.
    const int mx = ed->CellRect(80, 0).left();
    EXPECT_EQ(img.pixel(mx, y), Rgb(kMargin));
    EXPECT_EQ(img.pixel(mx, 5 * lh + 1), Rgb(kMargin));
    EXPECT_EQ(img.pixel(mx + 1, y), Rgb(kBack));

    // Text: dark pixels inside the first cells, none past the row's end.
    auto darkPixels = [&](int col) {
        int n = 0;
        const QRect cell = ed->CellRect(col, 0);
        for (int yy = cell.top(); yy <= cell.bottom(); ++yy)
            for (int xx = cell.left() + 2; xx < cell.left() + cw; ++xx)
                n += qGray(img.pixel(xx, yy)) < 64;
        return n;
    };
    EXPECT_GT(darkPixels(0), 3); // 'h'
    EXPECT_EQ(darkPixels(5), 0); // the space
    EXPECT_EQ(darkPixels(14), 0);

    // Caret: 2 pixels wide, inverted, just left of column 1's cell.
    const int cx = ed->CellRect(1, 0).left() - 1;
    EXPECT_EQ(ed->CaretRect(), QRect(cx, 1, 2, lh - 2));
    const QRgb inverted = qRgb(255 - 0xC0, 255 - 0xC0, 255 - 0xC0);
    EXPECT_EQ(img.pixel(cx, 3 * lh / 4), inverted); // below the glyphs of 'h' / 'e'
    EXPECT_EQ(img.pixel(cx, 0), Rgb(kBack));
    EXPECT_EQ(img.pixel(cx, lh - 1), Rgb(kBack));

    // Overwrite mode draws a cell-wide caret.
    QTest::keyClick(ed.get(), Qt::Key_Insert);
    EXPECT_EQ(ed->CaretRect().width(), cw);

    // Without the focus there is no caret.
    ed->clearFocus();
    const QImage unfocused = Render();
    EXPECT_EQ(unfocused.pixel(cx, lh - 2), Rgb(kBack));
}

TEST_F(EditorViewTest, SelectionColoursAndSelectedLineEnd) {
    SetText("abcdef\r\nxy\r\nlast\r\n");
    // Select from column 2 of row 0 to column 1 of row 1.
    ed->Core().MoveCaret(2, 0);
    QTest::keyClick(ed.get(), Qt::Key_Down, Qt::ShiftModifier);
    QTest::keyClick(ed.get(), Qt::Key_Left, Qt::ShiftModifier);
    ASSERT_EQ(Sel(), "cdef\r\nx");
    ed->clearFocus(); // no caret in the picture
    const QImage img = Render();
    const int lh = ed->LineHeight();
    auto cellTopLeft = [&](int col, int row) {
        const QRect c = ed->CellRect(col, row);
        return img.pixel(c.left() + 1, c.top());
    };
    EXPECT_EQ(cellTopLeft(1, 0), Rgb(kBack)); // before the selection
    EXPECT_EQ(cellTopLeft(2, 0), Rgb(kSel));
    EXPECT_EQ(cellTopLeft(5, 0), Rgb(kSel));
    // The selected line end paints the rest of row 0 in the selection colour.
    EXPECT_EQ(cellTopLeft(30, 0), Rgb(kSel));
    EXPECT_EQ(cellTopLeft(0, 1), Rgb(kSel));
    EXPECT_EQ(cellTopLeft(1, 1), Rgb(kBack));
    EXPECT_EQ(cellTopLeft(30, 1), Rgb(kBack)); // row 1's end is not selected
    EXPECT_EQ(cellTopLeft(0, 2), Rgb(kBack));
    // Selected characters are drawn in the selection's text colour: some white pixels inside 'c'.
    int white = 0;
    const QRect c = ed->CellRect(2, 0);
    for (int yy = c.top(); yy < c.top() + lh; ++yy)
        for (int xx = c.left(); xx < c.left() + ed->CharWidth(); ++xx)
            white += qGray(img.pixel(xx, yy)) > 180;
    EXPECT_GT(white, 3);
}

TEST_F(EditorViewTest, HighlighterColoursReachThePixels) {
    ed->Core().OnHighlight = [](TAdvEditorCore&, std::u32string_view text, TLineAttrs& attrs,
                                const TSelAttrs&, int) {
        ASSERT_EQ(text.back(), U'\u00AC'); // the line arrives with its end marker
        ASSERT_GE(attrs.size(), text.size());
        attrs[1].BkColor = 0x00FFFF; // yellow background under the second character
    };
    SetText("abc\r\n");
    ed->Core().MarkAllForHighlight();
    ed->clearFocus();
    const QImage img = Render();
    const QRect c1 = ed->CellRect(1, 0), c0 = ed->CellRect(0, 0);
    EXPECT_EQ(img.pixel(c1.left() + 1, c1.top()), qRgb(255, 255, 0));
    EXPECT_EQ(img.pixel(c0.left() + 1, c0.top()), Rgb(kBack));
}

// A raw byte (a byte that is not UTF-8) shows as a framed box, not as the Latin-1 character of that
// value; a wide character's glyph stays inside its own two cells.
TEST_F(EditorViewTest, RawBytesShowAsBoxesAndWideGlyphsStayInTheirCells) {
    ed->clearFocus();
    auto cellImage = [&](const QImage& img, int col) { return img.copy(ed->CellRect(col, 0)); };
    auto ink = [&](const QImage& img, int col) {
        int n = 0;
        const QRect cell = ed->CellRect(col, 0);
        for (int y = cell.top(); y <= cell.bottom(); ++y)
            for (int x = cell.left(); x <= cell.right(); ++x)
                n += qGray(img.pixel(x, y)) < 96;
        return n;
    };
    SetText("a\u00FF\r\n");
    const QImage latin1 = Render();
    ed->Lines().LoadFromBytes("a\xFF  \xE4\xB8\xAD  b\r\n", false);
    QCoreApplication::processEvents();
    const QImage img = Render();
    EXPECT_NE(cellImage(img, 1), cellImage(latin1, 1)); // not mojibake
    // The box's left edge runs down most of the cell.
    const QRect box = ed->CellRect(1, 0);
    int edge = 0;
    for (int y = box.top(); y <= box.bottom(); ++y)
        edge += qGray(img.pixel(box.left(), y)) < 96 || qGray(img.pixel(box.left() + 1, y)) < 96;
    EXPECT_GE(edge, ed->LineHeight() / 2);
    EXPECT_GT(ink(img, 4) + ink(img, 5), 3); // the wide character, in cells 4 and 5
    EXPECT_EQ(ink(img, 3), 0);               // and nothing of it in the blank cells around it
    EXPECT_EQ(ink(img, 6), 0);
    EXPECT_EQ(ink(img, 7), 0);
    EXPECT_GT(ink(img, 8), 3); // 'b' in its place, after the two cells of the wide character
}

TEST_F(EditorViewTest, NothingIsPaintedWhileTheUpdateLockIsHeld) {
    SetText("abc\r\n");
    ed->BeginUpdate();
    const QImage locked = Render();
    EXPECT_EQ(locked.pixel(5, 5), qRgb(255, 0, 255)); // untouched
    ed->EndUpdate();
    EXPECT_TRUE(ed->FullRepaintPending());
    const QImage after = Render();
    EXPECT_EQ(after.pixel(5, 5), Rgb(kGutter));
}

} // namespace
