#include "KMC_Win32Ctl.h"

#include <memory>
#include <string>
#include <vector>

#include <QPointer>
#include <QWidget>

#include "Diag.h"
#include "GuiApp.h"
#include "Handles.h"
#include "KSCtls.h"
#include "KSWnd.h"
#include "PhpCore.h"
#include "XML.h"

namespace runtime {

void TKMC_Win32Ctl::DefineMethods() {
    AddMethod("InternalCreate", [this] { InternalCreate(); });
    AddMethod("get_text", [this] { GetText(); });
}

QWidget* TKMC_Win32Ctl::ParentOf(int index) const {
    // A window object, or a control object for a control nested in another one.
    const std::uint64_t id = TNativeObjects::ParseId(ReadObjectProperty(index, kLinkProperty));
    if (id != 0) {
        if (void* w = Classes().Objects().Find(id, std::type_index(typeid(TKSWindow)))) {
            return static_cast<TKSWindow*>(w);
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
        ctl->SetAttribute(name, value);
    }
    return true;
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
