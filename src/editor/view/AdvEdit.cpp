// The code editor's widget, its set-up: construction, settings, metrics, text conversion to Qt,
// scrolling, notifications, the clipboard, error reports and commands. Painting is in AdvEditPaint.cpp,
// keys, input methods and the mouse in AdvEditInput.cpp.

#include "editor/view/AdvEdit.h"

#include "editor/completion/Completion.h"
#include "editor/completion/CompletionList.h"
#include "platform/Unattended.h"

#include <QApplication>
#include <QClipboard>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QMessageBox>
#include <QMimeData>
#include <QScrollBar>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <type_traits>

// Clipboard type for the exact code points. SetClipboardText adds it only when plain text would
// lose something, and ClipboardText prefers it while it still agrees with the plain text.
const char* const TAdvancedEditor::kClipboardFormat = "application/x-scrivel-editor-text";

namespace {

// Carries a command number through Qt's event queue, from PostCommand to event(), which masks it
// before running it.
class TEditorCommandEvent : public QEvent {
public:
    explicit TEditorCommandEvent(int command)
        : QEvent(static_cast<QEvent::Type>(kEditorCommandEvent)), Command(command) {}
    int Command;
};

} // namespace

TAdvancedEditor::TAdvancedEditor(QWidget* parent) : QAbstractScrollArea(parent) {
    // With these attributes Qt does not erase the viewport before a paint, so painting has to
    // cover every pixel it is asked for.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    viewport()->setAttribute(Qt::WA_NoSystemBackground);
    viewport()->setAutoFillBackground(false);
    viewport()->setCursor(Qt::IBeamCursor);
    // Without tracking, mouse moves would arrive only while a button is down.
    viewport()->setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_InputMethodEnabled, true);
    setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    // Bars that are always there keep the viewport's size independent of the text's length.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);

    QFont f("Courier New", 10);
    f.setStyleHint(QFont::TypeWriter);
    f.setFixedPitch(true);
    // This can deliver a FontChange at once, so changeEvent may already run here, with the bars
    // not yet attached and the core still without a view.
    setFont(f);

    keyboard_.LoadDefaultKeys();

    // The platform's cursor flash time; 0 or less means a steady caret.
    const int flash = QApplication::cursorFlashTime();
    // The flash time covers a whole cycle, shown and hidden, so each tick is half of it: 1000 ms
    // gives 500. The 500 set for a steady caret is only a filler, as blinkEnabled_ is false then.
    blinkEnabled_ = flash > 0;
    blinkTimer_.setInterval(blinkEnabled_ ? std::max(1, flash / 2) : 500);
    connect(&blinkTimer_, &QTimer::timeout, this, [this] { BlinkTick(); });
    autoScrollTimer_.setInterval(100);
    connect(&autoScrollTimer_, &QTimer::timeout, this, [this] { RunGuarded([this] { AutoScrollTick(); }); });

    // Serves both bars; the bar passed in tells the direction.
    auto onScroll = [this](TAdvEditScrollBar& bar, int code, std::int32_t& pos) {
        OnBarScroll(bar, code, pos);
    };
    horzBar_.OnScroll = onScroll;
    vertBar_.OnScroll = onScroll;
    horzBar_.SetWindow(horizontalScrollBar());
    vertBar_.SetWindow(verticalScrollBar());

    // Completion and its list point at each other, so the completion is made first, handed to the
    // list, and then told about the list.
    completion_ = std::make_unique<TCompletion>(core_);
    completionList_ = new TAdvEditCompletionList(this, completion_.get());
    completion_->SetList(completionList_);

    resize(250, 150);
    // The view is set only now because calls that come in through it, such as
    // CompletionNotifyChar, use completion_ without a test.
    core_.SetView(this);
    UpdateDefaultAttr();
    RecalcMetrics(true, false);
    fullRepaint_ = true;
}

