#pragma once
// TAdvancedEditor: the IDE's code-editor control. A scroll area of our own that draws fixed-pitch
// text row by row, colours every character with the attributes
// the highlighter leaves, shows the selection and its own blinking caret, scrolls with its two bars
// (TAdvEditScrollBar), maps keys to commands through TKeyboard and answers the mouse. The text, the
// caret, the selection, the undo history and every command live in the display-free
// TAdvEditorCore it owns; this class is that core's view.
//
// A code point takes one cell, an East Asian wide character or an emoji two, and a tab reaches to
// the next tab stop (DisplayCells.h); the caret, the selection and the mouse follow the same cells.
// A glyph wider than its cells is drawn squeezed into them; a raw byte of a file (a byte that is not UTF-8)
// shows as a small box with its two hex digits; control and other invisible characters show as a dotted box.
// Typed text comes from key events and from input methods, as code points.

#include "editor/core/AEAtoms.h"
#include "editor/core/EditorCore.h"
#include "editor/view/AEKeys.h"
#include "editor/view/EditorScrollBars.h"

#include <QAbstractScrollArea>
#include <QFont>
#include <QHash>
#include <QRawFont>
#include <QTimer>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QPainter;
class TCompletion;
class TAdvEditCompletionList;

// Colour values: red in the lowest byte, then green, then blue; a top byte 0xFF names a system
// colour by its index.
using TColor = std::uint32_t;
constexpr TColor clBlack = 0x000000;
constexpr TColor clGray = 0x808080;
constexpr TColor clSilver = 0xC0C0C0;
constexpr TColor clWhite = 0xFFFFFF;
constexpr TColor clWindow = 0xFF000005;
constexpr TColor clWindowText = 0xFF000008;
constexpr TColor clHighlight = 0xFF00000D;
constexpr TColor clHighlightText = 0xFF00000E;
constexpr TColor clBtnFace = 0xFF00000F;
constexpr TColor clDefault = 0x20000000; // a colour the control derives from its others

enum class TBorderStyle { None, Single };

// The private event that runs a posted command: the first user event number (QEvent::User) plus the
// offset of the editor's command message; the command travels in the low 16 bits.
constexpr int kFirstUserEvent = 1000;
constexpr int kEditorCommandOffset = 0x101;
constexpr int kEditorCommandEvent = kFirstUserEvent + kEditorCommandOffset;
constexpr int kEditorCommandMask = 0xFFFF;

class TAdvancedEditor : public QAbstractScrollArea, public IEditorView {
    Q_OBJECT
public:
    explicit TAdvancedEditor(QWidget* parent = nullptr);
    ~TAdvancedEditor() override;

    TAdvEditorCore& Core() { return core_; }
    const TAdvEditorCore& Core() const { return core_; }
    TAdvLines& Lines() { return core_.Lines(); }
    const TAdvLines& Lines() const { return core_.Lines(); }
    TKeyboard& Keyboard() { return keyboard_; }
    // The completion engine (off by default: Enabled false, empty lists) and its list window.
    TCompletion& Completion() { return *completion_; }
    TAdvEditCompletionList& CompletionList() { return *completionList_; }
    TAdvEditScrollBar& VertBar() { return vertBar_; }

