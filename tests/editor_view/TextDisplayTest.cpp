// The editor widget driven by real key and mouse events: an edit taken back leaves the file's bytes
// as they were, tabs and wide characters are drawn over the cells they take and the mouse and the
// caret follow those cells, and the caret's row is highlighted under the selection and the text.

#include "editor/view/AdvEdit.h"

#include "kit/QtApp.h"
#include <QApplication>
#include <QImage>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

constexpr TColor kBack = 0xFFFFFF;
constexpr TColor kLine = 0xE0FFE0; // the caret's row
constexpr TColor kSel = 0xFF0000;  // blue

QRgb Rgb(TColor c) {
    return qRgb(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
}

class TextDisplayTest : public ::testing::Test {
protected:
    void SetUp() override {
        kit::QtApp();
        ed = std::make_unique<TAdvancedEditor>();
        ed->SetColor(kBack);
        ed->SetFontColor(clBlack);
        ed->SetSelColor(kSel);
        ed->SetSelTextColor(clWhite);
        ed->SetCurrentLineColor(kLine);
        ed->SetShowMargin(false);
        ed->SetGutterWidth(0);
        ed->SetBorderStyle(TBorderStyle::None);
        ed->resize(60 * ed->CharWidth() + 40, 8 * ed->LineHeight() + 30);
        ed->show();
        QApplication::setActiveWindow(ed.get());
        ed->setFocus();
        QCoreApplication::processEvents();
    }
    // The text as a file holds it (tabs stay tabs).
    void Load(const std::string& bytes) {
        ed->Lines().LoadFromBytes(bytes, false);
        QCoreApplication::processEvents();
    }
    // A point a quarter into cell `cell` of a row (absolute cell and row).
    QPoint CellPoint(int cell, int row) {
        return QPoint(ed->TextLeft() + (cell - ed->LeftCol()) * ed->CharWidth() + ed->CharWidth() / 4,
                      (row - ed->TopRow()) * ed->LineHeight() + ed->LineHeight() / 2);
    }
    void Click(int cell, int row) {
        QTest::mouseClick(ed->viewport(), Qt::LeftButton, Qt::NoModifier, CellPoint(cell, row));
    }
    QImage Render() {
        QImage img(ed->viewport()->size(), QImage::Format_RGB32);
        ed->viewport()->render(&img);
        return img;
    }
    // Dark pixels in cells first..last of a row.
    int Ink(const QImage& img, int first, int last, int row) {
        int n = 0;
        const QRect a = ed->CellRect(first, row), b = ed->CellRect(last, row);
        for (int y = a.top(); y <= a.bottom(); ++y)
            for (int x = a.left(); x <= b.right(); ++x)
                n += qGray(img.pixel(x, y)) < 96;
        return n;
    }
    TCellPos Caret() { return ed->Core().Caret(); }

    std::unique_ptr<TAdvancedEditor> ed;
};

TEST_F(TextDisplayTest, TypingPastTheEndAndTakingItBackKeepsTheFilesBytes) {
    const std::string file = "abc\r\ndef\r\n";
    Load(file);
    Click(10, 0);
    ASSERT_EQ(Caret(), (TCellPos{10, 0}));
    QTest::keyClick(ed.get(), Qt::Key_X);
    EXPECT_EQ(ed->Lines().Get(0).ToUtf8(), "abc       x");
    QTest::keyClick(ed.get(), Qt::Key_Backspace);
    EXPECT_EQ(ed->Lines().SaveToBytes(), file);
    // The same with Delete, and with undo.
    QTest::keyClick(ed.get(), Qt::Key_X);
    QTest::keyClick(ed.get(), Qt::Key_Left);
    QTest::keyClick(ed.get(), Qt::Key_Delete);
    EXPECT_EQ(ed->Lines().SaveToBytes(), file);
    QTest::keyClick(ed.get(), Qt::Key_X);
    QTest::keyClick(ed.get(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(ed->Lines().SaveToBytes(), file);
    EXPECT_TRUE(ed->Core().CheckConsistency());
}

TEST_F(TextDisplayTest, TabsReachTheNextTabStopAndTheMouseFollows) {
    ed->Core().Options.TabWidth = 4;
    Load("\tab\r\nxy\tz\r\n");
    ed->clearFocus(); // no caret in the picture
    const QImage img = Render();
    ed->setFocus();
    EXPECT_EQ(Ink(img, 0, 3, 0), 0); // the tab's four cells are blank
    EXPECT_GT(Ink(img, 4, 4, 0), 3); // 'a' after them
    EXPECT_EQ(Ink(img, 2, 3, 1), 0); // "xy" then a tab to cell 4
    EXPECT_GT(Ink(img, 4, 4, 1), 3); // 'z'

    struct ClickCase {
        int cell, row;
        TCellPos caret;
    } const clicks[] = {
        {0, 0, {0, 0}}, {1, 0, {0, 0}}, {2, 0, {1, 0}}, {4, 0, {1, 0}},
        {5, 0, {2, 0}}, {7, 0, {4, 0}}, {3, 1, {3, 1}}, {4, 1, {3, 1}},
    };
    for (const ClickCase& c : clicks) {
        Click(c.cell, c.row);
        EXPECT_EQ(Caret(), c.caret) << "cell " << c.cell << " row " << c.row;
    }
    // The caret is drawn where its column's text is.
    Click(5, 0);
    EXPECT_EQ(ed->CaretRect().left(), ed->CellRect(5, 0).left() - 1);
    // Down keeps the caret's place on the screen: cell 5 of "xy\tz" is after the z.
    QTest::keyClick(ed.get(), Qt::Key_Down);
    EXPECT_EQ(Caret(), (TCellPos{4, 1}));
}

TEST_F(TextDisplayTest, WideCharactersTakeTwoCellsForCaretSelectionAndMouse) {
    Load("中a😀b\r\n");
    const QImage plain = Render();
    EXPECT_GT(Ink(plain, 2, 2, 0), 3); // 'a' after the ideograph's two cells
    EXPECT_GT(Ink(plain, 5, 5, 0), 3); // 'b' after the emoji's two cells
    Click(1, 0);
    EXPECT_EQ(Caret(), (TCellPos{1, 0})); // the right half of the ideograph: after it
    Click(0, 0);
    EXPECT_EQ(Caret(), (TCellPos{0, 0}));
    Click(4, 0);
    EXPECT_EQ(Caret(), (TCellPos{3, 0}));
    QTest::keyClick(ed.get(), Qt::Key_End);
    EXPECT_EQ(ed->CaretRect().left(), ed->CellRect(6, 0).left() - 1);
    // Selecting the ideograph colours both of its cells and nothing after them.
    QTest::keyClick(ed.get(), Qt::Key_Home);
    QTest::keyClick(ed.get(), Qt::Key_Right, Qt::ShiftModifier);
    EXPECT_EQ(ed->Core().GetSelText().ToUtf8(), "中");
    const QImage sel = Render();
    const int top = ed->CellRect(0, 0).top() + 1;
    EXPECT_EQ(sel.pixel(ed->CellRect(0, 0).left() + 1, top), Rgb(kSel));
    EXPECT_EQ(sel.pixel(ed->CellRect(1, 0).right() - 1, top), Rgb(kSel));
    EXPECT_NE(sel.pixel(ed->CellRect(2, 0).left() + 1, top), Rgb(kSel));
}

TEST_F(TextDisplayTest, CaretRowIsHighlightedUnderSelectionAndText) {
    Load("one\r\ntwo\r\nthree\r\n");
    auto background = [&](const QImage& img, int row) {
        return img.pixel(ed->CellRect(20, row).left(), ed->CellRect(20, row).top() + 1);
    };
    QImage img = Render();
    EXPECT_EQ(background(img, 0), Rgb(kLine));
    EXPECT_EQ(background(img, 1), Rgb(kBack));
    // It follows the caret; the text on it is still drawn.
    QTest::keyClick(ed.get(), Qt::Key_Down);
    img = Render();
    EXPECT_EQ(background(img, 0), Rgb(kBack));
    EXPECT_EQ(background(img, 1), Rgb(kLine));
    EXPECT_GT(Ink(img, 0, 2, 1), 3);
    // A selection on it shows over it.
    QTest::keyClick(ed.get(), Qt::Key_Right, Qt::ShiftModifier);
    img = Render();
    EXPECT_EQ(img.pixel(ed->CellRect(0, 1).left() + 1, ed->CellRect(0, 1).top() + 1), Rgb(kSel));
    EXPECT_EQ(background(img, 1), Rgb(kLine));
    // Off: the control colour everywhere; the default colour is a shade of the control colour.
    ed->SetHighlightCurrentLine(false);
    EXPECT_EQ(background(Render(), 1), Rgb(kBack));
    ed->SetHighlightCurrentLine(true);
    ed->SetCurrentLineColor(clDefault);
    const QColor shade = ed->CurrentLineQColor();
    EXPECT_NE(shade.rgb(), Rgb(kBack));
    EXPECT_GT(shade.lightness(), 200); // subtle on a white background
    EXPECT_EQ(background(Render(), 1), shade.rgb());
}

} // namespace
