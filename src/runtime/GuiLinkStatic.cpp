// The window side linked into the process (tests and tools that drive the runtime in-process).

#include "GuiLink.h"
#include "GuiModule.h"

namespace runtime {

bool TGuiBinding::LinkedIn() {
    return true;
}

std::unique_ptr<IGuiModule> TGuiBinding::Open(int* argc, char** argv, std::string&) {
    return std::make_unique<TGuiModule>(argc, argv);
}

} // namespace runtime
