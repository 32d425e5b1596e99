// The main window's small widgets (see MainWidgets.h).
#include "ide/window/MainWidgets.h"

#include <algorithm>

#include <QCoreApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QStyleOptionTab>
#include <QStylePainter>

#include "ide/window/MainRules.h"
#include "platform/QtText.h"

using platform::ToQt;

namespace mainwidgets {

QColor FromColourValue(unsigned value) {
    return QColor(static_cast<int>(value & 0xFF), static_cast<int>((value >> 8) & 0xFF),
                  static_cast<int>((value >> 16) & 0xFF));
}

void Paint(QWidget* widget, unsigned colour, QPalette::ColorRole role) {
    QPalette pal = widget->palette();
    pal.setColor(role, FromColourValue(colour));
    widget->setPalette(pal);
    widget->setAutoFillBackground(true);
}

} // namespace mainwidgets

using mainwidgets::FromColourValue;

// ---- tabs -------------------------------------------------------------------------------------------

QColor TMainTabs::TextColour(int index) const {
    return FromColourValue(mainrules::TabTextColour(index, tabText(index).toStdString()));
}

QSize TMainTabs::tabSizeHint(int index) const {
    if (height_ < 0)
        height_ = QTabBar::tabSizeHint(index).height();
    const QString text = tabText(index);
    auto it = widths_.constFind(text);
    if (it == widths_.constEnd())
        it = widths_.insert(text, fontMetrics().horizontalAdvance(text) + 24);
    return QSize(it.value(), height_);
}

void TMainTabs::changeEvent(QEvent* event) {
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) {
        widths_.clear();
        height_ = -1;
    }
    QTabBar::changeEvent(event);
}

void TMainTabs::paintEvent(QPaintEvent* event) {
    QStylePainter painter(this);
    // The selected tab is drawn last, so that it lies over its neighbours as the style expects.
    auto drawTab = [&](int index) {
        QStyleOptionTab option;
        initStyleOption(&option, index);
        option.text.clear();
        painter.drawControl(QStyle::CE_TabBarTabShape, option);
        const QRect r = tabRect(index);
        const int left = r.left() + 4 + (index == currentIndex() ? 4 : 0);
        const int top = r.top() + std::max(3, (r.height() - fontMetrics().height()) / 2);
        painter.setPen(TextColour(index));
        painter.drawText(QRect(left, top, r.right() - left, r.bottom() - top), Qt::AlignLeft | Qt::AlignTop,
                         tabText(index));
    };
    // Only the tabs in the repainted part: a project may have thousands.
    for (int i = 0; i < count(); ++i)
        if (i != currentIndex() && tabRect(i).intersects(event->rect()))
            drawTab(i);
    if (currentIndex() >= 0)
        drawTab(currentIndex());
}

// ---- option grid ------------------------------------------------------------------------------------

TValueGrid::TValueGrid(QWidget* parent) : QTableWidget(0, 2, parent) {
    setObjectName("vlePrj");
    setHorizontalHeaderLabels({"Option", "Value"});
    verticalHeader()->hide();
    horizontalHeader()->resizeSection(0, 147);
    horizontalHeader()->resizeSection(1, 184);
    horizontalHeader()->setStretchLastSection(true);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::SelectedClicked |
                    QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed);
    setAlternatingRowColors(false);
    mainwidgets::Paint(this, mainwidgets::kCream, QPalette::Base);
    // Values are what can be edited: a click on an option's caption moves to its value.
    connect(this, &QTableWidget::currentCellChanged, this, [this](int row, int column, int, int) {
        if (row >= 0 && column == 0)
            setCurrentCell(row, 1);
    });
    // An edited value counts however its editor was left (Enter, a click elsewhere, a tab change).
    // Filling the grid blocks the signal, so only the user's edits arrive here.
    connect(this, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* changed) {
        if (!changed || changed->column() != 1 || !OnValueEdited)
            return;
        const QTableWidgetItem* key = item(changed->row(), 0);
        if (key)
            OnValueEdited(key->text().toStdString(), CellValue(*changed));
    });
}

std::string TValueGrid::CellValue(const QTableWidgetItem& cell) {
    if (cell.flags().testFlag(Qt::ItemIsUserCheckable))
        return cell.checkState() == Qt::Checked ? "1" : "0";
    return cell.text().toStdString();
}

void TValueGrid::CommitEdit() {
    if (state() != QAbstractItemView::EditingState)
        return;
    // Leaving the cell makes the view hand the editor's text to the cell and close the editor.
    const QModelIndex current = currentIndex();
    setCurrentIndex(QModelIndex());
    setCurrentIndex(current);
}

void TValueGrid::SetRows(const std::vector<TOptionRow>& rows) {
    const int current = currentRow();
    setUpdatesEnabled(false);
    blockSignals(true);
    clearContents();
    setRowCount(static_cast<int>(rows.size()));
    for (int row = 0; row < rowCount(); ++row) {
        const TOptionRow& data = rows[static_cast<std::size_t>(row)];
        const bool separator = data.Key.find_first_not_of(' ') == std::string::npos;
        auto* key = new QTableWidgetItem(ToQt(data.Key));
        key->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        auto* value = new QTableWidgetItem(data.Flag ? QString() : ToQt(data.Value));
        if (data.Flag) {
            // A check box: no free text in which "yes" would silently mean off.
            value->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
            value->setCheckState(data.Value == "1" ? Qt::Checked : Qt::Unchecked);
        } else {
            value->setFlags(separator ? Qt::ItemIsEnabled
                                      : Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable);
        }
        setItem(row, 0, key);
        setItem(row, 1, value);
    }
    if (current >= 0 && current < rowCount())
        setCurrentCell(current, 1);
    blockSignals(false);
    setUpdatesEnabled(true);
}

std::string TValueGrid::CurrentKey() const {
    const QTableWidgetItem* key = item(currentRow(), 0);
    return key ? key->text().toStdString() : std::string();
}

std::string TValueGrid::Value(const std::string& key) const {
    const QString wanted = ToQt(key);
    for (int row = 0; row < rowCount(); ++row) {
        const QTableWidgetItem* k = item(row, 0);
        if (k && k->text() == wanted) {
            const QTableWidgetItem* v = item(row, 1);
            return v ? CellValue(*v) : std::string();
        }
    }
    return {};
}

void TValueGrid::keyReleaseEvent(QKeyEvent* event) {
    QTableWidget::keyReleaseEvent(event);
    if ((event->key() != Qt::Key_Return && event->key() != Qt::Key_Enter) || event->isAutoRepeat() ||
        !OnEnterReleased)
        return;
    // The Enter that closed a cell editor hands the typed text to the grid in a queued call: deliver
    // it first, so the row is applied with what was typed.
    QCoreApplication::sendPostedEvents(itemDelegate(), QEvent::MetaCall);
    OnEnterReleased();
}
