// The runtime's native classes in their registration order. Classes whose methods live in units of
// their own are registered here too; the remaining ones carry their PHP name and no methods yet, so
// calls on them reach no native method and return null.

#include "KMC_Win32App.h"
#include "PhpCore.h"

namespace runtime {

namespace {

class TNamedClass final : public TKestrumClass {
public:
    TNamedClass(TKestrumClasses& owner, std::string name) : TKestrumClass(owner), name_(std::move(name)) {}
    void DefineMethods() override {}
    std::string GetName() const override { return name_; }

private:
    std::string name_;
};

} // namespace

void RegisterRuntimeClasses(TKestrumClasses& classes) {
    classes.RegisterClass<TKMC_Win32App>();
    classes.RegisterClass<TNamedClass>("Win32WndBones");
    classes.RegisterClass<TNamedClass>("Win32CtlBones");
    classes.RegisterClass<TNamedClass>("Files");
    classes.RegisterClass<TNamedClass>("Clipboard");
    classes.RegisterClass<TNamedClass>("Explorer");
}

} // namespace runtime
