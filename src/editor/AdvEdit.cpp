/*
 * Shows and edits text in a Qt scroll area: key, mouse, wheel and posted events become command
 * numbers or caret and selection calls on core_, which holds the text and its attributes. Painting
 * runs the other way, row by row, from core_ through an off-screen row bitmap to the viewport,
 * then the gutter, then the caret. Cell size, gutter width and scroll position tie pixels to text
 * cells. Painting and text invalidation do nothing while core_.UpdateLock() is above 0. Most input
 * handlers run their work through RunGuarded, so an editor error ends in ReportError.
 */
#include "AdvEdit.h"

#include "AEFuncs.h"

#include <QApplication>
#include <QClipboard>
#include <QFontMetrics>
#include <QGlyphRun>
#include <QKeyEvent>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <exception>

namespace {

// The end-of-line marker appended to a line when its attributes are computed.
constexpr char kEndMarker = '\xAC';

// Carries a command number through Qt's event queue; event() recognises it by its type and casts
// it back to this class.
class TEditorCommandEvent : public QEvent {
public:
    explicit TEditorCommandEvent(int command)
        : QEvent(static_cast<QEvent::Type>(kEditorCommandEvent)), Command(command) {}
    int Command;
};

// ReportError uses this to write to stderr, because a modal message box would wait for a click
// nobody makes.
bool Unattended() {
    return qEnvironmentVariable("SCRIVEL_UNATTENDED") == "1";
}

} // namespace

TAdvancedEditor::TAdvancedEditor(QWidget* parent) : QAbstractScrollArea(parent) {
    // Qt does not clear the viewport before a paint event, so DrawRow and DrawGutter must lay down
    // their own background, also for rows past the end of the text.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    viewport()->setAttribute(Qt::WA_NoSystemBackground);
    viewport()->setAutoFillBackground(false);
    viewport()->setCursor(Qt::IBeamCursor);
    // Without tracking, moves would arrive only with a button held, and MouseMove could not switch
    // the cursor between gutter and text.
    viewport()->setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_InputMethodEnabled, false);
    setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);

    QFont f("Courier New", 10);
    f.setStyleHint(QFont::TypeWriter);
    f.setFixedPitch(true);
    setFont(f);

    keyboard_.LoadDefaultKeys();

    // The platform's cursor flash time; 0 or less means a steady caret.
    const int flash = QApplication::cursorFlashTime();
    blinkEnabled_ = flash > 0;
    // The flash time covers a full on-and-off cycle while a tick switches the caret once, so 1000
    // ms gives a 500 ms interval. With blinking off ShowCaret never starts the timer.
    blinkTimer_.setInterval(blinkEnabled_ ? std::max(1, flash / 2) : 500);
    connect(&blinkTimer_, &QTimer::timeout, this, [this] { BlinkTick(); });
    autoScrollTimer_.setInterval(100);
    connect(&autoScrollTimer_, &QTimer::timeout, this, [this] { RunGuarded([this] { AutoScrollTick(); }); });

    // Both bars share this handler; the bar passed along tells OnBarScroll which axis moved.
    auto onScroll = [this](TAdvEditScrollBar& bar, int code, std::int32_t& pos) {
        OnBarScroll(bar, code, pos);
    };
    horzBar_.OnScroll = onScroll;
    vertBar_.OnScroll = onScroll;
    horzBar_.SetWindow(horizontalScrollBar());
    vertBar_.SetWindow(verticalScrollBar());

    resize(250, 150);
    core_.SetView(this);
    UpdateDefaultAttr();
    // Passing true forces MeasureFont, which sets the cell size the layout divides by and creates
    // the bitmap the rows are drawn into.
    RecalcMetrics(true, false);
    fullRepaint_ = true;
}

TAdvancedEditor::~TAdvancedEditor() {
    blinkTimer_.stop();
    autoScrollTimer_.stop();
    // The bars' platform windows die with the scroll area; detach them first.
    horzBar_.SetWindow(nullptr);
    vertBar_.SetWindow(nullptr);
}

// ---- Settings -------------------------------------------------------------------------------------

void TAdvancedEditor::SetColor(TColor c) {
    color_ = c;
    // DefaultAttr contains the control colour, so it is rebuilt before the lines are marked for
    // highlighting again.
    UpdateDefaultAttr();
    core_.MarkAllForHighlight(); // every character's default background is the control colour
    InvalidateAll();
}

void TAdvancedEditor::SetFontColor(TColor c) {
    fontColor_ = c;
    UpdateDefaultAttr();
    core_.MarkAllForHighlight();
    InvalidateAll();
}

void TAdvancedEditor::SetSelColor(TColor c) {
    // Selection colours are put over the stored attributes while a row is drawn, so a repaint is
    // enough and no line needs highlighting again.
    selColor_ = c;
    InvalidateAll();
}

void TAdvancedEditor::SetSelTextColor(TColor c) {
    selTextColor_ = c;
    InvalidateAll();
}

void TAdvancedEditor::SetGutterWidth(int w) {
    // The gutter takes its width from the text area, so the number of visible columns has to be
    // recalculated. A negative width becomes 0, which DrawGutter treats as no gutter.
    gutterWidth_ = std::max(0, w);
    RecalcMetrics(false, true);
    InvalidateAll();
}

void TAdvancedEditor::SetGutterColor(TColor c) {
    gutterColor_ = c;
    RepaintGutter();
}

void TAdvancedEditor::SetShowMargin(bool on) {
    showMargin_ = on;
    InvalidateAll();
}

void TAdvancedEditor::SetMarginColor(TColor c) {
    marginColor_ = c;
    InvalidateAll();
}

void TAdvancedEditor::SetBorderStyle(TBorderStyle s) {
    borderStyle_ = s;
    setFrameStyle(s == TBorderStyle::Single ? (QFrame::StyledPanel | QFrame::Sunken) : QFrame::NoFrame);
}

void TAdvancedEditor::SetMeasureStyled(bool on) {
    measureStyled_ = on;
    // The cell size may differ between the plain and the bold italic font, so a full measurement
    // is forced.
    RecalcMetrics(true, true);
    InvalidateAll();
}

