// The code editor's widget: painting, caret, scrolling, keys, input methods, clipboard and mouse.

#include "editor/view/AdvEdit.h"

#include "editor/completion/Completion.h"
#include "editor/completion/CompletionList.h"

#include "editor/core/AEFuncs.h"
#include "editor/core/TextCodec.h"

#include <QApplication>
#include <QClipboard>
#include <QFontMetrics>
#include <QGlyphRun>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMessageBox>
#include <QMimeData>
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
#include <type_traits>

const char* const TAdvancedEditor::kClipboardFormat = "application/x-scrivel-editor-text";

namespace {

class TEditorCommandEvent : public QEvent {
public:
    explicit TEditorCommandEvent(int command)
        : QEvent(static_cast<QEvent::Type>(kEditorCommandEvent)), Command(command) {}
    int Command;
};

bool Unattended() {
    return qEnvironmentVariable("SCRIVEL_UNATTENDED") == "1";
}

} // namespace

TAdvancedEditor::TAdvancedEditor(QWidget* parent) : QAbstractScrollArea(parent) {
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    viewport()->setAttribute(Qt::WA_NoSystemBackground);
    viewport()->setAutoFillBackground(false);
    viewport()->setCursor(Qt::IBeamCursor);
    viewport()->setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_InputMethodEnabled, true);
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
    blinkTimer_.setInterval(blinkEnabled_ ? std::max(1, flash / 2) : 500);
    connect(&blinkTimer_, &QTimer::timeout, this, [this] { BlinkTick(); });
    autoScrollTimer_.setInterval(100);
    connect(&autoScrollTimer_, &QTimer::timeout, this, [this] { RunGuarded([this] { AutoScrollTick(); }); });

    auto onScroll = [this](TAdvEditScrollBar& bar, int code, std::int32_t& pos) {
        OnBarScroll(bar, code, pos);
    };
    horzBar_.OnScroll = onScroll;
    vertBar_.OnScroll = onScroll;
    horzBar_.SetWindow(horizontalScrollBar());
    vertBar_.SetWindow(verticalScrollBar());

    completion_ = std::make_unique<TCompletion>(core_);
    completionList_ = new TAdvEditCompletionList(this, completion_.get());
    completion_->SetList(completionList_);

    resize(250, 150);
    core_.SetView(this);
    UpdateDefaultAttr();
    RecalcMetrics(true, false);
    fullRepaint_ = true;
}

TAdvancedEditor::~TAdvancedEditor() {
    completion_->SetList(nullptr);
    delete completionList_;
    blinkTimer_.stop();
    autoScrollTimer_.stop();
    // The bars' platform windows die with the scroll area; detach them first.
    horzBar_.SetWindow(nullptr);
    vertBar_.SetWindow(nullptr);
}

// ---- Settings -------------------------------------------------------------------------------------

void TAdvancedEditor::SetColor(TColor c) {
    color_ = c;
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
    selColor_ = c;
    InvalidateAll();
}

void TAdvancedEditor::SetSelTextColor(TColor c) {
    selTextColor_ = c;
    InvalidateAll();
}

void TAdvancedEditor::SetGutterWidth(int w) {
    gutterSet_ = std::max(0, w);
    RecalcMetrics(false, true);
    InvalidateAll();
}

void TAdvancedEditor::SetLineNumbers(bool on) {
    lineNumbers_ = on;
    RecalcMetrics(true, true);
    InvalidateAll();
}

QFont TAdvancedEditor::GutterFont() const {
    QFont f = font();
    f.setBold(false);
    f.setItalic(false);
    f.setUnderline(false);
    f.setStrikeOut(false);
    return f;
}

int TAdvancedEditor::WantedGutterWidth() const {
    if (!lineNumbers_)
        return gutterSet_;
    // Room for the digits of the largest number and a bookmark box left of them; a few more
    // digits than needed so that growing files rarely move the text.
    int digits = 1;
    for (int n = std::max(1, core_.Lines().Count()); n >= 10; n /= 10)
        ++digits;
    digits = std::max(digits, 3);
    return std::max(gutterSet_, numberDigitWidth_ * (digits + 1) + 8);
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
    RecalcMetrics(true, true);
    InvalidateAll();
}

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
    return std::max(0, viewport()->width() - TextLeft());
}
int TAdvancedEditor::TextHeight() const {
    return viewport()->height();
}

void TAdvancedEditor::MeasureFont() {
    QFont measured = font();
    if (measureStyled_) {
        measured.setBold(true);
        measured.setItalic(true);
    }
    const QFontMetrics fm(measured);
    charWidth_ = std::max(1, fm.horizontalAdvance(QLatin1Char('W')));
    lineHeight_ = std::max(1, fm.height());
    ascent_ = fm.ascent();
    rawFontReady_.fill(false);
    for (auto& cache : glyphCache_)
        cache.clear();
    for (auto& direct : directGlyphs_)
        direct.assign(kDirectGlyphs, kNoGlyphYet);
    fallbackAdvance_.clear();
    const qreal dpr = devicePixelRatioF();
    const int w = std::max(1, viewport()->width());
    rowBitmap_ =
        QPixmap(static_cast<int>(std::ceil(w * dpr)), static_cast<int>(std::ceil(lineHeight_ * dpr)));
    rowBitmap_.setDevicePixelRatio(dpr);
}

