#pragma once
// What the designer draws over the designed window for a selection of several controls: a frame around
// each selected control other than the main one (which has the grips), and the rectangle the user drags
// on an empty area to select the controls it touches. One widget above the window, transparent for the
// mouse, so that every press still reaches the designed control under it.

#include <vector>

#include <QRect>
#include <QWidget>

class TSelectionOverlay : public QWidget {
    Q_OBJECT
public:
    explicit TSelectionOverlay(QWidget* surface);

    // Frames around these rectangles (surface coordinates); none hides them.
    void SetMarks(std::vector<QRect> marks);
    // The selection rectangle (surface coordinates, not inverted); an empty one hides it.
    void SetBand(const QRect& band);

    const std::vector<QRect>& Marks() const { return marks_; }
    const QRect& Band() const { return band_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // Shown over the whole surface while there is something to draw, hidden otherwise.
    void Refit();

    std::vector<QRect> marks_;
    QRect band_;
};
