// The control sizer and its grips.

#include "designer/ControlSizer.h"

#include <algorithm>

#include <QMouseEvent>
#include <QPainter>

namespace {

// Draws eight square grips around a control and turns mouse drags on them into new bounds for it.
// A press stores the pointer position and the control's geometry; each move works out the edges
// from those two, resizes the control and places the dragged grip again. That grip then calls its
// OnChange, through which the sizer places the other seven and tells its owner. The grips are
// children of the surface but owned by the sizer, so the sizer has to be destroyed before the
// surface.
constexpr int kGripSize = 7;

// A corner belongs to a row and a column, an edge grip to just one of them. So a corner drag moves
// two edges, while a drag on gripTop leaves the width alone.
bool InTopRow(int index) {
    return index == gripTopLeft || index == gripTop || index == gripTopRight;
}
bool InBottomRow(int index) {
    return index == gripBottomLeft || index == gripBottom || index == gripBottomRight;
}
bool InLeftColumn(int index) {
    return index == gripTopLeft || index == gripLeft || index == gripBottomLeft;
}
bool InRightColumn(int index) {
    return index == gripTopRight || index == gripRight || index == gripBottomRight;
}

Qt::CursorShape GripCursor(int index) {
    switch (index) {
    case gripTopLeft:
    case gripBottomRight:
        return Qt::SizeFDiagCursor; // north-west to south-east
    case gripTopRight:
    case gripBottomLeft:
        return Qt::SizeBDiagCursor; // north-east to south-west
    case gripTop:
    case gripBottom:
        return Qt::SizeVerCursor;
    default:
        return Qt::SizeHorCursor;
    }
}

} // namespace

// ---- TControlSizer ----------------------------------------------------------------------------------

TControlSizer::TControlSizer(QWidget* surface, QWidget* control) : control_(control) {
    for (int i = 0; i < kGripCount; ++i) {
        auto grip = std::make_unique<TControlAnchor>(surface, i, control);
        grip->OnChange = [this](TControlAnchor& changed) { GripChanged(changed); };
        // The owner's callback is tested when the grip fires, not here, so the owner can set it
        // after construction.
        grip->OnDragStart = [this] {
            if (OnDragStart)
                OnDragStart();
        };
        grip->OnDragEnd = [this] {
            if (OnDragEnd)
                OnDragEnd();
        };
        grips_[static_cast<std::size_t>(i)] = std::move(grip);
    }
}

TControlSizer::~TControlSizer() = default;

void TControlSizer::Reposition() {
    for (auto& grip : grips_)
        grip->Place();
}

void TControlSizer::Raise() {
    for (auto& grip : grips_)
        grip->raise();
}

// The changed grip is skipped because its move handler has already placed it. The owner is told
// last and so finds the grips in position.
void TControlSizer::GripChanged(TControlAnchor& changed) {
    for (auto& grip : grips_)
        if (grip.get() != &changed)
            grip->Place();
    if (OnChange)
        OnChange();
}

// ---- TControlAnchor ---------------------------------------------------------------------------------

TControlAnchor::TControlAnchor(QWidget* surface, int index, QWidget* control)
    : QWidget(surface), surface_(surface), control_(control), index_(index) {
    setObjectName(QStringLiteral("Grip%1").arg(index));
    setCursor(GripCursor(index));
    setAttribute(Qt::WA_OpaquePaintEvent);
    Place();
    // Qt keeps a child hidden when it is added to a parent already on screen, until it is shown
    // explicitly.
    show();
    raise();
}

QRect TControlAnchor::GripRect() const {
    // mapTo needs the surface to be an ancestor of the control, though not its direct parent.
    const QPoint origin = control_->mapTo(surface_, QPoint(0, 0));
    const int left = origin.x();
    const int top = origin.y();
    const int right = left + control_->width();
    const int bottom = top + control_->height();
    const int midX = (left + right) / 2;
    const int midY = (top + bottom) / 2;
    // Corners and edges just outside the control; the middle grips centred on its edges.
    const int y = InTopRow(index_) ? top - kGripSize : InBottomRow(index_) ? bottom : midY - kGripSize / 2;
    const int x = InLeftColumn(index_)    ? left - kGripSize
                  : InRightColumn(index_) ? right
                                          : midX - kGripSize / 2;
    // For a control at (20, 30) of 100 x 40, the top left grip is at (13, 23), the right one at
    // (120, 47) and the bottom one at (67, 70).
    return QRect(x, y, kGripSize, kGripSize);
}

void TControlAnchor::Place() {
    setGeometry(GripRect());
}

void TControlAnchor::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setPen(QColor(0xFF, 0xFF, 0x00));
    painter.setBrush(Qt::black);
    // The outline adds a pixel on the far sides, hence the minus one. The whole square must be
    // covered, since WA_OpaquePaintEvent tells Qt to draw no background.
    painter.drawRect(0, 0, width() - 1, height() - 1);
}

void TControlAnchor::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton)
        return;
    dragStart_ = event->globalPosition().toPoint();
    startBounds_ = control_->geometry();
    if (OnDragStart)
        OnDragStart();
}

void TControlAnchor::mouseMoveEvent(QMouseEvent* event) {
    if (!Dragging())
        return;
    // Global coordinates, because the grip moves under the pointer and local ones would shift with
    // it. Measuring from the press, not from the last step, lets a stopped edge pick up the
    // pointer again on its way back.
    const QPoint delta = event->globalPosition().toPoint() - dragStart_;
    // Edges as coordinates: right and bottom lie just past the control.
    int left = startBounds_.x();
    int top = startBounds_.y();
    int right = left + startBounds_.width();
    int bottom = top + startBounds_.height();
    // An edge dragged past the opposite one stops there: the size goes down to zero, never below, and
    // the opposite edge stays where it is.
    if (InTopRow(index_))
        top = std::min(top + delta.y(), bottom);
    if (InBottomRow(index_))
        bottom = std::max(bottom + delta.y(), top);
    if (InLeftColumn(index_))
        left = std::min(left + delta.x(), right);
    if (InRightColumn(index_))
        right = std::max(right + delta.x(), left);
    // With x 100 and width 50, dragging the left grip by 80 gives left = min(180, 150) = 150 and
    // width 0; the right edge stays at 150.
    control_->setGeometry(left, top, right - left, bottom - top);
    Place();
    if (OnChange)
        OnChange(*this);
}

void TControlAnchor::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !Dragging())
        return;
    // A click without movement also gets here, so OnChange can come with unchanged bounds.
    // Dragging() is still true during this call and false by the time OnDragEnd runs.
    if (OnChange)
        OnChange(*this);
    dragStart_ = QPoint(-1, -1);
    if (OnDragEnd)
        OnDragEnd();
}