void TAdvancedEditor::RecalcMetrics(bool fontChanged, bool repaintGutter) {
    const int w = std::max(1, viewport()->width());
    if (fontChanged || rowBitmap_.isNull() || rowBitmap_.width() < w * devicePixelRatioF())
        MeasureFont();
    if (fontChanged)
        numberDigitWidth_ = std::max(1, QFontMetrics(GutterFont()).horizontalAdvance(QLatin1Char('0')));
    // The line count may have grown past the digits the gutter has room for.
    if (const int want = WantedGutterWidth(); want != gutterWidth_) {
        gutterWidth_ = want;
        repaintGutter = true;
        fullRepaint_ = true;
        viewport()->update();
    }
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
    bar.SetLargeChange(static_cast<std::int16_t>(std::clamp(visible - 1, -32768, 32767)));
    bar.SetParams(0, t > visible ? t - 1 : 0, std::max(0, visible), -1);
}

QRect TAdvancedEditor::CellRect(int col, int row) const {
    return QRect(TextLeft() + col * charWidth_ + 1, TextTop() + row * lineHeight_, charWidth_, lineHeight_);
}

QRect TAdvancedEditor::RowRect(int row) const {
    return QRect(TextLeft(), TextTop() + (row - TopRow()) * lineHeight_,
                 std::max(0, viewport()->width() - TextLeft()), lineHeight_);
}

QRect TAdvancedEditor::CaretRect() const {
    const QRect cell = CellRect(CaretX() - LeftCol(), CaretY() - TopRow());
    const int w = core_.InsertMode() ? 2 : std::max(2, charWidth_);
    return QRect(cell.left() - 1, cell.top() + 1, w, std::max(1, lineHeight_ - 2));
}

TCellPos TAdvancedEditor::PointToCell(int x, int y) const {
    // Columns round to the nearest cell boundary (halves to even), rows truncate.
    int col = static_cast<int>(std::nearbyint(static_cast<double>(x - TextLeft()) / charWidth_));
    int row = (y - TextTop()) / lineHeight_;
    col = std::max(0, col) + LeftCol();
    row = std::max(0, row) + TopRow();
    col = std::min(col, LastVisibleCol());
    row = std::min(row, core_.Lines().TotalRows() - 1);
    return {col, row};
}

// ---- Painting -------------------------------------------------------------------------------------

void TAdvancedEditor::InvalidateRows(int first, int last) {
    if (core_.UpdateLock() > 0)
        return;
    if (last < first)
        std::swap(first, last);
    first = std::max(first, TopRow() - 1);
    last = std::min(last, TopRow() + VisibleRows() + 1);
    if (last < first)
        return;
    const QRect r = RowRect(first).united(RowRect(last));
    // Line numbers move with the rows when lines are added, removed or wrapped anew.
    const int left = lineNumbers_ ? 0 : TextLeft();
    viewport()->update(QRect(left, r.top(), viewport()->width() - left, r.height()));
}

void TAdvancedEditor::InvalidateAll() {
    if (core_.UpdateLock() > 0)
        return;
    fullRepaint_ = true;
    viewport()->update();
}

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
    const int x2 = CellRect(to - LeftCol() + 1, 0).left();
    viewport()->update(QRect(x1, y, std::max(0, x2 - x1), lineHeight_));
}

void TAdvancedEditor::paintEvent(QPaintEvent* e) {
    if (core_.UpdateLock() > 0)
        return;
    QPainter p(viewport());
    QRect r = e->rect().translated(-gutterWidth_, 0);
    if (fullRepaint_)
        r = QRect(0, 0, TextWidth(), TextHeight());
    const int firstCol = std::max(0, r.left()) / charWidth_;
    const int lastCol = std::max(0, r.left() + r.width()) / charWidth_ + 1;
    const int firstRow = std::max(0, r.top()) / lineHeight_;
    const int lastRow = std::max(0, r.top() + r.height()) / lineHeight_ + 1;
    try {
        for (int rr = firstRow; rr <= lastRow; ++rr)
            DrawRow(p, TopRow() + rr, LeftCol() + firstCol - 1, LeftCol() + lastCol);
        if (OnPaintText)
            OnPaintText(p, TopRow() + firstRow, TopRow() + lastRow);
    } catch (const std::exception& ex) {
        // A failing highlighter must not take the application down from inside a paint event; the
        // rows drawn so far stay, the error is logged.
        std::fprintf(stderr, "editor paint: %s\n", ex.what());
    }
    DrawPreedit(p);
    DrawGutter(p, e->rect());
    DrawCaret(p);
    fullRepaint_ = false;
}

