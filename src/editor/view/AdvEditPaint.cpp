// The code editor's widget, its painting: rows of text in runs of one attribute, boxes for raw bytes
// and invisible characters, the input method's composition, the gutter with line numbers and
// bookmarks, and the blinking caret.

#include "editor/view/AdvEdit.h"

#include "editor/core/DisplayCells.h"
#include "editor/core/TextCodec.h"

#include <QFontMetrics>
#include <QGlyphRun>
#include <QPaintEvent>
#include <QPainter>
#include <QPixmap>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <exception>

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
    // Columns to the cells they are drawn in.
    from = core_.CellOfCol(from, row);
    to = to < 0 ? to : core_.CellOfCol(to + 1, row) - 1;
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
    DrawDiagnostic(p);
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

void TAdvancedEditor::DrawFallbackChar(QPainter& rp, char32_t c, int x, int width, const TCharAttr& a) {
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
    rp.setClipRect(QRect(x, 0, width, lineHeight_));
    if (adv > width) {
        // Wider than its cells: squeezed to their width.
        rp.translate(x, 0);
        rp.scale(width / adv, 1.0);
        rp.drawText(QPointF(0, ascent_), s);
    } else {
        rp.drawText(QPointF(x + (width - adv) / 2, ascent_), s);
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
void TAdvancedEditor::DrawRun(QPainter& rp, TCompactView text, int firstScreenCol, int rowCell,
                              const TCharAttr& a) {
    const int x = CellRect(firstScreenCol, 0).left();
    const int n = static_cast<int>(text.size());
    const int tabWidth = core_.Options.TabWidth;
    int cells = 0;
    for (int i = 0; i < n; ++i)
        cells += CellsAt(text[static_cast<std::size_t>(i)], rowCell + cells, tabWidth);
    if (a.BkColor != color_)
        rp.fillRect(QRect(x, 0, cells * charWidth_, lineHeight_), ToQColor(a.BkColor));
    const QColor fg = ToQColor(a.Color);
    const QRawFont& raw = RawFontFor(a.Style);
    const int styleIndex = ((a.Style & fsBold) ? 1 : 0) | ((a.Style & fsItalic) ? 2 : 0);
    TGlyphBatch* batch = nullptr;
    int cell = 0; // from the run's start
    for (int i = 0; i < n; ++i) {
        const char32_t c = text[static_cast<std::size_t>(i)];
        const int cx = x + cell * charWidth_;
        const int w = CellsAt(c, rowCell + cell, tabWidth);
        cell += w;
        if (IsBlank(c))
            continue;
        if (textcodec::IsRawByte(c) || IsInvisible(c)) {
            DrawBoxCell(rp, c, cx, fg);
            continue;
        }
        const quint32 glyph = raw.isValid() && w == 1 ? GlyphFor(styleIndex, c) : 0;
        if (glyph == 0) {
            DrawFallbackChar(rp, c, cx, w * charWidth_, a);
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
            rp.fillRect(QRect(x, ascent_ + fm.underlinePos(), cells * charWidth_, lw), fg);
        if (a.Style & fsStrikeOut)
            rp.fillRect(QRect(x, ascent_ - fm.strikeOutPos(), cells * charWidth_, lw), fg);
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
    const int limit = to;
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
    rp.fillRect(QRect(TextLeft(), 0, std::max(0, bmpWidth - TextLeft()), lineHeight_),
                highlightLine_ && row == CaretY() ? CurrentLineQColor() : ToQColor(color_));
    if (lineEndSelected) {
        // The empty part of the row right of its text shows the selected line end. The cells of
        // the row's characters keep the control colour unless they are selected themselves.
        const int x = std::max(TextLeft(), CellRect(core_.CellOfCol(rowLen, row) - LeftCol(), 0).left());
        rp.fillRect(QRect(x, 0, std::max(0, bmpWidth - x), lineHeight_), ToQColor(selColor_));
    }

    if (exists) {
        core_.PrepareLineAttrs(line, row, offset, rowLen, from, limit, false);
        const TLineIndexAttrs& attrs = lines.Paragraph(line).Attrs;
        const TCompactView rowText = lines.RowView(row);
        const int tabWidth = core_.Options.TabWidth;
        auto cellsAt = [&](int c, int cell) {
            return CellsAt(rowText[static_cast<std::size_t>(c)], cell, tabWidth);
        };
        // Runs of one attribute index and one selection state, over the characters whose cells
        // reach into from..limit.
        auto indexAt = [&](int c) {
            const std::size_t i = static_cast<std::size_t>(offset + c);
            return i < attrs.size() ? attrs[i] : std::uint8_t{0};
        };
        int c = 0, cell = 0;
        while (c < rowLen && cell + cellsAt(c, cell) <= from) {
            cell += cellsAt(c, cell);
            ++c;
        }
        while (c < rowLen && cell <= limit) {
            const std::uint8_t index = indexAt(c);
            const bool selected = core_.SelectedAt(offset + c);
            int end = c + 1;
            int endCell = cell + cellsAt(c, cell);
            while (end < rowLen && endCell <= limit && indexAt(end) == index &&
                   core_.SelectedAt(offset + end) == selected) {
                endCell += cellsAt(end, endCell);
                ++end;
            }
            TCharAttr a = core_.AttrAt(index);
            if (selected) {
                a.Color = selTextColor_;
                a.BkColor = selColor_;
            }
            DrawRun(rp, rowText.substr(static_cast<std::size_t>(c), static_cast<std::size_t>(end - c)),
                    cell - LeftCol(), cell, a);
            c = end;
            cell = endCell;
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
    const QRect cell = CellRect(core_.CellOfCol(CaretX(), CaretY()) - LeftCol(), CaretY() - TopRow());
    int cells = 0;
    for (std::size_t i = 0; i < text.size(); ++i)
        cells += CellsAt(text[i], cells, core_.Options.TabWidth);
    const int w = cells * charWidth_;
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
    DrawRun(sp, text, 0, 0, a);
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
    if (highlightLine_ && CaretY() != highlightedRow_) {
        // The highlighted row moves with the caret.
        if (highlightedRow_ >= 0)
            InvalidateRows(highlightedRow_, highlightedRow_);
        InvalidateRows(CaretY(), CaretY());
        highlightedRow_ = CaretY();
    }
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