    // ---- Settings -----------------------------------------------------------------------------------
    // The text font is the widget's font (setFont); its colour is FontColor.
    TColor Color() const { return color_; }
    void SetColor(TColor c);
    TColor FontColor() const { return fontColor_; }
    void SetFontColor(TColor c);
    TColor SelColor() const { return selColor_; }
    void SetSelColor(TColor c);
    TColor SelTextColor() const { return selTextColor_; }
    void SetSelTextColor(TColor c);
    // The gutter's width as drawn: the width set, or more when the line numbers need more.
    int GutterWidth() const { return gutterWidth_; }
    void SetGutterWidth(int w);
    // Line numbers in the gutter: each logical line's number beside its first row (the rows a long
    // line wraps into show none), the gutter widening as the numbers grow. Bookmarks show at the
    // gutter's left edge, numbered, whether or not line numbers are on (the gutter must be wide
    // enough for them).
    bool LineNumbers() const { return lineNumbers_; }
    void SetLineNumbers(bool on);
    // The numbers the gutter shows beside display rows first..last (absolute): each row that starts a
    // logical line, with that line's number (1 = the first line).
    struct TGutterLabel {
        int Row;
        int Number;
    };
    std::vector<TGutterLabel> GutterLabels(int first, int last) const;
    TColor GutterColor() const { return gutterColor_; }
    void SetGutterColor(TColor c);
    // The caret's row gets a subtle background of its own, drawn under the selection and the text:
    // CurrentLineColor, or with clDefault the control colour shaded a little towards the font colour.
    bool HighlightCurrentLine() const { return highlightLine_; }
    void SetHighlightCurrentLine(bool on);
    TColor CurrentLineColor() const { return lineColor_; }
    void SetCurrentLineColor(TColor c);
    // The colour the caret's row is drawn with.
    QColor CurrentLineQColor() const;
    bool ShowMargin() const { return showMargin_; }
    void SetShowMargin(bool on);
    int RightMargin() const { return core_.Options.RightMargin; }
    TColor MarginColor() const { return marginColor_; }
    void SetMarginColor(TColor c);
    TBorderStyle BorderStyle() const { return borderStyle_; }
    void SetBorderStyle(TBorderStyle s);
    bool MeasureStyled() const { return measureStyled_; }
    void SetMeasureStyled(bool on);
    bool WantTabs() const { return core_.Options.WantTabs; }
    void SetWantTabs(bool on) { core_.Options.WantTabs = on; }
    bool InsertMode() const { return core_.InsertMode(); }

    // ---- Metrics ------------------------------------------------------------------------------------
    int CharWidth() const { return charWidth_; }
    int LineHeight() const { return lineHeight_; }
    int TextLeft() const { return gutterWidth_ + 2; }
    int TextTop() const { return 0; }
    int TextWidth() const;
    int TextHeight() const;
    int VisibleCols() const { return core_.VisibleCols(); }
    int VisibleRows() const { return core_.VisibleRows(); }
    int LastVisibleCol() const { return core_.LastVisibleCol(); }
    int LastVisibleRow() const { return core_.LastVisibleRow(); }
    int LeftCol() const { return core_.LeftCol(); }
    int TopRow() const { return core_.TopRow(); }
    int CaretX() const { return core_.CaretX(); }
    int CaretY() const { return core_.CaretY(); }
    // Screen-relative cell (col - LeftCol, row - TopRow) in viewport pixels.
    QRect CellRect(int col, int row) const;
    // The caret's rectangle in viewport pixels (where it is drawn when shown).
    QRect CaretRect() const;
    // The viewport point to the cell under it (absolute column and row).
    TCellPos PointToCell(int x, int y) const;

    // ---- Painting -----------------------------------------------------------------------------------
    // Repaint one row (absolute), columns from..to; -1 for the whole row.
    void PaintRow(int row, int from = -1, int to = -1);
    int RepaintLine(int row) { return core_.RepaintLine(row); }
    void RepaintFrom(int row) { core_.RepaintFrom(row); }
    void MarkAllForHighlight() { core_.MarkAllForHighlight(); }
    // Whether the mouse moved with the left button down since the last press.
    bool Dragged() const { return dragged_; }
    bool FullRepaintPending() const { return fullRepaint_; }

    // ---- Caret, origin, update lock (forwarded to the core) ------------------------------------
    void SetCaret(int col, int row) { core_.SetCaret(col, row); }
    void MoveCaret(int col, int row) { core_.MoveCaret(col, row); }
    void SetOrigin(int col, int row) { core_.SetOrigin(col, row); }
    void ScrollView(bool vertical, int pos) { core_.ScrollView(vertical, pos); }
    void BeginUpdate() { core_.BeginUpdate(); }
    void EndUpdate() { core_.EndUpdate(); }
    void InsertText(TCompactView text) { core_.InsertText(text); }
    // Reads a file into the lines (replacing the text and the undo history).
    void LoadFromFile(const std::string& fileName);

    // ---- Commands -----------------------------------------------------------------------------------
    virtual void ExecuteCommand(int command);
    // Types one character (any code point; see TAdvEditorCore::TypeChar).
    virtual void TypeChar(char32_t ch);
    // Runs the command later, from the event loop.
    void PostCommand(int command) override;

    // ---- Handlers the host may assign -------------------------------------------------------------
    // The host's key handler runs before the key map and may change the key (0 drops it).
    std::function<void(std::uint16_t& key, std::uint8_t shift)> OnKeyDown;
    std::function<void()> OnChange;
    std::function<void()> OnStatusChange;
    std::function<void()> OnSelectionChange;
    std::function<void()> OnScroll;
    // Draws into the gutter after it has been filled (rectangle: the gutter).
    std::function<void(QPainter& painter, const QRect& gutter)> OnPaintGutter;
    // Draws over the text area after its rows are drawn (search marks, say); the rows repainted are
    // firstRow..lastRow (absolute display rows), the painter is clipped to what is repainted.
    std::function<void(QPainter& painter, int firstRow, int lastRow)> OnPaintText;

