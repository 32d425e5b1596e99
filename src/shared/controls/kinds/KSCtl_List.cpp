/*
 * Runs a list of text rows, with tick boxes when `checkable` is set, and tells the user's actions
 * apart from the program's changes. Qt emits the same selection and item signals for both, so the
 * methods that change the list hold a TQuiet, and the constructor's handlers raise events only
 * while quiet_ is 0. ClickItem takes no TQuiet, since it stands in for the user and its events
 * have to go out. Invalidate refills the rows only when `items` differs from the value loaded
 * last, so changes made through the item methods survive other attribute changes.
 */
#include "shared/controls/kinds/KSCtl_List.h"

#include <QPointer>

#include <algorithm>

#include "shared/controls/KSEvents.h"

// Mutes the list's events for as long as the object lives. The count lets these objects nest:
// Invalidate raises quiet_ from 0 to 1, Fill to 2, and the return from Fill leaves 1, so the rest
// of Invalidate stays muted.
class TKSCtl_List::TQuiet {
public:
    explicit TQuiet(TKSCtl_List& list) : list_(list) { ++list_.quiet_; }
    ~TQuiet() { --list_.quiet_; }
    TQuiet(const TQuiet&) = delete;
    TQuiet& operator=(const TQuiet&) = delete;

private:
    TKSCtl_List& list_;
};

namespace {

QStringList ToQt(const std::vector<std::string>& items) {
    QStringList list;
    list.reserve(static_cast<qsizetype>(items.size()));
    for (const std::string& item : items)
        list.push_back(ks::ToQt(item));
    return list;
}

} // namespace

