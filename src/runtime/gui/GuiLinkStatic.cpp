// The window side linked into the process (tests and tools that drive the runtime in-process).

#include "runtime/gui/GuiLink.h"
#include "runtime/gui/GuiModule.h"

namespace runtime {

bool TGuiBinding::LinkedIn() {
    return true;
}

std::unique_ptr<IGuiModule> TGuiBinding::Open(int* argc, char** argv, std::string&) {
    return std::make_unique<TGuiModule>(argc, argv);
}

} // namespace runtime