// Must run whenever the widget's font, the font colour or the control colour changes: DrawRow
// falls back to DefaultAttr for characters that have no attribute of their own.
void TAdvancedEditor::UpdateDefaultAttr() {
    const QFont& f = font();
    std::uint8_t style = 0;
    if (f.bold())
        style |= fsBold;
    if (f.italic())
        style |= fsItalic;
    if (f.underline())
        style |= fsUnderline;
    if (f.strikeOut())
        style |= fsStrikeOut;
    core_.DefaultAttr = TCharAttr{fontColor_, color_, style, 0};
}

// A top byte of 0xFF marks a system colour whose low bytes are an index into the widget's palette.
// Any other value holds red in the lowest byte: 0x00FF8000 gives red 0, green 128 and blue 255.
QColor TAdvancedEditor::ToQColor(TColor c) const {
    if ((c >> 24) == 0xFF) {
        const QPalette& pal = palette();
        switch (c & 0xFFFFFF) {
        case 5: // window background
            return pal.color(QPalette::Base);
        case 8: // window text
            return pal.color(QPalette::Text);
        case 13:
            return pal.color(QPalette::Highlight);
        case 14:
            return pal.color(QPalette::HighlightedText);
        case 15: // button face
            return pal.color(QPalette::Button);
        case 16: // button shadow
            return pal.color(QPalette::Dark);
        case 18:
            return pal.color(QPalette::ButtonText);
        case 20:
            return pal.color(QPalette::Light);
        case 17: // gray text
            return pal.color(QPalette::Disabled, QPalette::Text);
        default:
            return pal.color(QPalette::Window);
        }
    }
    return QColor(static_cast<int>(c & 0xFF), static_cast<int>((c >> 8) & 0xFF),
                  static_cast<int>((c >> 16) & 0xFF));
}

// ---- Metrics --------------------------------------------------------------------------------------

int TAdvancedEditor::TextWidth() const {
    // A gutter wider than the viewport gives width 0 instead of a negative one.
    return std::max(0, viewport()->width() - TextLeft());
}
int TAdvancedEditor::TextHeight() const {
    return viewport()->height();
}

void TAdvancedEditor::MeasureFont() {
    QFont measured = font();
    // Measuring in bold italic takes the cell size from the styled font, so that wider styled
    // glyphs have room in the fixed cells.
    if (measureStyled_) {
        measured.setBold(true);
        measured.setItalic(true);
    }
    const QFontMetrics fm(measured);
    // Width and height are kept at 1 or more because they serve as divisors in the layout and
    // painting code.
    charWidth_ = std::max(1, fm.horizontalAdvance(QLatin1Char('W')));
    lineHeight_ = std::max(1, fm.height());
    ascent_ = fm.ascent();
    // The cached raw fonts were made from the previous font, so they are dropped here and
    // RawFontFor builds them again when needed.
    rawFontReady_.fill(false);
    const qreal dpr = devicePixelRatioF();
    const int w = std::max(1, viewport()->width());
    // One row high and as wide as the viewport, in device pixels: a width of 800 at ratio 1.5
    // needs 1200. Setting the ratio afterwards lets DrawRow paint in logical coordinates.
    rowBitmap_ =
        QPixmap(static_cast<int>(std::ceil(w * dpr)), static_cast<int>(std::ceil(lineHeight_ * dpr)));
    rowBitmap_.setDevicePixelRatio(dpr);
}

void TAdvancedEditor::RecalcMetrics(bool fontChanged, bool repaintGutter) {
    const int w = std::max(1, viewport()->width());
    // Besides a font change, a missing or too narrow bitmap also forces a new measurement. The
    // pixmap's width is in device pixels, hence the scaled comparison.
    if (fontChanged || rowBitmap_.isNull() || rowBitmap_.width() < w * devicePixelRatioF())
        MeasureFont();
    // These count whole cells, so a partly visible last column or row is not included; the drawing
    // code adds extra cells to cover it.
    const int cols = TextWidth() / charWidth_;
    const int rows = TextHeight() / lineHeight_;
    core_.SetVisibleArea(cols, rows);
    SetScrollRange(vertBar_, core_.Lines().TotalRows(), rows);
    SetScrollRange(horzBar_, RightMargin(), cols);
    if (repaintGutter)
        RepaintGutter();
}

// A bar whose total fits into the visible part shows disabled with range 0..0.
void TAdvancedEditor::SetScrollRange(TAdvEditScrollBar& bar, int total, int visible) {
    const int t = std::max(1, total);
    // A page step is one less than the visible part, so one row or column stays in view as
    // context. The value is clamped before the cast because it has to fit into 16 bits.
    bar.SetLargeChange(static_cast<std::int16_t>(std::clamp(visible - 1, -32768, 32767)));
    // A total of 100 with 30 visible gives the range 0..99, a total of 20 gives 0..0.
    bar.SetParams(0, t > visible ? t - 1 : 0, std::max(0, visible), -1);
}

// Column and row are relative to the visible area here, whereas RowRect takes a row number of the
// whole text and subtracts TopRow() itself.
QRect TAdvancedEditor::CellRect(int col, int row) const {
    return QRect(TextLeft() + col * charWidth_ + 1, TextTop() + row * lineHeight_, charWidth_, lineHeight_);
}

QRect TAdvancedEditor::RowRect(int row) const {
    return QRect(TextLeft(), TextTop() + (row - TopRow()) * lineHeight_,
                 std::max(0, viewport()->width() - TextLeft()), lineHeight_);
}

QRect TAdvancedEditor::CaretRect() const {
    const QRect cell = CellRect(CaretX() - LeftCol(), CaretY() - TopRow());
    // A thin bar stands for insert mode and a block one cell wide for overwrite mode; starting one
    // pixel left of the cell puts the bar on the boundary between two characters.
    const int w = core_.InsertMode() ? 2 : std::max(2, charWidth_);
    return QRect(cell.left() - 1, cell.top() + 1, w, std::max(1, lineHeight_ - 2));
}

