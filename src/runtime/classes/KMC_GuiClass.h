#pragma once
// A native class whose methods act on widgets, registered without them: it names its PHP class and its
// methods at engine start, and the first call of any of them (or the first property assignment) makes
// the real class from the window side, which every call is then handed to. So a program that never
// makes a window never loads the window side.

#include <memory>
#include <string>
#include <vector>

#include "runtime/classes/KMC.h"

namespace runtime {

class TKMC_GuiClass final : public TKestrumClass {
public:
    // `methods` must name the real class's methods (its DefineMethods), in its order.
    TKMC_GuiClass(TKestrumClasses& owner, std::string name, std::vector<std::string> methods);
    ~TKMC_GuiClass() override;

    void DefineMethods() override;
    std::string GetName() const override { return name_; }
    bool SetProp(const std::string& name, const std::string& value) override;

    // The method names of the window side's classes that scripts reach.
    static const std::vector<std::string>& Win32WndMethods();
    static const std::vector<std::string>& Win32CtlMethods();

private:
    // The real class, made on first use; nullptr (with a PHP warning) when the window side is missing.
    TKestrumClass* Real();
    void Run(std::size_t index);

    std::string name_;
    std::vector<std::string> methodNames_;
    std::unique_ptr<TKestrumClass> real_;
    // Per method of this class: the real class's handlers of that name.
    std::vector<std::vector<const THandler*>> handlers_;
};

} // namespace runtime
