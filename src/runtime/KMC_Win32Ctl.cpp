#include "KMC_Win32Ctl.h"

#include <memory>

#include <QPointer>
#include <QWidget>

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

    QWidget* control = Factory().CreateControl(node, parent);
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
