/*
 * Shows a caption and a bitmap that Invalidate takes from the attributes and paintEvent draws, the
 * bitmap last, so it covers the caption where they overlap. bitmapName_ is set only after a
 * successful decode, so a bitmap that is already loaded is not read again.
 */
#include "shared/controls/kinds/KSCtl_Box.h"

#include <QPainter>

TKSCtl_Box::TKSCtl_Box(QWidget* parent) : QFrame(parent) {
    helper_ = new TKSCtlHlp(this, this);
    setFrameShape(QFrame::Panel);
    setFrameShadow(QFrame::Raised);
    setLineWidth(1);
    setAutoFillBackground(true);
    resize(185, 41);
}

void TKSCtl_Box::Invalidate() {
    caption_ = ks::ToQt(helper_->GetAttribute("text"));
    // A failed load remembers no name, so the next repaint request asks the reader again.
    const std::string name = helper_->GetAttribute("bgImage");
    // The old bitmap goes before the new one is tried, so an emptied `bgImage` or a failed load
    // leaves the box without a bitmap.
    if (!ks::SameText(name, bitmapName_)) {
        bitmap_ = QImage();
        bitmapName_.clear();
        if (!name.empty() && helper_->HasResourceReader()) {
            const std::string bytes = helper_->ReadResource("images/" + name);
            if (!bytes.empty()) {
                QImage img;
                if (img.loadFromData(
                        QByteArray::fromRawData(bytes.data(), static_cast<qsizetype>(bytes.size())))) {
                    bitmap_ = std::move(img);
                    bitmapName_ = name;
                }
            }
        }
    }
    update();
}

void TKSCtl_Box::paintEvent(QPaintEvent* event) {
    QFrame::paintEvent(event);
    QPainter p(this);
    p.setFont(font());
    p.setPen(palette().color(QPalette::WindowText));
    p.drawText(contentsRect(), Qt::AlignCenter, caption_);
    if (!bitmap_.isNull())
        p.drawImage(QPoint(0, 0), bitmap_);
}
