#pragma once
// Combo: a drop-down list of text items. `items` holds the items separated by "|" (read again only
// when the value changes), `editable` "1" lets the user type a text of their own, `text` (when it
// changes) selects the item with that text or, in an editable combo, becomes the typed text.
// `onChange` is raised when the user picks an item or types in an editable combo.

#include <QComboBox>
#include <QPointer>

#include "shared/controls/KSCtl.h"
#include "shared/controls/KSItems.h"

class QLineEdit;

class TKSCtl_Combo : public QComboBox, public TKSControlKind, public IKSItemList {
    Q_OBJECT
public:
    explicit TKSCtl_Combo(QWidget* parent = nullptr);

    void Invalidate() override;
    // The text shown: the chosen item's, or what the user typed in an editable combo.
    std::optional<std::string> WindowText() const override { return ks::FromQt(currentText()); }

    int ItemCount() const override { return count(); }
    std::vector<std::string> Items() const override;
    void SetItems(const std::vector<std::string>& items) override;
    int InsertItem(int index, const std::string& text) override;
    bool RemoveItem(int index) override;
    void ClearItems() override;
    std::optional<std::string> ItemText(int index) const override;
    bool SetItemText(int index, const std::string& text) override;
    int ItemIndex() const override { return currentIndex(); }
    bool SetItemIndex(int index) override;
    std::vector<int> SelectedIndexes() const override;
    bool SetSelected(int index, bool selected) override;
    std::optional<bool> ItemChecked(int) const override { return std::nullopt; }
    bool SetItemChecked(int, bool) override { return false; }
    bool ClickItem(int index, int part) override;

private:
    // Reports the typing of the user in the edit field of an editable combo.
    void WatchEdit();
    void ShowText(const std::string& text);

    QPointer<QLineEdit> watchedEdit_;
    std::optional<std::string> loadedItems_;
    std::optional<std::string> shownText_;
};