    // ---- A problem the host found in the text ----------------------------------------------------------
    // The logical line `line` (0-based) gets a mark in the gutter and a wavy underline; `message` is
    // what DiagnosticAt gives for a point on it (the host shows it on hover). One problem at a time.
    void SetDiagnostic(int line, const QString& message);
    void ClearDiagnostics();
    int DiagnosticLine() const { return diagLine_; }
    const QString& DiagnosticMessage() const { return diagMessage_; }
    // The message when the viewport point lies on a row of the marked line (text or gutter); empty
    // otherwise.
    QString DiagnosticAt(const QPoint& viewportPos) const;

    // ---- IEditorView ---------------------------------------------------------------------------------
    void InvalidateRows(int first, int last) override;
    void InvalidateAll() override;
    void RecalcMetrics(bool fontChanged, bool repaintGutter) override;
    void ViewScrolled(bool vertical, int oldPos, int newPos) override;
    int ScrollBarPosition(bool vertical) const override;
    void SetScrollBarPosition(bool vertical, int pos) override;
    void CaretMoved() override;
    void HideCaret() override;
    void ShowCaret() override;
    void RepaintGutter() override;
    TCompactString ClipboardText() override;
    void SetClipboardText(TCompactView text) override;
    void Beep() override;
    void DoChange() override;
    void DoStatusChange() override;
    void DoSelectionChange() override;
    void DoScroll() override;
    // Completion hooks, answered by the editor's completion engine (Completion()).
    void CompletionNotifyChar(char32_t ch) override;
    bool CompletionAutoChange(char32_t ch) override;
    void CompletionShow(int mode) override;
    virtual bool CompletionVisible() const;
    // Offers a key to a visible completion list; true when the list consumed it.
    virtual bool CompletionHandleKey(std::uint16_t key);
    virtual void CompletionClose(bool insert);

