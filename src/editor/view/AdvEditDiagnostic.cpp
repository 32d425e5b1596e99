// The editor's mark for a problem the host found in the text (a line that does not compile): a red
// mark in the gutter beside the line's first row and a wavy red line under each of its rows.

#include <algorithm>

#include <QPainter>
#include <QPainterPath>

#include "editor/view/AdvEdit.h"

void TAdvancedEditor::SetDiagnostic(int line, const QString& message) {
    if (line == diagLine_ && message == diagMessage_)
        return;
    diagLine_ = std::max(0, line);
    diagMessage_ = message;
    viewport()->update();
}

void TAdvancedEditor::ClearDiagnostics() {
    if (diagLine_ < 0)
        return;
    diagLine_ = -1;
    diagMessage_.clear();
    viewport()->update();
}

bool TAdvancedEditor::DiagnosticRows(int& first, int& last) const {
    const int count = Lines().Count();
    if (diagLine_ < 0 || count <= 0)
        return false;
    // The text may have lost lines since the mark was set: it stays on the last one.
    const int line = std::min(diagLine_, count - 1);
    first = Lines().FirstRow(line);
    last = line + 1 < count ? Lines().FirstRow(line + 1) - 1 : Lines().TotalRows() - 1;
    last = std::max(first, last);
    return true;
}

QString TAdvancedEditor::DiagnosticAt(const QPoint& viewportPos) const {
    int first = 0;
    int last = 0;
    if (!DiagnosticRows(first, last) || viewportPos.y() < TextTop())
        return {};
    const int row = TopRow() + (viewportPos.y() - TextTop()) / lineHeight_;
    return row >= first && row <= last ? diagMessage_ : QString();
}

void TAdvancedEditor::DrawDiagnostic(QPainter& p) {
    int first = 0;
    int last = 0;
    if (!DiagnosticRows(first, last) || last < TopRow() || first > LastVisibleRow() + 1)
        return;
    const QColor red(0xD0, 0x00, 0x00);
    p.save();
    p.setRenderHint(QPainter::Antialiasing, true);
    if (first >= TopRow()) {
        // A red disc at the gutter's right edge, beside the line's first row.
        const int size = std::max(4, std::min(lineHeight_ - 4, 10));
        const int y = TextTop() + (first - TopRow()) * lineHeight_ + (lineHeight_ - size) / 2;
        const int x = std::max(0, gutterWidth_ - size - 2);
        p.setPen(Qt::NoPen);
        p.setBrush(red);
        p.drawEllipse(QRect(x, y, size, size));
    }
    p.setClipRect(QRect(TextLeft(), 0, std::max(0, viewport()->width() - TextLeft()), viewport()->height()));
    p.setPen(QPen(red, 1.2));
    p.setBrush(Qt::NoBrush);
    for (int row = std::max(first, TopRow()); row <= std::min(last, LastVisibleRow() + 1); ++row) {
        // Under the row's text (two cells at least, so an empty line shows its mark too).
        const int cells = std::max(2, Lines().RowLength(row) - LeftCol());
        const int left = TextLeft() + 1;
        const int right = left + cells * charWidth_;
        const qreal base = TextTop() + (row - TopRow() + 1) * lineHeight_ - 2.5;
        QPainterPath wave;
        wave.moveTo(left, base);
        bool up = true;
        for (int x = left + 2; x <= right; x += 2, up = !up)
            wave.lineTo(x, base + (up ? -2 : 0));
        p.drawPath(wave);
    }
    p.restore();
}
