// The find bar on a real editor: keys of the bar, the wrap notice, marks on every match on screen,
// replace and replace-all undone in one step; the go-to-line dialog.

#include "editor/search/FindBar.h"
#include "editor/search/EditorSearch.h"
#include "editor/search/GotoLineDlg.h"
#include "editor/view/AdvEdit.h"

#include "kit/QtApp.h"
#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

// Runs the find bar and the go-to-line dialog against a live editor in a shown window, with each
// test getting a new set of widgets. Tests load text through SetText, drive the bar by key presses
// or through its edits and check boxes, then read the outcome back from the editor's selection,
// lines and caret. Positions are compared as logical lines and columns, so row wrapping doesn't
// disturb them. Marks are counted after a forced repaint, which ties them to what is on screen.
class FindBarTest : public ::testing::Test {
protected:
    // The order matters: hasFocus() is true only in an active window, so the window is shown and
    // activated before the editor takes the focus, and the events are processed before a test
    // starts.
    void SetUp() override {
        kit::QtApp();
        window = std::make_unique<QWidget>();
        auto* layout = new QVBoxLayout(window.get());
        ed = new TAdvancedEditor(window.get());
        bar = new TFindBar(window.get(), ed);
        layout->addWidget(ed);
        layout->addWidget(bar);
        window->resize(700, 400);
        window->show();
        QApplication::setActiveWindow(window.get());
        ed->setFocus();
        QCoreApplication::processEvents();
    }
    void SetText(const std::string& s) {
        ed->Lines().SetTextStr(TCompactString::FromUtf8(s));
        QCoreApplication::processEvents();
    }
    std::string Sel() { return ed->Core().GetSelText().ToUtf8(); }
    // SelStart() is a cell on the wrapped rows; converting it gives the logical line and column,
    // which stay the same whatever the right margin is.
    TLineCol SelAt() {
        const TCellPos a = ed->Core().SelStart();
        return ed->Lines().RowColToLineCol(a.Col, a.Row);
    }
    std::string Line(int i) { return ed->Lines().Get(i).ToUtf8(); }
    // repaint() paints at once, whereas update() would only queue it, so the count belongs to the
    // present pattern and options.
    int Marks() {
        ed->viewport()->repaint();
        return bar->MarkedPieces();
    }

    std::unique_ptr<QWidget> window;
    TAdvancedEditor* ed = nullptr; // owned by window
    TFindBar* bar = nullptr;
};

TEST_F(FindBarTest, EnterAndF3FindNextShiftF3PreviousWrapIsNoticed) {
    SetText("foo bar\nbar foo\nbaz foo");
    // The spy records only what is emitted after it is made, so it has to exist before the first
    // search.
    QSignalSpy notices(bar, &TFindBar::Notice);
    bar->OpenFind();
    EXPECT_TRUE(bar->isVisible());
    EXPECT_FALSE(bar->ReplaceShown());
    EXPECT_TRUE(bar->FindEdit()->hasFocus());
    QTest::keyClicks(bar->FindEdit(), "foo"); // incremental: the first match from the caret
    EXPECT_EQ(Sel(), "foo");
    EXPECT_EQ(SelAt().Line, 0);
    QTest::keyClick(bar->FindEdit(), Qt::Key_Return);
    EXPECT_EQ(SelAt().Line, 1);
    QTest::keyClick(bar->FindEdit(), Qt::Key_F3);
    EXPECT_EQ(SelAt().Line, 2);
    EXPECT_TRUE(bar->NoticeText().isEmpty());
    QTest::keyClick(bar->FindEdit(), Qt::Key_F3);
    EXPECT_EQ(SelAt().Line, 0);
    ASSERT_FALSE(notices.isEmpty());
    EXPECT_EQ(notices.last().at(0).toString(), QString("Search wrapped around to the top"));
    QTest::keyClick(bar->FindEdit(), Qt::Key_F3, Qt::ShiftModifier);
    EXPECT_EQ(SelAt().Line, 2);
    EXPECT_EQ(bar->NoticeText(), QString("Search wrapped around to the bottom"));
    QTest::keyClick(bar->FindEdit(), Qt::Key_Return, Qt::ShiftModifier);
    EXPECT_EQ(SelAt().Line, 1);
    // F3 from the editor itself goes on searching.
    ed->setFocus();
    QTest::keyClick(ed, Qt::Key_F3);
    EXPECT_EQ(SelAt().Line, 2);
    // keyClick sends to the widget it is given, so the bar gets Escape although the editor was
    // given the focus just before; closing then has to leave the focus in the editor.
    QTest::keyClick(bar->FindEdit(), Qt::Key_Escape);
    EXPECT_FALSE(bar->isVisible());
    EXPECT_TRUE(ed->hasFocus());
    EXPECT_EQ(Line(0), "foo bar"); // nothing typed into the text
}