    // Text to Qt and back. Raw bytes become U+FFFD in a QString (no other program could read them);
    // from a QString, a surrogate without its other half becomes U+FFFD, or is dropped when asked.
    static QString ToQString(TCompactView text);
    static TCompactString FromQString(const QString& text, bool dropLoneSurrogates = false);
    // The clipboard format that carries the editor's own text exactly (raw bytes included), beside
    // the plain text that other programs read.
    static const char* const kClipboardFormat;
    QColor ToQColor(TColor c) const;
    // The text an input method is composing (drawn at the caret until it is committed).
    const QString& PreeditText() const { return preedit_; }
    QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;

protected:
    bool event(QEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void changeEvent(QEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void inputMethodEvent(QInputMethodEvent* e) override;
    void wheelEvent(QWheelEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
    void scrollContentsBy(int dx, int dy) override;
    bool focusNextPrevChild(bool next) override;

private:
    void KeyDown(std::uint16_t key, std::uint8_t shift);
    void MouseDown(Qt::MouseButton button, Qt::KeyboardModifiers mods, int x, int y);
    void MouseMove(Qt::MouseButtons buttons, Qt::KeyboardModifiers mods, int x, int y);
    void MouseUp();
    void DblClick();
    void AutoScrollTick();
    void DragTo(TCellPos cell);
    void BlinkTick();
    void RunGuarded(const std::function<void()>& f);
    void ReportError(const std::exception& e);
    void UpdateDefaultAttr();
    void MeasureFont();
    void SetScrollRange(TAdvEditScrollBar& bar, int total, int visible);
    void OnBarScroll(TAdvEditScrollBar& bar, int code, std::int32_t& pos);
    void DrawRow(QPainter& p, int row, int from, int to);
    // Draws a run's background, boxes and characters the raw font lacks at once, and queues its other
    // glyphs: FlushRuns draws the queued glyphs, one glyph run per font and colour.
    // rowCell is the run's first cell counted from the row's start (tab stops count from there).
    void DrawRun(QPainter& rp, TCompactView text, int firstScreenCol, int rowCell, const TCharAttr& a);
    void FlushRuns(QPainter& rp);
    // One character drawn with the full font (its fallbacks included), squeezed into its cells
    // (width pixels) when its glyph is wider.
    void DrawFallbackChar(QPainter& rp, char32_t c, int x, int width, const TCharAttr& a);
    void DrawBoxCell(QPainter& rp, char32_t c, int x, const QColor& fg);
    void DrawPreedit(QPainter& p);
    // How a code point is drawn: its glyph in the raw font (0: no glyph there, or wider than a cell,
    // so the full font draws it).
    quint32 GlyphFor(int styleIndex, char32_t c);
    void DrawGutter(QPainter& p, const QRect& exposed);
    // The gutter width the settings and the line count ask for.
    int WantedGutterWidth() const;
    QFont GutterFont() const;
    void DrawCaret(QPainter& p);
    // The marked line's gutter mark and wavy underline (SetDiagnostic).
    void DrawDiagnostic(QPainter& p);
    // The display rows first..last of the marked line; false when no line is marked.
    bool DiagnosticRows(int& first, int& last) const;
    const QRawFont& RawFontFor(std::uint8_t style);
    QRect RowRect(int row) const; // absolute row, viewport pixels, text area

    TKeyboard keyboard_;
    TAdvEditScrollBar horzBar_{TScrollBarKind::Horizontal};
    TAdvEditScrollBar vertBar_{TScrollBarKind::Vertical};

    TColor color_ = clWindow;
    TColor fontColor_ = clWindowText;
    TColor selColor_ = clHighlight;
    TColor selTextColor_ = clHighlightText;
    int gutterWidth_ = 0; // as drawn
    int gutterSet_ = 0;   // as set
    bool lineNumbers_ = false;
    int numberDigitWidth_ = 1;
    int numberDigits_ = 1; // the number of digits the gutter has room for
    TColor gutterColor_ = clBtnFace;
    bool highlightLine_ = true;
    TColor lineColor_ = clDefault;
    int highlightedRow_ = -1; // the caret's row as last drawn highlighted
    bool showMargin_ = true;
    TColor marginColor_ = clSilver;
    TBorderStyle borderStyle_ = TBorderStyle::Single;
    bool measureStyled_ = true;

    int charWidth_ = 1;
    int lineHeight_ = 1;
    int ascent_ = 0;
    bool fontMeasured_ = false;
    std::array<QRawFont, 4> rawFonts_; // by bold / italic
    std::array<bool, 4> rawFontReady_{};
    std::array<QHash<char32_t, quint32>, 4> glyphCache_; // GlyphFor, by bold / italic
    // GlyphFor of the first code points without a hash lookup (kNoGlyphYet: not looked up yet).
    static constexpr quint32 kNoGlyphYet = 0xFFFFFFFF;
    static constexpr char32_t kDirectGlyphs = 0x800;
    std::array<std::vector<quint32>, 4> directGlyphs_;
    // Glyphs queued by DrawRun: one batch per style and colour.
    struct TGlyphBatch {
        int StyleIndex = 0;
        QRgb Color = 0;
        QList<quint32> Glyphs;
        QList<QPointF> Positions;
    };
    std::vector<TGlyphBatch> batches_;
    std::size_t batchCount_ = 0;
    QHash<char32_t, qreal> fallbackAdvance_; // advance of characters the full font draws
    QString preedit_;                        // input method composition
    bool fullRepaint_ = true;
    int diagLine_ = -1; // SetDiagnostic
    QString diagMessage_;

    // Caret
    bool caretShown_ = false;
    bool blinkOn_ = true;
    bool blinkEnabled_ = true;
    QTimer blinkTimer_;
    QRect paintedCaret_; // where the caret was last drawn

    // Keys
    bool keyHandled_ = false;
    char16_t pendingHighSurrogate_ = 0; // first half of a pair whose second half comes next
    bool waitingSecondKey_ = false;
    std::uint16_t firstKey_ = 0;
    std::uint8_t firstShift_ = 0;

    // Mouse
    bool mouseIsDown_ = false;
    bool dragged_ = false;
    bool swallowNextDown_ = false;
    QPoint lastMouse_;
    TCellPos mouseCell_;
    QTimer autoScrollTimer_;

    // Declared last: the core calls back into this view, so everything above exists before it and
    // outlives it.
    TAdvEditorCore core_;
    // The completion engine works on the core and the list window on both: they go first.
    std::unique_ptr<TCompletion> completion_;
    // A window of its own above the editor, owned by the editor as its Qt child; deleted first in the
    // destructor, while the completion engine it shows still exists.
    TAdvEditCompletionList* completionList_ = nullptr;
};