const QRawFont& TAdvancedEditor::RawFontFor(std::uint8_t style) {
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

QString TAdvancedEditor::ToQString(TCompactView text) {
    return text.Visit([](const auto* p, std::size_t n) {
        std::size_t extra = 0; // code points beyond the basic plane take two UTF-16 units
        if constexpr (sizeof(*p) == 4) {
            for (std::size_t i = 0; i < n; ++i)
                extra += p[i] > 0xFFFF && p[i] <= 0x10FFFF;
        }
        QString out(static_cast<qsizetype>(n + extra), Qt::Uninitialized);
        char16_t* d = reinterpret_cast<char16_t*>(out.data());
        for (std::size_t i = 0; i < n; ++i) {
            char32_t c = p[i];
            if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
                c = 0xFFFD; // raw bytes and anything else no UTF-16 text can hold
            if (c > 0xFFFF) {
                *d++ = QChar::highSurrogate(c);
                *d++ = QChar::lowSurrogate(c);
            } else {
                *d++ = static_cast<char16_t>(c);
            }
        }
        return out;
    });
}

TCompactString TAdvancedEditor::FromQString(const QString& text, bool dropLoneSurrogates) {
    TCompactString out;
    // In the width the text needs from the start (not widened on the way).
    // In the width the text needs from the start (not widened on the way).
    out.ClearAs(std::any_of(text.begin(), text.end(), [](QChar c) { return c.isSurrogate(); })      ? 4
                : std::any_of(text.begin(), text.end(), [](QChar c) { return c.unicode() > 0xFF; }) ? 2
                                                                                                    : 1);
    out.reserve(static_cast<std::size_t>(text.size()));
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t u = text[i].unicode();
        if (QChar::isHighSurrogate(u) && i + 1 < n && QChar::isLowSurrogate(text[i + 1].unicode())) {
            out.push_back(QChar::surrogateToUcs4(u, text[i + 1].unicode()));
            ++i;
        } else if (QChar::isSurrogate(u)) {
            if (!dropLoneSurrogates)
                out.push_back(0xFFFD);
        } else {
            out.push_back(u);
        }
    }
    return out;
}

namespace {
// Characters that take their cell without ink.
bool IsBlank(char32_t c) {
    return c == ' ' || c == '\t' || c == 0xA0;
}
// Characters with no glyph of their own that still take a cell: they show as a dotted box.
bool IsInvisible(char32_t c) {
    return c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x2028 || c == 0x2029 || c == 0xFEFF ||
           (c >= 0x200B && c <= 0x200F) || (c >= 0x202A && c <= 0x202E) || (c >= 0x2060 && c <= 0x206F) ||
           (c >= 0xFFF9 && c <= 0xFFFB) || (c >= 0xD800 && c <= 0xDFFF && !textcodec::IsRawByte(c)) ||
           c > 0x10FFFF;
}
} // namespace

quint32 TAdvancedEditor::GlyphFor(int styleIndex, char32_t c) {
    std::vector<quint32>& direct = directGlyphs_[static_cast<std::size_t>(styleIndex)];
    if (c < kDirectGlyphs && !direct.empty() && direct[c] != kNoGlyphYet)
        return direct[c];
    QHash<char32_t, quint32>& cache = glyphCache_[static_cast<std::size_t>(styleIndex)];
    const auto it = cache.constFind(c);
    if (it != cache.constEnd())
        return it.value();
    const QRawFont& raw = RawFontFor(
        static_cast<std::uint8_t>(((styleIndex & 1) ? fsBold : 0) | ((styleIndex & 2) ? fsItalic : 0)));
    quint32 glyph = 0;
    if (raw.isValid()) {
        const QString s = QString::fromUcs4(&c, 1);
        quint32 glyphs[2] = {0, 0};
        int count = 2;
        if (raw.glyphIndexesForChars(s.constData(), static_cast<int>(s.size()), glyphs, &count) && count == 1)
            glyph = glyphs[0];
        if (glyph != 0) {
            // A glyph much wider than a cell is drawn squeezed by the full-font path.
            const QList<QPointF> adv = raw.advancesForGlyphIndexes(QList<quint32>{glyph});
            if (!adv.isEmpty() && adv[0].x() > charWidth_ * 1.25)
                glyph = 0;
        }
    }
    if (c < kDirectGlyphs && !direct.empty())
        direct[c] = glyph;
    else
        cache.insert(c, glyph);
    return glyph;
}

void TAdvancedEditor::DrawFallbackChar(QPainter& rp, char32_t c, int x, const TCharAttr& a) {
    QFont f = font();
    f.setBold(a.Style & fsBold);
    f.setItalic(a.Style & fsItalic);
    f.setUnderline(false);
    f.setStrikeOut(false);
    const QString s = QString::fromUcs4(&c, 1);
    auto it = fallbackAdvance_.constFind(c);
    if (it == fallbackAdvance_.constEnd())
        it = fallbackAdvance_.insert(c, QFontMetricsF(f).horizontalAdvance(s));
    const qreal adv = it.value();
    rp.save();
    rp.setFont(f);
    rp.setPen(ToQColor(a.Color));
    rp.setClipRect(QRect(x, 0, charWidth_, lineHeight_));
    if (adv > charWidth_) {
        // Wider than the cell (a CJK ideograph, an emoji): squeezed to the cell's width.
        rp.translate(x, 0);
        rp.scale(charWidth_ / adv, 1.0);
        rp.drawText(QPointF(0, ascent_), s);
    } else {
        rp.drawText(QPointF(x + (charWidth_ - adv) / 2, ascent_), s);
    }
    rp.restore();
}