TEST_F(FindBarTest, OptionsAndNotFound) {
    SetText("Alpha alphabet ALPHA");
    bar->OpenFind();
    bar->FindEdit()->setText("alpha");
    // Each row sets all three options anew, so nothing carries over from the row before. In "Alpha
    // alphabet ALPHA", matching case leaves only the start of "alphabet" (1), while whole words
    // leave out just that one (2).
    struct Case {
        bool MatchCase, WholeWord, Regex;
        const char* Text;
        int Marks;
    };
    for (const Case& c : {Case{false, false, false, "alpha", 3}, Case{true, false, false, "alpha", 1},
                          Case{false, true, false, "alpha", 2}, Case{false, false, true, "al.ha", 3},
                          Case{true, true, true, "A\\w+", 2}, Case{false, false, false, "omega", 0}}) {
        bar->FindEdit()->setText(c.Text);
        bar->MatchCaseBox()->setChecked(c.MatchCase);
        bar->WholeWordBox()->setChecked(c.WholeWord);
        bar->RegexBox()->setChecked(c.Regex);
        EXPECT_EQ(Marks(), c.Marks) << c.Text;
        EXPECT_EQ(bar->FindNext(), c.Marks > 0) << c.Text;
    }
    // Still the notice of the table's last row, the only one without a match.
    EXPECT_EQ(bar->NoticeText(), QString("\"omega\" was not found"));
    bar->RegexBox()->setChecked(true);
    // An unclosed group can't be compiled: the search fails with a notice of its own and the marks
    // go too.
    bar->FindEdit()->setText("(");
    EXPECT_FALSE(bar->FindNext());
    EXPECT_TRUE(bar->NoticeText().startsWith("Invalid regular expression"));
    EXPECT_EQ(Marks(), 0);
}

TEST_F(FindBarTest, MarksCoverEveryMatchOnScreenAndGoWithTheBar) {
    ed->Core().Options.RightMargin = 20;
    std::string text;
    for (int i = 0; i < 200; ++i)
        text += "item " + std::to_string(i) + " = $item;\n";
    // With the margin at 20, the 18 dashes leave two cells on the row: "it" ends the first row and
    // "em-" begins the next.
    text += std::string(18, '-') + "item-wrapped\n"; // the match runs over a row break
    SetText(text);
    bar->OpenFind();
    bar->FindEdit()->setText("item");
    bar->WholeWordBox()->setChecked(true);
    const int visible = ed->VisibleRows();
    EXPECT_GE(Marks(), 2 * (visible - 1)); // two per visible line
    EXPECT_LE(Marks(), 2 * (visible + 2)); // a paint covers the partly visible rows below too
    // Brings the end of the text on screen, as only matches that get painted are counted.
    GotoLine(ed->Core(), 200);
    bar->FindEdit()->setText("item-");
    EXPECT_EQ(Marks(), 2); // one match, a piece on each of its two rows
    // The bar still holds its search text here, so it is closing that clears the marks.
    bar->CloseBar();
    EXPECT_EQ(Marks(), 0);
}

TEST_F(FindBarTest, ReplaceAndReplaceAllUndoInOneStep) {
    SetText("$a = $a + 1;\necho $a;\n$ab = 2;");
    bar->OpenReplace();
    EXPECT_TRUE(bar->ReplaceShown());
    bar->FindEdit()->setText("$a");
    bar->WholeWordBox()->setChecked(true);
    bar->ReplaceEdit()->setText("$count");
    // ReplaceOne works on the selected match, so one has to be found first.
    ASSERT_TRUE(bar->FindNext());
    ASSERT_TRUE(bar->ReplaceOne()); // replaces the selected one and selects the next
    EXPECT_EQ(Line(0), "$count = $a + 1;");
    // "$count = " takes 9 characters, so the next "$a" now starts at column 9 instead of 5.
    EXPECT_EQ(SelAt().Col, 9);
    EXPECT_EQ(bar->ReplaceAllMatches(), 2);
    EXPECT_EQ(Line(0), "$count = $count + 1;");
    EXPECT_EQ(Line(1), "echo $count;");
    EXPECT_EQ(Line(2), "$ab = 2;");
    EXPECT_EQ(bar->NoticeText(), QString("Replaced 2 matches"));
    ed->setFocus();
    QTest::keyClick(ed, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(Line(0), "$count = $a + 1;");
    EXPECT_EQ(Line(1), "echo $a;");
    QTest::keyClick(ed, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(Line(1), "echo $count;");
}

TEST_F(FindBarTest, SelectionBecomesTheTextToFind) {
    SetText("one two three");
    // Start 4 and length 3 select "two", which OpenFind takes over as the search text.
    ed->Core().SelectRange(4, 3);
    bar->OpenFind();
    EXPECT_EQ(bar->FindEdit()->text(), QString("two"));
}

TEST_F(FindBarTest, GotoLineDialogMovesTheCaretWithoutBlocking) {
    ed->Core().Options.RightMargin = 20;
    std::string text;
    for (int i = 0; i < 50; ++i)
        text += (i == 10 ? std::string(60, 'w') : "line " + std::to_string(i)) + "\n";
    SetText(text);
    TGotoLineDialog* dlg = AskGotoLine(window.get(), ed); // returns at once
    ASSERT_NE(dlg, nullptr);
    EXPECT_EQ(dlg->LineBox()->value(), 1);
    EXPECT_EQ(dlg->LineBox()->maximum(), ed->Lines().Count());
    // The box counts from 1, so 12 is line index 11. The 60 characters of index 10 fill three rows
    // at margin 20, two more than a plain line, which puts the caret on row 11 + 2 = 13.
    dlg->LineBox()->setValue(12); // after the wrapped line 11
    dlg->accept();
    EXPECT_EQ(ed->CaretY(), ed->Lines().FirstRow(11));
    EXPECT_EQ(ed->CaretY(), 11 + 2);
    EXPECT_EQ(ed->CaretX(), 0);
    // A second dialog starts from the caret's line, 12, not its row, 13; rejecting it leaves the
    // caret alone.
    TGotoLineDialog* again = AskGotoLine(window.get(), ed);
    EXPECT_EQ(again->LineBox()->value(), 12);
    again->reject();
    EXPECT_EQ(ed->CaretY(), 13);
}

} // namespace
