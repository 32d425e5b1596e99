/*
 * Paints the IDE's pictures from lines, polygons and gradients. Draw prepares a transparent
 * pixmap, scales the painter to a 24-unit grid and calls the function for the wanted picture; Icon
 * repeats this for several sizes. The sheet, window, floppy and badge shapes are shared between
 * pictures. The shapes change the painter's pen and brush and mostly leave them changed, so new
 * code must set its own before it paints. What is painted later covers what came earlier, so the
 * order of calls matters.
 */
#include "ide/icons/Icons.h"

#include <cmath>
#include <numbers>

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>

namespace ideicons {

namespace {

// Every picture is drawn on a 24 x 24 grid and scaled to the size asked for.
constexpr double kGrid = 24.0;

// QColor is a plain value, so this constant may be built before a QApplication exists, which a
// QPixmap could not.
const QColor kOutline(60, 60, 70);

void Page(QPainter& p, const QRectF& r) {
    // A sheet of paper with a folded top-right corner.
    const double fold = 5;
    // The outline cuts the top-right corner diagonally. The flap drawn afterwards fills the
    // triangle below that cut.
    QPainterPath path;
    path.moveTo(r.left(), r.top());
    path.lineTo(r.right() - fold, r.top());
    path.lineTo(r.right(), r.top() + fold);
    path.lineTo(r.right(), r.bottom());
    path.lineTo(r.left(), r.bottom());
    path.closeSubpath();
    p.setPen(QPen(kOutline, 1));
    p.setBrush(QColor(252, 252, 248));
    p.drawPath(path);
    // The path stays open on purpose of its shape: the brush fills it as if closed, while the pen
    // draws just the two inner fold edges. The diagonal already has its line from the sheet.
    QPainterPath corner;
    corner.moveTo(r.right() - fold, r.top());
    corner.lineTo(r.right() - fold, r.top() + fold);
    corner.lineTo(r.right(), r.top() + fold);
    p.setBrush(QColor(210, 210, 200));
    p.drawPath(corner);
}

void Badge(QPainter& p, const QPointF& centre, const QColor& colour, bool plus) {
    // A round badge with a plus or a cross, put on the corner of another picture.
    p.setPen(QPen(colour.darker(140), 1));
    p.setBrush(colour);
    // With radius 5.5 around (17.5, 17.5), the centre its callers use, the circle spans 12 to 23
    // and the pen reaches 23.5, just inside the grid.
    p.drawEllipse(centre, 5.5, 5.5);
    p.setPen(QPen(Qt::white, 2, Qt::SolidLine, Qt::RoundCap));
    if (plus) {
        p.drawLine(centre + QPointF(-3, 0), centre + QPointF(3, 0));
        p.drawLine(centre + QPointF(0, -3), centre + QPointF(0, 3));
    } else {
        p.drawLine(centre + QPointF(-2.5, -2.5), centre + QPointF(2.5, 2.5));
        p.drawLine(centre + QPointF(-2.5, 2.5), centre + QPointF(2.5, -2.5));
    }
}

void Window(QPainter& p, const QRectF& r) {
    // A small application window: frame, blue title bar, grey client area.
    p.setPen(QPen(kOutline, 1));
    p.setBrush(QColor(236, 238, 242));
    p.drawRect(r);
    QLinearGradient title(r.topLeft(), r.topRight());
    title.setColorAt(0, QColor(40, 90, 170));
    title.setColorAt(1, QColor(110, 160, 220));
    p.setBrush(title);
    // The title bar is painted over the top four units of the frame, so it has to follow the
    // client area.
    p.drawRect(QRectF(r.left(), r.top(), r.width(), 4));
}

void Floppy(QPainter& p, const QRectF& r, const QColor& body) {
    p.setPen(QPen(kOutline, 1));
    p.setBrush(body);
    QPainterPath path;
    path.moveTo(r.left(), r.top());
    path.lineTo(r.right() - 2, r.top());
    path.lineTo(r.right(), r.top() + 2);
    path.lineTo(r.right(), r.bottom());
    path.lineTo(r.left(), r.bottom());
    path.closeSubpath();
    p.drawPath(path);
    // The shutter and the label.
    p.setBrush(QColor(220, 224, 230));
    // Shutter and label take their height as a share of the disk. For a disk 14 units high they
    // are about 4.5 and 5.9 units, which leaves a strip of the body colour between them.
    p.drawRect(QRectF(r.left() + 2.5, r.top(), r.width() - 6, r.height() * 0.32));
    p.setBrush(Qt::white);
    p.drawRect(QRectF(r.left() + 2, r.bottom() - r.height() * 0.42, r.width() - 4, r.height() * 0.42));
}

void DrawNewProject(QPainter& p) {
    Page(p, QRectF(4.5, 2.5, 13, 18));
    p.setPen(QPen(QColor(150, 160, 180), 1));
    // Gives three text lines, at y = 9.5, 12.5 and 15.5. Coordinates ending in .5 let a pen one
    // unit wide cover exactly one pixel row at 24 x 24, so the lines stay sharp under
    // antialiasing.
    for (int y = 9; y <= 15; y += 3)
        p.drawLine(QPointF(7, y + 0.5), QPointF(15, y + 0.5));
    Badge(p, QPointF(17.5, 17.5), QColor(40, 160, 60), true);
}

void DrawOpenProject(QPainter& p) {
    p.setPen(QPen(QColor(140, 100, 20), 1));
    // The back of the folder with its tab.
    QPainterPath back;
    back.moveTo(2.5, 6.5);
    back.lineTo(8.5, 6.5);
    back.lineTo(10.5, 8.5);
    back.lineTo(19.5, 8.5);
    back.lineTo(19.5, 19.5);
    back.lineTo(2.5, 19.5);
    back.closeSubpath();
    p.setBrush(QColor(222, 170, 60));
    p.drawPath(back);
    // The open front, tilted forward.
    QPolygonF front;
    // The front shares the bottom edge of the back (2.5 to 19.5), while its top edge is moved
    // three units to the right. That shift makes the folder look open.
    front << QPointF(5.5, 11.5) << QPointF(22.5, 11.5) << QPointF(19.5, 19.5) << QPointF(2.5, 19.5);
    QLinearGradient g(QPointF(0, 11), QPointF(0, 20));
    g.setColorAt(0, QColor(255, 220, 110));
    g.setColorAt(1, QColor(240, 185, 70));
    p.setBrush(g);
    p.drawPolygon(front);
}

void DrawSaveAll(QPainter& p) {
    // The rear disk comes first, up and to the right. The darker one then covers its lower left
    // part.
    Floppy(p, QRectF(7.5, 2.5, 14, 14), QColor(90, 120, 190));
    Floppy(p, QRectF(2.5, 7.5, 14, 14), QColor(50, 90, 170));
}

void DrawExit(QPainter& p) {
    // A door frame with the door ajar and an arrow leaving through it.
    p.setPen(QPen(kOutline, 1));
    p.setBrush(QColor(200, 200, 205));
    p.drawRect(QRectF(3.5, 2.5, 11, 19));
    QPolygonF door;
    // The hinge side keeps the full height of the frame (2.5 to 21.5). The free side runs from 4.5
    // to 23, which gives the impression of a door swung towards the viewer.
    door << QPointF(3.5, 2.5) << QPointF(10.5, 4.5) << QPointF(10.5, 23.0) << QPointF(3.5, 21.5);
    p.setBrush(QColor(150, 95, 50));
    p.drawPolygon(door);
    p.setBrush(QColor(240, 210, 90));
    p.drawEllipse(QPointF(9, 13), 0.9, 0.9);
    p.setPen(QPen(QColor(200, 40, 40), 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    // The shaft and both head strokes end at (21, 12), and the round caps merge there into one
    // tip.
    p.drawLine(QPointF(13, 12), QPointF(21, 12));
    p.drawLine(QPointF(18, 9), QPointF(21, 12));
    p.drawLine(QPointF(18, 15), QPointF(21, 12));
}

void DrawNewWindow(QPainter& p) {
    Window(p, QRectF(2.5, 3.5, 16, 13));
    Badge(p, QPointF(17.5, 17.5), QColor(40, 160, 60), true);
}

void DrawRemoveWindow(QPainter& p) {
    Window(p, QRectF(2.5, 3.5, 16, 13));
    Badge(p, QPointF(17.5, 17.5), QColor(200, 45, 45), false);
}

void DrawMoveLock(QPainter& p) {
    // A padlock: shackle and body with a key hole.
    p.setPen(QPen(QColor(110, 110, 120), 2.2));
    p.setBrush(Qt::NoBrush);
    // drawArc counts in sixteenths of a degree, counter-clockwise from three o'clock, so 180 * 16
    // is the upper half. The arc ends at y = 9, the middle of its rectangle, where the two
    // straight legs take over.
    p.drawArc(QRectF(7, 3, 10, 12), 0, 180 * 16);
    p.drawLine(QPointF(7, 9), QPointF(7, 11));
    p.drawLine(QPointF(17, 9), QPointF(17, 11));
    QLinearGradient g(QPointF(0, 10), QPointF(0, 21));
    g.setColorAt(0, QColor(250, 210, 80));
    g.setColorAt(1, QColor(210, 150, 30));
    p.setPen(QPen(QColor(150, 100, 20), 1));
    p.setBrush(g);
    // Drawn after the shackle, so the body, starting at y = 10.5, hides the ends of the legs at y
    // = 11.
    p.drawRoundedRect(QRectF(4.5, 10.5, 15, 11), 1.5, 1.5);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(90, 60, 10));
    p.drawEllipse(QPointF(12, 15), 1.6, 1.6);
    p.drawRect(QRectF(11.4, 15, 1.2, 4));
}

void DrawRun(QPainter& p) {
    QPolygonF play;
    play << QPointF(6, 3.5) << QPointF(20.5, 12) << QPointF(6, 20.5);
    QLinearGradient g(QPointF(0, 4), QPointF(0, 20));
    g.setColorAt(0, QColor(90, 200, 90));
    g.setColorAt(1, QColor(30, 140, 40));
    // Round joins keep the sharp corners of the triangle from growing long points beyond its
    // shape.
    p.setPen(QPen(QColor(20, 100, 30), 1, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(g);
    p.drawPolygon(play);
}

void DrawStop(QPainter& p) {
    QLinearGradient g(QPointF(0, 5), QPointF(0, 19));
    g.setColorAt(0, QColor(235, 90, 80));
    g.setColorAt(1, QColor(180, 30, 30));
    p.setPen(QPen(QColor(130, 20, 20), 1, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(g);
    p.drawRoundedRect(QRectF(5.5, 5.5, 13, 13), 2, 2);
}

void DrawConfig(QPainter& p) {
    // A gear: eight teeth around a ring with a hole.
    const QPointF c(12, 12);
    QPolygonF gear;
    const int teeth = 8;
    // Each tooth takes four of the 32 points, 11.25 degrees apart: two on the outer radius 10,
    // then two on the inner radius 7.5. The shift by half a step puts the first two at -5.625 and
    // 5.625 degrees, so a tooth is centred on the horizontal axis.
    for (int i = 0; i < teeth * 4; ++i) {
        const double a = (i - 0.5) * std::numbers::pi * 2 / (teeth * 4);
        const double radius = (i % 4 == 0 || i % 4 == 1) ? 10.0 : 7.5;
        gear << c + QPointF(radius * std::cos(a), radius * std::sin(a));
    }
    QPainterPath path;
    path.addPolygon(gear);
    path.closeSubpath();
    path.addEllipse(c, 3, 3);
    // Under the odd-even rule the area inside the circle is enclosed twice and stays unfilled,
    // which makes the hole transparent.
    path.setFillRule(Qt::OddEvenFill);
    p.setPen(QPen(QColor(70, 75, 85), 1));
    p.setBrush(QColor(150, 158, 170));
    p.drawPath(path);
}

void DrawAbout(QPainter& p) {
    // The bright centre lies up and left of the disc's own centre (12, 12), so the disc looks like
    // a lit ball.
    QRadialGradient g(QPointF(10, 8), 12);
    g.setColorAt(0, QColor(110, 170, 240));
    g.setColorAt(1, QColor(30, 90, 180));
    p.setPen(QPen(QColor(20, 60, 130), 1));
    p.setBrush(g);
    p.drawEllipse(QPointF(12, 12), 9.5, 9.5);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawEllipse(QPointF(12, 7.5), 1.6, 1.6);
    // The bar is 2.8 wide from 10.6, so its middle is x = 12, right under the dot.
    p.drawRoundedRect(QRectF(10.6, 10.5, 2.8, 8), 0.8, 0.8);
}

void DrawApp(QPainter& p) {
    // The program's picture: a blue page with a code bracket and a pen across it.
    QLinearGradient g(QPointF(0, 1), QPointF(0, 23));
    g.setColorAt(0, QColor(70, 130, 210));
    g.setColorAt(1, QColor(30, 70, 150));
    p.setPen(QPen(QColor(20, 45, 100), 1));
    p.setBrush(g);
    p.drawRoundedRect(QRectF(1.5, 1.5, 21, 21), 4, 4);
    p.setPen(QPen(Qt::white, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    p.drawPolyline(QPolygonF() << QPointF(9, 7) << QPointF(5, 12) << QPointF(9, 17));
    // The pen: a yellow barrel with a dark nib, lying from top right to bottom left.
    p.save();
    p.translate(15.5, 12.5);
    p.rotate(-55);
    p.setPen(QPen(QColor(120, 80, 10), 0.8));
    p.setBrush(QColor(250, 200, 60));
    p.drawRect(QRectF(-2, -8, 4, 12));
    QPolygonF nib;
    nib << QPointF(-2, 4) << QPointF(2, 4) << QPointF(0, 8);
    p.setBrush(QColor(40, 40, 40));
    p.drawPolygon(nib);
    p.restore();
}

} // namespace

QPixmap Draw(TIcon icon, int size) {
    QPixmap pixmap(size, size);
    // A new QPixmap holds undefined pixels, so it must be cleared before the first shape.
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    // From here on one unit is size / 24 pixels: at size 48 the factor is 2 and a pen of width 1
    // becomes two pixels wide. Dividing by a double keeps sizes such as 16 from being rounded to
    // factor 0.
    p.scale(size / kGrid, size / kGrid);
    // There is no default case: an enumerator without a case here yields an empty, transparent
    // picture, so a new one needs its drawing function and its case.
    switch (icon) {
    case TIcon::NewProject:
        DrawNewProject(p);
        break;
    case TIcon::OpenProject:
        DrawOpenProject(p);
        break;
    case TIcon::SaveAll:
        DrawSaveAll(p);
        break;
    case TIcon::Exit:
        DrawExit(p);
        break;
    case TIcon::NewWindow:
        DrawNewWindow(p);
        break;
    case TIcon::RemoveWindow:
        DrawRemoveWindow(p);
        break;
    case TIcon::MoveLock:
        DrawMoveLock(p);
        break;
    case TIcon::Run:
        DrawRun(p);
        break;
    case TIcon::Stop:
        DrawStop(p);
        break;
    case TIcon::Config:
        DrawConfig(p);
        break;
    case TIcon::About:
        DrawAbout(p);
        break;
    case TIcon::App:
        DrawApp(p);
        break;
    }
    return pixmap;
}

QIcon Icon(TIcon icon) {
    QIcon result;
    // Each size is painted afresh from the shapes, not shrunk from a larger bitmap, which keeps
    // thin lines clearer.
    for (int size : {16, 24, 32, 48})
        result.addPixmap(Draw(icon, size));
    return result;
}

} // namespace ideicons
