// The caption bar and border around a designed window.

#include "designer/WndFrame.h"

#include <QEvent>
#include <QLinearGradient>
#include <QPainter>

#include "shared/xml/XML.h"

namespace {

// Fill colours for paintEvent: the two caption shades are the ends of the bar's vertical gradient,
// and the lower one, lightened, also fills the maximise and minimise buttons.
const QColor kCaptionTop(0x4A, 0x78, 0xB8);
const QColor kCaptionBottom(0x2F, 0x5A, 0x96);
const QColor kBorderColour(0x3B, 0x66, 0xA4);
const QColor kOutline(0x1E, 0x34, 0x58);

// CaptionHeight and paintEvent both take the title font from here, so the bar is sized for the
// same bold font the title is drawn in.
QFont CaptionFont(const QFont& base) {
    QFont font = base;
    font.setBold(true);
    return font;
}

} // namespace

TWindowFrame::TWindowFrame(QWidget* surface) : QWidget(surface) {
    setObjectName("DesignedWindowFrame");
    // Qt does not erase the background before painting, which holds because paintEvent fills the
    // whole rectangle first.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void TWindowFrame::SetStyle(const TXMLNode& window) {
    framed_ = window.GetAttribute("sysframe") != "0";
    sizeable_ = window.GetAttribute("sizeable") != "0";
    // client_ is a QPointer and turns null when the client is destroyed, so it is tested before
    // its visibility is asked for.
    setVisible(framed_ && client_ && client_->isVisible());
    FitToClient();
    update();
}

int TWindowFrame::CaptionHeight() const {
    return QFontMetrics(CaptionFont(font())).height() + 10;
}

// With a caption height of 26 the client starts at (4, 30) inside the frame.
QPoint TWindowFrame::ClientOffset() const {
    return framed_ ? QPoint(kBorder, kBorder + CaptionHeight()) : QPoint(0, 0);
}

void TWindowFrame::Follow(QWidget* client) {
    // Taking the filter off the old client first stops its events from reaching this frame. A null
    // client simply detaches the frame.
    if (client_)
        client_->removeEventFilter(this);
    client_ = client;
    if (client_)
        client_->installEventFilter(this);
    FitToClient();
}

void TWindowFrame::FitToClient() {
    if (!client_ || !framed_)
        return;
    const QPoint offset = ClientOffset();
    const QRect client = client_->geometry();
    // A client at (100, 100) of 300 x 200 with a caption height of 26 gives a frame at (96, 70) of
    // 308 x 234. The client's geometry is in its parent's coordinates, so the frame must have the
    // same parent to line up.
    setGeometry(client.x() - offset.x(), client.y() - offset.y(), client.width() + 2 * kBorder,
                client.height() + offset.y() + kBorder);
}

// The filter only observes: events go on to the base class, so the client still handles them
// itself.
bool TWindowFrame::eventFilter(QObject* watched, QEvent* event) {
    if (watched == client_) {
        switch (event->type()) {
        case QEvent::Move:
        case QEvent::Resize:
            FitToClient();
            break;
        case QEvent::Show:
            setVisible(framed_);
            FitToClient();
            break;
        case QEvent::Hide:
            hide();
            break;
        case QEvent::WindowTitleChange:
            update();
            break;
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TWindowFrame::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QRect all = rect();
    painter.fillRect(all, kBorderColour);

    const int caption = CaptionHeight();
    const QRect bar(kBorder, kBorder, width() - 2 * kBorder, caption);
    QLinearGradient gradient(bar.topLeft(), bar.bottomLeft());
    gradient.setColorAt(0, kCaptionTop);
    gradient.setColorAt(1, kCaptionBottom);
    painter.fillRect(bar, gradient);

    // The caption buttons at the right: minimise, maximise and close, or close only for a fixed frame.
    const int button = caption - 8;
    // The right edge of the next free button slot; it moves left as buttons are placed and finally
    // bounds the title.
    int right = bar.right() - 3;
    const int top = bar.top() + (caption - button) / 2;
    painter.setRenderHint(QPainter::Antialiasing, true);
    // With 18-pixel buttons each call moves the edge 21 pixels left, which leaves a 3-pixel gap.
    // The call order therefore sets the order from the right: close, maximise, minimise.
    auto buttonRect = [&] {
        const QRect r(right - button + 1, top, button, button);
        right -= button + 3;
        return r;
    };
    // Leaves the white glyph pen set on return; the lines and the rectangle drawn after each call
    // rely on it.
    auto drawButton = [&](const QRect& r, const QColor& fill) {
        painter.setPen(QPen(QColor(255, 255, 255, 90), 1));
        painter.setBrush(fill);
        painter.drawRoundedRect(QRectF(r).adjusted(0.5, 0.5, -0.5, -0.5), 3, 3);
        painter.setPen(QPen(Qt::white, 1.6));
    };
    const QRect close = buttonRect();
    drawButton(close, QColor(0xC8, 0x4B, 0x3C));
    const QRectF glyph = QRectF(close).adjusted(button * 0.3, button * 0.3, -button * 0.3, -button * 0.3);
    painter.drawLine(glyph.topLeft(), glyph.bottomRight());
    painter.drawLine(glyph.topRight(), glyph.bottomLeft());
    if (sizeable_) {
        const QRect maximise = buttonRect();
        drawButton(maximise, kCaptionBottom.lighter(125));
        painter.drawRect(
            QRectF(maximise).adjusted(button * 0.28, button * 0.28, -button * 0.28, -button * 0.28));
        const QRect minimise = buttonRect();
        drawButton(minimise, kCaptionBottom.lighter(125));
        const qreal y = minimise.bottom() - button * 0.3;
        painter.drawLine(QPointF(minimise.left() + button * 0.28, y),
                         QPointF(minimise.right() - button * 0.28, y));
    }
    painter.setRenderHint(QPainter::Antialiasing, false);

    // The title, elided before the buttons.
    painter.setFont(CaptionFont(font()));
    painter.setPen(Qt::white);
    const QString title = client_ ? client_->windowTitle() : QString();
    // Starts 8 pixels into the bar and stops 4 short of the free edge; a frame too narrow for its
    // buttons gets width 0 instead of a negative one.
    const QRect text(bar.left() + 8, bar.top(), std::max(0, right - bar.left() - 12), caption);
    painter.drawText(text, Qt::AlignLeft | Qt::AlignVCenter,
                     painter.fontMetrics().elidedText(title, Qt::ElideRight, text.width()));

    painter.setPen(kOutline);
    painter.setBrush(Qt::NoBrush);
    // A one-pixel pen draws the right and bottom edges one pixel beyond the rectangle's size, so
    // the rectangle is shrunk by one to keep them inside the widget.
    painter.drawRect(all.adjusted(0, 0, -1, -1));
}
