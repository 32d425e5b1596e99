#pragma once
// The small widgets of the main window: the tab control that draws its tabs' texts in the colours of
// the main window's rules, the project page's option grid, and the colours the window paints its
// panels with.

#include <functional>
#include <string>
#include <vector>

#include <QHash>
#include <QPalette>
#include <QTabBar>
#include <QTableWidget>

#include "ide/dialogs/PrjOptions.h"

namespace mainwidgets {

// Named colours of the window's panels, as colour values (red in the lowest byte).
constexpr unsigned kCream = 13430510; // the title panel and the option grid
constexpr unsigned kMoneyGreen = 0xC0DCC0;
constexpr unsigned kSkyBlue = 0xF0CAA6;

// The colour of a colour value (red in the lowest byte).
QColor FromColourValue(unsigned value);
// Fills `widget`'s background (or the palette role `role`) with the colour value `colour`.
void Paint(QWidget* widget, unsigned colour, QPalette::ColorRole role = QPalette::Window);

} // namespace mainwidgets

// The tab control of the main window; it draws its tabs' texts itself in the colours of the rules above.
class TMainTabs : public QTabBar {
    Q_OBJECT
public:
    using QTabBar::QTabBar;
    // The colour a tab's text is drawn in.
    QColor TextColour(int index) const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;
    // Qt lays all tabs out again for each tab inserted: the sizes are kept (per text, one height), so
    // that each layout step costs little even with thousands of tabs.
    QSize tabSizeHint(int index) const override;

private:
    mutable QHash<QString, int> widths_;
    mutable int height_ = -1;
};

// The option grid of the project page: two columns "Option" and "Value"; releasing Enter asks to apply
// the current row.
class TValueGrid : public QTableWidget, public TOptionGrid {
    Q_OBJECT
public:
    explicit TValueGrid(QWidget* parent);

    void SetRows(const std::vector<TOptionRow>& rows) override;
    std::string CurrentKey() const override;
    std::string Value(const std::string& key) const override;

    // A value still being typed into a cell goes into the grid (and so to OnValueEdited) now.
    void CommitEdit();

    std::function<void()> OnEnterReleased;
    // A value cell got a new text from its editor (Enter, or the cell was left): its row's key text and
    // the value.
    std::function<void(const std::string& key, const std::string& value)> OnValueEdited;

protected:
    void keyReleaseEvent(QKeyEvent* event) override;

private:
    // A value cell's value: its text, or "1"/"0" for a check box.
    static std::string CellValue(const QTableWidgetItem& cell);
};
