/*
 * Loads a window's caption, colour and background bitmap from an XML element, paints the bitmap,
 * and moves the keyboard focus between the controls. LoadFrom reads the bitmap through reader_, so
 * the reader has to be set before it for a `bgImage` to load. The result stays in image_, which
 * paintEvent draws at each repaint. Focus follows the order that TKSControls::TabOrder gives and
 * falls back to Qt's own when that order is empty or no control in it can take the focus.
 */
#include "shared/controls/KSWnd.h"

#include <algorithm>

#include <QPainter>

#include "platform/Handles.h"
#include "shared/controls/KSCtls.h"

TKSWindow::TKSWindow(QWidget* parent) : QWidget(parent) {
    platform::THandleRegistry::Instance().Register(this);
}

void TKSWindow::LoadFrom(const TXMLNode& element) {
    const std::string title = element.GetAttribute("title");
    if (!title.empty())
        setWindowTitle(ks::ToQt(title));

    const std::string colour = element.GetAttribute("bgColor");
    if (!colour.empty()) {
        QPalette pal = palette();
        pal.setColor(QPalette::Window, ks::ToQColor(ParseColor(colour)));
        setPalette(pal);
        setAutoFillBackground(true);
    }

    const std::string image = element.GetAttribute("bgImage");
    if (!image.empty() && reader_) {
        // fromRawData wraps this buffer without copying it, so bytes has to live until the
        // decoding is done.
        const std::string bytes = reader_("images/" + image);
        QImage img;
        if (!bytes.empty() &&
            img.loadFromData(QByteArray::fromRawData(bytes.data(), static_cast<qsizetype>(bytes.size()))))
            image_ = std::move(img);
    }
    update();
}

bool TKSWindow::focusNextPrevChild(bool next) {
    const std::vector<QWidget*> order = TKSControls::TabOrder(this);
    if (order.empty())
        return QWidget::focusNextPrevChild(next);
    const auto takes = [this](const QWidget* w) {
        return w->isVisibleTo(this) && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus);
    };
    // The control that has the focus now: the focused widget or the control it is part of.
    const QWidget* focused = focusWidget();
    std::ptrdiff_t at = -1;
    for (const QWidget* w = focused; w && w != this && at < 0; w = w->parentWidget()) {
        const auto found = std::find(order.begin(), order.end(), w);
        if (found != order.end())
            at = found - order.begin();
    }
    const auto n = static_cast<std::ptrdiff_t>(order.size());
    for (std::ptrdiff_t step = 1; step <= n; ++step) {
        const std::ptrdiff_t from = at < 0 ? (next ? -1 : 0) : at;
        // Adding n keeps the index in range, as % can give a negative result: with n = 3, at = 0
        // and one step back, (-1 % 3 + 3) % 3 = 2. Without a current control the first step lands
        // on an end: -1 + 1 = 0 forward, 0 - 1 wrapping to n - 1 backward.
        const std::ptrdiff_t i = ((from + (next ? step : -step)) % n + n) % n;
        if (takes(order[static_cast<std::size_t>(i)])) {
            order[static_cast<std::size_t>(i)]->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
            return true;
        }
    }
    return QWidget::focusNextPrevChild(next);
}

void TKSWindow::paintEvent(QPaintEvent* event) {
    QWidget::paintEvent(event);
    if (!image_.isNull()) {
        QPainter p(this);
        p.drawImage(QPoint(0, 0), image_);
    }
}