// A raw byte: a box with its two hex digits one above the other. Other invisible characters: a
// dotted box.
void TAdvancedEditor::DrawBoxCell(QPainter& rp, char32_t c, int x, const QColor& fg) {
    const QRectF box(x + 0.5, 1.5, charWidth_ - 2.0, lineHeight_ - 3.0);
    rp.save();
    rp.setRenderHint(QPainter::Antialiasing, false);
    if (!textcodec::IsRawByte(c)) {
        rp.setPen(QPen(fg, 1, Qt::DotLine));
        rp.drawRect(box);
        rp.restore();
        return;
    }
    rp.setPen(QPen(fg, 1));
    rp.drawRect(box);
    static const char kHex[] = "0123456789ABCDEF";
    const unsigned b = textcodec::RawByteValue(c);
    QFont small = font();
    small.setBold(false);
    small.setItalic(false);
    small.setPixelSize(std::max(5, (lineHeight_ - 4) / 2));
    rp.setFont(small);
    const int half = (lineHeight_ - 2) / 2;
    rp.drawText(QRect(x, 1, charWidth_, half), Qt::AlignCenter, QString(QChar(kHex[b >> 4])));
    rp.drawText(QRect(x, 1 + half, charWidth_, half), Qt::AlignCenter, QString(QChar(kHex[b & 15])));
    rp.restore();
}

// Draws the characters of one run, each in its own cell whatever the glyph's own advance. Glyphs of
// the raw font are queued (FlushRuns), so that a row coloured in many runs is drawn in few glyph runs.
void TAdvancedEditor::DrawRun(QPainter& rp, TCompactView text, int firstScreenCol, const TCharAttr& a) {
    const int x = CellRect(firstScreenCol, 0).left();
    const int n = static_cast<int>(text.size());
    if (a.BkColor != color_)
        rp.fillRect(QRect(x, 0, n * charWidth_, lineHeight_), ToQColor(a.BkColor));
    const QColor fg = ToQColor(a.Color);
    const QRawFont& raw = RawFontFor(a.Style);
    const int styleIndex = ((a.Style & fsBold) ? 1 : 0) | ((a.Style & fsItalic) ? 2 : 0);
    TGlyphBatch* batch = nullptr;
    for (int i = 0; i < n; ++i) {
        const char32_t c = text[static_cast<std::size_t>(i)];
        const int cx = x + i * charWidth_;
        if (IsBlank(c))
            continue;
        if (textcodec::IsRawByte(c) || IsInvisible(c)) {
            DrawBoxCell(rp, c, cx, fg);
            continue;
        }
        const quint32 glyph = raw.isValid() ? GlyphFor(styleIndex, c) : 0;
        if (glyph == 0) {
            DrawFallbackChar(rp, c, cx, a);
            continue;
        }
        if (!batch) {
            const QRgb rgb = fg.rgb();
            for (std::size_t b = 0; b < batchCount_ && !batch; ++b)
                if (batches_[b].StyleIndex == styleIndex && batches_[b].Color == rgb)
                    batch = &batches_[b];
            if (!batch) {
                if (batchCount_ == batches_.size())
                    batches_.emplace_back();
                batch = &batches_[batchCount_++];
                batch->StyleIndex = styleIndex;
                batch->Color = rgb;
                batch->Glyphs.clear();
                batch->Positions.clear();
            }
        }
        batch->Glyphs.append(glyph);
        batch->Positions.append(QPointF(cx, ascent_));
    }
    if (a.Style & (fsUnderline | fsStrikeOut)) {
        const QFontMetrics fm(font());
        const int lw = std::max(1, fm.lineWidth());
        if (a.Style & fsUnderline)
            rp.fillRect(QRect(x, ascent_ + fm.underlinePos(), n * charWidth_, lw), fg);
        if (a.Style & fsStrikeOut)
            rp.fillRect(QRect(x, ascent_ - fm.strikeOutPos(), n * charWidth_, lw), fg);
    }
}

void TAdvancedEditor::FlushRuns(QPainter& rp) {
    for (std::size_t b = 0; b < batchCount_; ++b) {
        TGlyphBatch& batch = batches_[b];
        if (batch.Glyphs.isEmpty())
            continue;
        const std::uint8_t style = static_cast<std::uint8_t>(((batch.StyleIndex & 1) ? fsBold : 0) |
                                                             ((batch.StyleIndex & 2) ? fsItalic : 0));
        {
            QGlyphRun run;
            run.setRawFont(RawFontFor(style));
            run.setGlyphIndexes(batch.Glyphs);
            run.setPositions(batch.Positions);
            rp.setPen(QColor::fromRgb(batch.Color));
            rp.drawGlyphRun(QPointF(0, 0), run);
        } // the run lets go of the lists first, so that clearing them keeps their memory
        batch.Glyphs.clear();
        batch.Positions.clear();
    }
    batchCount_ = 0;
}

