#pragma once
// Clipboard: the system clipboard's plain text for scripts.

#include "runtime/classes/KMC.h"

namespace runtime {

class TKMC_Clipboard final : public TKestrumClass {
public:
    using TKestrumClass::TKestrumClass;
    void DefineMethods() override;
    std::string GetName() const override { return "Clipboard"; }

private:
    void Set();
    void Get();
};

} // namespace runtime
