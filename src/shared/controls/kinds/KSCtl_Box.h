#pragma once
// Box: a raised panel with a centred caption and an optional bitmap drawn over it.

#include <QFrame>
#include <QImage>

#include "shared/controls/KSCtl.h"

class TKSCtl_Box : public QFrame, public TKSControlKind {
    Q_OBJECT
public:
    explicit TKSCtl_Box(QWidget* parent = nullptr);

    // Caption from `text`; reloads the bitmap when `bgImage` changed (or failed before); repaints.
    void Invalidate() override;

    // The loaded bitmap (null when none) and the `bgImage` value it came from.
    const QImage& Bitmap() const { return bitmap_; }
    const std::string& BitmapName() const { return bitmapName_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString caption_;
    QImage bitmap_;
    std::string bitmapName_;
};
