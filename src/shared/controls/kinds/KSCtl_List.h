#pragma once
// List: a list box of text items. `items` holds the items separated by "|" (read again only when the
// value changes, so items a script added survive other attribute changes), `multiSelect` "1" lets the
// user select several (Ctrl and Shift), `checkable` "1" gives every item a tick box. Events, raised
// only by what the user does: `onChange` when the selection changed, `onClick` when an item was
// clicked (after the selection changed), `onDblClick` when an item was double-clicked, `onCheck` when
// an item's tick changed (with the item's index).

#include <QListWidget>

#include "shared/controls/KSCtl.h"
#include "shared/controls/KSItems.h"

class TKSCtl_List : public QListWidget, public TKSControlKind, public IKSItemList {
    Q_OBJECT
public:
    explicit TKSCtl_List(QWidget* parent = nullptr);

    void Invalidate() override;
    // The selected item's text; empty when none is selected.
    std::optional<std::string> WindowText() const override;

    int ItemCount() const override { return count(); }
    std::vector<std::string> Items() const override;
    void SetItems(const std::vector<std::string>& items) override;
    int InsertItem(int index, const std::string& text) override;
    bool RemoveItem(int index) override;
    void ClearItems() override;
    std::optional<std::string> ItemText(int index) const override;
    bool SetItemText(int index, const std::string& text) override;
    int ItemIndex() const override;
    bool SetItemIndex(int index) override;
    std::vector<int> SelectedIndexes() const override;
    bool SetSelected(int index, bool selected) override;
    std::optional<bool> ItemChecked(int index) const override;
    bool SetItemChecked(int index, bool checked) override;
    bool ClickItem(int index, int part) override;

    bool Checkable() const { return checkable_; }

private:
    // Changes made by the program itself raise no event while one of these lives.
    class TQuiet;
    void Fill(const QStringList& items);
    void MakeCheckable(QListWidgetItem* item) const;

    int quiet_ = 0;
    bool checkable_ = false;
    // The `items` value the items were last read from: other attribute changes leave the items the
    // script made alone.
    std::optional<std::string> loadedItems_;
};