// The list is deleted by hand because it holds a plain pointer to completion_. Left to Qt it would
// die with the other child widgets, after the members and so after completion_. SetList(nullptr)
// comes first so that the completion does not keep a pointer to the deleted list.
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
    // The default attribute has to carry the new colour before the text is marked for highlighting
    // again.
    UpdateDefaultAttr();
    core_.MarkAllForHighlight(); // every character's default background is the control colour
    InvalidateAll();
}

void TAdvancedEditor::SetHighlightCurrentLine(bool on) {
    highlightLine_ = on;
    InvalidateAll();
}

void TAdvancedEditor::SetCurrentLineColor(TColor c) {
    lineColor_ = c;
    InvalidateAll();
}

// A set colour wins; with clDefault the line gets the background with 8 percent of the text colour
// mixed in. The 50 rounds to nearest: black text on white gives (255 * 92 + 0 * 8 + 50) / 100 =
// 235 for each channel.
QColor TAdvancedEditor::CurrentLineQColor() const {
    if (lineColor_ != clDefault)
        return ToQColor(lineColor_);
    const QColor back = ToQColor(color_), fore = ToQColor(fontColor_);
    auto mix = [](int b, int f) { return (b * 92 + f * 8 + 50) / 100; };
    return QColor(mix(back.red(), fore.red()), mix(back.green(), fore.green()),
                  mix(back.blue(), fore.blue()));
}

void TAdvancedEditor::SetFontColor(TColor c) {
    fontColor_ = c;
    UpdateDefaultAttr();
    core_.MarkAllForHighlight();
    InvalidateAll();
}

void TAdvancedEditor::SetSelColor(TColor c) {
    // The selection colours are not part of DefaultAttr, so a repaint is enough and nothing has to
    // be highlighted again.
    selColor_ = c;
    InvalidateAll();
}

void TAdvancedEditor::SetSelTextColor(TColor c) {
    selTextColor_ = c;
    InvalidateAll();
}

void TAdvancedEditor::SetGutterWidth(int w) {
    // A negative width counts as 0. With line numbers on, this is only a lower limit, see
    // WantedGutterWidth.
    gutterSet_ = std::max(0, w);
    RecalcMetrics(false, true);
    InvalidateAll();
}

void TAdvancedEditor::SetLineNumbers(bool on) {
    lineNumbers_ = on;
    RecalcMetrics(true, true);
    InvalidateAll();
}

// The text font without its styles, so bold or italic text does not change the width of the
// numbers. RecalcMetrics measures the digit with this same font; drawing with another one could
// overrun the gutter.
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
    // Counts decimal digits by dividing: 1234 goes 123, 12, 1 and gives 4. An empty text counts as
    // one line.
    for (int n = std::max(1, core_.Lines().Count()); n >= 10; n /= 10)
        ++digits;
    // At least three digits, so the width first grows at 1000 lines. With digits 7 pixels wide, 3
    // digits give 7 * 4 + 8 = 36 and 4 digits 7 * 5 + 8 = 43, unless gutterSet_ is larger.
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
    // The font is the same, but passing true forces the measuring that depends on measureStyled_.
    RecalcMetrics(true, true);
    InvalidateAll();
}

// DefaultAttr is a copy of the font's styles and the two colours, so this has to run after each
// change of one of them, and before the text is marked for highlighting.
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
    // A top byte of 0xFF marks an index into the system colours, looked up in the widget's current
    // palette: 0xFF000005 is the window background. An index without a case gets the palette's
    // Window colour.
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
    // Plain colours keep red in the lowest byte, the reverse of the usual RGB notation: 0x0000FF
    // is red and 0xFF0000 is blue.
    return QColor(static_cast<int>(c & 0xFF), static_cast<int>((c >> 8) & 0xFF),
                  static_cast<int>((c >> 16) & 0xFF));
}

// ---- Metrics --------------------------------------------------------------------------------------

int TAdvancedEditor::TextWidth() const {
    // Not below 0 when the gutter is wider than the viewport.
    return std::max(0, viewport()->width() - TextLeft());
}
int TAdvancedEditor::TextHeight() const {
    return viewport()->height();
}

