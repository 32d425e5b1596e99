#pragma once
// The component palette: one row per control kind on the right of the designer page. Pressing the
// mouse on a kind shows a live preview of that control, which follows the pointer while the button is
// held; releasing it asks the designer to drop a control of that kind where the pointer is.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QPixmap>
#include <QPoint>
#include <QWidget>

#include "shared/controls/KSCtls.h"
#include "shared/xml/XML.h"

class TComponentPalette : public QWidget {
    Q_OBJECT
public:
    static constexpr int kRowHeight = 32;
    static constexpr int kColumnWidth = 300;

    // `folder` holds props.xml (the property definitions) and the kind icons {kind}.bmp.
    explicit TComponentPalette(const std::string& folder, QWidget* parent = nullptr);
    ~TComponentPalette() override;

    // The kind names in the factory's order.
    const std::vector<std::string>& Kinds() const { return kinds_; }
    // The kind of the row pressed last; empty before the first press.
    const std::string& ChosenKind() const { return chosen_; }
    // Screen position where the last drag ended, and where the preview's top-left corner was then.
    QPoint DropPoint() const { return dropPoint_; }
    QPoint DropCorner() const { return dropCorner_; }
    // The root of the property definitions (null when the file could not be read).
    const TXMLNode* Definitions() const { return definitions_.Root(); }
    // The preview shown while a kind is dragged; null otherwise.
    QWidget* Preview() const { return preview_.get(); }
    // The row of a kind, and the row under a point of the palette (-1 when none).
    QRect RowRect(int row) const;
    int RowAt(const QPoint& pos) const;
    // The icon of a row (null when the kind has none).
    const QPixmap& Icon(int row) const { return icons_.at(static_cast<std::size_t>(row)); }

    // After a drag ended (the chosen kind and the drop point are set).
    std::function<void()> OnDrop;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void PlacePreview(const QPoint& globalPos);

    TXMLTree definitions_;
    TKSControls factory_;
    std::vector<std::string> kinds_;
    std::vector<QPixmap> icons_;
    std::string chosen_;
    int current_ = -1;
    QPoint dropPoint_;
    QPoint dropCorner_;
    std::unique_ptr<QWidget> preview_;
};