void TAdvancedEditor::DrawRow(QPainter& p, int row, int from, int to) {
    if (core_.UpdateLock() > 0 || row < TopRow() || row > TopRow() + VisibleRows())
        return;
    from = std::max(from, LeftCol());
    if (to < 0 || to > LeftCol() + VisibleCols() + 1)
        to = LeftCol() + VisibleCols() + 1;
    const int limit = std::min(to, core_.MaxLineLength() - 1);
    TAdvLines& lines = core_.Lines();
    const bool exists = row >= 0 && row < lines.TotalRows();

    // The row's line, where the row starts in it, and its length; the text is read in place.
    int line = -1, offset = 0, rowLen = 0;
    bool lineEndSelected = false;
    if (exists) {
        const TRowLine rl = lines.RowToLine(row);
        const TParagraph& para = lines.Paragraph(rl.Line);
        line = rl.Line;
        offset = para.RowStart(rl.Piece);
        rowLen = para.RowLength(rl.Piece);
        // Attributes are computed for the line plus its end marker; the marker's selection flag
        // tells whether the line end is selected.
        core_.PrepareLineAttrs(line, row, offset, rowLen + 1, from, limit, true);
        lineEndSelected = core_.SelectedAt(offset + rowLen);
    }

    // Drawn straight into the viewport's painter, moved to the row and clipped to it: the platform's
    // backing store already keeps the screen from flickering, so a row bitmap would only add a copy.
    const int y = TextTop() + (row - TopRow()) * lineHeight_;
    const int bmpWidth = TextLeft() + (VisibleCols() + 2) * charWidth_;
    p.save();
    p.translate(0, y);
    p.setClipRect(QRect(TextLeft(), 0, std::max(0, bmpWidth - TextLeft()), lineHeight_), Qt::IntersectClip);
    QPainter& rp = p;
    rp.fillRect(QRect(TextLeft(), 0, std::max(0, bmpWidth - TextLeft()), lineHeight_), ToQColor(color_));
    if (lineEndSelected) {
        // The empty part of the row right of its text shows the selected line end. The cells of
        // the row's characters keep the control colour unless they are selected themselves.
        const int x = std::max(TextLeft(), CellRect(rowLen - LeftCol(), 0).left());
        rp.fillRect(QRect(x, 0, std::max(0, bmpWidth - x), lineHeight_), ToQColor(selColor_));
    }

    if (exists) {
        core_.PrepareLineAttrs(line, row, offset, rowLen, from, limit, false);
        const TLineIndexAttrs& attrs = lines.Paragraph(line).Attrs;
        const TCompactView rowText = lines.RowView(row);
        const int last = std::min(limit, rowLen - 1);
        // Runs of one attribute index and one selection state.
        auto indexAt = [&](int c) {
            const std::size_t i = static_cast<std::size_t>(offset + c);
            return i < attrs.size() ? attrs[i] : std::uint8_t{0};
        };
        int c = from;
        while (c <= last) {
            const std::uint8_t index = indexAt(c);
            const bool selected = core_.SelectedAt(offset + c);
            int end = c + 1;
            while (end <= last && indexAt(end) == index && core_.SelectedAt(offset + end) == selected)
                ++end;
            TCharAttr a = core_.AttrAt(index);
            if (selected) {
                a.Color = selTextColor_;
                a.BkColor = selColor_;
            }
            DrawRun(rp, rowText.substr(static_cast<std::size_t>(c), static_cast<std::size_t>(end - c)),
                    c - LeftCol(), a);
            c = end;
        }
        FlushRuns(rp);
    }

    const int margin = RightMargin();
    if (showMargin_ && LeftCol() < margin && margin < LastVisibleCol() + 3) {
        const int x = CellRect(margin - LeftCol(), 0).left();
        rp.fillRect(QRect(x, 0, 1, lineHeight_), ToQColor(marginColor_));
    }
    p.restore();
}

// The text an input method is composing, over the cells from the caret on, underlined.
void TAdvancedEditor::DrawPreedit(QPainter& p) {
    if (preedit_.isEmpty())
        return;
    const TCompactString text = FromQString(preedit_);
    const QRect cell = CellRect(CaretX() - LeftCol(), CaretY() - TopRow());
    const int w = static_cast<int>(text.size()) * charWidth_;
    QPixmap strip(static_cast<int>(std::ceil(w * devicePixelRatioF())),
                  static_cast<int>(std::ceil(lineHeight_ * devicePixelRatioF())));
    strip.setDevicePixelRatio(devicePixelRatioF());
    QPainter sp(&strip);
    sp.fillRect(QRect(0, 0, w, lineHeight_), ToQColor(color_));
    TCharAttr a = core_.DefaultAttr;
    a.BkColor = color_;
    a.Style |= fsUnderline;
    // DrawRun places cells from TextLeft(): shift so that they start at 0.
    sp.translate(-CellRect(0, 0).left(), 0);
    DrawRun(sp, text, 0, a);
    FlushRuns(sp);
    sp.end();
    p.drawPixmap(QPoint(cell.left(), cell.top()), strip);
}

void TAdvancedEditor::RepaintGutter() {
    if (core_.UpdateLock() > 0)
        return;
    viewport()->update(QRect(0, 0, gutterWidth_ + 2, viewport()->height()));
}

std::vector<TAdvancedEditor::TGutterLabel> TAdvancedEditor::GutterLabels(int first, int last) const {
    std::vector<TGutterLabel> labels;
    const TAdvLines& lines = core_.Lines();
    first = std::max(first, 0);
    last = std::min(last, lines.TotalRows() - 1);
    if (first > last)
        return labels;
    // One lookup, then line by line: a wrapped line's later rows get no number.
    const TRowLine rl = lines.RowToLine(first);
    int line = rl.Line;
    int row = first - rl.Piece;
    while (line < lines.Count() && row <= last) {
        if (row >= first)
            labels.push_back({row, line + 1});
        row += lines.Paragraph(line).RowCount;
        ++line;
    }
    return labels;
}

