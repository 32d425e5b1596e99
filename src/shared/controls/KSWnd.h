#pragma once
// The window kind: a form whose caption, colour and background bitmap come from a WINDOW element.

#include <QImage>
#include <QWidget>

#include "shared/controls/KSCtl.h"

class TKSWindow : public QWidget {
    Q_OBJECT
public:
    // Without a parent the window is top-level (a running program's window); the designer gives its
    // surface as parent. The window registers its handle; closing it only hides it.
    explicit TKSWindow(QWidget* parent = nullptr);

    void SetResourceReader(TResourceReader reader) { reader_ = std::move(reader); }

    // Reads `title` (caption, when not empty), `bgColor` (when not empty) and `bgImage` (images/{value}
    // through the resource reader; content that is empty or no image leaves the image as it was).
    void LoadFrom(const TXMLNode& element);

    // The background bitmap, drawn unscaled at the top-left corner; null when none.
    const QImage& Image() const { return image_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    // Tab and Shift+Tab follow the controls' tabIndex when any has one (TKSControls::TabOrder),
    // skipping those that are hidden, disabled or take no focus; otherwise the platform's order.
    bool focusNextPrevChild(bool next) override;

private:
    TResourceReader reader_;
    QImage image_;
};