TKSCtl_List::TKSCtl_List(QWidget* parent) : QListWidget(parent) {
    helper_ = new TKSCtlHlp(this, this);
    resize(121, 97);
    // Every row is one line of the same font: the list need not measure each of many items.
    setUniformItemSizes(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    connect(this, &QListWidget::itemSelectionChanged, this, [this] {
        if (quiet_ == 0)
            RaiseControlEvent(this, "onChange");
    });
    connect(this, &QListWidget::itemClicked, this, [this] {
        if (quiet_ == 0)
            RaiseControlEvent(this, "onClick");
    });
    connect(this, &QListWidget::itemDoubleClicked, this, [this] {
        if (quiet_ == 0)
            RaiseControlEvent(this, "onDblClick");
    });
    // Items cannot be edited in place: a change of an item outside the program's own changes is the
    // user's tick.
    connect(this, &QListWidget::itemChanged, this, [this](QListWidgetItem* item) {
        if (quiet_ == 0 && checkable_)
            RaiseControlEvent(this, "onCheck", row(item));
    });
}

void TKSCtl_List::Invalidate() {
    TQuiet quiet(*this);
    setSelectionMode(helper_->GetAttribute("multiSelect") == "1" ? QAbstractItemView::ExtendedSelection
                                                                 : QAbstractItemView::SingleSelection);
    const bool checkable = helper_->GetAttribute("checkable") == "1";
    const std::string items = helper_->GetAttribute("items");
    if (loadedItems_ != items) {
        // Set before Fill, which reads checkable_ to decide whether the new rows get tick boxes.
        checkable_ = checkable;
        Fill(ToQt(SplitItems(items)));
        loadedItems_ = items;
    } else if (checkable != checkable_) {
        // Only the tick boxes change in this branch; the rows and their texts stay.
        checkable_ = checkable;
        for (int i = 0; i < count(); ++i)
            MakeCheckable(item(i));
    }
    update();
}

void TKSCtl_List::MakeCheckable(QListWidgetItem* it) const {
    if (checkable_) {
        it->setFlags(it->flags() | Qt::ItemIsUserCheckable);
        // A tick box is drawn only for a row that has a check state, so a row without one starts
        // unticked and an existing tick is kept.
        if (!it->data(Qt::CheckStateRole).isValid())
            it->setCheckState(Qt::Unchecked);
    } else {
        it->setFlags(it->flags() & ~Qt::ItemIsUserCheckable);
        // Clearing the flag alone would leave the box visible; an invalid value removes the state
        // and with it the tick, which does not come back when `checkable` is set again.
        it->setData(Qt::CheckStateRole, QVariant());
    }
}

void TKSCtl_List::Fill(const QStringList& items) {
    TQuiet quiet(*this);
    clear();
    if (!checkable_) {
        addItems(items);
        return;
    }
    // Ticks are set before the items join the list: no change of each one is signalled.
    for (const QString& text : items) {
        auto* it = new QListWidgetItem(text);
        it->setFlags(it->flags() | Qt::ItemIsUserCheckable);
        it->setCheckState(Qt::Unchecked);
        addItem(it);
    }
}

// The text of the lowest selected row, or an empty string, not nullopt, when nothing is selected.
std::optional<std::string> TKSCtl_List::WindowText() const {
    const int index = ItemIndex();
    return index >= 0 ? ks::FromQt(item(index)->text()) : std::string();
}

std::vector<std::string> TKSCtl_List::Items() const {
    std::vector<std::string> items;
    items.reserve(static_cast<std::size_t>(count()));
    for (int i = 0; i < count(); ++i)
        items.push_back(ks::FromQt(item(i)->text()));
    return items;
}

void TKSCtl_List::SetItems(const std::vector<std::string>& items) {
    Fill(ToQt(items));
}

int TKSCtl_List::InsertItem(int index, const std::string& text) {
    TQuiet quiet(*this);
    if (index < 0 || index > count())
        index = count();
    auto* it = new QListWidgetItem(ks::ToQt(text));
    // Done before the row joins the list, which takes ownership of it in insertItem.
    MakeCheckable(it);
    insertItem(index, it);
    return index;
}

bool TKSCtl_List::RemoveItem(int index) {
    if (index < 0 || index >= count())
        return false;
    TQuiet quiet(*this);
    // takeItem hands the row over to the caller, so it has to be deleted here.
    delete takeItem(index);
    return true;
}

void TKSCtl_List::ClearItems() {
    TQuiet quiet(*this);
    clear();
}

std::optional<std::string> TKSCtl_List::ItemText(int index) const {
    if (index < 0 || index >= count())
        return std::nullopt;
    return ks::FromQt(item(index)->text());
}

bool TKSCtl_List::SetItemText(int index, const std::string& text) {
    if (index < 0 || index >= count())
        return false;
    TQuiet quiet(*this);
    item(index)->setText(ks::ToQt(text));
    return true;
}

int TKSCtl_List::ItemIndex() const {
    // The lowest selected row: the selection model knows its ranges without visiting every item.
    int first = -1;
    // The ranges come in no promised order, so each is compared: 5-7 and 2-3 give 2. Without a
    // selection the result is -1.
    for (const QItemSelectionRange& range : selectionModel()->selection())
        if (first < 0 || range.top() < first)
            first = range.top();
    return first;
}

bool TKSCtl_List::SetItemIndex(int index) {
    if (index < -1 || index >= count())
        return false;
    TQuiet quiet(*this);
    if (index < 0) {
        clearSelection();
        return true;
    }
    setCurrentRow(index, QItemSelectionModel::ClearAndSelect);
    scrollToItem(item(index));
    return true;
}

std::vector<int> TKSCtl_List::SelectedIndexes() const {
    std::vector<int> rows;
    for (const QItemSelectionRange& range : selectionModel()->selection())
        for (int r = range.top(); r <= range.bottom(); ++r)
            rows.push_back(r);
    // Sorting comes first, as unique drops only neighbouring duplicates: ranges 5-6 and 2-3 are
    // collected as 5, 6, 2, 3 and returned as 2, 3, 5, 6.
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    return rows;
}

bool TKSCtl_List::SetSelected(int index, bool selected) {
    if (index < 0 || index >= count())
        return false;
    TQuiet quiet(*this);
    // In single selection the new row replaces the old one and becomes the current row; otherwise
    // setSelected changes this row and leaves the others selected.
    if (selected && selectionMode() == QAbstractItemView::SingleSelection) {
        setCurrentRow(index, QItemSelectionModel::ClearAndSelect);
        return true;
    }
    item(index)->setSelected(selected);
    return true;
}

std::optional<bool> TKSCtl_List::ItemChecked(int index) const {
    if (!checkable_ || index < 0 || index >= count())
        return std::nullopt;
    return item(index)->checkState() == Qt::Checked;
}

bool TKSCtl_List::SetItemChecked(int index, bool checked) {
    if (!checkable_ || index < 0 || index >= count())
        return false;
    TQuiet quiet(*this);
    item(index)->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
    return true;
}

// `part` 0 is a plain click, 1 a double click and 2 a click on the tick box, which acts like a
// plain one when the list has no tick boxes. A disabled list returns true and does nothing.
bool TKSCtl_List::ClickItem(int index, int part) {
    if (index < 0 || index >= count() || part < 0 || part > 2)
        return false;
    if (!isEnabled())
        return true;
    // As the mouse does it: the press selects the item alone (raising onChange when that changes the
    // selection), the release over the tick box turns the tick (onCheck), then the click is reported.
    // Each event's handler may change the items or remove the list: every step looks again.
    const QPointer<TKSCtl_List> self(this);
    // self turns null when a handler deletes the list, and it is tested before count() so that no
    // member of a destroyed list is called. A null result skips the step. When rows have shifted,
    // the steps left act on whichever row now stands at index.
    auto at = [&]() -> QListWidgetItem* { return self && index < count() ? item(index) : nullptr; };
    setCurrentItem(item(index), QItemSelectionModel::ClearAndSelect);
    if (QListWidgetItem* it = at())
        scrollToItem(it);
    if (QListWidgetItem* it = at(); it && part == 2 && checkable_)
        it->setCheckState(it->checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked);
    if (QListWidgetItem* it = at())
        emit itemClicked(it);
    if (QListWidgetItem* it = at(); it && part == 1)
        emit itemDoubleClicked(it);
    return true;
}