void TAdvancedEditor::DrawGutter(QPainter& p, const QRect& exposed) {
    const int h = viewport()->height();
    const QRect gutter(0, 0, gutterWidth_ + 2, h);
    if (!exposed.intersects(gutter))
        return;
    if (gutterWidth_ < 1) {
        p.fillRect(gutter, ToQColor(color_));
    } else {
        p.fillRect(gutter, ToQColor(gutterColor_));
        p.fillRect(QRect(gutterWidth_, 0, 1, h), ToQColor(color_));
        p.fillRect(QRect(gutterWidth_ + 1, 0, 1, h), ToQColor(clGray));
    }
    const int firstRow = std::max(0, exposed.top() / lineHeight_);
    const int lastRow = std::min(VisibleRows(), exposed.bottom() / lineHeight_);
    const int boxWidth = numberDigitWidth_ + 4;
    if (lineNumbers_ && gutterWidth_ > boxWidth) {
        p.save();
        p.setFont(GutterFont());
        p.setClipRect(QRect(0, 0, gutterWidth_ - 2, h));
        p.setPen(ToQColor(0x505050));
        for (const TGutterLabel& label : GutterLabels(TopRow() + firstRow, TopRow() + lastRow))
            p.drawText(QRect(boxWidth, TextTop() + (label.Row - TopRow()) * lineHeight_,
                             gutterWidth_ - boxWidth - 4, lineHeight_),
                       Qt::AlignRight | Qt::AlignVCenter, QString::number(label.Number));
        p.restore();
    }
    // Bookmarks: a small box with the bookmark's digit beside its row.
    if (gutterWidth_ >= 6) {
        p.save();
        QFont bf = GutterFont();
        bf.setPixelSize(std::max(6, lineHeight_ - 6));
        bf.setBold(true);
        p.setFont(bf);
        for (int n = 0; n < 10; ++n) {
            const TBookmark& b = core_.Bookmark(n);
            if (!b.IsSet || b.Row < TopRow() + firstRow || b.Row > TopRow() + lastRow)
                continue;
            const QRect box(1, TextTop() + (b.Row - TopRow()) * lineHeight_ + 1,
                            std::min(boxWidth, gutterWidth_ - 2), lineHeight_ - 2);
            p.fillRect(box, ToQColor(0x80FFFF)); // pale yellow
            p.setPen(ToQColor(clBlack));
            p.drawRect(box.adjusted(0, 0, -1, -1));
            p.drawText(box, Qt::AlignCenter, QString::number(n));
        }
        p.restore();
    }
    if (OnPaintGutter) {
        QFont gf("MS Sans Serif", 8);
        gf.setStyleHint(QFont::SansSerif);
        p.save();
        p.setFont(gf);
        p.setPen(ToQColor(clWindowText));
        p.setClipRect(gutter);
        OnPaintGutter(p, gutter);
        p.restore();
    }
}

void TAdvancedEditor::DrawCaret(QPainter& p) {
    if (!caretShown_ || !blinkOn_ || !hasFocus()) {
        paintedCaret_ = QRect();
        return;
    }
    const QRect r = CaretRect();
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
    if (!paintedCaret_.isNull())
        viewport()->update(paintedCaret_);
    blinkOn_ = true;
    if (caretShown_)
        viewport()->update(CaretRect());
}

void TAdvancedEditor::HideCaret() {
    if (!caretShown_)
        return;
    caretShown_ = false;
    blinkTimer_.stop();
    if (!paintedCaret_.isNull())
        viewport()->update(paintedCaret_);
}

void TAdvancedEditor::ShowCaret() {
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
        const int dy = (oldPos - newPos) * lineHeight_;
        if (std::abs(dy) < viewport()->height()) {
            // Move the pixels that stay visible; only the uncovered strip is painted.
            const QRect area(TextLeft(), TextTop(), TextWidth(), (VisibleRows() + 1) * lineHeight_);
            viewport()->scroll(0, dy, area);
            // The gutter is not moved with the text: its numbers and bookmarks are drawn anew.
            RepaintGutter();
            if (!paintedCaret_.isNull()) {
                viewport()->update(paintedCaret_);
                viewport()->update(paintedCaret_.translated(0, dy));
            }
        } else {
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
    const int delta = e->angleDelta().y();
    if (delta == 0) {
        e->ignore();
        return;
    }
    const int lines = std::max(1, QApplication::wheelScrollLines());
    vertBar_.SetPosition(vertBar_.Position() + (delta <= 0 ? lines : -lines));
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
        UpdateDefaultAttr();
        RecalcMetrics(true, true);
        core_.MarkAllForHighlight();
        InvalidateAll();
        break;
    case QEvent::EnabledChange:
    case QEvent::PaletteChange:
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

namespace {
// The editor's own clipboard format: the code points as 32-bit little-endian numbers.
QByteArray CodePointBytes(TCompactView text) {
    QByteArray out;
    out.reserve(static_cast<qsizetype>(text.size() * 4));
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char32_t c = text[i];
        const char b[4] = {static_cast<char>(c & 0xFF), static_cast<char>((c >> 8) & 0xFF),
                           static_cast<char>((c >> 16) & 0xFF), static_cast<char>((c >> 24) & 0xFF)};
        out.append(b, 4);
    }
    return out;
}

TCompactString FromCodePointBytes(const QByteArray& bytes) {
    TCompactString out;
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.constData());
    for (qsizetype i = 0; i + 3 < bytes.size(); i += 4) {
        const char32_t c =
            p[i] | (p[i + 1] << 8) | (p[i + 2] << 16) | (static_cast<char32_t>(p[i + 3]) << 24);
        out.push_back(c > 0x10FFFF ? 0xFFFD : c);
    }
    return out;
}
} // namespace

