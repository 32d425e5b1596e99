// The component palette and its drag preview.

#include "designer/ComponentPalette.h"
#include "platform/QtText.h"

#include <QBitmap>
#include <QFile>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

namespace {

const QColor kSilver(0xC0, 0xC0, 0xC0);

// The kind's icon: its bottom-left pixel's colour is transparent; cut or extended to 24 x 24 keeping
// the top-left corner. Null when the file is missing or no image.
QPixmap LoadIcon(const QString& path) {
    QImage image;
    if (!QFile::exists(path) || !image.load(path) || image.isNull())
        return {};
    image = image.convertToFormat(QImage::Format_ARGB32);
    const QRgb transparent = image.pixel(0, image.height() - 1);
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
            if (line[x] == transparent)
                line[x] = qRgba(0, 0, 0, 0);
    }
    QImage icon(24, 24, QImage::Format_ARGB32_Premultiplied);
    icon.fill(Qt::transparent);
    QPainter painter(&icon);
    painter.drawImage(QPoint(0, 0), image);
    painter.end();
    return QPixmap::fromImage(icon);
}

} // namespace

TComponentPalette::TComponentPalette(const std::string& folder, QWidget* parent) : QWidget(parent) {
    setObjectName("ComponentPalette");
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::ClickFocus);
    definitions_.LoadFromFile(folder + "props.xml");
    kinds_ = TKSControls().KindNames();
    for (const std::string& kind : kinds_)
        icons_.push_back(LoadIcon(platform::ToQt(folder + kind + ".bmp")));
    setMinimumHeight(static_cast<int>(kinds_.size()) * kRowHeight);
}

TComponentPalette::~TComponentPalette() = default;

QSize TComponentPalette::sizeHint() const {
    return QSize(160, static_cast<int>(kinds_.size()) * kRowHeight);
}

QRect TComponentPalette::RowRect(int row) const {
    return QRect(0, row * kRowHeight, kColumnWidth, kRowHeight);
}

int TComponentPalette::RowAt(const QPoint& pos) const {
    if (pos.x() < 0 || pos.x() >= kColumnWidth || pos.y() < 0)
        return -1;
    const int row = pos.y() / kRowHeight;
    return row < static_cast<int>(kinds_.size()) ? row : -1;
}

void TComponentPalette::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    painter.fillRect(event->rect(), kSilver);
    QFont font("Times New Roman");
    font.setPointSize(11);
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(Qt::black);
    const QFontMetrics metrics(font);
    for (int row = 0; row < static_cast<int>(kinds_.size()); ++row) {
        const QRect cell = RowRect(row);
        if (!cell.intersects(event->rect()))
            continue;
        painter.fillRect(cell, kSilver);
        painter.drawText(QPoint(32, cell.top() + 8 + metrics.ascent()),
                         platform::ToQt(kinds_[static_cast<std::size_t>(row)]));
        const QPixmap& icon = icons_[static_cast<std::size_t>(row)];
        if (!icon.isNull())
            painter.drawPixmap(QPoint(4, cell.top() + 4), icon);
    }
}

void TComponentPalette::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton)
        return;
    const int row = RowAt(event->position().toPoint());
    if (row < 0)
        return;
    current_ = row;
    chosen_ = kinds_[static_cast<std::size_t>(row)];
    preview_.reset();

    // The preview: a borderless window above all others showing a control made from the kind's
    // definition; without a definition, the control a drop makes. A window of its own with the palette
    // as parent, so that closing every top-level form leaves it to the palette, which owns it.
    auto preview =
        std::make_unique<QWidget>(this, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                                            Qt::X11BypassWindowManagerHint);
    preview->setObjectName("PalettePreview");
    preview->setWindowTitle(platform::ToQt(chosen_));
    preview->setAttribute(Qt::WA_TransparentForMouseEvents);
    preview->setAttribute(Qt::WA_ShowWithoutActivating);
    TXMLNode fallback("CONTROL");
    TXMLNode* definition = definitions_.Root() ? definitions_.Root()->FindChild("CONTROL", chosen_) : nullptr;
    if (!definition) {
        fallback.SetAttribute("w", "70");
        fallback.SetAttribute("h", "25");
        fallback.SetAttribute("text", chosen_);
        definition = &fallback;
    }
    definition->SetAttribute("type", chosen_);
    // The preview takes the control's size before it takes the control, so that the control's anchor
    // layout has nothing to follow.
    std::unique_ptr<QWidget> control = factory_.CreateControl(*definition);
    preview->resize(control->width(), control->height());
    control->setParent(preview.get());
    control.release()->show(); // owned by the preview from here on
    preview_ = std::move(preview);
    PlacePreview(event->globalPosition().toPoint());
    preview_->show();
}

void TComponentPalette::PlacePreview(const QPoint& globalPos) {
    if (!preview_)
        return;
    // The pointer stays 5 pixels right of the preview's left edge and 5 pixels above its bottom edge.
    preview_->move(globalPos.x() - 5, globalPos.y() + 5 - preview_->height());
}

void TComponentPalette::mouseMoveEvent(QMouseEvent* event) {
    PlacePreview(event->globalPosition().toPoint());
}

void TComponentPalette::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !preview_)
        return;
    dropPoint_ = event->globalPosition().toPoint();
    PlacePreview(dropPoint_);
    dropCorner_ = preview_->pos();
    preview_.reset();
    if (OnDrop)
        OnDrop();
}

void TComponentPalette::keyPressEvent(QKeyEvent* event) {
    // Escape while dragging: the drag ends without a drop.
    if (event->key() == Qt::Key_Escape && preview_) {
        preview_.reset();
        return;
    }
    QWidget::keyPressEvent(event);
}