void TAdvancedEditor::MeasureFont() {
    QFont measured = font();
    // Bold italic is measured instead of the plain font, so that the cells are sized for styled
    // text as well.
    if (measureStyled_) {
        measured.setBold(true);
        measured.setItalic(true);
    }
    const QFontMetrics fm(measured);
    // The cell is as wide as a W. Width and height are kept at 1 or more because RecalcMetrics and
    // PointToCell divide by them.
    charWidth_ = std::max(1, fm.horizontalAdvance(QLatin1Char('W')));
    lineHeight_ = std::max(1, fm.height());
    ascent_ = fm.ascent();
    fontMeasured_ = true;
    // Everything cached per glyph belongs to the old font and must go with it. The direct tables
    // are refilled with the "not looked up yet" mark rather than emptied, as they keep a fixed
    // size.
    rawFontReady_.fill(false);
    for (auto& cache : glyphCache_)
        cache.clear();
    for (auto& direct : directGlyphs_)
        direct.assign(kDirectGlyphs, kNoGlyphYet);
    fallbackAdvance_.clear();
}

// Brings all sizes up to date in the order they depend on each other: cell size, digit width,
// gutter width, then the visible columns and rows, and last the scroll ranges. Call it after a
// change of the font, the viewport's size or the gutter.
void TAdvancedEditor::RecalcMetrics(bool fontChanged, bool repaintGutter) {
    if (fontChanged || !fontMeasured_)
        MeasureFont();
    if (fontChanged)
        numberDigitWidth_ = std::max(1, QFontMetrics(GutterFont()).horizontalAdvance(QLatin1Char('0')));
    // The line count may have grown past the digits the gutter has room for.
    if (const int want = WantedGutterWidth(); want != gutterWidth_) {
        // A new gutter width shifts all the text sideways, so a partial repaint would leave old
        // pixels behind.
        gutterWidth_ = want;
        repaintGutter = true;
        fullRepaint_ = true;
        viewport()->update();
    }
    // Only whole cells count: 647 pixels at 8 per cell are 80 columns.
    const int cols = TextWidth() / charWidth_;
    const int rows = TextHeight() / lineHeight_;
    core_.SetVisibleArea(cols, rows);
    SetScrollRange(vertBar_, core_.Lines().TotalRows(), rows);
    // The horizontal range comes from the right margin, not from the longest line.
    SetScrollRange(horzBar_, RightMargin(), cols);
    if (repaintGutter)
        RepaintGutter();
}

// A bar whose total fits into the visible part shows disabled with range 0..0.
void TAdvancedEditor::SetScrollRange(TAdvEditScrollBar& bar, int total, int visible) {
    // With 100 rows and 30 visible the range is 0..99, the page 30 and the large step 29; with 20
    // rows it is 0..0. The large step is cut to what 16 bits can hold.
    const int t = std::max(1, total);
    bar.SetLargeChange(static_cast<std::int16_t>(std::clamp(visible - 1, -32768, 32767)));
    bar.SetParams(0, t > visible ? t - 1 : 0, std::max(0, visible), -1);
}

QRect TAdvancedEditor::CellRect(int col, int row) const {
    // Takes a column and row counted from the visible corner, unlike RowRect, which takes a row of
    // the whole text. The cell starts one pixel right of the column boundary, which leaves room
    // for the caret there.
    return QRect(TextLeft() + col * charWidth_ + 1, TextTop() + row * lineHeight_, charWidth_, lineHeight_);
}

QRect TAdvancedEditor::RowRect(int row) const {
    return QRect(TextLeft(), TextTop() + (row - TopRow()) * lineHeight_,
                 std::max(0, viewport()->width() - TextLeft()), lineHeight_);
}

