// What a Text control paints: its parent's picture under it, lines, centring, shadow, design outline.

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <algorithm>
#include <fstream>
#include <string>

#include <QBuffer>
#include <QPainter>

#include "kit/QtApp.h"
#include "shared/controls/KSCtls.h"
#include "shared/controls/KSWnd.h"
#include "shared/controls/kinds/KSCtl_Box.h"
#include "shared/controls/kinds/KSCtl_Text.h"

namespace {

// These colours are compared exactly, so they must stay distinct from each other. The design
// outline is also counted in kInk, so the outline test uses an empty text.
const QColor kBack(0x20, 0x60, 0xA0);
const QColor kInk(0, 0, 0);
const QColor kSilver(0xC0, 0xC0, 0xC0);

// Bounding box and count of matching pixels. It starts inverted (minimum 1 << 30, maximum -1), so
// the first Add sets all four edges. With a count of 0 the edges mean nothing, so check the count
// first.
struct Box {
    int minX = 1 << 30, minY = 1 << 30, maxX = -1, maxY = -1;
    int count = 0;
    void Add(int x, int y) {
        minX = std::min(minX, x);
        minY = std::min(minY, y);
        maxX = std::max(maxX, x);
        maxY = std::max(maxY, y);
        ++count;
    }
};

// Scans the area row by row and returns positions in image coordinates, not relative to the area.
// A null rect, the default, means the whole image. QRect's right() and bottom() are the last
// pixels inside, hence <=.
Box PixelsOf(const QImage& img, const QColor& colour, QRect area = {}) {
    if (area.isNull())
        area = img.rect();
    Box b;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (img.pixelColor(x, y) == colour)
                b.Add(x, y);
    return b;
}

class TextPaintTest : public ::testing::Test {
protected:
    // Qt needs the application object before any widget exists, and the window is a member of the
    // fixture, so the application must be made before the first fixture is constructed.
    static void SetUpTestSuite() { kit::QtApp(); }

    void SetUp() override {
        window.resize(300, 200);
        QPalette pal = window.palette();
        pal.setColor(QPalette::Window, kBack);
        window.setPalette(pal);
        // Without this Qt would not fill the window from its palette, and kBack would not be there
        // to show through.
        window.setAutoFillBackground(true);
    }

    // A Text on the window with crisp (not antialiased) glyphs, so colours can be compared exactly.
    TKSCtl_Text* MakeText(std::vector<std::pair<std::string, std::string>> attrs, QWidget* parent = nullptr) {
        TXMLNode e("CONTROL");
        e.AddAttribute("type", "Text");
        e.AddAttribute("fontColor", "Black");
        e.AddAttribute("fontSize", "28");
        e.AddAttribute("fontStyle", "b");
        for (const auto& [n, v] : attrs)
            e.AddAttribute(n, v);
        // The cast is unchecked: it relies on the type "Text" given above.
        auto* text = static_cast<TKSCtl_Text*>(factory.CreateControl(e, parent ? parent : &window));
        QFont f = text->font();
        // Smoothed glyph edges would blend ink with background, and the exact comparison in
        // PixelsOf would miss those pixels.
        f.setStyleStrategy(QFont::NoAntialias);
        text->setFont(f);
        text->show();
        return text;
    }