TCompactString TAdvancedEditor::ClipboardText() {
    const QMimeData* mime = QGuiApplication::clipboard()->mimeData();
    if (!mime)
        return {};
    const QString text = mime->text();
    // Our own copy comes back exactly, raw bytes included, as long as the plain text beside it is
    // still the one we put there.
    if (mime->hasFormat(kClipboardFormat)) {
        TCompactString own = FromCodePointBytes(mime->data(kClipboardFormat));
        if (ToQString(own) == text)
            return own;
    }
    // Line breaks become CR LF on the way (what pasting makes of them), so the text is built once,
    // in the width it needs from the start.
    const int unit = std::any_of(text.begin(), text.end(), [](QChar c) { return c.isSurrogate(); })      ? 4
                     : std::any_of(text.begin(), text.end(), [](QChar c) { return c.unicode() > 0xFF; }) ? 2
                                                                                                         : 1;
    const auto n = static_cast<std::size_t>(text.size());
    TCompactString out;
    void* buffer =
        out.WriteUnits(n + static_cast<std::size_t>(text.count(QChar('\n')) + text.count(QChar('\r'))), unit);
    auto fill = [&](auto* d) {
        using T = std::remove_pointer_t<decltype(d)>;
        std::size_t k = 0;
        const char16_t* s = reinterpret_cast<const char16_t*>(text.constData());
        for (std::size_t i = 0; i < n; ++i) {
            const char16_t u = s[i];
            if (u == '\r' || u == '\n') {
                d[k++] = '\r';
                d[k++] = '\n';
                if (i + 1 < n && s[i + 1] == (u == '\r' ? '\n' : '\r'))
                    ++i;
            } else if (QChar::isHighSurrogate(u) && i + 1 < n && QChar::isLowSurrogate(s[i + 1])) {
                d[k++] = static_cast<T>(QChar::surrogateToUcs4(u, s[i + 1]));
                ++i;
            } else {
                d[k++] = static_cast<T>(QChar::isSurrogate(u) ? char16_t{0xFFFD} : u);
            }
        }
        return k;
    };
    const std::size_t written = unit == 4   ? fill(static_cast<char32_t*>(buffer))
                                : unit == 2 ? fill(static_cast<char16_t*>(buffer))
                                            : fill(static_cast<unsigned char*>(buffer));
    out.resize(written);
    return out;
}

void TAdvancedEditor::SetClipboardText(TCompactView text) {
    auto mime = std::make_unique<QMimeData>();
    mime->setText(ToQString(text));
    // The exact text goes beside it when the plain text cannot carry it (raw bytes of a file).
    const bool inexact = text.unit() > 1 && text.Visit([](const auto* p, std::size_t n) {
        for (std::size_t i = 0; i < n; ++i)
            if (p[i] > 0x10FFFF || (p[i] >= 0xD800 && p[i] <= 0xDFFF))
                return true;
        return false;
    });
    if (inexact)
        mime->setData(kClipboardFormat, CodePointBytes(text));
    QGuiApplication::clipboard()->setMimeData(mime.release()); // the clipboard owns it
}

void TAdvancedEditor::Beep() {
    QApplication::beep();
}

void TAdvancedEditor::CompletionNotifyChar(char32_t ch) {
    completion_->NotifyChar(ch);
}
bool TAdvancedEditor::CompletionAutoChange(char32_t ch) {
    return completion_->AutoChangeChar(ch);
}
void TAdvancedEditor::CompletionShow(int mode) {
    completion_->Show(mode);
}
bool TAdvancedEditor::CompletionVisible() const {
    return completion_ && completion_->Visible();
}
bool TAdvancedEditor::CompletionHandleKey(std::uint16_t key) {
    return completion_->HandleKey(key);
}
void TAdvancedEditor::CompletionClose(bool insert) {
    if (completion_)
        completion_->Close(insert);
}

