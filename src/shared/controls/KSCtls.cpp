/*
 * Turns a description's elements into live controls through a table of kinds that the constructor
 * fills and the other methods only read. The CreateControl with a parent builds on the one
 * without, and CreateChildren calls it for each CONTROL element while walking the tree with a
 * stack of its own. The tab index is left on the widget as a dynamic property, where TabOrder
 * finds it later, so the factory keeps no record of the controls it made.
 */
#include "shared/controls/KSCtls.h"

#include <algorithm>
#include <climits>

#include <QVariant>
#include <QWidget>

#include "shared/controls/kinds/KSCtl_Box.h"
#include "shared/controls/kinds/KSCtl_Button.h"
#include "shared/controls/kinds/KSCtl_Check.h"
#include "shared/controls/kinds/KSCtl_Combo.h"
#include "shared/controls/kinds/KSCtl_Frame.h"
#include "shared/controls/kinds/KSCtl_Input.h"
#include "shared/controls/kinds/KSCtl_List.h"
#include "shared/controls/kinds/KSCtl_Memo.h"
#include "shared/controls/kinds/KSCtl_Option.h"
#include "shared/controls/kinds/KSCtl_Text.h"

namespace {

template <class Kind> void AddKind(auto& kinds) {
    // The kind name is the class name without its "TKSCtl_" prefix.
    const std::string cls = Kind::staticMetaObject.className();
    // className() gives for example "TKSCtl_Box"; dropping the first 7 characters leaves "Box".
    kinds.push_back({cls.substr(7), [] { return std::unique_ptr<QWidget>(std::make_unique<Kind>()); }});
}

} // namespace

// Box has to stay first, since CreateControl falls back on the front entry. TKSCtl_Memo is not
// registered: it is reached as an Input with `multiline`, not by a type of its own.
TKSControls::TKSControls() {
    AddKind<TKSCtl_Box>(kinds_);
    AddKind<TKSCtl_Frame>(kinds_);
    AddKind<TKSCtl_Button>(kinds_);
    AddKind<TKSCtl_Check>(kinds_);
    AddKind<TKSCtl_Option>(kinds_);
    AddKind<TKSCtl_Text>(kinds_);
    AddKind<TKSCtl_Input>(kinds_);
    AddKind<TKSCtl_List>(kinds_);
    AddKind<TKSCtl_Combo>(kinds_);
}

namespace {

// The dynamic property that holds a control's tab index.
const char* const kTabIndexProperty = "ksTabIndex";

} // namespace

std::unique_ptr<QWidget> TKSControls::CreateControl(const TXMLNode& element) const {
    const TKind* kind = &kinds_.front(); // Box
    const std::string type = element.GetAttribute("type");
    for (const auto& k : kinds_)
        if (ks::SameText(k.Name, type))
            kind = &k;
    // An Input with `multiline` "1" is a text area of the same kind.
    std::unique_ptr<QWidget> control = kind->Name == "Input" && element.GetAttribute("multiline") == "1"
                                           ? std::make_unique<TKSCtl_Memo>()
                                           : kind->Make();
    // The callbacks go in before the attributes, so that a kind which needs a resource while
    // applying them has its reader.
    IKSControl* ctl = QueryKSControl(control.get());
    if (ResourceReader)
        ctl->SetResourceReader(ResourceReader);
    if (CodeRunner)
        ctl->SetCodeRunner(CodeRunner);
    ctl->SetAttributes(element);
    return control;
}

QWidget* TKSControls::CreateControl(const TXMLNode& element, QWidget* parent) const {
    // children() counts every QObject of the parent, not just widgets, so a control's helper takes
    // up a place as well.
    if (!parent || static_cast<std::size_t>(parent->children().size()) >= kMaxChildren)
        return nullptr;
    std::unique_ptr<QWidget> control = CreateControl(element);
    control->setParent(parent);
    QWidget* made = control.release(); // owned by the parent from here on
    // A whole number from 0, at most nine digits; anything else is no tab index.
    const std::string tab = element.GetAttribute("tabIndex");
    // The limit of nine digits keeps std::stoll from overflowing; "007" passes and gives 7, while
    // "-1" and "+3" fail on the sign.
    bool number = !tab.empty() && tab.size() <= 9;
    for (char c : tab)
        number = number && c >= '0' && c <= '9';
    if (number)
        made->setProperty(kTabIndexProperty, std::stoll(tab));
    return made;
}

long long TKSControls::TabIndexOf(const QWidget* control) {
    const QVariant value = control ? control->property(kTabIndexProperty) : QVariant();
    return value.isValid() ? value.toLongLong() : -1;
}

std::vector<QWidget*> TKSControls::TabOrder(QWidget* window) {
    std::vector<QWidget*> controls;
    if (!window)
        return controls;
    // Depth first in child order: the order the controls were made in, which is the description's.
    bool any = false;
    for (QWidget* widget : window->findChildren<QWidget*>())
        if (QueryKSControl(widget)) {
            controls.push_back(widget);
            any = any || TabIndexOf(widget) >= 0;
        }
    if (!any) {
        controls.clear();
        return controls;
    }
    std::stable_sort(controls.begin(), controls.end(), [](const QWidget* a, const QWidget* b) {
        // No index sorts as LLONG_MAX, behind every real one, and the stable sort keeps ties in
        // the order found: indexes 2, none, 0, 2 come out as third, first, fourth, second.
        const long long ka = TabIndexOf(a) < 0 ? LLONG_MAX : TabIndexOf(a);
        const long long kb = TabIndexOf(b) < 0 ? LLONG_MAX : TabIndexOf(b);
        return ka < kb;
    });
    return controls;
}

std::size_t TKSControls::CreateChildren(const TXMLNode& element, QWidget* parent,
                                        const std::function<void(QWidget*, const TXMLNode&)>& created) const {
    // Depth first, in document order, without recursion.
    struct TPending {
        const TXMLNode* element;
        std::size_t next;
        QWidget* widget;
    };
    std::size_t refused = 0;
    std::vector<TPending> open{{&element, 0, parent}};
    while (!open.empty()) {
        // `top` refers into `open`, so it must not be used after the push_back below, which may
        // move the entries.
        TPending& top = open.back();
        if (top.next >= top.element->ChildCount()) {
            open.pop_back();
            continue;
        }
        // `next` moves on before the child is handled, so a skipped or refused child is not
        // visited again.
        const TXMLNode& child = *top.element->Child(top.next++);
        if (!ks::SameText(child.Name, "CONTROL"))
            continue;
        QWidget* control = CreateControl(child, top.widget);
        if (!control) {
            // The refused child is not pushed, so its own children are neither built nor counted.
            // A null `parent` refuses every first-level CONTROL this way.
            ++refused;
            continue;
        }
        control->show();
        if (created)
            created(control, child);
        open.push_back({&child, 0, control});
    }
    return refused;
}

std::vector<std::string> TKSControls::KindNames() const {
    std::vector<std::string> names;
    for (const auto& k : kinds_)
        names.push_back(k.Name);
    return names;
}
