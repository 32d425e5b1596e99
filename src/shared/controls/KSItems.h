#pragma once
// The items of a List or a Combo as the script bridge reaches them: set, add, remove, clear, read,
// select, tick, and clicks that behave as the user's. Changes made through this interface raise no
// event; the clicks raise what the user's click would.

#include <optional>
#include <string>
#include <vector>

class QWidget;

class IKSItemList {
public:
    virtual int ItemCount() const = 0;
    virtual std::vector<std::string> Items() const = 0;
    // Replaces every item; nothing is selected afterwards.
    virtual void SetItems(const std::vector<std::string>& items) = 0;
    // Inserts before `index`; an index below 0 or past the end appends. The new item's index.
    virtual int InsertItem(int index, const std::string& text) = 0;
    // False when there is no item at `index`.
    virtual bool RemoveItem(int index) = 0;
    virtual void ClearItems() = 0;
    virtual std::optional<std::string> ItemText(int index) const = 0;
    virtual bool SetItemText(int index, const std::string& text) = 0;

    // The selected item (for several, the first); -1 when none is.
    virtual int ItemIndex() const = 0;
    // Selects only that item and shows it; -1 selects none. False for any other index out of range.
    virtual bool SetItemIndex(int index) = 0;
    // Every selected item, in ascending order.
    virtual std::vector<int> SelectedIndexes() const = 0;
    // Adds the item to the selection or takes it out (a list without multiSelect holds one at most).
    virtual bool SetSelected(int index, bool selected) = 0;

    // The tick of an item of a checkable list; nullopt for no such item or a list without ticks.
    virtual std::optional<bool> ItemChecked(int index) const = 0;
    virtual bool SetItemChecked(int index, bool checked) = 0;

    // What the user's click on the item does, events included: `part` 0 a click, 1 a double click,
    // 2 a click on the item's tick box. False when there is no such item.
    virtual bool ClickItem(int index, int part) = 0;

protected:
    ~IKSItemList() = default;
};

// The item list of a List or Combo; nullptr for any other widget.
IKSItemList* QueryItemList(QWidget* widget);

// The items an `items` attribute names: separated by "|" (an empty value names none).
std::vector<std::string> SplitItems(const std::string& value);
