#pragma once
// A window's menu bar, made from the ITEM elements of a MENU element inside the WINDOW (the designer)
// or item by item (a running program's script), and the client area it leaves below itself.
//
// Item attributes: `text` (the caption; "&" marks the access key; "-" makes a separator line, as does
// `separator` "1"), `id`, `onClick` (the handler a choice of the item raises), `shortcut` (a key
// combination such as "Ctrl+S" or "F5" that chooses the item), `enabled` ("0" greys it out), `checked`
// ("1" or "0": the item carries a tick that each choice turns). An item that holds items opens them
// as a submenu and raises no event itself.
//
// A window with a menu bar keeps its controls in a client area below the bar: control positions count
// from the area's top-left corner, as a window's client area starts below its menu on the desktop.

#include <functional>
#include <string>
#include <vector>

#include <QMenuBar>

#include "shared/controls/KSCtl.h"

class QAction;
class QMenu;

class TKSMenuBar : public QMenuBar {
    Q_OBJECT
public:
    explicit TKSMenuBar(QWidget* parent = nullptr);

    void SetCodeRunner(TCodeRunner runner) { runner_ = std::move(runner); }
    // In design mode the bar only shows: shortcuts appear beside the captions but take no keys, and
    // choices raise no event. Set before the items are made.
    void SetDesign(bool design) { design_ = design; }
    bool Design() const { return design_; }

    // Adds an item with the element's attributes at the end of `parent` (0: the bar itself; an item
    // number: that item, which becomes a submenu). The new item's number (from 1, in the order made),
    // 0 when `parent` names no item or a separator.
    int AddItem(int parent, const TXMLNode& attributes);
    // Adds every ITEM (name ignoring case) of a MENU element at every depth, in order; `made` is told
    // each item's number and element.
    void Build(const TXMLNode& menu, const std::function<void(int, const TXMLNode&)>& made = {});

    int ItemCount() const { return static_cast<int>(items_.size()); }
    // Sets one attribute of an item and shows it at once; false for an unknown item.
    bool SetItemAttribute(int item, const std::string& name, const std::string& value);
    // The attribute as last set; `checked` gives the tick as it stands ("1" or "0"), `enabled` "1" or
    // "0". Empty for an unknown item.
    std::string ItemAttribute(int item, const std::string& name) const;
    // What the user's choice of the item does (its tick turns, its onClick is raised); false for an
    // unknown item, a separator or a submenu. A disabled item does nothing (true).
    bool Trigger(int item);

    // The item an action shows; 0 for none. The action of an item; nullptr for an unknown one.
    int ItemOf(const QAction* action) const;
    QAction* Action(int item) const;

protected:
    // Follows the size of the window it belongs to.
    bool eventFilter(QObject* watched, QEvent* event) override;

signals:
    // A choice of an item, in design mode too (the designer selects the item's element).
    void ItemChosen(int item);

private:
    struct TItem {
        QAction* Action = nullptr;
        QMenu* Submenu = nullptr; // made when the first item is added inside
        std::vector<TXMLAttr> Attributes;
        bool Separator = false;
        bool TopLevel = false; // on the bar itself
    };
    std::string Get(const TItem& item, const std::string& name) const;
    void Apply(int number);
    void Chosen(int number);

    std::vector<TItem> items_;
    TCodeRunner runner_;
    bool design_ = false;
};

// Gives `window` a menu bar when it has none (in design mode when `design`): the bar at the top, and
// a client area below it that takes over the window's controls and holds those made later. The bar.
TKSMenuBar* InstallMenuBar(QWidget* window, bool design = false);
// The window's menu bar; nullptr when it has none.
TKSMenuBar* MenuBarOf(const QWidget* window);
// Places the menu bar across the top of the window and the client area below it (after a resize of
// the window or a change of the bar's items).
void FitMenuBar(QWidget* window);
// Where the window's controls go: its client area below the menu bar, or the window itself when it
// has no menu bar.
QWidget* ClientArea(QWidget* window);
