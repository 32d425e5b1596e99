#include "runtime/classes/KMC_Win32Ctl.h"

#include <algorithm>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include <QPointer>
#include <QWidget>

#include "platform/Handles.h"
#include "runtime/engine/PhpCore.h"
#include "runtime/gui/GuiApp.h"
#include "shared/controls/KSCtls.h"
#include "shared/controls/KSItems.h"
#include "shared/controls/KSMenu.h"
#include "shared/controls/KSWnd.h"
#include "shared/text/Diag.h"
#include "shared/xml/XML.h"

namespace runtime {

void TKMC_Win32Ctl::DefineMethods() {
    AddMethod("InternalCreate", [this] { InternalCreate(); });
    AddMethod("get_text", [this] { GetText(); });
    AddMethod("Items", [this] { Items(); });
    AddMethod("SetItems", [this] { SetItems(); });
    AddMethod("AddItem", [this] { AddItem(); });
    AddMethod("InsertItem", [this] { InsertItem(); });
    AddMethod("RemoveItem", [this] { RemoveItem(); });
    AddMethod("ClearItems", [this] { ClearItems(); });
    AddMethod("ItemCount", [this] { ItemCount(); });
    AddMethod("ItemText", [this] { ItemText(); });
    AddMethod("SetItemText", [this] { SetItemText(); });
    AddMethod("ItemIndex", [this] { ItemIndex(); });
    AddMethod("SetItemIndex", [this] { SetItemIndex(); });
    AddMethod("SelectedItems", [this] { SelectedItems(); });
    AddMethod("SetSelected", [this] { SetSelected(); });
    AddMethod("ItemChecked", [this] { ItemChecked(); });
    AddMethod("SetItemChecked", [this] { SetItemChecked(); });
    AddMethod("ClickItem", [this] { ClickItem(); });
    AddMethod("Destroy", [this] { Destroy(); });
}

QWidget* TKMC_Win32Ctl::ParentOf(int index) const {
    // A window object, or a control object for a control nested in another one.
    const std::uint64_t id = TNativeObjects::ParseId(ReadObjectProperty(index, kLinkProperty));
    if (id != 0) {
        if (void* w = Classes().Objects().Find(id, std::type_index(typeid(TKSWindow)))) {
            // Below a menu bar the window's controls live in its client area.
            return ClientArea(static_cast<TKSWindow*>(w));
        }
        if (void* c = Classes().Objects().Find(id, std::type_index(typeid(QWidget)))) {
            return static_cast<QWidget*>(c);
        }
    }
    Call().Warning("Win32CtlBones::InternalCreate: the parent is not a live window or control");
    return nullptr;
}

void TKMC_Win32Ctl::InternalCreate() {
    QWidget* parent = ParentOf(0);
    if (parent == nullptr || !EnsureGuiApplication()) {
        return;
    }
    TXMLNode node("CONTROL");
    for (const TKeyValue& kv : ArrayToPairs(3)) {
        node.SetAttribute(kv.Key, kv.Value);
    }
    const std::string kind = GetArgString(1);
    node.SetAttribute("type", kind);
    node.SetAttribute("onClick", GetArgString(2));
    if (!kind.empty() && !KnownKind(kind) && PHPCore != nullptr) {
        const std::string id = node.GetAttribute("id");
        PHPCore->Log("[?] Unknown control type \"" + kind + "\"" +
                     (id.empty() ? std::string() : " (control \"" + id + "\")") + ": a Box is made");
    }

    QWidget* control = Factory().CreateControl(node, WithinNesting(parent));
    if (control == nullptr) {
        // The parent is full: the object stays unlinked, as a control that could not be made.
        if (!crowdedReported_) {
            crowdedReported_ = true;
            WriteDiagLine("[?] Win32CtlBones::InternalCreate: a window or control holds " +
                          std::to_string(TKSControls::kMaxChildren) +
                          " objects already; no more controls are made in it (reported once)");
        }
        return;
    }
    control->show();

    LinkNativeObject<QWidget>([p = QPointer<QWidget>(control)]() -> QWidget* { return p.data(); });
    ReturnInt(platform::THandleRegistry::Instance().HandleOf(control));
}

TKMC_Win32Ctl::~TKMC_Win32Ctl() = default;

bool TKMC_Win32Ctl::KnownKind(const std::string& kind) {
    for (const std::string& name : Factory().KindNames()) {
        if (ascii::SameText(name, kind)) {
            return true;
        }
    }
    return false;
}

QWidget* TKMC_Win32Ctl::WithinNesting(QWidget* parent) {
    // Each level more makes every widget operation of the platform slower (it walks up to the window),
    // so a script nesting thousands of controls would take minutes.
    std::vector<QWidget*> controls; // parent and its enclosing controls, innermost first
    for (QWidget* w = parent; w != nullptr && QueryKSControl(w) != nullptr; w = w->parentWidget()) {
        controls.push_back(w);
    }
    if (controls.size() < kMaxNesting) {
        return parent;
    }
    if (!deepReported_) {
        deepReported_ = true;
        WriteDiagLine("[?] Win32CtlBones::InternalCreate: controls nest deeper than " +
                      std::to_string(kMaxNesting) + " levels; deeper ones are placed at that level " +
                      "(reported once)");
    }
    // The control at level kMaxNesting - 1 (level 1 lies directly on the window) takes it.
    return controls[controls.size() - (kMaxNesting - 1)];
}

const TKSControls& TKMC_Win32Ctl::Factory() {
    if (factory_ == nullptr) {
        // The factory hands every control the run's code runner and resource reader.
        factory_ = std::make_unique<TKSControls>();
        if (TPHPCore* core = PHPCore) {
            factory_->CodeRunner = [core](const std::string& code) { core->EvalCallback(code); };
            factory_->ResourceReader = [core](const std::string& name) { return core->GetResource(name); };
        }
    }
    return *factory_;
}

bool TKMC_Win32Ctl::SetProp(const std::string& name, const std::string& value) {
    // Every name is an attribute of the control.
    QWidget* control = GetNativeObject<QWidget>();
    if (IKSControl* ctl = QueryKSControl(control)) {
        const bool sameItems = ascii::SameText(name, "items") && ctl->GetAttribute(name) == value;
        ctl->SetAttribute(name, value);
        // The items are read when the value changes; assigned again unchanged, they replace what the
        // script made of them since.
        if (IKSItemList* list = sameItems ? QueryItemList(control) : nullptr) {
            list->SetItems(SplitItems(value));
        }
        // A script's new colour or font shows at once.
        for (const char* look : {"bgColor", "fontFamily", "fontSize", "fontStyle", "fontColor"}) {
            if (ascii::SameText(name, look)) {
                if (auto* kind = dynamic_cast<TKSControlKind*>(control)) {
                    kind->Helper().ApplyLook();
                }
                break;
            }
        }
    }
    return true;
}

IKSItemList* TKMC_Win32Ctl::ItemList(const char* method) {
    QWidget* control = GetNativeObject<QWidget>();
    if (control == nullptr) {
        return nullptr;
    }
    IKSItemList* list = QueryItemList(control);
    if (list == nullptr) {
        const IKSControl* ctl = QueryKSControl(control);
        Call().Warning(std::string("Win32CtlBones::") + method + ": the control is " +
                       (ctl ? "of the kind " + ctl->GetType() : std::string("no control of a kind")) +
                       ", which has no items (only a List or a Combo has)");
    }
    return list;
}

namespace {

// A flag argument by the text of its value: false, 0, "", "0" and null are off; anything else, a missing
// argument included, is on.
bool ArgIsOn(const std::string& text) {
    return !(text == "0" || text.empty() || text == "NULL");
}

int ClampIndex(std::int64_t index) {
    return static_cast<int>(std::clamp<std::int64_t>(index, -2, std::numeric_limits<int>::max()));
}

} // namespace

void TKMC_Win32Ctl::Items() {
    if (IKSItemList* list = ItemList("Items")) {
        ReturnList(list->Items());
    }
}

void TKMC_Win32Ctl::SetItems() {
    std::vector<std::string> items;
    for (TKeyValue& kv : ArrayToPairs(0)) {
        items.push_back(std::move(kv.Value));
    }
    if (IKSItemList* list = ItemList("SetItems")) {
        list->SetItems(items);
    }
}

void TKMC_Win32Ctl::AddItem() {
    const std::string text = GetArgString(0);
    if (IKSItemList* list = ItemList("AddItem")) {
        ReturnInt(list->InsertItem(-1, text));
    }
}

void TKMC_Win32Ctl::InsertItem() {
    const int index = ClampIndex(GetArgInt(0));
    const std::string text = GetArgString(1);
    if (IKSItemList* list = ItemList("InsertItem")) {
        ReturnInt(list->InsertItem(index, text));
    }
}

void TKMC_Win32Ctl::RemoveItem() {
    const int index = ClampIndex(GetArgInt(0));
    if (IKSItemList* list = ItemList("RemoveItem")) {
        ReturnBool(list->RemoveItem(index));
    }
}

void TKMC_Win32Ctl::ClearItems() {
    if (IKSItemList* list = ItemList("ClearItems")) {
        list->ClearItems();
    }
}

void TKMC_Win32Ctl::ItemCount() {
    if (IKSItemList* list = ItemList("ItemCount")) {
        ReturnInt(list->ItemCount());
    }
}

void TKMC_Win32Ctl::ItemText() {
    const int index = ClampIndex(GetArgInt(0));
    if (IKSItemList* list = ItemList("ItemText")) {
        const std::optional<std::string> text = list->ItemText(index);
        if (text) {
            ReturnString(*text);
        }
    }
}

void TKMC_Win32Ctl::SetItemText() {
    const int index = ClampIndex(GetArgInt(0));
    const std::string text = GetArgString(1);
    if (IKSItemList* list = ItemList("SetItemText")) {
        ReturnBool(list->SetItemText(index, text));
    }
}

void TKMC_Win32Ctl::ItemIndex() {
    if (IKSItemList* list = ItemList("ItemIndex")) {
        ReturnInt(list->ItemIndex());
    }
}

void TKMC_Win32Ctl::SetItemIndex() {
    const int index = ClampIndex(GetArgInt(0));
    if (IKSItemList* list = ItemList("SetItemIndex")) {
        ReturnBool(list->SetItemIndex(index));
    }
}

void TKMC_Win32Ctl::SelectedItems() {
    if (IKSItemList* list = ItemList("SelectedItems")) {
        std::vector<std::string> rows;
        for (const int row : list->SelectedIndexes()) {
            rows.push_back(std::to_string(row));
        }
        ReturnList(rows);
    }
}

void TKMC_Win32Ctl::SetSelected() {
    const int index = ClampIndex(GetArgInt(0));
    const bool selected = ArgIsOn(GetArgText(1));
    if (IKSItemList* list = ItemList("SetSelected")) {
        ReturnBool(list->SetSelected(index, selected));
    }
}

void TKMC_Win32Ctl::ItemChecked() {
    const int index = ClampIndex(GetArgInt(0));
    if (IKSItemList* list = ItemList("ItemChecked")) {
        const std::optional<bool> checked = list->ItemChecked(index);
        if (checked) {
            ReturnBool(*checked);
        }
    }
}

void TKMC_Win32Ctl::SetItemChecked() {
    const int index = ClampIndex(GetArgInt(0));
    const bool checked = ArgIsOn(GetArgText(1));
    if (IKSItemList* list = ItemList("SetItemChecked")) {
        ReturnBool(list->SetItemChecked(index, checked));
    }
}

void TKMC_Win32Ctl::ClickItem() {
    const int index = ClampIndex(GetArgInt(0));
    const int part = ArgCount() > 1 ? ClampIndex(GetArgInt(1)) : 0;
    if (IKSItemList* list = ItemList("ClickItem")) {
        // The item's events run nested in this call, as a click on a button does.
        ReturnBool(list->ClickItem(index, part));
    }
}

void TKMC_Win32Ctl::Destroy() {
    QWidget* control = GetNativeObject<QWidget>();
    if (control == nullptr) {
        return;
    }
    // The control may be the one whose event is being handled (a button that removes itself): it is
    // freed once that is over, and is gone from the window at once.
    control->hide();
    control->deleteLater();
    ReturnBool(true);
}

void TKMC_Win32Ctl::GetText() {
    // Read quietly: an object not linked yet answers null, and the script library falls back to the
    // attribute it remembers.
    const std::uint64_t id = TNativeObjects::ParseId(ReadProperty(kLinkProperty));
    auto* control =
        id != 0 ? static_cast<QWidget*>(Classes().Objects().Find(id, std::type_index(typeid(QWidget))))
                : nullptr;
    if (control == nullptr) {
        return;
    }
    const platform::THandleRegistry& handles = platform::THandleRegistry::Instance();
    ReturnString(handles.GetWindowText(handles.HandleOf(control)));
}

} // namespace runtime
