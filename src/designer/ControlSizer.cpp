// The control sizer and its grips.

#include "designer/ControlSizer.h"

#include <algorithm>

#include <QMouseEvent>
#include <QPainter>

namespace {

constexpr int kGripSize = 7;

Qt::CursorShape GripCursor(int index) {
    switch (index) {
    case 0:
    case 7:
        return Qt::SizeFDiagCursor; // north-west to south-east
    case 2:
    case 5:
        return Qt::SizeBDiagCursor; // north-east to south-west
    case 1:
    case 6:
        return Qt::SizeVerCursor;
    default:
        return Qt::SizeHorCursor;
    }
}

} // namespace

// ---- TControlSizer ----------------------------------------------------------------------------------

TControlSizer::TControlSizer(QWidget* surface, QWidget* control) : control_(control) {
    for (int i = 0; i < 8; ++i) {
        auto grip = std::make_unique<TControlAnchor>(surface, i, control);
        grip->OnChange = [this](TControlAnchor& changed) { GripChanged(changed); };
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
    show();
    raise();
}

QRect TControlAnchor::GripRect() const {
    const QPoint origin = control_->mapTo(surface_, QPoint(0, 0));
    const int left = origin.x();
    const int top = origin.y();
    const int right = left + control_->width();
    const int bottom = top + control_->height();
    const int midX = (left + right) / 2;
    const int midY = (top + bottom) / 2;
    int x = 0;
    int y = 0;
    switch (index_) {
    case 0:
    case 1:
    case 2:
        y = top - kGripSize;
        break;
    case 3:
    case 4:
        y = midY - 3;
        break;
    default:
        y = bottom;
        break;
    }
    switch (index_) {
    case 0:
    case 3:
    case 5:
        x = left - kGripSize;
        break;
    case 1:
    case 6:
        x = midX - 3;
        break;
    default:
        x = right;
        break;
    }
    return QRect(x, y, kGripSize, kGripSize);
}

void TControlAnchor::Place() {
    setGeometry(GripRect());
}

void TControlAnchor::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setPen(QColor(0xFF, 0xFF, 0x00));
    painter.setBrush(Qt::black);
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
    const QPoint delta = event->globalPosition().toPoint() - dragStart_;
    // Edges as coordinates: right and bottom lie just past the control.
    int left = startBounds_.x();
    int top = startBounds_.y();
    int right = left + startBounds_.width();
    int bottom = top + startBounds_.height();
    // An edge dragged past the opposite one stops there: the size goes down to zero, never below, and
    // the opposite edge stays where it is.
    if (index_ <= 2)
        top = std::min(top + delta.y(), bottom);
    if (index_ >= 5)
        bottom = std::max(bottom + delta.y(), top);
    if (index_ == 0 || index_ == 3 || index_ == 5)
        left = std::min(left + delta.x(), right);
    if (index_ == 2 || index_ == 4 || index_ == 7)
        right = std::max(right + delta.x(), left);
    control_->setGeometry(left, top, right - left, bottom - top);
    Place();
    if (OnChange)
        OnChange(*this);
}

void TControlAnchor::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !Dragging())
        return;
    if (OnChange)
        OnChange(*this);
    dragStart_ = QPoint(-1, -1);
    if (OnDragEnd)
        OnDragEnd();
}