    // Declared before the window, so it is destroyed after it: the controls parented to the window
    // go while the factory still lives.
    TKSControls factory;
    TKSWindow window;
};

TEST_F(TextPaintTest, ShowsTheParentUnderItAndDrawsCentredTextWithItsShadow) {
    TKSCtl_Text* text = MakeText({{"x", "20"},
                                  {"y", "30"},
                                  {"w", "200"},
                                  {"h", "60"},
                                  {"text", "H"},
                                  {"textHAlign", "CENTER"},
                                  {"textShadow", "2"}});
    const QImage img = text->grab().toImage();
    ASSERT_EQ(img.size(), QSize(200, 60));
    EXPECT_EQ(img.pixelColor(1, 1), kBack) << "the parent's background shows through";
    EXPECT_EQ(img.pixelColor(198, 58), kBack);

    const Box ink = PixelsOf(img, kInk);
    const Box shadow = PixelsOf(img, kSilver);
    // The edges compared below are only meaningful once both colours were found.
    ASSERT_GT(ink.count, 20);
    ASSERT_GT(shadow.count, 0);
    // The silver copy lies two pixels right and down, behind the text.
    EXPECT_EQ(shadow.maxX, ink.maxX + 2);
    // Right and bottom edges are compared because ink drawn over the shadow can hide its left and
    // upper parts.
    EXPECT_EQ(shadow.maxY, ink.maxY + 2);
    // Centred on the control's width.
    EXPECT_NEAR((ink.minX + ink.maxX) / 2.0, 100.0, 3.0);
    // No outline outside design mode.
    EXPECT_EQ(PixelsOf(img, kInk, QRect(0, 0, 200, 1)).count, 0);
}

// The address space of this process is held to its present size plus `extra` while this lives.
struct TAddressSpaceLimit {
    rlimit saved{};
    explicit TAddressSpaceLimit(rlim_t extra) {
        getrlimit(RLIMIT_AS, &saved);
        rlim_t now = 0;
        std::ifstream status("/proc/self/status");
        for (std::string line; std::getline(status, line);)
            if (line.rfind("VmSize:", 0) == 0)
                now = std::stoull(line.substr(7)) * 1024;
        rlimit limited = saved;
        // Only the soft limit changes, and it may not exceed the hard one. Leaving the hard limit
        // alone lets the destructor raise the soft limit again without privileges.
        limited.rlim_cur = std::min(now + extra, saved.rlim_max);
        setrlimit(RLIMIT_AS, &limited);
    }
    ~TAddressSpaceLimit() { setrlimit(RLIMIT_AS, &saved); }
};

// A Text of 30,000 x 30,000 pixels paints what is exposed of it: the parent's picture under that part
// only, not an image of the whole control (3.6 GB), so it paints within a modest address space.
TEST_F(TextPaintTest, HugeTextPaintsOnlyTheExposedPart) {
    QImage picture(100, 80, QImage::Format_RGB32);
    picture.fill(Qt::magenta);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "BMP");
    factory.ResourceReader = [&](const std::string&) { return bytes.toStdString(); };
    TXMLNode boxElement("CONTROL");
    boxElement.AddAttribute("type", "Box");
    boxElement.AddAttribute("bgImage", "pic.bmp");
    boxElement.AddAttribute("w", "250");
    boxElement.AddAttribute("h", "150");
    QWidget* box = factory.CreateControl(boxElement, &window);
    box->show();
    TKSCtl_Text* text = MakeText({{"w", "30000"}, {"h", "30000"}, {"text", ""}}, box);
    QImage part;
    {
        // 512 << 20 is 536870912 bytes, far below the 3.6 GB of a full image. The inner scope ends
        // the limit before the checks run.
        const TAddressSpaceLimit limit(rlim_t{512} << 20);
        // The part spans x 20 to 79 and y 10 to 49, inside the 100 x 80 picture, so magenta is
        // expected throughout.
        part = text->grab(QRect(20, 10, 60, 40)).toImage();
    }
    ASSERT_EQ(part.size(), QSize(60, 40));
    EXPECT_EQ(part.pixelColor(5, 5), QColor(Qt::magenta)) << "the box's picture shows through";
    EXPECT_EQ(part.pixelColor(55, 35), QColor(Qt::magenta));
}

TEST_F(TextPaintTest, LeftAlignedWithoutShadowAndLinesSplitAtCrLf) {
    // The same letter on both lines lets their left edges and vertical offset be compared
    // directly.
    TKSCtl_Text* text = MakeText(
        {{"w", "200"}, {"h", "150"}, {"text", "H\r\nH"}, {"textHAlign", "left"}, {"textShadow", "0"}});
    const QImage img = text->grab().toImage();
    const int lineHeight = QFontMetrics(text->font()).height();
    const Box first = PixelsOf(img, kInk, QRect(0, 0, 200, lineHeight));
    const Box second = PixelsOf(img, kInk, QRect(0, lineHeight, 200, lineHeight));
    ASSERT_GT(first.count, 0);
    ASSERT_GT(second.count, 0);
    // A glyph may have a small left bearing, so the ink need not start at 0.
    EXPECT_LT(first.minX, 10);
    EXPECT_EQ(second.minX, first.minX);
    EXPECT_EQ(second.minY, first.minY + lineHeight);
    EXPECT_EQ(PixelsOf(img, kSilver).count, 0);
}