TCellPos TAdvancedEditor::PointToCell(int x, int y) const {
    // Columns round to the nearest cell boundary (halves to even), rows truncate.
    int col = static_cast<int>(std::nearbyint(static_cast<double>(x - TextLeft()) / charWidth_));
    int row = (y - TextTop()) / lineHeight_;
    // With 8-pixel cells an offset of 13 is 1.6 cells and goes to column 2, the nearer boundary,
    // so a click on the right half of a character puts the caret behind it.
    col = std::max(0, col) + LeftCol();
    row = std::max(0, row) + TopRow();
    col = std::min(col, LastVisibleCol());
    // An empty text yields row -1; MouseDown and MouseMove test for that before they use the row.
    row = std::min(row, core_.Lines().TotalRows() - 1);
    return {col, row};
}

// ---- Painting -------------------------------------------------------------------------------------

void TAdvancedEditor::InvalidateRows(int first, int last) {
    // A request made under the lock is dropped, not remembered, so changes made meanwhile need a
    // new invalidation once the lock is gone.
    if (core_.UpdateLock() > 0)
        return;
    if (last < first)
        std::swap(first, last);
    // Clips the range to the view plus a row of slack at each end. With top row 100, the rows 0 to
    // 50 become 99 to 50, and the test below discards them.
    first = std::max(first, TopRow() - 1);
    last = std::min(last, TopRow() + VisibleRows() + 1);
    if (last < first)
        return;
    const QRect r = RowRect(first).united(RowRect(last));
    viewport()->update(QRect(TextLeft(), r.top(), viewport()->width() - TextLeft(), r.height()));
}

void TAdvancedEditor::InvalidateAll() {
    if (core_.UpdateLock() > 0)
        return;
    // Makes the next paintEvent draw the whole text area even if Qt passes a smaller rectangle.
    fullRepaint_ = true;
    viewport()->update();
}

// Queues columns from..to of a row, both inclusive. Two negative values mean the whole row, a
// negative to alone means up to the right edge.
void TAdvancedEditor::PaintRow(int row, int from, int to) {
    if (core_.UpdateLock() > 0 || row < TopRow() || row > TopRow() + VisibleRows())
        return;
    const int y = TextTop() + (row - TopRow()) * lineHeight_;
    if (from < 0 && to < 0) {
        viewport()->update(QRect(TextLeft(), y, viewport()->width() - TextLeft(), lineHeight_));
        return;
    }
    from = std::max(from, LeftCol());
    if (to < 0 || to > LeftCol() + VisibleCols() + 1)
        to = LeftCol() + VisibleCols() + 1;
    const int x1 = CellRect(from - LeftCol(), 0).left();
    // The left edge of the cell after to is the right edge of the range, because to itself is
    // included.
    const int x2 = CellRect(to - LeftCol() + 1, 0).left();
    viewport()->update(QRect(x1, y, std::max(0, x2 - x1), lineHeight_));
}

void TAdvancedEditor::paintEvent(QPaintEvent* e) {
    if (core_.UpdateLock() > 0)
        return;
    QPainter p(viewport());
    // Moves the dirty rectangle from viewport to text coordinates, so that dividing by the cell
    // size gives columns and rows counted from the top-left visible cell.
    QRect r = e->rect().translated(-gutterWidth_, 0);
    if (fullRepaint_)
        r = QRect(0, 0, TextWidth(), TextHeight());
    const int firstCol = std::max(0, r.left()) / charWidth_;
    const int lastCol = std::max(0, r.left() + r.width()) / charWidth_ + 1;
    const int firstRow = std::max(0, r.top()) / lineHeight_;
    // One row more than the rectangle needs is harmless, since DrawRow rejects rows outside the
    // view; it covers rows that are only partly touched.
    const int lastRow = std::max(0, r.top() + r.height()) / lineHeight_ + 1;
    try {
        for (int rr = firstRow; rr <= lastRow; ++rr)
            DrawRow(p, TopRow() + rr, LeftCol() + firstCol - 1, LeftCol() + lastCol);
    } catch (const std::exception& ex) {
        // A failing highlighter must not take the application down from inside a paint event; the
        // rows drawn so far stay, the error is logged.
        std::fprintf(stderr, "editor paint: %s\n", ex.what());
    }
    DrawGutter(p);
    // The caret inverts the pixels already there, so it must come after the rows and the gutter.
    DrawCaret(p);
    fullRepaint_ = false;
}

const QRawFont& TAdvancedEditor::RawFontFor(std::uint8_t style) {
    // Four cache slots, with bit 0 for bold and bit 1 for italic, so bold italic uses slot 3.
    // Underline and strike-out are left out because DrawRun draws them as bars itself.
    const int i = ((style & fsBold) ? 1 : 0) | ((style & fsItalic) ? 2 : 0);
    if (!rawFontReady_[static_cast<std::size_t>(i)]) {
        QFont f = font();
        f.setBold(i & 1);
        f.setItalic(i & 2);
        f.setUnderline(false);
        f.setStrikeOut(false);
        rawFonts_[static_cast<std::size_t>(i)] = QRawFont::fromFont(f);
        rawFontReady_[static_cast<std::size_t>(i)] = true;
    }
    return rawFonts_[static_cast<std::size_t>(i)];
}

