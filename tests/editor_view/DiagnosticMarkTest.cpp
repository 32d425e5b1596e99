// The editor's mark for a problem the host found: a red gutter mark and a wavy underline on the
// marked line's rows only, the message for points on those rows, and nothing once cleared.

#include "editor/view/AdvEdit.h"

#include "kit/QtApp.h"
#include <QApplication>
#include <QImage>

#include <gtest/gtest.h>

namespace {

class DiagnosticMark : public ::testing::Test {
protected:
    void SetUp() override {
        kit::QtApp();
        ed = std::make_unique<TAdvancedEditor>();
        // White backgrounds and a hidden margin line keep the editor's own colours from being
        // counted as red by RedPixels.
        ed->SetColor(clWhite);
        ed->SetGutterColor(clWhite);
        ed->SetGutterWidth(20);
        ed->SetShowMargin(false);
        ed->SetBorderStyle(TBorderStyle::None);
        // Leaves room for 40 columns and 8 rows, more than the four rows and ten text cells the
        // tests inspect.
        ed->resize(40 * ed->CharWidth() + 60, 8 * ed->LineHeight() + 30);
        ed->show();
        ed->Lines().SetTextStr(TCompactString::FromUtf8("zero\none\ntwo\nthree"));
        QCoreApplication::processEvents();
    }
    QImage Render() {
        QImage img(ed->viewport()->size(), QImage::Format_RGB32);
        // QImage starts with undefined pixels, so the fill keeps anything the viewport leaves
        // unpainted from counting as red.
        img.fill(Qt::white);
        ed->viewport()->render(&img);
        return img;
    }
    // Strongly red pixels of display row `row` between x0 and x1.
    int RedPixels(const QImage& img, int row, int x0, int x1) const {
        int n = 0;
        // A row covers the half-open range from its top to the next row's top: at a line height of
        // 16, row 2 is y 32 to 47. The image bounds keep pixelColor on valid coordinates.
        for (int y = row * ed->LineHeight(); y < (row + 1) * ed->LineHeight() && y < img.height(); ++y)
            for (int x = x0; x < x1 && x < img.width(); ++x) {
                const QColor c = img.pixelColor(x, y);
                // Adds 1 or 0 per pixel. White has high red too, so the green and blue limits are
                // what exclude it.
                n += c.red() > 150 && c.green() < 100 && c.blue() < 100;
            }
        return n;
    }
    std::unique_ptr<TAdvancedEditor> ed;
};

TEST_F(DiagnosticMark, MarksOnlyTheLineAndAnswersHoverOnIt) {
    EXPECT_EQ(ed->DiagnosticLine(), -1);
    // Lines count from 0, so 2 is "two", drawn on display row 2.
    ed->SetDiagnostic(2, "Parse error: here");
    const QImage img = Render();
    const int gutter = ed->GutterWidth();
    const int textEnd = ed->TextLeft() + 10 * ed->CharWidth();
    EXPECT_GT(RedPixels(img, 2, 0, gutter), 0);
    EXPECT_GT(RedPixels(img, 2, ed->TextLeft(), textEnd), 0);
    // Starting at x 0 checks gutter and text together.
    for (int row : {0, 1, 3}) {
        EXPECT_EQ(RedPixels(img, row, 0, textEnd), 0) << row;
    }
    const int x = ed->TextLeft() + ed->CharWidth();
    EXPECT_EQ(ed->DiagnosticAt(QPoint(x, 2 * ed->LineHeight() + 1)), "Parse error: here");
    // x 2 lies inside the 20-pixel gutter, so the message must answer there as well as over the
    // text.
    EXPECT_EQ(ed->DiagnosticAt(QPoint(2, 2 * ed->LineHeight() + 1)), "Parse error: here");
    EXPECT_EQ(ed->DiagnosticAt(QPoint(x, 1 * ed->LineHeight() + 1)), "");

    ed->ClearDiagnostics();
    EXPECT_EQ(ed->DiagnosticLine(), -1);
    EXPECT_EQ(ed->DiagnosticAt(QPoint(x, 2 * ed->LineHeight() + 1)), "");
    // Needs a fresh render, since img still holds the picture taken before clearing.
    EXPECT_EQ(RedPixels(Render(), 2, 0, textEnd), 0);
}

TEST_F(DiagnosticMark, ALineBeyondTheTextMarksTheLastLine) {
    ed->SetDiagnostic(40, "Parse error: unexpected end of file");
    // The last of the four lines has index 3.
    EXPECT_GT(RedPixels(Render(), 3, 0, ed->GutterWidth()), 0);
    EXPECT_EQ(ed->DiagnosticAt(QPoint(2, 3 * ed->LineHeight() + 1)), "Parse error: unexpected end of file");
}

} // namespace