QRect TAdvancedEditor::CaretRect() const {
    // Columns count characters while cells count screen positions, and a tab or wide character
    // takes several cells. The caret's place is therefore worked out in cells, before the scroll
    // position is taken off.
    const int at = core_.CellOfCol(CaretX(), CaretY());
    const QRect cell = CellRect(at - LeftCol(), CaretY() - TopRow());
    // In insert mode the caret is a 2 pixel bar; in overwrite mode it covers the character, so one
    // of 4 cells at 8 pixels gives 32. The minimum of 2 keeps it visible on a character that takes
    // no cell.
    const int w =
        core_.InsertMode() ? 2 : std::max(2, (core_.CellOfCol(CaretX() + 1, CaretY()) - at) * charWidth_);
    // The left edge goes back by the one pixel CellRect added, onto the boundary itself.
    return QRect(cell.left() - 1, cell.top() + 1, w, std::max(1, lineHeight_ - 2));
}

TCellPos TAdvancedEditor::PointToCell(int x, int y) const {
    // Columns go to the nearest boundary between characters as they are drawn (tabs and wide
    // characters take more than one cell), rows truncate.
    const double cell = std::clamp(static_cast<double>(x - TextLeft()) / charWidth_, 0.0,
                                   static_cast<double>(std::max(0, VisibleCols() - 1)));
    // A point above the text counts as the first visible row and one below the last line as the
    // last row, so dragging outside still gives a row of the text.
    int row = (y - TextTop()) / lineHeight_;
    row = std::max(0, row) + TopRow();
    row = std::min(row, core_.Lines().TotalRows() - 1);
    // The cell is passed on with its fraction, so that ColOfCell can choose the nearer side: 20
    // pixels at 8 per cell are 2.5.
    return {core_.ColOfCell(cell + LeftCol(), row), row};
}

// ---- Text to Qt and back ------------------------------------------------------------------------

