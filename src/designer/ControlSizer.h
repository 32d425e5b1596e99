#pragma once
// The control sizer: eight small grips around the designer's selection (a control or the designed
// window's client area) that resize it when dragged. It knows nothing of window descriptions: after
// each change it notifies its owner, which records the new bounds.

#include <array>
#include <functional>
#include <memory>

#include <QPoint>
#include <QRect>
#include <QWidget>

class TControlAnchor;

// The eight grips around a selection, by index (TControlSizer::Grip, the grip's object name "Grip<index>").
enum TGripIndex : int {
    gripTopLeft,
    gripTop,
    gripTopRight,
    gripLeft,
    gripRight,
    gripBottomLeft,
    gripBottom,
    gripBottomRight,
};
inline constexpr int kGripCount = 8;

class TControlSizer {
public:
    // Places the eight grips (TGripIndex) on `surface` around `control`, which lies inside the surface.
    TControlSizer(QWidget* surface, QWidget* control);
    ~TControlSizer();
    TControlSizer(const TControlSizer&) = delete;
    TControlSizer& operator=(const TControlSizer&) = delete;

    // Places all eight grips again (after the control was moved).
    void Reposition();
    // Puts the grips above everything else on the surface again.
    void Raise();

    QWidget* Control() const { return control_; }
    TControlAnchor* Grip(int index) const { return grips_.at(static_cast<std::size_t>(index)).get(); }

    // After each step of a resize drag and when the drag ends.
    std::function<void()> OnChange;
    // When a grip is pressed and when it is released.
    std::function<void()> OnDragStart;
    std::function<void()> OnDragEnd;

private:
    // A grip moved the control: the other seven follow, then the owner hears of it.
    void GripChanged(TControlAnchor& grip);

    QWidget* control_;
    std::array<std::unique_ptr<TControlAnchor>, kGripCount> grips_;
};

// One grip: a 7 x 7 black square with a yellow border on the surface, above everything else there.
class TControlAnchor : public QWidget {
    Q_OBJECT
public:
    // Index (a TGripIndex) places the grip and picks its cursor.
    TControlAnchor(QWidget* surface, int index, QWidget* control);

    // The grip's square on the surface. Reference point: the control's client origin on the surface;
    // right and bottom add the control's width and height. Corners and edges lie just outside the
    // control, the middle grips are centred on its edges.
    QRect GripRect() const;
    // Moves the grip to GripRect().
    void Place();

    int Index() const { return index_; }
    bool Dragging() const { return dragStart_.x() >= 0 && dragStart_.y() >= 0; }

    std::function<void(TControlAnchor&)> OnChange;
    std::function<void()> OnDragStart;
    std::function<void()> OnDragEnd;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QWidget* surface_;
    QWidget* control_;
    int index_;
    QPoint dragStart_{-1, -1};
    QRect startBounds_;
};
