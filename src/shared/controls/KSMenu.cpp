/*
 * Gives a window a menu bar and moves the window's controls into a client area below it.
 * InstallMenuBar sets up both and makes the bar watch the window, whose resizes then go through
 * eventFilter to FitMenuBar. Items sit in `items_` and are known by number, the index plus one,
 * with 0 for none. Apply sets up an item's QAction from its stored attributes, while tick and
 * enabled state are read back from the action. A choice arrives at Chosen, which emits ItemChosen
 * and then, outside design mode, runs the item's `onClick` handler through the code runner.
 */
#include "shared/controls/KSMenu.h"

#include <QActionEvent>
#include <QKeySequence>
#include <QMenu>
#include <QPainter>

#include "shared/controls/KSEvents.h"
#include "shared/controls/KSWnd.h"

namespace {

const char* const kClientName = "ksClientArea";

// The client area below a menu bar: it holds the window's controls and shows the window's background
// image at its own top-left corner, where the window's client area starts.
class TKSClientArea : public QWidget {
public:
    explicit TKSClientArea(QWidget* window) : QWidget(window) { setObjectName(kClientName); }

protected:
    void paintEvent(QPaintEvent*) override {
        const auto* window = qobject_cast<const TKSWindow*>(parentWidget());
        if (window && !window->Image().isNull()) {
            QPainter p(this);
            p.drawImage(QPoint(0, 0), window->Image());
        }
    }
};

QWidget* ClientOf(const QWidget* window) {
    return window ? window->findChild<QWidget*>(kClientName, Qt::FindDirectChildrenOnly) : nullptr;
}

bool IsSeparator(const TXMLNode& attributes) {
    return attributes.GetAttribute("text") == "-" || attributes.GetAttribute("separator") == "1";
}

} // namespace

TKSMenuBar::TKSMenuBar(QWidget* parent) : QMenuBar(parent) {
    // Always drawn in the window: a desktop's global menu would take it out of the window.
    setNativeMenuBar(false);
}

// Searched from the back, so the last of several attributes with the same name counts.
std::string TKSMenuBar::Get(const TItem& item, const std::string& name) const {
    for (auto it = item.Attributes.rbegin(); it != item.Attributes.rend(); ++it)
        if (ks::SameText(it->Name, name))
            return it->Value;
    return {};
}

// `parent` is the number of an item already added, or 0 for the bar itself; a result of 0 means
// the item was refused.
int TKSMenuBar::AddItem(int parent, const TXMLNode& attributes) {
    if (parent < 0 || parent > ItemCount())
        return 0;
    QMenu* menu = nullptr;
    if (parent > 0) {
        // This reference is done with before the push_back below, which may move the items; only
        // the menu pointer is carried on.
        TItem& owner = items_[static_cast<std::size_t>(parent - 1)];
        if (owner.Separator)
            return 0;
        if (!owner.Submenu) {
            owner.Submenu = new QMenu(this);
            owner.Submenu->setTitle(owner.Action->text());
            owner.Action->setMenu(owner.Submenu);
        }
        menu = owner.Submenu;
    }
    TItem item;
    item.Attributes = attributes.Attributes;
    item.Separator = IsSeparator(attributes);
    item.TopLevel = parent == 0;
    if (item.Separator)
        item.Action = menu ? menu->addSeparator() : addSeparator();
    else
        item.Action = menu ? menu->addAction(QString()) : addAction(QString());
    items_.push_back(std::move(item));
    const int number = ItemCount();
    if (!items_.back().Separator) {
        // The slot holds the number rather than a reference to the item, which would dangle once
        // `items_` grows.
        connect(items_.back().Action, &QAction::triggered, this, [this, number] { Chosen(number); });
        Apply(number);
    }
    if (auto* window = parentWidget())
        FitMenuBar(window);
    return number;
}

// Numbers follow the document depth first: File with Open, "-" and Exit gives 1, 2, 3 and 4, and
// the next top-level item gets 5. `made` hears of an item before its children are added. Items
// under a separator are refused by AddItem and left out with everything below them.
void TKSMenuBar::Build(const TXMLNode& menu, const std::function<void(int, const TXMLNode&)>& made) {
    std::function<void(const TXMLNode&, int)> add = [&](const TXMLNode& element, int parent) {
        for (const auto& child : element.Children()) {
            if (!ks::SameText(child->Name, "ITEM"))
                continue;
            const int number = AddItem(parent, *child);
            if (number == 0)
                continue;
            if (made)
                made(number, *child);
            add(*child, number);
        }
    };
    add(menu, 0);
}

// Needs a valid number and an item that is no separator; both callers see to that. The caption is
// built anew from `text` each time, so repeated calls do not pile up shortcut texts.
void TKSMenuBar::Apply(int number) {
    TItem& item = items_[static_cast<std::size_t>(number - 1)];
    QAction* action = item.Action;
    const std::string shortcut = Get(item, "shortcut");
    QString caption = ks::ToQt(Get(item, "text"));
    const QKeySequence keys = QKeySequence::fromString(ks::ToQt(shortcut), QKeySequence::PortableText);
    if (design_) {
        // Shown, not taken: the designer's own keys stay the designer's.
        if (!shortcut.empty() && !item.TopLevel)
            caption += QLatin1Char('\t') + keys.toString(QKeySequence::NativeText);
    } else {
        action->setShortcut(keys);
    }
    action->setText(caption);
    if (item.Submenu)
        item.Submenu->setTitle(caption);
    action->setEnabled(Get(item, "enabled") != "0");
    const std::string checked = Get(item, "checked");
    bool hasChecked = false;
    for (const TXMLAttr& a : item.Attributes)
        hasChecked = hasChecked || ks::SameText(a.Name, "checked");
    // The mere presence of `checked` makes the item checkable, even when its value is "0" or
    // empty.
    action->setCheckable(hasChecked);
    if (hasChecked)
        action->setChecked(checked == "1");
}