QString TAdvancedEditor::ToQString(TCompactView text) {
    return text.Visit([](const auto* p, std::size_t n) {
        std::size_t extra = 0; // code points beyond the basic plane take two UTF-16 units
        if constexpr (sizeof(*p) == 4) {
            // Values above 0x10FFFF are not counted, since they become U+FFFD, a single unit.
            for (std::size_t i = 0; i < n; ++i)
                extra += p[i] > 0xFFFF && p[i] <= 0x10FFFF;
        }
        QString out(static_cast<qsizetype>(n + extra), Qt::Uninitialized);
        char16_t* d = reinterpret_cast<char16_t*>(out.data());
        for (std::size_t i = 0; i < n; ++i) {
            char32_t c = p[i];
            // Replaced before the test for two units, so that highSurrogate never sees a value
            // outside Unicode.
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

// Picks the width by the widest character: 4 bytes as soon as there is any surrogate, 2 for
// anything above 0xFF, else 1. A surrogate pair becomes one code point; a half without its partner
// becomes U+FFFD, or vanishes with dropLoneSurrogates.
TCompactString TAdvancedEditor::FromQString(const QString& text, bool dropLoneSurrogates) {
    TCompactString out;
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
            // The low half has been used up with the high one.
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

// ---- Scrolling ------------------------------------------------------------------------------------

void TAdvancedEditor::ViewScrolled(bool vertical, int oldPos, int newPos) {
    if (vertical) {
        // Positive when the view moves towards the start, so the text moves down. From row 10 to
        // 13 at 16 pixels per row it is -48, and the text moves up.
        const int dy = (oldPos - newPos) * lineHeight_;
        // After a jump of a whole viewport or more, no pixel on screen could be used again.
        if (std::abs(dy) < viewport()->height()) {
            // Move the pixels that stay visible; only the uncovered strip is painted.
            const QRect area(TextLeft(), TextTop(), TextWidth(), (VisibleRows() + 1) * lineHeight_);
            // The area has one row more than is fully visible, to take along the row cut off at
            // the bottom.
            viewport()->scroll(0, dy, area);
            // The gutter is not moved with the text: its numbers and bookmarks are drawn anew.
            RepaintGutter();
            // The caret's pixels were moved along with the text, so both the old place and the
            // place they landed on have to be painted again.
            if (!paintedCaret_.isNull()) {
                viewport()->update(paintedCaret_);
                viewport()->update(paintedCaret_.translated(0, dy));
            }
        } else {
            fullRepaint_ = true;
            viewport()->update();
        }
    } else {
        // Sideways scrolling moves no pixels; the whole viewport is painted.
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
        // This is called from a scroll bar, below Qt's event handling, where an exception must not
        // pass.
        RunGuarded([&] { core_.ScrollView(bar.Kind() == TScrollBarKind::Vertical, pos); });
        break;
    default:
        break;
    }
}

// The override has to stay although it is empty: the base version updates the whole viewport,
// which would undo the gain of moving pixels in ViewScrolled.
void TAdvancedEditor::scrollContentsBy(int, int) {
    // The view scrolls itself (ScrollView); the scroll area's own scrolling is not used.
}

void TAdvancedEditor::resizeEvent(QResizeEvent* e) {
    QAbstractScrollArea::resizeEvent(e);
    // The visible columns and rows and both scroll ranges follow the viewport's size.
    RecalcMetrics(true, true);
    InvalidateAll();
}

void TAdvancedEditor::changeEvent(QEvent* e) {
    QAbstractScrollArea::changeEvent(e);
    switch (e->type()) {
    case QEvent::FontChange:
        // The new styles go into DefaultAttr before the text is marked for highlighting.
        UpdateDefaultAttr();
        RecalcMetrics(true, true);
        core_.MarkAllForHighlight();
        InvalidateAll();
        break;
    case QEvent::EnabledChange:
    case QEvent::PaletteChange:
        // Repainting is enough for a new palette, since colours are stored as codes and ToQColor
        // looks them up in the current palette.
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
        // The bytes are taken out by shifting, so the order does not depend on the machine: U+0041
        // becomes 41 00 00 00.
        const char b[4] = {static_cast<char>(c & 0xFF), static_cast<char>((c >> 8) & 0xFF),
                           static_cast<char>((c >> 16) & 0xFF), static_cast<char>((c >> 24) & 0xFF)};
        out.append(b, 4);
    }
    return out;
}

TCompactString FromCodePointBytes(const QByteArray& bytes) {
    TCompactString out;
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.constData());
    // One to three bytes left over at the end are ignored.
    for (qsizetype i = 0; i + 3 < bytes.size(); i += 4) {
        // The top byte is widened before its shift, as a value of 0x80 or more would not fit into
        // a signed int there.
        const char32_t c =
            p[i] | (p[i + 1] << 8) | (p[i + 2] << 16) | (static_cast<char32_t>(p[i + 3]) << 24);
        // Surrogate values pass unchanged, because they are among those this format exists to
        // carry; numbers beyond Unicode become U+FFFD.
        out.push_back(c > 0x10FFFF ? 0xFFFD : c);
    }
    return out;
}
} // namespace

// The text to paste, empty when the clipboard offers no data. Text in the editor's own format
// comes back as it was copied; in other text every line break becomes CR LF.
TCompactString TAdvancedEditor::ClipboardText() {
    const QMimeData* mime = QGuiApplication::clipboard()->mimeData();
    if (!mime)
        return {};
    const QString text = mime->text();
    // Our own copy comes back exactly, raw bytes included, as long as the plain text beside it is
    // still the one we put there.
    if (mime->hasFormat(kClipboardFormat)) {
        TCompactString own = FromCodePointBytes(mime->data(kClipboardFormat));
        // Both sides went through ToQString, so they are equal unless the plain text was changed
        // after the copy.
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
    // Room for the worst case, one more unit for each CR or LF. "a\nb" needs all 3 + 1 units;
    // "a\r\nb" reserves 4 + 2 but fills only 4, and the resize at the end cuts off the rest.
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
                // CR LF, or LF CR, is one break, so its second half is skipped. Two equal
                // characters in a row stay two breaks.
                if (i + 1 < n && s[i + 1] == (u == '\r' ? '\n' : '\r'))
                    ++i;
            } else if (QChar::isHighSurrogate(u) && i + 1 < n && QChar::isLowSurrogate(s[i + 1])) {
                // The cast loses nothing: any surrogate in the text has already made the unit 4
                // bytes wide.
                d[k++] = static_cast<T>(QChar::surrogateToUcs4(u, s[i + 1]));
                ++i;
            } else {
                d[k++] = static_cast<T>(QChar::isSurrogate(u) ? char16_t{0xFFFD} : u);
            }
        }
        return k;
    };
    // The pointer type has to match the unit given to WriteUnits, or the writing would run past
    // the buffer or leave gaps.
    const std::size_t written = unit == 4   ? fill(static_cast<char32_t*>(buffer))
                                : unit == 2 ? fill(static_cast<char16_t*>(buffer))
                                            : fill(static_cast<unsigned char*>(buffer));
    out.resize(written);
    return out;
}

void TAdvancedEditor::SetClipboardText(TCompactView text) {
    auto mime = std::make_unique<QMimeData>();
    // Other programs read this part; what UTF-16 cannot hold appears in it as U+FFFD.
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
    // Gives false while completion_ is still null, as it is during the first part of the
    // constructor.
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
    // A message box waits for a click, which nobody would give in an unattended run, and it makes
    // little sense over a hidden editor; the error goes to stderr then.
    if (platform::IsUnattended() || !isVisible()) {
        std::fprintf(stderr, "%s: %s\n", qPrintable(caption), e.what());
        return;
    }
    QMessageBox::critical(this, caption, QString::fromLocal8Bit(e.what()));
}

// Qt event handlers must not let exceptions through: an editor error (the redo request, a file
// error of a host) is reported to the user the way the application reports failed actions.
void TAdvancedEditor::RunGuarded(const std::function<void()>& f) {
    // Catches only what derives from std::exception; anything else thrown still passes through.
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
    // Codes up to ecLastChar are command numbers and characters at once, so they take the path of
    // a command; higher ones would collide with other numbers and go to the core as characters.
    if (ch <= static_cast<char32_t>(ecLastChar))
        ExecuteCommand(static_cast<int>(ch));
    else
        core_.TypeChar(ch);
}

void TAdvancedEditor::PostCommand(int command) {
    // Returns before the command runs: event() executes it once the event loop gets to it. Qt owns
    // the posted event and deletes it.
    QCoreApplication::postEvent(this, new TEditorCommandEvent(command));
}

void TAdvancedEditor::LoadFromFile(const std::string& fileName) {
    // Not guarded, so an exception from loading reaches the caller.
    core_.Lines().LoadFromFile(fileName);
}

bool TAdvancedEditor::event(QEvent* e) {
    if (e->type() == static_cast<QEvent::Type>(kEditorCommandEvent)) {
        // Only the bits of the mask reach the core. The command runs guarded because it is called
        // from the event loop.
        const int command = static_cast<TEditorCommandEvent*>(e)->Command & kEditorCommandMask;
        RunGuarded([&] { ExecuteCommand(command); });
        return true;
    }
    if (e->type() == QEvent::ShortcutOverride) {
        // Keys bound in the key map belong to the editor, ahead of the host window's shortcuts.
        auto* ke = static_cast<QKeyEvent*>(e);
        const std::uint16_t key = VirtualKeyFromQt(ke->key(), ke->modifiers().toInt());
        const std::uint8_t shift = ShiftStateFromQt(ke->modifiers().toInt());
        // Accepting makes Qt send the press on as a normal key press instead of a shortcut. While
        // a second key is awaited every known key is claimed, bound or not; otherwise one with a
        // binding, including the first key of a two-key one. Ctrl+N has no default binding and so
        // stays with the host.
        if (key != 0 && (waitingSecondKey_ || keyboard_.Lookup(key, shift) != 0)) {
            e->accept();
            return true;
        }
    }
    return QAbstractScrollArea::event(e);
}

bool TAdvancedEditor::focusNextPrevChild(bool next) {
    // With false Qt does not move the focus and passes the Tab on as a key press.
    if (WantTabs())
        return false; // Tab is an editing key
    return QAbstractScrollArea::focusNextPrevChild(next);
}
