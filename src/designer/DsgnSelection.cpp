// The selection overlay of the window designer.

#include "designer/DsgnSelection.h"

#include <QPaintEvent>
#include <QPainter>

// Paints selection frames and a rubber band over its parent widget, starting out hidden. SetMarks
// and SetBand store changed values in marks_ and band_ and call Refit, which shows or hides the
// overlay and schedules the repaint in which paintEvent reads both.
TSelectionOverlay::TSelectionOverlay(QWidget* surface) : QWidget(surface) {
    setObjectName("SelectionOverlay");
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    hide();
}

void TSelectionOverlay::SetMarks(std::vector<QRect> marks) {
    if (marks == marks_)
        return;
    marks_ = std::move(marks);
    Refit();
}

void TSelectionOverlay::SetBand(const QRect& band) {
    if (band == band_)
        return;
    band_ = band;
    Refit();
}

void TSelectionOverlay::Refit() {
    const bool wanted = !marks_.empty() || !band_.isEmpty();
    if (!wanted) {
        hide();
        return;
    }
    // Covering the parent's rect() makes both coordinate systems coincide, so marks and band are
    // drawn without translation.
    if (QWidget* surface = parentWidget(); surface && geometry() != surface->rect())
        setGeometry(surface->rect());
    raise();
    show();
    update();
}

void TSelectionOverlay::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    const QRect area = event->rect();
    // A frame one pixel outside each control, in dark grey with a light inner line, so that it shows
    // on light and dark backgrounds alike.
    for (const QRect& mark : marks_) {
        // With a one-pixel pen drawRect reaches one pixel past the QRect's right and bottom. For a
        // control covering 10 to 29, the dark line falls on 8 and 31 and the light one on 9 and
        // 30.
        const QRect outer = mark.adjusted(-2, -2, 1, 1);
        if (!area.intersects(outer.adjusted(-1, -1, 1, 1)))
            continue;
        painter.setPen(QColor(0x40, 0x40, 0x40));
        painter.drawRect(outer);
        painter.setPen(QColor(0xFF, 0xFF, 0xFF));
        painter.drawRect(outer.adjusted(1, 1, -1, -1));
    }
    if (!band_.isEmpty()) {
        QPen pen(Qt::black);
        pen.setStyle(Qt::DashLine);
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(band_.adjusted(0, 0, -1, -1));
    }
}