void TAdvancedEditor::ReportError(const std::exception& e) {
    const QString caption = QGuiApplication::applicationDisplayName();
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

void TAdvancedEditor::TypeChar(char32_t ch) {
    if (ch <= static_cast<char32_t>(ecLastChar))
        ExecuteCommand(static_cast<int>(ch));
    else
        core_.TypeChar(ch);
}

void TAdvancedEditor::PostCommand(int command) {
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
    if (waitingSecondKey_) {
        command = keyboard_.Lookup2(firstKey_, firstShift_, shift, key);
        waitingSecondKey_ = false;
        keyHandled_ = true;
    } else {
        if (OnKeyDown)
            OnKeyDown(key, shift);
        firstKey_ = key;
        firstShift_ = shift;
        command = key != 0 ? keyboard_.Lookup(key, shift) : 0;
        if (command == kcWaitSecondKey) {
            keyHandled_ = true;
            waitingSecondKey_ = true;
        } else {
            keyHandled_ = command != 0;
        }
    }
    if (command != 0 && command != kcWaitSecondKey) {
        ExecuteCommand(command);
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
        keyHandled_ = false;
        return;
    }
    const bool alt = mods & Qt::AltModifier, ctrl = mods & Qt::ControlModifier;
    if (alt && !ctrl) {
        pendingHighSurrogate_ = 0;
        return;
    }
    // The key's text as code points. A character outside the basic plane may come as its two
    // surrogate halves in two key events: the first half waits for the second.
    QString text = e->text();
    if (pendingHighSurrogate_ != 0) {
        if (!text.isEmpty() && QChar::isLowSurrogate(text[0].unicode()))
            text.prepend(QChar(pendingHighSurrogate_));
        pendingHighSurrogate_ = 0;
    }
    if (!text.isEmpty() && QChar::isHighSurrogate(text.back().unicode())) {
        pendingHighSurrogate_ = text.back().unicode();
        text.chop(1);
    }
    const TCompactString chars = FromQString(text, true);
    for (std::size_t i = 0; i < chars.size(); ++i) {
        char32_t u = chars[i];
        if (ctrl && !alt) {
            // Ctrl with a letter gives its control character; Ctrl never types printable text
            // (Ctrl+Alt does: that is AltGr on some keyboards).
            if ((u >= 'a' && u <= 'z') || (u >= '@' && u <= '_'))
                u &= 0x1F;
            else if (u >= 32)
                continue;
        }
        HideCaret();
        RunGuarded([&] { TypeChar(u); });
        ShowCaret();
    }
}

// ---- Input methods --------------------------------------------------------------------------------

void TAdvancedEditor::inputMethodEvent(QInputMethodEvent* e) {
    const QString commit = e->commitString();
    if (!commit.isEmpty()) {
        const TCompactString chars = FromQString(commit, true);
        HideCaret();
        for (std::size_t i = 0; i < chars.size(); ++i) {
            const char32_t u = chars[i];
            RunGuarded([&] { TypeChar(u); });
        }
        ShowCaret();
    }
    if (preedit_ != e->preeditString()) {
        preedit_ = e->preeditString();
        viewport()->update();
    }
    e->accept();
}

QVariant TAdvancedEditor::inputMethodQuery(Qt::InputMethodQuery query) const {
    switch (query) {
    case Qt::ImEnabled:
        return true;
    case Qt::ImCursorRectangle:
        return QRect(viewport()->mapTo(this, CaretRect().topLeft()), CaretRect().size());
    case Qt::ImFont:
        return font();
    case Qt::ImHints:
        return static_cast<int>(Qt::ImhMultiLine);
    case Qt::ImSurroundingText:
        return ToQString(core_.Lines().RowView(CaretY()));
    case Qt::ImCursorPosition:
    case Qt::ImAnchorPosition: {
        // A position in the UTF-16 text of the caret's row.
        const TCompactView row = core_.Lines().RowView(CaretY());
        const int col = std::min(CaretX(), static_cast<int>(row.size()));
        return static_cast<int>(ToQString(row.substr(0, static_cast<std::size_t>(col))).size());
    }
    default:
        return QAbstractScrollArea::inputMethodQuery(query);
    }
}

// ---- Mouse ----------------------------------------------------------------------------------------

void TAdvancedEditor::MouseDown(Qt::MouseButton button, Qt::KeyboardModifiers mods, int x, int y) {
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
    if (button == Qt::LeftButton && !shift)
        core_.ClearSelection();
    setFocus(Qt::MouseFocusReason);
    if (cell.Row >= 0 && cell.Row < core_.Lines().TotalRows()) {
        if (shift && core_.GetSelText().empty())
            core_.ExtendSelection(CaretX(), CaretY());
        core_.MoveCaret(cell.Col, cell.Row);
        if (shift)
            core_.ExtendSelection(cell.Col, cell.Row);
    }
    ShowCaret();
}

void TAdvancedEditor::MouseMove(Qt::MouseButtons buttons, Qt::KeyboardModifiers mods, int x, int y) {
    lastMouse_ = QPoint(x, y);
    mouseCell_ = PointToCell(x, y);
    viewport()->setCursor(x < gutterWidth_ ? Qt::ArrowCursor : Qt::IBeamCursor);
    const bool onlyLeft =
        buttons == Qt::LeftButton && !(mods & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier));
    if (!onlyLeft || !mouseIsDown_)
        return;
    dragged_ = true;
    viewport()->setCursor(Qt::IBeamCursor);
    HideCaret();
    if (mouseCell_.Row >= 0 && mouseCell_.Row <= LastVisibleRow())
        DragTo(mouseCell_);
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
    const int row = CaretY();
    if (row < 0 || row >= core_.Lines().TotalRows())
        return;
    const TCompactString t = core_.Lines().RowView(row) + U" ";
    const TWordBounds wb = WordBounds(t, CaretX() + 1);
    if (wb.Word.empty())
        return;
    HideCaret();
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
    MouseUp();
    e->accept();
}

void TAdvancedEditor::mouseDoubleClickEvent(QMouseEvent* e) {
    const QPoint pt = e->position().toPoint();
    RunGuarded([&] {
        if (e->button() == Qt::LeftButton)
            DblClick();
        MouseDown(e->button(), e->modifiers(), pt.x(), pt.y());
    });
    e->accept();
}
