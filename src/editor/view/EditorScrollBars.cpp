/*
 * Keeps a scroll bar's range, page and position as the editor counts them and copies them to a Qt
 * scroll bar when one is attached. User input arrives through Qt signals, is turned into a scroll
 * code, passes through HandleScroll and its OnScroll callback, and ends in SetProperty, which
 * clamps, stores and writes back through Apply. The stored values stay authoritative, so the
 * object also works with no bar attached. The applying_ flag keeps Apply's own writes from being
 * taken for user actions.
 */
#include "editor/view/EditorScrollBars.h"

#include <QMetaObject>
#include <QScrollBar>

#include <algorithm>

// Handles of the three signal connections, kept because the lambdas are connected without a
// context object: Qt would not drop them when this object goes away.
struct TAdvEditScrollBar::Connections {
    QMetaObject::Connection action;
    QMetaObject::Connection released;
    QMetaObject::Connection destroyed;
    void Disconnect() {
        QObject::disconnect(action);
        QObject::disconnect(released);
        QObject::disconnect(destroyed);
    }
};

TAdvEditScrollBar::TAdvEditScrollBar(TScrollBarKind kind) : kind_(kind) {}

// The bar is not owned and may live longer than this object, so the lambdas that captured this
// must be disconnected here.
TAdvEditScrollBar::~TAdvEditScrollBar() {
    if (conns_)
        conns_->Disconnect();
}

// The old bar is disconnected before the new one is stored; otherwise it would go on driving this
// object. Passing nullptr just detaches, and the stored range and position remain for the next
// bar, which receives them through Apply.
void TAdvEditScrollBar::SetWindow(QScrollBar* bar) {
    if (conns_) {
        conns_->Disconnect();
        conns_.reset();
    }
    window_ = bar;
    if (!window_)
        return;
    conns_ = std::make_unique<Connections>();
    conns_->action = QObject::connect(window_, &QAbstractSlider::actionTriggered,
                                      [this](int action) { OnAction(action); });
    // A release reports the final thumb position first and then the end of scrolling, which leaves
    // the position unchanged but still reaches OnScroll.
    conns_->released = QObject::connect(window_, &QAbstractSlider::sliderReleased, [this] {
        HandleScroll(scPosition);
        HandleScroll(scEndScroll);
    });
    conns_->destroyed = QObject::connect(window_, &QObject::destroyed, [this] { window_ = nullptr; });
    Apply();
}

// The upper limit is applied before the lower one, so min_ wins when the range is shorter than a
// large change. With min 0, max 99 and large change 10, position 95 becomes 89; with max 5,
// position 3 becomes -5 and then 0.
std::int32_t TAdvEditScrollBar::Clamp(std::int32_t pos) const {
    const std::int32_t upper = max_ - largeChange_;
    if (pos > std::max<std::int32_t>(0, upper))
        pos = upper;
    if (pos < min_)
        pos = min_;
    return pos;
}

void TAdvEditScrollBar::SetParams(std::int32_t min, std::int32_t max, std::int32_t page,
                                  std::int32_t position) {
    // Checked before any field is assigned, so a rejected call leaves the bar as it was.
    if (max < min)
        throw EInvalidOperation("Scrollbar property out of range");
    min_ = min;
    max_ = max;
    if (page >= 0)
        pageSize_ = page;
    if (position >= 0)
        position_ = position;
    position_ = Clamp(position_);
    Apply();
}

void TAdvEditScrollBar::SetProperty(TScrollBarProperty which, std::int32_t value) {
    // Works on copies so that the range check sees the combined result before anything is stored.
    // Unlike in SetParams, a negative position is not skipped here but clamped.
    std::int32_t mn = min_, mx = max_, page = pageSize_, pos = position_;
    switch (which) {
    case TScrollBarProperty::Min:
        mn = value;
        break;
    case TScrollBarProperty::Max:
        mx = value;
        break;
    case TScrollBarProperty::Position:
        pos = value;
        break;
    case TScrollBarProperty::PageSize:
        page = value;
        break;
    default:
        return;
    }
    if (mx < mn)
        throw EInvalidOperation("Scrollbar property out of range");
    min_ = mn;
    max_ = mx;
    pageSize_ = page;
    position_ = Clamp(pos);
    Apply();
}

// Mirrors the stored values onto the platform bar. The bar's own maximum is the last position the
// thumb can take (our Max counts the last row, the bar counts the last top row); a bar that cannot
// scroll is disabled rather than hidden.
void TAdvEditScrollBar::Apply() {
    if (!window_ || applying_)
        return;
    applying_ = true;
    const int page = std::max(1, pageSize_);
    // With min 0, max 99 and page 20 the last top row is 80. A page larger than the range gives
    // min_, which also keeps the bounds of the clamp below in order.
    const int top = std::max(min_, max_ - page + 1);
    // The range has to be set before the value, because Qt limits a value to the range in force at
    // that moment.
    window_->setRange(min_, top);
    window_->setPageStep(page);
    window_->setSingleStep(std::max<int>(1, smallChange_));
    window_->setValue(std::clamp(position_, min_, top));
    window_->setEnabled(top > min_);
    window_->update();
    applying_ = false;
}

// OnScroll receives an already clamped position while position_ still holds the old one. Whatever
// it leaves in pos is clamped again by SetProperty, so a handler cannot push the position out of
// range.
void TAdvEditScrollBar::HandleScroll(int code) {
    std::int32_t pos = position_;
    switch (code) {
    case scLineUp:
        pos -= smallChange_;
        break;
    case scLineDown:
        pos += smallChange_;
        break;
    case scPageUp:
        pos -= largeChange_;
        break;
    case scPageDown:
        pos += largeChange_;
        break;
    case scTop:
        pos = min_;
        break;
    case scBottom:
        pos = max_;
        break;
    case scPosition:
    case scTrack:
        // Reads sliderPosition because Qt emits actionTriggered before the bar's value is updated.
        if (window_)
            pos = window_->sliderPosition();
        break;
    default:
        break;
    }
    pos = Clamp(pos);
    if (OnScroll)
        OnScroll(*this, code, pos);
    SetProperty(TScrollBarProperty::Position, pos);
}

// Translates Qt's slider actions to scroll codes. The new position is computed from position_ and
// the editor's own step sizes, not from the step Qt made.
void TAdvEditScrollBar::OnAction(int action) {
    if (applying_)
        return;
    switch (action) {
    case QAbstractSlider::SliderSingleStepAdd:
        HandleScroll(scLineDown);
        break;
    case QAbstractSlider::SliderSingleStepSub:
        HandleScroll(scLineUp);
        break;
    case QAbstractSlider::SliderPageStepAdd:
        HandleScroll(scPageDown);
        break;
    case QAbstractSlider::SliderPageStepSub:
        HandleScroll(scPageUp);
        break;
    case QAbstractSlider::SliderToMinimum:
        HandleScroll(scTop);
        break;
    case QAbstractSlider::SliderToMaximum:
        HandleScroll(scBottom);
        break;
    case QAbstractSlider::SliderMove:
        HandleScroll(scTrack);
        break;
    default:
        break;
    }
}
