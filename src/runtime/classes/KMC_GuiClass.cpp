/*
 * Stands in for a widget class until a script first uses it. DefineMethods registers each name
 * with a handler that knows only its index; Run passes that index to the handlers of the real
 * class, which Real makes once and keeps. SetProp takes the same way through Real, so either can
 * be the first use.
 */
#include "runtime/classes/KMC_GuiClass.h"

#include "runtime/gui/GuiLink.h"

namespace runtime {

TKMC_GuiClass::TKMC_GuiClass(TKestrumClasses& owner, std::string name, std::vector<std::string> methods)
    : TKestrumClass(owner), name_(std::move(name)), methodNames_(std::move(methods)) {}

TKMC_GuiClass::~TKMC_GuiClass() = default;

const std::vector<std::string>& TKMC_GuiClass::Win32WndMethods() {
    static const std::vector<std::string> names{"FadeIn",     "FadeOut",   "InternalCreate", "get_Visible",
                                                "StartTimer", "StopTimer", "KeepOpen",       "MenuAdd",
                                                "MenuSet",    "MenuGet",   "MenuClick"};
    return names;
}

// The names TKMC_Win32Ctl::DefineMethods adds, in its order. A method added there needs its name
// here too, or scripts cannot reach it through this class.
const std::vector<std::string>& TKMC_GuiClass::Win32CtlMethods() {
    static const std::vector<std::string> names{
        "InternalCreate", "get_text",       "Items",        "SetItems",      "AddItem",
        "InsertItem",     "RemoveItem",     "ClearItems",   "ItemCount",     "ItemText",
        "SetItemText",    "ItemIndex",      "SetItemIndex", "SelectedItems", "SetSelected",
        "ItemChecked",    "SetItemChecked", "ClickItem",    "Destroy"};
    return names;
}

void TKMC_GuiClass::DefineMethods() {
    for (std::size_t i = 0; i < methodNames_.size(); ++i) {
        AddMethod(methodNames_[i], [this, i] { Run(i); });
    }
}

TKestrumClass* TKMC_GuiClass::Real() {
    if (real_ == nullptr) {
        IGuiModule* gui = gui::Require();
        if (gui != nullptr) {
            real_ = gui->CreateClass(name_, Classes());
        }
        // real_ stays null after a failure, so the next call tries again and warns again.
        if (real_ == nullptr) {
            Call().Warning(name_ + ": no window can be made in this process (the window library is missing)");
            return nullptr;
        }
        handlers_.assign(methodNames_.size(), {});
        for (std::size_t i = 0; i < methodNames_.size(); ++i) {
            for (const TNamedMethod& m : real_->Methods()) {
                if (ascii::SameText(m.Name, methodNames_[i])) {
                    // These pointers lead into the real class's method list, which must stay
                    // unchanged as long as real_ is used. Names match without regard to case, and
                    // handlers sharing a name are all kept, to run in list order.
                    handlers_[i].push_back(&m.Handler);
                }
            }
        }
    }
    return real_.get();
}

void TKMC_GuiClass::Run(std::size_t index) {
    if (Real() == nullptr) {
        return;
    }
    for (const THandler* handler : handlers_[index]) {
        (*handler)();
    }
}

bool TKMC_GuiClass::SetProp(const std::string& name, const std::string& value) {
    // Without the window side the warning has said enough.
    TKestrumClass* real = Real();
    return real == nullptr || real->SetProp(name, value);
}

} // namespace runtime