bool TKSMenuBar::SetItemAttribute(int number, const std::string& name, const std::string& value) {
    if (number < 1 || number > ItemCount())
        return false;
    TItem& item = items_[static_cast<std::size_t>(number - 1)];
    bool found = false;
    for (TXMLAttr& a : item.Attributes)
        if (ks::SameText(a.Name, name)) {
            a.Value = value;
            found = true;
        }
    if (!found)
        item.Attributes.push_back(TXMLAttr{name, value});
    if (item.Separator)
        return true;
    // The tick as it stands is kept unless `checked` itself is set.
    const bool keepTick = item.Action->isCheckable() && !ks::SameText(name, "checked");
    // Read before Apply, which sets the tick from the attribute: with `checked` at "0" and the
    // item ticked by a click since, setting a new `text` would otherwise untick it.
    const bool tick = item.Action->isChecked();
    Apply(number);
    if (keepTick)
        item.Action->setChecked(tick);
    if (auto* window = parentWidget())
        FitMenuBar(window);
    return true;
}

std::string TKSMenuBar::ItemAttribute(int number, const std::string& name) const {
    if (number < 1 || number > ItemCount())
        return {};
    const TItem& item = items_[static_cast<std::size_t>(number - 1)];
    // A click changes the action's tick but not the stored attribute, so the live state is what
    // gets reported.
    if (!item.Separator && ks::SameText(name, "checked") && item.Action->isCheckable())
        return item.Action->isChecked() ? "1" : "0";
    if (!item.Separator && ks::SameText(name, "enabled"))
        return item.Action->isEnabled() ? "1" : "0";
    return Get(item, name);
}

// The result is true for a disabled item as well, although no handler runs then.
bool TKSMenuBar::Trigger(int number) {
    if (number < 1 || number > ItemCount())
        return false;
    const TItem& item = items_[static_cast<std::size_t>(number - 1)];
    if (item.Separator || item.Submenu)
        return false;
    // QAction::trigger does nothing for a disabled action, as the user's choice would.
    item.Action->trigger();
    return true;
}

int TKSMenuBar::ItemOf(const QAction* action) const {
    for (std::size_t i = 0; i < items_.size(); ++i)
        if (items_[i].Action == action)
            return static_cast<int>(i + 1);
    return 0;
}

QAction* TKSMenuBar::Action(int number) const {
    return number >= 1 && number <= ItemCount() ? items_[static_cast<std::size_t>(number - 1)].Action
                                                : nullptr;
}

void TKSMenuBar::Chosen(int number) {
    emit ItemChosen(number);
    if (design_ || ks::IsDesignMode(this) || !runner_)
        return;
    if (number > ItemCount())
        return;
    const std::string handler = Get(items_[static_cast<std::size_t>(number - 1)], "onClick");
    if (handler.empty())
        return;
    // The handler text and the runner are both copies, so the call does not depend on members that
    // may change while the script runs.
    const TCodeRunner runner = runner_;
    runner(WndEventCode(handler, "onClick"));
}

bool TKSMenuBar::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        FitMenuBar(parentWidget());
    return QMenuBar::eventFilter(watched, event);
}

// The bar takes the height it needs at this width, but no more than the window has, and the client
// area gets the rest: a window 300 high with a bar of 24 leaves 276 from y 24, and one only 10
// high leaves 0.
void FitMenuBar(QWidget* window) {
    TKSMenuBar* bar = MenuBarOf(window);
    if (!bar)
        return;
    const int width = window->width();
    const int wanted = bar->heightForWidth(width);
    const int height = std::min(window->height(), wanted > 0 ? wanted : bar->sizeHint().height());
    bar->setGeometry(0, 0, width, height);
    if (QWidget* client = ClientOf(window))
        client->setGeometry(0, height, width, std::max(0, window->height() - height));
}

TKSMenuBar* MenuBarOf(const QWidget* window) {
    return window ? window->findChild<TKSMenuBar*>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
}

QWidget* ClientArea(QWidget* window) {
    QWidget* client = ClientOf(window);
    return client ? client : window;
}

// When the window already has a bar, that one is returned as it is and `design` has no effect.
TKSMenuBar* InstallMenuBar(QWidget* window, bool design) {
    if (!window)
        return nullptr;
    if (TKSMenuBar* bar = MenuBarOf(window))
        return bar;
    // The controls already on the window move into the client area, where they keep their place.
    std::vector<QWidget*> controls;
    // Collected before the bar and the client area exist, or those two would be moved as well.
    // Children that are windows themselves, such as dialogs, stay where they are.
    for (QWidget* child : window->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
        if (!child->isWindow())
            controls.push_back(child);
    auto* bar = new TKSMenuBar(window);
    bar->SetDesign(design);
    auto* client = new TKSClientArea(window);
    for (QWidget* control : controls) {
        // setParent hides the widget and puts it at (0, 0), so both states are read first. The
        // position then counts from the client area: with a bar 24 high, a control at y 20 shows
        // at 44 in the window.
        const bool hidden = control->isHidden();
        const QPoint pos = control->pos();
        control->setParent(client);
        control->move(pos);
        if (!hidden)
            control->show();
    }
    window->installEventFilter(bar);
    FitMenuBar(window);
    bar->show();
    client->show();
    client->lower();
    return bar;
}