TEST_F(TextPaintTest, TextFileReplacesTheTextAndIsReadAtEveryPaint) {
    std::string file = "H";
    int reads = 0;
    // Only "files/note.txt" has content, while the attribute says "note.txt", so ink appears only
    // if the control adds the folder. `file` is captured by reference, so clearing it changes what
    // the next paint reads.
    factory.ResourceReader = [&](const std::string& name) {
        ++reads;
        return name == "files/note.txt" ? file : std::string();
    };
    TKSCtl_Text* text = MakeText({{"w", "100"}, {"h", "50"}, {"text", "H"}, {"textFile", "note.txt"}});
    EXPECT_GT(PixelsOf(text->grab().toImage(), kInk).count, 0);
    EXPECT_GE(reads, 1);
    file.clear();
    EXPECT_EQ(PixelsOf(text->grab().toImage(), kInk).count, 0) << "read afresh at the next paint";
    // `text` is still "H", so falling back to it would leave ink.
    QueryKSControl(text)->SetAttribute("textFile", "missing.txt");
    EXPECT_EQ(PixelsOf(text->grab().toImage(), kInk).count, 0) << "a missing file shows nothing, not `text`";
    // An empty name turns the file off and `text` is drawn again.
    QueryKSControl(text)->SetAttribute("textFile", "");
    EXPECT_GT(PixelsOf(text->grab().toImage(), kInk).count, 0);
}

TEST_F(TextPaintTest, ShowsTheBoxBitmapUnderIt) {
    QImage picture(100, 80, QImage::Format_RGB32);
    picture.fill(Qt::white);
    // The temporary painter ends with this statement, so painting is finished before the picture
    // is saved. Magenta covers x 40 to 59 and y 30 to 49.
    QPainter(&picture).fillRect(40, 30, 20, 20, Qt::magenta);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "BMP");
    factory.ResourceReader = [&](const std::string& name) {
        return name == "images/pic.bmp" ? bytes.toStdString() : std::string();
    };
    TXMLNode boxElement("CONTROL");
    boxElement.AddAttribute("type", "Box");
    boxElement.AddAttribute("bgImage", "pic.bmp");
    boxElement.AddAttribute("w", "120");
    boxElement.AddAttribute("h", "90");
    QWidget* box = factory.CreateControl(boxElement, &window);
    box->show();
    // Separates a picture that failed to load from one that was not painted under the text.
    ASSERT_FALSE(static_cast<TKSCtl_Box*>(box)->Bitmap().isNull());

    TKSCtl_Text* text = MakeText({{"x", "30"}, {"y", "20"}, {"w", "40"}, {"h", "40"}, {"text", ""}}, box);
    const QImage img = text->grab().toImage();
    EXPECT_EQ(img.pixelColor(15, 15), QColor(Qt::magenta)); // picture pixel 45,35
    EXPECT_EQ(img.pixelColor(5, 5), QColor(Qt::white));     // picture pixel 35,25
}

TEST_F(TextPaintTest, DesignModeDrawsADashedOutline) {
    TKSCtl_Text* text = MakeText({{"w", "120"}, {"h", "40"}, {"text", ""}});
    EXPECT_EQ(PixelsOf(text->grab().toImage(), kInk).count, 0);
    // Set on the window but checked on the text, so the mode must reach child controls.
    ks::SetDesignMode(&window, true);
    EXPECT_TRUE(ks::IsDesignMode(text));
    const QImage img = text->grab().toImage();
    // Each strip is one pixel thick. A solid top line would count 120, so between 20 and 110 means
    // dashes.
    const int top = PixelsOf(img, kInk, QRect(0, 0, 120, 1)).count;
    const int bottom = PixelsOf(img, kInk, QRect(0, 39, 120, 1)).count;
    const int left = PixelsOf(img, kInk, QRect(0, 0, 1, 40)).count;
    EXPECT_GT(top, 20);
    EXPECT_LT(top, 110) << "dashed, not solid";
    EXPECT_GT(bottom, 20);
    EXPECT_GT(left, 5);
    // Inset by two pixels on every side, so ink here would mean the outline strays inward.
    EXPECT_EQ(PixelsOf(img, kInk, QRect(2, 2, 116, 36)).count, 0);
}

} // namespace
