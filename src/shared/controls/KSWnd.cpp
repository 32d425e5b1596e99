#include "shared/controls/KSWnd.h"

#include <QPainter>

#include "platform/Handles.h"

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
        const std::string bytes = reader_("images/" + image);
        QImage img;
        if (!bytes.empty() &&
            img.loadFromData(QByteArray::fromRawData(bytes.data(), static_cast<qsizetype>(bytes.size()))))
            image_ = std::move(img);
    }
    update();
}

void TKSWindow::paintEvent(QPaintEvent* event) {
    QWidget::paintEvent(event);
    if (!image_.isNull()) {
        QPainter p(this);
        p.drawImage(QPoint(0, 0), image_);
    }
}