QString TAdvancedEditor::RowString(std::string_view bytes) {
    // Latin-1 turns each byte into exactly one QChar, which keeps string indexes equal to columns;
    // a multi-byte decoding would shift the cells.
    return QString::fromLatin1(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

// Draws the characters of one run, each in its own cell whatever the glyph's own advance.
void TAdvancedEditor::DrawRun(QPainter& rp, const QString& text, int firstScreenCol, const TCharAttr& a) {
    // The run is drawn into the row bitmap, which uses the viewport's x coordinates but has its
    // row at y = 0, so only the left edge of the cell matters.
    const int x = CellRect(firstScreenCol, 0).left();
    const int n = static_cast<int>(text.size());
    const QColor bk = ToQColor(a.BkColor);
    // DrawRow has already filled the row with the control colour, so a background equal to it
    // needs no second fill.
    if (a.BkColor != color_)
        rp.fillRect(QRect(x, 0, n * charWidth_, lineHeight_), bk);
    const QColor fg = ToQColor(a.Color);
    const QRawFont& raw = RawFontFor(a.Style);
    if (raw.isValid()) {
        QList<quint32> glyphs = raw.glyphIndexesForString(text);
        QList<QPointF> positions;
        positions.reserve(glyphs.size());
        for (qsizetype i = 0; i < glyphs.size(); ++i)
            positions.append(QPointF(x + i * charWidth_, ascent_));
        QGlyphRun run;
        run.setRawFont(raw);
        run.setGlyphIndexes(glyphs);
        run.setPositions(positions);
        rp.setPen(fg);
        rp.drawGlyphRun(QPointF(0, 0), run);
    } else {
        // Without a usable raw font the characters are drawn one at a time, which keeps each in
        // its cell at the price of more draw calls.
        QFont f = font();
        f.setBold(a.Style & fsBold);
        f.setItalic(a.Style & fsItalic);
        rp.setFont(f);
        rp.setPen(fg);
        for (int i = 0; i < n; ++i)
            rp.drawText(QPointF(x + i * charWidth_, ascent_), QString(text[i]));
    }
    if (a.Style & (fsUnderline | fsStrikeOut)) {
        const QFontMetrics fm(font());
        // Bars are at least one pixel thick and span the full width of the run's cells, so
        // neighbouring runs with the same style join without gaps.
        const int lw = std::max(1, fm.lineWidth());
        if (a.Style & fsUnderline)
            rp.fillRect(QRect(x, ascent_ + fm.underlinePos(), n * charWidth_, lw), fg);
        if (a.Style & fsStrikeOut)
            rp.fillRect(QRect(x, ascent_ - fm.strikeOutPos(), n * charWidth_, lw), fg);
    }
}

// Builds one row in rowBitmap_ and copies it to the viewport in one step, so half-drawn states are
// never visible. The bitmap is filled in layers: control colour, selected line end, text runs,
// margin line. The order matters because later layers cover earlier ones.
void TAdvancedEditor::DrawRow(QPainter& p, int row, int from, int to) {
    if (core_.UpdateLock() > 0 || row < TopRow() || row > TopRow() + VisibleRows())
        return;
    from = std::max(from, LeftCol());
    if (to < 0 || to > LeftCol() + VisibleCols() + 1)
        to = LeftCol() + VisibleCols() + 1;
    const int limit = std::min(to, core_.MaxLineLength() - 1);
    TAdvLines& lines = core_.Lines();
    // A row past the end of the text is still painted, as plain background, since Qt does not
    // clear the viewport.
    const bool exists = row >= 0 && row < lines.TotalRows();

    // The row's line, where the row starts in it, and its length; the line text is read in place.
    struct {
        int Line = -1;
        int Offset = 0;
    } info;
    const std::string* lineText = nullptr;
    int rowLen = 0;
    bool lineEndSelected = false;
    if (exists) {
        const TRowLine rl = lines.RowToLine(row);
        const TParagraph& para = lines.Paragraph(rl.Line);
        info.Line = rl.Line;
        info.Offset = para.RowStart(rl.Piece);
        rowLen = para.RowLength(rl.Piece);
        // This points into the line store, so the line must not be replaced while the row is being
        // drawn.
        lineText = &lines.LineRef(rl.Line);
        // Attributes are computed for the line plus its end marker; the marker's selection flag
        // tells whether the line end is selected.
        lineBuf_.assign(*lineText);
        lineBuf_ += kEndMarker;
        core_.PrepareLineAttrs(info.Line, row, info.Offset, rowLen + 1, from, limit, lineBuf_);
        const TSelAttrs& marks = core_.SelMarks();
        // The position just behind the row's last character: for an unwrapped line of 10
        // characters it is index 10, the end marker.
        const std::size_t endPos = static_cast<std::size_t>(info.Offset + rowLen);
        lineEndSelected = endPos < marks.size() && marks[endPos] != 0;
    }

    QPainter rp(&rowBitmap_);
    const int bmpWidth = static_cast<int>(rowBitmap_.width() / rowBitmap_.devicePixelRatio());
    rp.fillRect(QRect(TextLeft(), 0, std::max(0, bmpWidth - TextLeft()), lineHeight_), ToQColor(color_));
    if (lineEndSelected) {
        // The empty part of the row right of its text shows the selected line end. The cells of
        // the row's characters keep the control colour unless they are selected themselves.
        const int x = std::max(TextLeft(), CellRect(rowLen - LeftCol(), 0).left());
        rp.fillRect(QRect(x, 0, std::max(0, bmpWidth - x), lineHeight_), ToQColor(selColor_));
    }

    if (exists) {
        // Prepares the attributes again for the real text without the marker. The marks are read
        // anew after this call; the line-end flag had to be taken from the first pass.
        core_.PrepareLineAttrs(info.Line, row, info.Offset, rowLen, from, limit, *lineText);
        const TSelAttrs& marks = core_.SelMarks();
        const TLineAttrs& attrs = lines.Paragraph(info.Line).Attrs;
        const std::string_view rowText = lines.RowView(row);
        const int last = std::min(limit, rowLen - 1);
        // Gives the final look of one column. Selection replaces both colours but keeps the style,
        // so selected bold text stays bold.
        auto attrAt = [&](int c) {
            const std::size_t i = static_cast<std::size_t>(info.Offset + c);
            TCharAttr a = i < attrs.size() ? attrs[i] : core_.DefaultAttr;
            if (i < marks.size() && marks[i]) {
                a.Color = selTextColor_;
                a.BkColor = selColor_;
            }
            return a;
        };
        int c = from;
        while (c <= last) {
            const TCharAttr a = attrAt(c);
            int end = c + 1;
            // Neighbours with equal attributes form one run: in a five-character row whose first
            // three are bold, DrawRun is called for three characters and then for two.
            while (end <= last && attrAt(end) == a)
                ++end;
            DrawRun(rp,
                    RowString(rowText.substr(static_cast<std::size_t>(c), static_cast<std::size_t>(end - c))),
                    c - LeftCol(), a);
            c = end;
        }
    }

    const int margin = RightMargin();
    // The line is skipped when the margin is scrolled out at either side, since it would otherwise
    // land on the gutter or beyond the copied part.
    if (showMargin_ && LeftCol() < margin && margin < LastVisibleCol() + 3) {
        const int x = CellRect(margin - LeftCol(), 0).left();
        rp.fillRect(QRect(x, 0, 1, lineHeight_), ToQColor(marginColor_));
    }
    // The painter must let go of the bitmap before the bitmap serves as the source of the copy
    // below.
    rp.end();

    const int y = TextTop() + (row - TopRow()) * lineHeight_;
    // Two cells more than the whole visible columns, so the partly visible column at the right
    // edge is covered.
    const int w = (VisibleCols() + 2) * charWidth_;
    p.drawPixmap(QRectF(TextLeft(), y, w, lineHeight_), rowBitmap_, QRectF(TextLeft(), 0, w, lineHeight_));
}

void TAdvancedEditor::RepaintGutter() {
    if (core_.UpdateLock() > 0)
        return;
    viewport()->update(QRect(0, 0, gutterWidth_ + 2, viewport()->height()));
}

void TAdvancedEditor::DrawGutter(QPainter& p) {
    const int h = viewport()->height();
    // The strip is two pixels wider than the gutter: one pixel in the control colour, then a gray
    // separator line. Without a gutter both pixels take the control colour. RepaintGutter
    // invalidates the same width.
    const QRect gutter(0, 0, gutterWidth_ + 2, h);
    if (gutterWidth_ < 1) {
        p.fillRect(gutter, ToQColor(color_));
    } else {
        p.fillRect(gutter, ToQColor(gutterColor_));
        p.fillRect(QRect(gutterWidth_, 0, 1, h), ToQColor(color_));
        p.fillRect(QRect(gutterWidth_ + 1, 0, 1, h), ToQColor(clGray));
    }
    if (OnPaintGutter) {
        QFont gf("MS Sans Serif", 8);
        gf.setStyleHint(QFont::SansSerif);
        // The handler may change the painter freely: restore() undoes it before DrawCaret runs,
        // and the clip keeps its drawing off the text.
        p.save();
        p.setFont(gf);
        p.setPen(ToQColor(clWindowText));
        p.setClipRect(gutter);
        OnPaintGutter(p, gutter);
        p.restore();
    }
}

// paintedCaret_ records where a caret is really on the screen, so that later moves and blinks know
// what to erase. It is emptied whenever the caret is not drawn.
void TAdvancedEditor::DrawCaret(QPainter& p) {
    if (!caretShown_ || !blinkOn_ || !hasFocus()) {
        paintedCaret_ = QRect();
        return;
    }
    const QRect r = CaretRect();
    // With the view scrolled to the right, the caret may lie left of the first visible column and
    // would be drawn over the gutter.
    if (r.left() < TextLeft() - 1) {
        paintedCaret_ = QRect();
        return;
    }
    // Inverted, like a system caret, so it shows on any background and over the selection.
    p.save();
    p.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    p.fillRect(r, Qt::white);
    p.restore();
    paintedCaret_ = r;
}

// ---- Caret ----------------------------------------------------------------------------------------

void TAdvancedEditor::CaretMoved() {
    // The old place comes from the recorded rectangle and the new one from the current caret
    // position. Blinking restarts in the visible phase, so the caret can be seen right after a
    // move.
    if (!paintedCaret_.isNull())
        viewport()->update(paintedCaret_);
    blinkOn_ = true;
    if (caretShown_)
        viewport()->update(CaretRect());
}

// Only queues the erasing: the next paint redraws the text there, and DrawCaret then clears the
// recorded rectangle.
void TAdvancedEditor::HideCaret() {
    if (!caretShown_)
        return;
    caretShown_ = false;
    blinkTimer_.stop();
    if (!paintedCaret_.isNull())
        viewport()->update(paintedCaret_);
}

void TAdvancedEditor::ShowCaret() {
    // Without focus nothing happens, so callers can pair HideCaret and ShowCaret around an action
    // without checking the focus themselves.
    if (!hasFocus())
        return;
    caretShown_ = true;
    blinkOn_ = true;
    if (blinkEnabled_)
        blinkTimer_.start();
    if (!paintedCaret_.isNull())
        viewport()->update(paintedCaret_);
    viewport()->update(CaretRect());
}

void TAdvancedEditor::BlinkTick() {
    blinkOn_ = !blinkOn_;
    // The visible phase paints at the current position, while the hidden phase must erase the
    // place where the caret was last drawn.
    viewport()->update(blinkOn_ ? CaretRect() : paintedCaret_);
}

void TAdvancedEditor::focusInEvent(QFocusEvent* e) {
    QAbstractScrollArea::focusInEvent(e);
    ShowCaret();
}

void TAdvancedEditor::focusOutEvent(QFocusEvent* e) {
    QAbstractScrollArea::focusOutEvent(e);
    HideCaret();
    CompletionClose(false);
}

// ---- Scrolling ------------------------------------------------------------------------------------

void TAdvancedEditor::ViewScrolled(bool vertical, int oldPos, int newPos) {
    if (vertical) {
        // Going from row 10 to row 13 with 16-pixel rows gives -48: the content moves up by that
        // much.
        const int dy = (oldPos - newPos) * lineHeight_;
        if (std::abs(dy) < viewport()->height()) {
            // Move the pixels that stay visible; only the uncovered strip is painted.
            const QRect area(TextLeft(), TextTop(), TextWidth(), (VisibleRows() + 1) * lineHeight_);
            viewport()->scroll(0, dy, area);
            // The caret's pixels are moved along with the text, so both the place it had and its
            // shifted copy are repainted.
            if (!paintedCaret_.isNull()) {
                viewport()->update(paintedCaret_);
                viewport()->update(paintedCaret_.translated(0, dy));
            }
        } else {
            // A move of a full viewport height or more leaves no pixels to reuse.
            fullRepaint_ = true;
            viewport()->update();
        }
    } else {
        fullRepaint_ = true;
        viewport()->update();
    }
    if (caretShown_)
        viewport()->update(CaretRect());
}

int TAdvancedEditor::ScrollBarPosition(bool vertical) const {
    return vertical ? vertBar_.Position() : horzBar_.Position();
}

void TAdvancedEditor::SetScrollBarPosition(bool vertical, int pos) {
    (vertical ? vertBar_ : horzBar_).SetPosition(pos);
}

// Line, page and thumb-track codes scroll the view; the others only move the bar.
void TAdvancedEditor::OnBarScroll(TAdvEditScrollBar& bar, int code, std::int32_t& pos) {
    switch (code) {
    case scLineUp:
    case scLineDown:
    case scPageUp:
    case scPageDown:
    case scTrack:
        RunGuarded([&] { core_.ScrollView(bar.Kind() == TScrollBarKind::Vertical, pos); });
        break;
    default:
        break;
    }
}

void TAdvancedEditor::scrollContentsBy(int, int) {
    // The view scrolls itself (ScrollView); the scroll area's own scrolling is not used.
}

void TAdvancedEditor::wheelEvent(QWheelEvent* e) {
    // Only the sign of the delta counts, so a small movement scrolls as many lines as a full
    // notch. A purely horizontal movement is left for the parent.
    const int delta = e->angleDelta().y();
    if (delta == 0) {
        e->ignore();
        return;
    }
    const int lines = std::max(1, QApplication::wheelScrollLines());
    vertBar_.SetPosition(vertBar_.Position() + (delta <= 0 ? lines : -lines));
    // The position is read back from the bar rather than computed again, so the view follows what
    // the bar actually holds.
    RunGuarded([&] { core_.ScrollView(true, vertBar_.Position()); });
    e->accept();
}

void TAdvancedEditor::resizeEvent(QResizeEvent* e) {
    QAbstractScrollArea::resizeEvent(e);
    RecalcMetrics(true, true);
    InvalidateAll();
}

void TAdvancedEditor::changeEvent(QEvent* e) {
    QAbstractScrollArea::changeEvent(e);
    switch (e->type()) {
    case QEvent::FontChange:
        // The default attribute comes first because it carries the font's style; the lines are
        // then marked so their stored attributes are built from it again.
        UpdateDefaultAttr();
        RecalcMetrics(true, true);
        core_.MarkAllForHighlight();
        InvalidateAll();
        break;
    case QEvent::EnabledChange:
    case QEvent::PaletteChange:
        // System colours are looked up in the palette while painting, so a repaint alone picks up
        // the new ones.
        InvalidateAll();
        break;
    default:
        break;
    }
}

// ---- Notifications, clipboard, errors -------------------------------------------------------------

void TAdvancedEditor::DoChange() {
    if (OnChange)
        OnChange();
}

void TAdvancedEditor::DoStatusChange() {
    // The caret's shape follows insert / overwrite mode.
    if (caretShown_)
        CaretMoved();
    if (OnStatusChange)
        OnStatusChange();
}

void TAdvancedEditor::DoSelectionChange() {
    if (OnSelectionChange)
        OnSelectionChange();
}

void TAdvancedEditor::DoScroll() {
    if (OnScroll)
        OnScroll();
}

std::string TAdvancedEditor::ClipboardText() {
    const QString s = QGuiApplication::clipboard()->text();
    // The editor's text is 8-bit: characters outside Latin-1 become '?'.
    std::string out(static_cast<std::size_t>(s.size()), '?');
    for (qsizetype i = 0; i < s.size(); ++i) {
        const char16_t u = s[i].unicode();
        if (u <= 0xFF)
            out[static_cast<std::size_t>(i)] = static_cast<char>(u);
    }
    return out;
}

void TAdvancedEditor::SetClipboardText(const std::string& text) {
    // Bytes become the characters with the same codes, so text copied and pasted within the editor
    // comes back unchanged through ClipboardText.
    QGuiApplication::clipboard()->setText(RowString(text));
}

void TAdvancedEditor::Beep() {
    QApplication::beep();
}

void TAdvancedEditor::CompletionNotifyChar(char) {}
bool TAdvancedEditor::CompletionAutoChange(char) {
    return false;
}
void TAdvancedEditor::CompletionShow(int) {}
// The completion functions do nothing at this level; false tells KeyDown that the key was not
// used, so it goes on to the key map.
bool TAdvancedEditor::CompletionHandleKey(std::uint16_t) {
    return false;
}
void TAdvancedEditor::CompletionClose(bool) {}

void TAdvancedEditor::ReportError(const std::exception& e) {
    const QString caption = QGuiApplication::applicationDisplayName();
    // Also covers errors raised while the editor is hidden, when a dialog would have no visible
    // window to belong to.
    if (Unattended() || !isVisible()) {
        std::fprintf(stderr, "%s: %s\n", qPrintable(caption), e.what());
        return;
    }
    QMessageBox::critical(this, caption, QString::fromLocal8Bit(e.what()));
}

// Qt event handlers must not let exceptions through: an editor error (the redo request, a file
// error of a host) is reported to the user the way the application reports failed actions.
void TAdvancedEditor::RunGuarded(const std::function<void()>& f) {
    try {
        f();
    } catch (const std::exception& e) {
        ReportError(e);
    }
}

// ---- Commands -------------------------------------------------------------------------------------

void TAdvancedEditor::ExecuteCommand(int command) {
    core_.ExecuteCommand(command);
}

void TAdvancedEditor::PostCommand(int command) {
    // The command runs later, when the event loop delivers the event, not inside this call. Qt
    // owns the event from here on and deletes it.
    QCoreApplication::postEvent(this, new TEditorCommandEvent(command));
}

void TAdvancedEditor::LoadFromFile(const std::string& fileName) {
    core_.Lines().LoadFromFile(fileName);
}

bool TAdvancedEditor::event(QEvent* e) {
    if (e->type() == static_cast<QEvent::Type>(kEditorCommandEvent)) {
        const int command = static_cast<TEditorCommandEvent*>(e)->Command & 0xFFFF;
        RunGuarded([&] { ExecuteCommand(command); });
        return true;
    }
    if (e->type() == QEvent::ShortcutOverride) {
        // Keys bound in the key map belong to the editor, ahead of the host window's shortcuts.
        auto* ke = static_cast<QKeyEvent*>(e);
        const std::uint16_t key = VirtualKeyFromQt(ke->key(), ke->modifiers().toInt());
        const std::uint8_t shift = ShiftStateFromQt(ke->modifiers().toInt());
        // While a second key is awaited any recognised key is claimed, even one that is not bound
        // by itself; otherwise a host shortcut could take the end of a two-key command. Accepting
        // the override makes Qt send the key as an ordinary key press.
        if (key != 0 && (waitingSecondKey_ || keyboard_.Lookup(key, shift) != 0)) {
            e->accept();
            return true;
        }
    }
    return QAbstractScrollArea::event(e);
}

bool TAdvancedEditor::focusNextPrevChild(bool next) {
    if (WantTabs())
        return false; // Tab is an editing key
    return QAbstractScrollArea::focusNextPrevChild(next);
}

// ---- Keys -----------------------------------------------------------------------------------------

void TAdvancedEditor::KeyDown(std::uint16_t key, std::uint8_t shift) {
    if (CompletionVisible()) {
        if (CompletionHandleKey(key)) {
            keyHandled_ = true;
            return;
        }
    }
    std::uint16_t command = 0;
    // The wait ends with this key whatever it is: an unknown combination gives command 0, runs
    // nothing, and the key still counts as handled, so it types no text.
    if (waitingSecondKey_) {
        command = keyboard_.Lookup2(firstKey_, firstShift_, shift, key);
        waitingSecondKey_ = false;
        keyHandled_ = true;
    } else {
        if (OnKeyDown)
            OnKeyDown(key, shift);
        // Kept for Lookup2, which needs both keys of a two-key command together with their shift
        // states.
        firstKey_ = key;
        firstShift_ = shift;
        command = key != 0 ? keyboard_.Lookup(key, shift) : 0;
        if (command == kcWaitSecondKey) {
            keyHandled_ = true;
            waitingSecondKey_ = true;
        } else {
            // When no command was found, this stays false and keyPressEvent goes on to insert the
            // key's characters.
            keyHandled_ = command != 0;
        }
    }
    if (command != 0 && command != kcWaitSecondKey) {
        ExecuteCommand(command);
        // Backspace ran as a command, so its character is dropped in keyPressEvent; the completion
        // code is told about it here instead.
        if (command == ecBackspace)
            CompletionNotifyChar('\b');
    }
}

void TAdvancedEditor::keyPressEvent(QKeyEvent* e) {
    const std::uint16_t key = VirtualKeyFromQt(e->key(), e->modifiers().toInt());
    const Qt::KeyboardModifiers mods = e->modifiers();
    const std::uint8_t shift = ShiftStateFromQt(mods.toInt());
    e->accept();
    // A modifier pressed on its own neither runs a command nor ends the wait for a second key.
    if (key == vk::Shift || key == vk::Control || key == vk::Menu || e->key() == Qt::Key_Meta ||
        e->key() == Qt::Key_AltGr)
        return;
    RunGuarded([&] { KeyDown(key, shift); });

    // The characters of the key press: dropped when the key ran a command; Alt combinations are
    // menu keys, not text.
    if (keyHandled_) {
        // The flag is valid for one key press; left set, it would make the next press lose its
        // text.
        keyHandled_ = false;
        return;
    }
    const bool alt = mods & Qt::AltModifier, ctrl = mods & Qt::ControlModifier;
    if (alt && !ctrl)
        return;
    const QString text = e->text();
    for (QChar ch : text) {
        char16_t u = ch.unicode();
        if (u > 0xFF)
            continue; // not representable in the editor's 8-bit text
        // With Ctrl held, 'c' (0x63) becomes 3 and '[' becomes 0x1B, while '1' is skipped. Codes
        // that already are control characters pass unchanged.
        if (ctrl && !alt) {
            // Ctrl with a letter gives its control character; Ctrl never types printable text
            // (Ctrl+Alt does: that is AltGr on some keyboards).
            if ((u >= 'a' && u <= 'z') || (u >= '@' && u <= '_'))
                u &= 0x1F;
            else if (u >= 32)
                continue;
        }
        HideCaret();
        // A character is passed as its own code, so the values up to 0xFF act as the commands that
        // enter that character.
        RunGuarded([&] { ExecuteCommand(static_cast<int>(u)); });
        ShowCaret();
    }
}

// ---- Mouse ----------------------------------------------------------------------------------------

void TAdvancedEditor::MouseDown(Qt::MouseButton button, Qt::KeyboardModifiers mods, int x, int y) {
    // Set by DblClick, whose event handler calls this function right afterwards: acting on that
    // call would clear the word just selected.
    if (swallowNextDown_) {
        swallowNextDown_ = false;
        return;
    }
    if (CompletionVisible())
        CompletionClose(false);
    mouseIsDown_ = true;
    dragged_ = false;
    const TCellPos cell = PointToCell(x, y);
    HideCaret();
    const bool shift = mods & Qt::ShiftModifier;
    // A press with Shift or with another button keeps the selection.
    if (button == Qt::LeftButton && !shift)
        core_.ClearSelection();
    setFocus(Qt::MouseFocusReason);
    if (cell.Row >= 0 && cell.Row < core_.Lines().TotalRows()) {
        // With nothing selected yet, the old caret position becomes the anchor, so it must be
        // taken before the caret moves. A Shift click at column 9 with the caret at column 3
        // selects from 3 to 9.
        if (shift && core_.GetSelText().empty())
            core_.ExtendSelection(CaretX(), CaretY());
        core_.MoveCaret(cell.Col, cell.Row);
        if (shift)
            core_.ExtendSelection(cell.Col, cell.Row);
    }
    ShowCaret();
}

void TAdvancedEditor::MouseMove(Qt::MouseButtons buttons, Qt::KeyboardModifiers mods, int x, int y) {
    // Position and cell are stored because AutoScrollTick goes on from them while the pointer
    // rests outside and sends no more moves.
    lastMouse_ = QPoint(x, y);
    mouseCell_ = PointToCell(x, y);
    viewport()->setCursor(x < gutterWidth_ ? Qt::ArrowCursor : Qt::IBeamCursor);
    const bool onlyLeft =
        buttons == Qt::LeftButton && !(mods & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier));
    // Dragging needs a press that began in this editor and the left button alone, without
    // modifiers; other moves change just the cursor shape.
    if (!onlyLeft || !mouseIsDown_)
        return;
    dragged_ = true;
    viewport()->setCursor(Qt::IBeamCursor);
    HideCaret();
    if (mouseCell_.Row >= 0 && mouseCell_.Row <= LastVisibleRow())
        DragTo(mouseCell_);
    // Leaving the viewport starts the timer, which keeps extending the selection; coming back
    // stops it, since moves inside are handled directly.
    const bool outside = x < 0 || x > viewport()->width() || y < 0 || y > viewport()->height();
    if (outside && !autoScrollTimer_.isActive())
        autoScrollTimer_.start();
    else if (!outside)
        autoScrollTimer_.stop();
    ShowCaret();
}

void TAdvancedEditor::MouseUp() {
    autoScrollTimer_.stop();
    mouseIsDown_ = false;
}

// Moves the stored cell one step per tick and drags the selection to it. Up to 20 pixels outside,
// a step is one row or column, about ten a second at the 100 ms interval; farther out it is a full
// page of rows or half a page of columns.
void TAdvancedEditor::AutoScrollTick() {
    const int w = viewport()->width(), h = viewport()->height();
    const int x = lastMouse_.x(), y = lastMouse_.y();
    if (x >= 0 && x <= w && y >= 0 && y <= h)
        return;
    if (y < -20)
        mouseCell_.Row -= VisibleRows();
    else if (y < 0)
        mouseCell_.Row -= 1;
    else if (y > h + 20)
        mouseCell_.Row += VisibleRows();
    else if (y > h)
        mouseCell_.Row += 1;
    if (x < -20)
        mouseCell_.Col -= VisibleCols() / 2;
    else if (x < 0)
        mouseCell_.Col -= 1;
    else if (x > w + 20)
        mouseCell_.Col += VisibleCols() / 2;
    else if (x > w)
        mouseCell_.Col += 1;
    // Keeps the row inside the text. For an empty text this still gives row 0, which does not
    // exist, so the row count is tested separately below.
    mouseCell_.Row = std::max(0, std::min(mouseCell_.Row, core_.Lines().TotalRows() - 1));
    mouseCell_.Col = std::max(0, mouseCell_.Col);
    if (core_.Lines().TotalRows() == 0)
        return;
    HideCaret();
    DragTo(mouseCell_);
    ShowCaret();
}

// Extends the selection to the cell and moves the caret there. The selection is anchored where the
// button went down (the caret then), also when the first cell reached lies some cells away from it
// or comes from an automatic-scroll tick.
void TAdvancedEditor::DragTo(TCellPos cell) {
    if (!core_.SelActive())
        core_.ExtendSelection(CaretX(), CaretY());
    core_.ExtendSelection(cell.Col, cell.Row);
    core_.MoveCaret(cell.Col, cell.Row);
}

void TAdvancedEditor::DblClick() {
    swallowNextDown_ = true;
    // The first press of the double click has already placed the caret, so the word is taken at
    // the caret, not at the pointer.
    const int row = CaretY();
    if (row < 0 || row >= core_.Lines().TotalRows())
        return;
    // The added space gives a caret at the end of the row a character to stand on. For "foo" with
    // the caret at column 3, position 4 is that space, and WordBounds answers with the word before
    // it, 1 to 4, so columns 0 to 3 are selected.
    const std::string t = std::string(core_.Lines().RowView(row)) + ' ';
    const TWordBounds wb = WordBounds(t, CaretX() + 1);
    if (wb.Word.empty())
        return;
    HideCaret();
    // WordBounds counts from 1 with an exclusive end and the editor's columns count from 0, hence
    // the subtraction. The first call gives the start of the word, the second extends to its end.
    core_.ExtendSelection(wb.Start - 1, row);
    core_.ExtendSelection(wb.End - 1, row);
    core_.MoveCaret(wb.End - 1, row);
    ShowCaret();
}

void TAdvancedEditor::mousePressEvent(QMouseEvent* e) {
    const QPoint pt = e->position().toPoint();
    RunGuarded([&] { MouseDown(e->button(), e->modifiers(), pt.x(), pt.y()); });
    e->accept();
}

void TAdvancedEditor::mouseMoveEvent(QMouseEvent* e) {
    const QPoint pt = e->position().toPoint();
    RunGuarded([&] { MouseMove(e->buttons(), e->modifiers(), pt.x(), pt.y()); });
    e->accept();
}

void TAdvancedEditor::mouseReleaseEvent(QMouseEvent* e) {
    // Any button's release ends the drag and stops the automatic scrolling.
    MouseUp();
    e->accept();
}

void TAdvancedEditor::mouseDoubleClickEvent(QMouseEvent* e) {
    const QPoint pt = e->position().toPoint();
    RunGuarded([&] {
        if (e->button() == Qt::LeftButton)
            DblClick();
        // Runs for every button. After a left double click it merely uses up the swallow flag; for
        // other buttons the second click acts as a normal press.
        MouseDown(e->button(), e->modifiers(), pt.x(), pt.y());
    });
    e->accept();
}
